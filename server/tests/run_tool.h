// Runs an outside checker (xmllint, rsvg-convert) through the shell: its exit
// status as pclose gives it and what it wrote, standard error included.
#pragma once

#include <cstdio>
#include <string>

namespace kolvo::server::testing {

struct Tool {
  int status = -1;
  std::string output;
};

inline Tool run_tool(const std::string& command) {
  Tool tool;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return tool;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) tool.output += buffer;
  tool.status = pclose(pipe);
  return tool;
}

}  // namespace kolvo::server::testing
