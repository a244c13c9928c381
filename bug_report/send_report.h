// Sending a bug report from its window: report.json refreshed from the form,
// the included attachments archived, sealed to the intake key, refused over
// the sealed size limit, stored in the outbox, and one background pass
// started so the report leaves at once. The outcome is the window's status:
// "Sending…" while that pass runs, then sent, or kept when the intake could
// not be reached; a kept report is tried again a few times over the next
// half hour (and by the hourly courier after that) and the window says so
// once it has gone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bug_report/outbox_entry.h"
#include "bug_report/report_state.h"

namespace kolvo::bug_report {

// The archive of the included attachments in list order.
ReportResult<Bytes> build_report_archive(std::span<const Attachment> attachments);

// The waits before the further passes for a report the first pass could not
// hand over.
inline const std::vector<std::chrono::milliseconds> kReportRetries{
    std::chrono::seconds(20), std::chrono::seconds(60), std::chrono::minutes(3), std::chrono::minutes(8),
    std::chrono::minutes(15)};

// Told on the pass's thread whether the report's entry left the outbox
// (true) or still waits there (false).
using EntrySettled = std::function<void(bool sent)>;

// The one-pass threads "bug-report-send". Each owns a copy of the handle;
// finished ones are joined when the next starts, and stop() (or the
// destructor) wakes their waits, asks running passes to end after their
// current upload and joins them all.
class BackgroundSends {
 public:
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  // `starter` makes the thread; tests give one that fails, and short
  // `retries`.
  explicit BackgroundSends(ThreadStarter starter = {},
                           std::vector<std::chrono::milliseconds> retries = kReportRetries);
  ~BackgroundSends();
  BackgroundSends(const BackgroundSends&) = delete;
  BackgroundSends& operator=(const BackgroundSends&) = delete;

  // False when the thread cannot be started (logged as a warning); the
  // report then waits in the outbox for the courier. With an `entry` id the
  // pass tells `settled` after its sweep whether that entry left, and while
  // it waits, sweeps again after each of the retries until it has.
  bool start(ReportOutbox outbox, std::string entry = {}, EntrySettled settled = {});
  void stop();

 private:
  struct Pass {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  struct Stopping {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool asked() {
      std::lock_guard<std::mutex> hold(lock);
      return stopping;
    }
  };
  ThreadStarter starter_;
  std::vector<std::chrono::milliseconds> retries_;
  std::mutex lock_;
  std::vector<Pass> passes_;
  std::shared_ptr<Stopping> stopping_ = std::make_shared<Stopping>();
};

void send_report(ReportController& controller, BackgroundSends& sends);

}  // namespace kolvo::bug_report
