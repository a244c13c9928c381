// A file's whole content, for tests that check what was written or read a
// fixture. Two forms, so a test shows which it means: `read_whole_file` gives
// nothing for a file that cannot be opened or read (a test that expects the
// file to be missing, or tolerates it); `file_text` fails the test naming the
// path and gives an empty string. `write_whole_file` makes or replaces a
// file with exactly the bytes given, failing the test naming the path when it
// cannot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::test_support {

std::optional<std::string> read_whole_file(const std::filesystem::path& path);
std::string file_text(const std::filesystem::path& path);
bool write_whole_file(const std::filesystem::path& path, std::string_view bytes);
inline bool write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return write_whole_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kolvo::test_support
