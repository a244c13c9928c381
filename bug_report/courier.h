// The courier: sending passes over the outbox folder. A pass lists the
// envelopes, sorts them by id, uploads each container to the intake with one
// POST and removes an entry once the intake accepts it (any 2xx) or once its
// container is gone; every other entry waits for a later pass. Passes keep no
// state: the folder is the queue. They may overlap (the hourly courier and a
// send's one-shot pass); removal tolerates files already gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "bug_report/outbox_entry.h"
#include "bug_report/report_error.h"

namespace kolvo::bug_report {

inline constexpr std::string_view kCourierLog = "kolvo_bug_report::courier";
inline constexpr std::string_view kOutboxLog = "kolvo_bug_report::outbox";
inline constexpr std::chrono::seconds kCourierInterval{3600};

struct Envelope {
  std::string id;
  std::string app;
  std::string version;
  std::string os;
  std::string arch;
  std::uint64_t size = 0;
  std::string sha256;
  friend bool operator==(const Envelope&, const Envelope&) = default;
};

// The envelope as an object (members in any order, unknown ones skipped, each
// known one exactly once) or as an array of the seven values in order.
Result<Envelope> read_envelope(std::string_view text);

// One pass over the folder. Io when the folder cannot be listed or a file of
// a handled entry cannot be removed; upload failures are logged (info) and
// leave the entry for the next pass. `stop_requested`, when given, is asked
// before each upload; once it answers true the pass ends with success.
ReportVoid send_outbox(const std::string& folder, std::string_view intake_base_url,
                         const std::function<bool()>& stop_requested = {});

// One pass on the handle; a failure is logged as a warning, never returned.
void sweep_outbox(const ReportOutbox& outbox, const std::function<bool()>& stop_requested = {});

// The thread "bug-report-outbox": a pass at once, then one each interval
// after the end of the last. stop() (and the destructor) wakes the wait and
// joins the thread; a pass under way ends after its current upload.
class Courier {
 public:
  // Null when the thread cannot be started (logged as a warning).
  static std::unique_ptr<Courier> start(ReportOutbox outbox, std::chrono::milliseconds interval = kCourierInterval);
  ~Courier();
  Courier(const Courier&) = delete;
  Courier& operator=(const Courier&) = delete;
  void stop();
  // Passes begun so far (for tests).
  int passes() const;

 private:
  Courier() = default;
  void run(ReportOutbox outbox, std::chrono::milliseconds interval);

  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int passes_ = 0;
  std::thread thread_;
};

// The GUI's start: a courier on a copy of the handle.
inline std::unique_ptr<Courier> start_courier(const ReportOutbox& outbox) { return Courier::start(outbox); }

}  // namespace kolvo::bug_report
