// Every committed seed and every saved regression input of the fuzz targets
// runs through its target here, under the sanitizers of the test build: an
// input that once crashed a reader, or broke one of the targets' invariants
// (which abort), fails this test if the fault comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::fuzz {
namespace replay_test {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(std::string_view target) {
  std::vector<fs::path> files;
  for (const char* kind : {"seeds", "regressions"}) {
    const fs::path dir = fs::path(KOLVO_SOURCE_DIR) / "fuzz" / kind / std::string(target);
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, SavedInputsRunCleanly) {
  for (const Target& target : targets()) {
    const std::vector<fs::path> files = inputs_of(target.name);
    // Each target has seeds; most have regression inputs.
    EXPECT_FALSE(files.empty()) << target.name;
    for (const fs::path& file : files) {
      SCOPED_TRACE(file.string());
      target.run(test_support::file_text(file));
    }
  }
}

TEST(FuzzReplay, TargetsAreFoundByName) {
  EXPECT_NE(find_target("toml"), nullptr);
  EXPECT_NE(find_target("svg_attributes"), nullptr);
  EXPECT_EQ(find_target("yaml"), nullptr);
}

}  // namespace
}  // namespace kolvo::fuzz
