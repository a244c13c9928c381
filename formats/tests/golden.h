// Golden files of the writers' byte-exact output, kept small under golden/.
// Run a test binary with KOLVO_UPDATE_GOLDEN=1 to rewrite them after an
// intended change, then review the diff.
#pragma once

#include <string>

#include "tests/support/golden_file.h"
#include "tests/support/source_dir.h"

namespace kolvo::formats::testing_support {

inline std::string golden_path(const std::string& name) {
  return std::string(KOLVO_SOURCE_DIR) + "/formats/tests/golden/" + name;
}

inline void expect_matches_golden(const std::string& name, const std::string& text) {
  test_support::expect_matches_golden(golden_path(name), text);
}

}  // namespace kolvo::formats::testing_support
