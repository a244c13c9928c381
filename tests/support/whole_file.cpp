#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kolvo::test_support {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  // A folder opens but does not read: that is no file's content either.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

std::string file_text(const std::filesystem::path& path) {
  std::optional<std::string> text = read_whole_file(path);
  if (!text) {
    ADD_FAILURE() << "cannot read " << path.string();
    return {};
  }
  return std::move(*text);
}

bool write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot write " << path.string();
    return false;
  }
  // An empty view may hold no pointer at all, which fwrite must not be given.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) ADD_FAILURE() << "cannot write " << path.string();
  return written && closed;
}

}  // namespace kolvo::test_support
