// What a file's place can hold that is not a regular file, for the tests of
// every reader that must refuse it before reading a byte: a FIFO (a read
// would wait for a writer for ever) and a link to /dev/zero (a read would
// never end).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace kolvo::test_support {

struct NotAFile {
  const char* name;
  // Makes it at `path`, where nothing is yet; a failure fails the test.
  void (*make)(const std::string& path);
};

inline std::span<const NotAFile> not_a_file_shapes() {
  static const NotAFile shapes[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }},
      {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
  };
  return shapes;
}

}  // namespace kolvo::test_support
