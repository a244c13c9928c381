// A file's whole content, for tests that check what was written or read a
// fixture. Two forms, so a test shows which it means: `read_whole_file` gives
// nothing for a file that cannot be opened or read (a test that expects the
// file to be missing, or tolerates it); `file_text` fails the test naming the
// path and gives an empty string.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kolvo::test_support {

std::optional<std::string> read_whole_file(const std::filesystem::path& path);
std::string file_text(const std::filesystem::path& path);

}  // namespace kolvo::test_support
