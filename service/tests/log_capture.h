// Captures the process's log lines for a test: installs a logger writing to a
// temporary file at the given level and reads the lines back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"

namespace kolvo::service::testing {

class LogCapture {
 public:
  explicit LogCapture(log::LevelFilter level = log::LevelFilter::trace) : file_(std::tmpfile()) {
    log::replace_logger_for_testing(std::make_unique<log::Logger>("kolvo", std::nullopt, file_));
    log::set_max_level(level);
  }
  ~LogCapture() {
    log::replace_logger_for_testing(nullptr);
    log::set_max_level(log::LevelFilter::off);
    std::fclose(file_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line written so far, without the timestamp.
  std::vector<std::string> lines() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      out.push_back(line.size() > 25 ? line.substr(25) : line);
      start = end + 1;
    }
    return out;
  }

  // Whether some line contains `part`.
  bool contains(const std::string& part) {
    for (const std::string& line : lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::FILE* file_;
};

}  // namespace kolvo::service::testing
