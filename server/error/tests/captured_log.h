// Test helper: installs a logger writing into a temporary file for one test
// and gives back the lines written, each without its timestamp.
#pragma once

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"

namespace kolvo::server::testing {

class CapturedLog {
 public:
  CapturedLog() : file_(std::tmpfile()) {
    log::replace_logger_for_testing(std::make_unique<log::Logger>("kolvo", std::nullopt, file_));
    log::set_max_level(log::LevelFilter::info);
  }
  ~CapturedLog() {
    log::replace_logger_for_testing(nullptr);
    log::set_max_level(log::LevelFilter::off);
    std::fclose(file_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // "LEVEL [thread] target: message" for every line so far.
  std::vector<std::string> lines() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const std::size_t space = line.find(' ');
      out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

 private:
  std::FILE* file_;
};

}  // namespace kolvo::server::testing
