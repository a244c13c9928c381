// The process's resident memory as Linux reports it, for tests that hold an
// operation to a memory budget measured in-process around it.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace kolvo::test_support {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return 0;
}

inline long resident_kib() { return status_kib("VmRSS:"); }
// The peak since the process started or since the last reset_peak_resident().
inline long peak_resident_kib() { return status_kib("VmHWM:"); }
// Sets the peak back to what is resident now (Linux 4.0 and later).
inline void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kolvo::test_support
