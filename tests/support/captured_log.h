// The log of one test: installs a logger writing into a temporary file for
// the test's scope and gives back what was written, as the whole text or as
// lines without their timestamps.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"

namespace kolvo::test_support {

class CapturedLog {
 public:
  // Records of targets starting with `target_prefix` are written from
  // `level` up; those of other targets from warnings up.
  explicit CapturedLog(log::LevelFilter level = log::LevelFilter::info, std::string target_prefix = "kolvo")
      : file_(std::tmpfile()) {
    if (file_ == nullptr) ADD_FAILURE() << "cannot make a temporary file for the log";
    log::replace_logger_for_testing(std::make_unique<log::Logger>(std::move(target_prefix), std::nullopt, file_));
    log::set_max_level(level);
  }
  ~CapturedLog() {
    log::replace_logger_for_testing(nullptr);
    log::set_max_level(log::LevelFilter::off);
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Everything written so far, as written.
  std::string text() {
    if (file_ == nullptr) return {};
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

  // "LEVEL [thread] target: message" for every line so far.
  std::vector<std::string> lines() {
    std::istringstream in(text());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const std::size_t space = line.find(' ');
      out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return out;
  }

  // How many times `needle` occurs in the text so far.
  std::size_t count(const std::string& needle) {
    const std::string all = text();
    std::size_t n = 0;
    for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
    return n;
  }

  // Whether some line so far contains `part`.
  bool contains(const std::string& part) {
    for (const std::string& line : lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::FILE* file_;
};

}  // namespace kolvo::test_support
