/*
 * Collects a bug report's contents away from the Qt thread and hands them to the report's
 * controller. `start_bug_report` copies what it needs from the model into a `GatherJob`,
 * `GatherThreads` runs `gather_report` on a thread of its own, and the result travels over the UI
 * executor to `deliver_gather_result`. A thread that is refused or fails to start reports its
 * error to the same controller directly. The controller is held weakly on the way, so closing a
 * report does not have to wait for its gathering.
 */
#include "ui/app/bug_report.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "api_model/json_record.h"
#include "base/base64.h"
#include "base/log.h"
#include "base/uuid.h"
#include "client/decode.h"
#include "client/design_view.h"
#include "ui/app/app_model.h"
#include "ui/app/version.h"

namespace kolvo::ui {
namespace {

using bug_report::GatheredReport;
using bug_report::ReportController;
using bug_report::ReportError;
using bug_report::ReportResult;

// The design copy's answer read as the typed client's record, but with both
// members required: the client's general reading defaults a missing member,
// and a copy without its bytes would go out as an empty design file.
const api_model::JsonRecordSpec<client::DesignFileView>& design_file_record() {
  using api_model::FieldNeed;
  using R = client::DesignFileView;
  // Built at the first call and shared afterwards. Initialising a local static is thread-safe,
  // which matters because several gatherings may decode at the same time.
  static const api_model::JsonRecordSpec<R> record{
      "DesignFile",
      {api_model::json_field("file_name", FieldNeed::Required, &R::file_name, api_model::read_text),
       api_model::json_field("kolvo_base64", FieldNeed::Required, &R::kolvo_base64, api_model::read_text)}};
  return record;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Steps 1 to 6 of the gathering; the design's absence is only a warning.
ReportResult<GatheredReport> gather(const GatherJob& job) {
  Result<UuidBytes> id = random_uuid_v4();
  // A failed id or report.json ends the gathering with an error, whereas a missing screenshot or
  // design only leaves out its attachment.
  if (!id) return bug_report::report_failure(ReportError::io(id.error().message));
  GatheredReport report;
  report.app = std::string(kReportAppName);
  report.version = KOLVO_VERSION;
  report.id = *id;
  if (bug_report::ReportVoid written = bug_report::write_report_json(report, job.form); !written) {
    return bug_report::report_failure(written.error());
  }
  if (job.screenshot) bug_report::put_attachment(report, kScreenshotAttachment, *job.screenshot, false);
  if (job.design_id) {
    client::ClientResult<std::pair<std::string, bug_report::Bytes>> design =
        fetch_design_copy(job.client, *job.design_id);
    if (design) {
      bug_report::put_attachment(report, design->first, std::move(design->second), false);
    } else {
      log::warn(kBugReportLog, "a bug report goes without the design: " + design.error().message);
    }
  }
  return report;
}

}  // namespace

// For `C:\boards\amp.kolvo\` the trailing separator goes first, then the scan back stops behind
// `boards\`, giving `project/amp.kolvo`. The folders of the server's path do not reach the report.
std::string design_attachment_name(std::string_view file_name) {
  while (!file_name.empty() && is_separator(file_name.back())) file_name.remove_suffix(1);
  std::size_t start = file_name.size();
  while (start > 0 && !is_separator(file_name[start - 1])) --start;
  // `start` is at most the size, so `substr` cannot throw. A name of separators alone has shrunk
  // to nothing by now and takes the fallback.
  std::string_view last = file_name.substr(start);
  // "." names the folder itself and ".." its parent: neither is a file.
  if (last.empty() || last == "." || last == "..") last = "project";
  return "project/" + std::string(last);
}

client::ClientResult<std::pair<std::string, bug_report::Bytes>> fetch_design_copy(const client::Client& client,
                                                                                 std::string_view design_id) {
  // Encoding keeps an id that contains `/` or `?` within its one path segment.
  const std::string path = "/designs/" + client::encode_path_segment(design_id) + "/diagnostics/file";
  client::ClientResult<client::Answer> answer = client.request("GET", path);
  if (!answer) return client::client_failure(std::move(answer).error());
  client::ClientResult<client::DesignFileView> file =
      client::decode_answer(path, *answer, api_model::record_form(design_file_record()));
  if (!file) return client::client_failure(std::move(file).error());
  Result<std::string> bytes = base64_decode_strict(file->kolvo_base64);
  // Bytes that do not decode are turned into a transport error, so callers handle a single error
  // type for the request, the record and the Base64 text.
  if (!bytes) return client::client_failure(client::ClientError::transport(bytes.error().message));
  std::pair<std::string, bug_report::Bytes> copy{design_attachment_name(file->file_name),
                                                 bug_report::Bytes(bytes->begin(), bytes->end())};
  return copy;
}

void gather_report(GatherJob job) {
  ReportResult<GatheredReport> result = gather(job);
  // The controller and the executor are taken out first, because the delivery still needs them
  // after the job is released.
  std::weak_ptr<ReportController> controller = std::move(job.controller);
  const std::shared_ptr<const service::Executor> executor = std::move(job.outbox.ui_executor);
  // Release the rest of the job (client copy, screenshot, form) before the
  // delivery can run.
  { GatherJob spent = std::move(job); }
  // Without an executor there is no way back to the Qt thread, so the result is dropped here.
  if (!executor || !*executor) return;
  (*executor)([controller = std::move(controller), result = std::move(result)]() mutable {
    // Moves the result out of the closure, which is therefore good for one run only.
    deliver_gather_result(controller, std::move(result));
  });
}

void deliver_gather_result(const std::weak_ptr<ReportController>& controller, ReportResult<GatheredReport> result) {
  // The locked pointer keeps the controller alive until `gather_finished` returns.
  if (std::shared_ptr<ReportController> live = controller.lock()) bug_report::gather_finished(*live, std::move(result));
}

GatherThreads::GatherThreads(ThreadStarter starter) : starter_(std::move(starter)) {
  if (!starter_) starter_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

// Destroying a `std::thread` that is still joinable terminates the program, so the rest must be
// joined first.
GatherThreads::~GatherThreads() { stop(); }

std::optional<std::error_code> GatherThreads::start(GatherJob job) {
  std::lock_guard<std::mutex> hold(lock_);
  if (stopped_) return std::make_error_code(std::errc::operation_canceled);
  // Joins only threads whose `done` is set, so starting a report does not wait for another one's
  // server answer.
  std::erase_if(running_, [](Running& gathering) {
    if (!gathering.done->load()) return false;
    gathering.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The job sits in a shared slot so that a starter that fails leaves it
  // here to be released, not half-moved into a thread that never ran.
  auto slot = std::make_shared<std::optional<GatherJob>>(std::move(job));
  try {
    std::thread thread = starter_([slot, done] {
      log::set_thread_name("bug-report-gather");
      (void)log::catch_logged("the bug-report gathering", [&] { gather_report(std::move(**slot)); });
      slot->reset();
      // Set as the last step, so whoever reads true has just the thread's exit left to wait for.
      done->store(true);
    });
    running_.push_back(Running{std::move(thread), std::move(done)});
  } catch (const std::system_error& error) {
    // Frees the screenshot and the form at once, even if the starter kept a copy of the closure
    // and with it the slot.
    slot->reset();
    return error.code();
  }
  return std::nullopt;
}

void GatherThreads::stop() {
  // Holding `lock_` through the joins cannot deadlock, since a gathering's body does not take it.
  // Calling this from a gathering thread would make that thread join itself.
  std::lock_guard<std::mutex> hold(lock_);
  stopped_ = true;
  for (Running& gathering : running_) {
    if (gathering.thread.joinable()) gathering.thread.join();
  }
  running_.clear();
}

void start_bug_report(AppModel& model) {
  if (!model.outbox) {
    const std::filesystem::path folder = model.user_folder / "reports";
    if (model.dialogs) {
      model.dialogs->show_message(MessageLevel::Error, "Bug reports", "Bug reports cannot be kept",
                                  folder.string() + " cannot be written.");
    }
    return;
  }
  client::Client client = model.client;
  std::optional<std::string> design_id = model.context ? model.context->current_design_id() : std::nullopt;
  std::optional<std::vector<std::uint8_t>> screenshot;
  // Grabbed before the report window opens, so the picture shows the state in which the user asked
  // for the report.
  if (model.window.shell) screenshot = model.window.shell->grab_main_window();

  std::shared_ptr<ReportController> controller =
      ReportController::create(*model.outbox, std::string(kReportDisplayName));
  if (model.window.shell) model.window.shell->open_report_window(controller);

  GatherJob job{std::move(client), std::move(design_id), std::move(screenshot), {}, controller->outbox(),
                controller->self()};
  {
    // The form belongs to the controller's locked state, so it is copied under that lock. The
    // scope releases it before `gather_finished` may be called on the same controller.
    std::lock_guard<std::mutex> hold(controller->state_lock());
    job.form = controller->state().form;
  }
  // A model without `report_gathers` is treated like a stopped one, so both take the failure path
  // below.
  std::optional<std::error_code> refused =
      model.report_gathers ? model.report_gathers->start(std::move(job))
                           : std::make_optional(std::make_error_code(std::errc::operation_canceled));
  // The report window may already be open by now, so the refusal has to reach the controller to
  // end its gathering state.
  if (refused) bug_report::gather_finished(*controller, bug_report::report_failure(ReportError::io(refused->message())));
}

}  // namespace kolvo::ui
