// A window test that stops moving is killed by CTest with nothing said but
// "Timeout": the event loop, the client's lanes and the in-process server
// each wait on another, and which one held the others is gone with the
// process. The hang report prints every thread's stack (through gdb, which
// the machine's setup installs) to stderr once the process has run longer
// than any window test should, then aborts, so the CI log shows the wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kolvo::gui_test {

class HangReport {
 public:
  // Reports once `after` has passed, unless destroyed first.
  explicit HangReport(std::chrono::seconds after);
  ~HangReport();
  HangReport(const HangReport&) = delete;
  HangReport& operator=(const HangReport&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable woken_;
  bool stopping_ = false;
  std::thread thread_;
};

// The seconds in `KOLVO_HANG_REPORT_SECONDS` when set to a positive whole
// number, else `fallback`.
std::chrono::seconds hang_report_after(std::chrono::seconds fallback);

}  // namespace kolvo::gui_test
