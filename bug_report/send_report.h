// Sending a bug report from its window: report.json refreshed from the form,
// the included attachments archived, sealed to the intake key, refused over
// the sealed size limit, stored in the outbox, and one background pass
// started so the report leaves at once. The outcome is the window's status.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "bug_report/outbox_entry.h"
#include "bug_report/report_state.h"

namespace kolvo::bug_report {

// The archive of the included attachments in list order.
ReportResult<Bytes> build_report_archive(std::span<const Attachment> attachments);

// The one-pass threads "bug-report-send". Each owns a copy of the handle;
// finished ones are joined when the next starts, and stop() (or the
// destructor) asks running passes to end after their current upload and
// joins them all.
class BackgroundSends {
 public:
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  // `starter` makes the thread; tests give one that fails.
  explicit BackgroundSends(ThreadStarter starter = {});
  ~BackgroundSends();
  BackgroundSends(const BackgroundSends&) = delete;
  BackgroundSends& operator=(const BackgroundSends&) = delete;

  // False when the thread cannot be started (logged as a warning); the
  // report then waits in the outbox for the courier.
  bool start(ReportOutbox outbox);
  void stop();

 private:
  struct Pass {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  ThreadStarter starter_;
  std::mutex lock_;
  std::vector<Pass> passes_;
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};

void send_report(ReportController& controller, BackgroundSends& sends);

}  // namespace kolvo::bug_report
