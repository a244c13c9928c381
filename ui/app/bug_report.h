// The window side of a bug report: starting one, and gathering what it
// carries besides the form (an id, report.json, the window's screenshot, the
// server's copy of the design) on its own thread, so the window stays
// responsive while a large design is fetched and measured.
//
// `start_bug_report` and `deliver_gather_result` run on the Qt thread;
// `gather_report` on "bug-report-gather", one per report, held by the model's
// `GatherThreads` and joined at the model's release (one still waiting on
// the server ends within the request time-out; the closed UI queue drops its
// result).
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

// Taken on the Qt thread when the report starts.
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

// The attachment's name and bytes. Fails with the client's error, the
// decoding failure ("answer to … not decoded: …") or the strict Base64
// decoder's text.
client::ClientResult<std::pair<std::string, bug_report::Bytes>> fetch_design_copy(const client::Client& client,
                                                                           std::string_view design_id);

// The body of "bug-report-gather"; the result goes only through
// `deliver_gather_result` on the outbox's UI executor. A failing random
// source gives `Io`, never a fixed id; a design that cannot be had is logged
// as a warning and left out.
void gather_report(GatherJob job);

// Qt thread. Dropped silently when the controller is gone.
void deliver_gather_result(const std::weak_ptr<bug_report::ReportController>& controller,
                           bug_report::ReportResult<bug_report::GatheredReport> result);

// Each runs one `gather_report`; finished ones are joined at the next start,
// the rest by `stop` (the model's release).
class GatherThreads {
 public:
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  // `starter` makes the thread; tests give one that fails.
  explicit GatherThreads(ThreadStarter starter = {});
  ~GatherThreads();
  GatherThreads(const GatherThreads&) = delete;
  GatherThreads& operator=(const GatherThreads&) = delete;

  // The system's error when the thread cannot start; the job goes unrun.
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

// "report_bug" (Qt thread): without an outbox only a critical message naming
// the reports folder; else a report window in Gathering and its thread. A
// thread that cannot start leaves the window showing Failed.
void start_bug_report(AppModel& model);

}  // namespace kolvo::ui
