// The window side of a bug report: starting one from the report-a-bug
// action, and gathering what it carries besides the form (an id, report.json,
// the main window's screenshot, the server's copy of the open design) on a
// thread of its own, so the window stays responsive while a large design is
// fetched and measured.
//
// Threads: `start_bug_report` and `deliver_gather_result` run on the Qt
// thread; `gather_report` on "bug-report-gather", one per report, held by
// the model's `GatherThreads` and joined when the model is released (a
// gathering still waiting for the server then finishes within the client's
// request time-out, and its result is dropped by the closed UI queue).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <system_error>
#include <vector>

#include "bug_report/outbox_entry.h"
#include "bug_report/report_state.h"
#include "client/client.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kReportAppName = "kolvo";
inline constexpr std::string_view kReportDisplayName = "Kolvo";
inline constexpr std::string_view kScreenshotAttachment = "screenshot.png";
inline constexpr std::string_view kBugReportLog = "kolvo_ui_app::bug_report";

// What one gathering needs, taken on the Qt thread when the report starts.
struct GatherJob {
  client::Client client;
  std::optional<std::string> design_id;  // none: no design was open
  std::optional<std::vector<std::uint8_t>> screenshot;  // PNG; none when not taken
  bug_report::ReportForm form;
  bug_report::ReportOutbox outbox;  // only its UI executor is used
  std::weak_ptr<bug_report::ReportController> controller;
};

// "project/" and the last component of `file_name` ("/" and "\" both
// separate, a trailing separator ignored), or "project/project" when there
// is none (empty, a root alone, "..").
std::string design_attachment_name(std::string_view file_name);

// The server's copy of the design as an attachment: its name and the file's
// bytes. Fails with the client's error, the answer's decoding failure
// ("answer to … not decoded: …") or the strict Base64 decoder's text.
client::ClientResult<std::pair<std::string, bug_report::Bytes>> fetch_design_copy(const client::Client& client,
                                                                           std::string_view design_id);

// The whole body of "bug-report-gather": the result reaches the controller
// only through `deliver_gather_result`, posted to the outbox's UI executor.
// A random source that fails gives `Io`, never a fixed id; a design that
// cannot be had is logged as a warning and left out.
void gather_report(GatherJob job);

// On the Qt thread: stores the result in the controller if it still exists,
// otherwise drops it silently.
void deliver_gather_result(const std::weak_ptr<bug_report::ReportController>& controller,
                           bug_report::ReportResult<bug_report::GatheredReport> result);

// The model's gathering threads: each runs one `gather_report`; finished ones
// are joined at the next start, the rest by `stop` (the model's release).
class GatherThreads {
 public:
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  // `starter` makes the thread; tests give one that fails.
  explicit GatherThreads(ThreadStarter starter = {});
  ~GatherThreads();
  GatherThreads(const GatherThreads&) = delete;
  GatherThreads& operator=(const GatherThreads&) = delete;

  // The system's error when the thread cannot be started; the job is then
  // released unrun.
  std::optional<std::error_code> start(GatherJob job);
  // Joins every gathering; later starts are refused. Idempotent.
  void stop();

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  ThreadStarter starter_;
  std::mutex lock_;
  std::vector<Running> running_;
  bool stopped_ = false;
};

// The "report_bug" action (Qt thread): without an outbox a critical message
// naming the reports folder and nothing else; otherwise a new report window
// in the Gathering state and its gathering thread. A thread that cannot be
// started leaves the window showing Failed.
void start_bug_report(AppModel& model);

}  // namespace kolvo::ui
