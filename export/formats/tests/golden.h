// Golden files of the writers' byte-exact output, kept small under golden/.
// Run a test binary with KOLVO_UPDATE_GOLDEN=1 to rewrite them after an
// intended change, then review the diff.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::exporting::testing_support {

inline std::string golden_path(const std::string& name) {
  return std::string(KOLVO_SOURCE_DIR) + "/export/formats/tests/golden/" + name;
}

inline void expect_matches_golden(const std::string& name, const std::string& text) {
  const std::string path = golden_path(name);
  if (const char* update = std::getenv("KOLVO_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << text;
  }
  const std::optional<std::string> golden = test_support::read_whole_file(path);
  ASSERT_TRUE(golden) << "missing golden file " << path;
  const std::string& expected = *golden;
  if (text == expected) return;
  // Name the first line that differs rather than print both documents.
  std::istringstream got(text);
  std::istringstream want(expected);
  std::string got_line;
  std::string want_line;
  for (int line = 1;; ++line) {
    const bool more_got = static_cast<bool>(std::getline(got, got_line));
    const bool more_want = static_cast<bool>(std::getline(want, want_line));
    if (!more_got && !more_want) break;
    if (more_got != more_want || got_line != want_line) {
      ADD_FAILURE() << "output differs from " << path << " at line " << line << "\n  written:  "
                    << (more_got ? got_line : "(end)") << "\n  expected: " << (more_want ? want_line : "(end)");
      return;
    }
  }
  ADD_FAILURE() << "output differs from " << path << " in its line endings";
}

}  // namespace kolvo::exporting::testing_support
