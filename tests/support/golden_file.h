// Golden files: a writer's byte-exact output kept beside its test. Running a
// test binary with KOLVO_UPDATE_GOLDEN=1 (any value but empty or "0")
// rewrites each golden file from the code instead, after which the check
// reads it back; review the diff before committing one.
#pragma once

#include <filesystem>
#include <string_view>

namespace kolvo::test_support {

// Fails the test when `text` is not the golden file's content byte for byte,
// naming the file and the first line that differs (or the line endings, when
// only they do), and when the golden file is missing.
void expect_matches_golden(const std::filesystem::path& golden, std::string_view text);

}  // namespace kolvo::test_support
