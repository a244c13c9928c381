/*
 * Keeps the Export tab's state in step with the server and runs its exports. Requests run on lanes
 * off the Qt thread and post their answers back through the UI executor, holding only weak
 * pointers, so an answer for a pane or model that is gone is dropped. Each finish function updates
 * the shared ExportPaneState under pane.lock, releases it, and then has build_export_pane redraw
 * the tab from that state. In-flight flags keep a fetch from being started twice, and CAM edits go
 * through the design's write queue, which an export waits behind.
 */
#include "ui/app/panes/export_pane.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "api_model/json_reader.h"
#include "client/calls_cam.h"
#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "ui/app/app_model.h"
#include "ui/app/cam_tools.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/shell/design_files.h"
#include "ui/core/cam_choices.h"

namespace kolvo::ui {

using api_model::CamMachine;
using api_model::JsonKind;
using api_model::JsonReader;

// An empty code is passed on as nullopt, so the two-argument overload sees "no code" rather than a
// code without text.
std::string send_failure_text(const client::ClientError& error) {
  return send_failure_text(error.code.empty() ? std::nullopt : std::optional<std::string>(error.code), error.message);
}

namespace {

// Only when the executor is there.
template <class Task>
void post_to_ui(const std::shared_ptr<const service::Executor>& ui, Task task) {
  // Both the shared pointer and the function inside it may be empty. The task is then dropped, not
  // run on the calling lane, where it would touch UI state from the wrong thread.
  if (ui && *ui) (*ui)(std::move(task));
}

// The material filter from the stock, under the pane's lock.
void settle_material_locked(ExportPaneState& pane) {
  // The caller must hold pane.lock; this doesn't take it. With no tools yet the filter stays
  // unsettled, so the next successful library fetch works it out again.
  pane.material = default_material(pane.tools, pane.stock_summary);
  pane.material_known = !pane.tools.empty();
}

}  // namespace

// Takes pane.lock itself, so callers must have let go of it first. The model is made from a copy
// of the state under the lock, and the view is called after release, so a view that calls back
// into the pane can't meet a held lock.
void build_export_pane(ExportPaneState& pane) {
  ExportPaneModel view;
  {
    std::lock_guard guard(pane.lock);
    ExportPaneFacts facts;
    facts.cam = pane.cam;
    facts.tools = pane.tools;
    facts.machines = pane.machines;
    facts.status_text = pane.status_text;
    facts.design_warnings = pane.design_warnings;
    facts.material_filter = pane.material;
    facts.stock = pane.stock_summary;
    facts.export_panel = pane.export_panel;
    facts.board_count = pane.board_count;
    facts.cam_ready = pane.cam_ready;
    facts.export_running = pane.export_running;
    facts.include_models = pane.include_models;
    facts.include_printed = pane.include_printed;
    facts.include_guides = pane.include_guides;
    view = make_export_pane_model(facts);
  }
  // A pane without a view keeps its state; only the drawing is left out.
  if (pane.view) pane.view->show_export_pane(view);
}

void pick_default_material(ExportPaneState& pane) {
  std::lock_guard guard(pane.lock);
  settle_material_locked(pane);
}

// Decodes a JSON array of machine objects and stops at the first error, so a partly read list is
// never returned. Keys may come in any order, a missing one leaves the member's default, and an
// unknown one is skipped.
Result<std::vector<CamMachine>> decode_cam_machines(std::string_view body) {
  JsonReader in(body);
  std::vector<CamMachine> machines;
  if (Status begun = in.begin_array(); !begun) return Unexpected<Error>{begun.error()};
  while (true) {
    Result<bool> more = in.next_element();
    if (!more) return Unexpected<Error>{more.error()};
    if (!*more) break;
    CamMachine machine;
    if (Status object = in.begin_object(); !object) return Unexpected<Error>{object.error()};
    // Started anew for each machine, since the same key is expected in every object. Unknown keys
    // are recorded too, so a repeated one is an error even though its value would be skipped.
    std::set<std::string> seen;
    while (true) {
      Result<std::optional<std::string>> key = in.next_key();
      if (!key) return Unexpected<Error>{key.error()};
      if (!*key) break;
      if (!seen.insert(**key).second) {
        return in.fail_at(in.key_offset(), "duplicate field `" + **key + "`");
      }
      const std::string& name = **key;
      Status read;
      if (name == "id") {
        read = in.read_string_into(machine.id);
      } else if (name == "name") {
        read = in.read_string_into(machine.name);
      } else if (name == "enabled" || name == "default" || name == "laser" || name == "spindle") {
        // The value is read before the target is chosen, so one error path serves all four flags.
        // On this branch read keeps its default state for the shared check below.
        Result<bool> flag = in.read_bool();
        if (!flag) return Unexpected<Error>{flag.error()};
        bool& target = name == "enabled" ? machine.enabled
                       : name == "default" ? machine.is_default
                       : name == "laser"   ? machine.laser
                                           : machine.spindle;
        target = *flag;
      } else {
        read = in.skip_value();
      }
      if (!read) return Unexpected<Error>{read.error()};
    }
    machines.push_back(std::move(machine));
  }
  if (Status done = in.finish(); !done) return Unexpected<Error>{done.error()};
  return machines;
}

// Tools and machines are fetched as one unit: if either request fails, so does the whole, and the
// pane never pairs new tools with a missing machine list. It blocks on two requests in turn and
// belongs on a lane, not the Qt thread.
client::ClientResult<CamLibrary> fetch_cam_library(const client::Client& client) {
  client::ClientResult<std::vector<api_model::CamTool>> tools = client::cam_tools(client, std::nullopt);
  if (!tools) return client::client_failure(tools.error());
  constexpr std::string_view kPath = "/cam/machines";
  client::ClientResult<client::Answer> answer = client.request("GET", kPath);
  if (!answer) return client::client_failure(answer.error());
  Result<std::vector<CamMachine>> machines = decode_cam_machines(answer->body);
  if (!machines) {
    // A body that can't be decoded is reported as a transport error, so callers handle one error
    // type. The text reads like "answer to /cam/machines (HTTP 200) not decoded: ...".
    return client::client_failure(client::ClientError::transport(
        "answer to " + std::string(kPath) + " (HTTP " + std::to_string(answer->status) +
        ") not decoded: " + machines.error().message));
  }
  return CamLibrary{std::move(*tools), std::move(*machines)};
}

void start_tools_fetch(ExportPaneState& pane) {
  {
    std::lock_guard guard(pane.lock);
    // library_held_back is set once a library has arrived, and it stops further fetches until a
    // failure or switching the export off clears it. The test and the setting of the in-flight
    // flag share one hold of the lock, so two callers can't both start a fetch.
    if (pane.library_held_back || pane.tools_fetch_in_flight || pane.export_off) return;
    pane.tools_fetch_in_flight = true;
  }
  std::shared_ptr<const service::Executor> ui = pane.access->ui_executor();
  // The task takes its own client and a weak pointer, never the pane reference, which may be gone
  // by the time the lane runs it.
  pane.access->lane(LaneKind::Background)([client = pane.client, ui, weak = pane.self] {
    client::ClientResult<CamLibrary> answer = fetch_cam_library(client);
    post_to_ui(ui, [weak, answer = std::move(answer)]() mutable {
      if (std::shared_ptr<ExportPaneState> live = weak.lock()) finish_tools_fetch(*live, std::move(answer));
    });
  });
}

void finish_tools_fetch(ExportPaneState& pane, client::ClientResult<CamLibrary> answer) {
  bool rebuild = false;
  bool was_answered = false;
  {
    std::lock_guard guard(pane.lock);
    // Cleared before the export_off test. An answer dropped because the export is off would
    // otherwise leave the flag set and block the fetch made when it is switched on again.
    pane.tools_fetch_in_flight = false;
    if (pane.export_off) return;
    was_answered = pane.library_held_back;
    if (answer) {
      pane.library_held_back = true;
      pane.cam_ready = true;
      pane.status_text = answer->tools.empty() ? std::string(kCamNoTools) : std::string();
      pane.tools = std::move(answer->tools);
      pane.machines = std::move(answer->machines);
      // Runs after pane.tools is replaced, since the default is picked from the new list. A filter
      // that is already settled is kept across reloads.
      if (!pane.material_known) settle_material_locked(pane);
      rebuild = true;
    } else {
      pane.library_held_back = false;
      pane.cam_ready = false;
      pane.tools.clear();
      pane.machines.clear();
      // Only this code gets the fixed text; other failures are worded from the error itself.
      std::string notice = answer.error().code == "cam_unavailable" ? std::string(kCamNotRunning)
                                                                     : send_failure_text(answer.error());
      // A repeat of the same failure leaves the tab alone. It is redrawn when a loaded library was
      // lost or the text differs, which is why the comparison comes before status_text is
      // overwritten.
      rebuild = was_answered || notice != pane.status_text;
      pane.status_text = std::move(notice);
    }
  }
  bool now_answered = false;
  {
    std::lock_guard guard(pane.lock);
    now_answered = pane.library_held_back;
  }
  // Only a change is announced, so repeated failures don't keep filling the status line.
  if (now_answered != was_answered) {
    pane.access->show_status(now_answered ? "Tool library loaded."
                                         : "The CAM engine failed: its tool library could not be read.");
  }
  if (rebuild) build_export_pane(pane);
}

void set_quorvane_export(ExportPaneState& pane, bool on) {
  {
    std::lock_guard guard(pane.lock);
    const bool off = !on;
    // Asking for the state already held does nothing, so neither a fetch nor a redraw follows.
    if (off == pane.export_off) return;
    pane.export_off = off;
    if (on) {
      pane.status_text.clear();
    } else {
      // Clearing this lets start_tools_fetch pass its first test when the export is switched on
      // again. A fetch still on its way is discarded by finish_tools_fetch for as long as
      // export_off holds.
      pane.library_held_back = false;
      pane.cam_ready = false;
      pane.tools.clear();
      pane.machines.clear();
      pane.status_text = std::string(kCamExportOff);
    }
  }
  // Called with the lock released, because start_tools_fetch takes it. The redraw then shows the
  // cleared status at once, without waiting for the answer.
  if (on) start_tools_fetch(pane);
  build_export_pane(pane);
}

// Blocks on one request for the warnings and one more for each stock, and the first failure ends
// it. The caller gets both warnings and boards or neither.
client::ClientResult<CamReadiness> fetch_warnings_and_boards(const client::Client& client,
                                                             const std::string& design_id,
                                                             const std::vector<std::string>& stock_ids) {
  client::ClientResult<std::vector<api_model::CamWarning>> warnings = client::design_warnings(client, design_id);
  if (!warnings) return client::client_failure(warnings.error());
  std::uint64_t total = 0;
  for (const std::string& stock : stock_ids) {
    client::ClientResult<client::SizingReport> sizing = client::sizing(client.for_stock(client::StockId(stock)), design_id);
    if (!sizing) return client::client_failure(sizing.error());
    // Boards are added up over the stocks: two stocks with 3 and 1 entries in board_use give 4,
    // and no stocks give 0.
    total += sizing->board_use.size();
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Summed in 64 bits and capped at the largest std::int32_t before narrowing, so a huge total
  // can't turn negative.
  return CamReadiness{std::move(*warnings), static_cast<std::int32_t>(std::min(total, kMax))};
}

// Allows one check at a time. Calls made while one is pending only set readiness_again, so three
// edits during a fetch lead to one further fetch, not three.
void cam_readiness_task(ExportPaneState& pane) {
  std::string design_id;
  std::vector<std::string> stock_ids;
  {
    std::lock_guard guard(pane.lock);
    if (!pane.design_id) return;
    if (pane.readiness_in_flight) {
      pane.readiness_again = true;
      return;
    }
    // Set before the scheduler's pause rather than when the request starts, so calls made during
    // the pause are merged as well.
    pane.readiness_in_flight = true;
    design_id = *pane.design_id;
    stock_ids = pane.stock_ids;
    // Another design's warnings and boards are not shown for this one while
    // its own are on their way.
    if (pane.warnings_design_id != pane.design_id) {
      pane.design_warnings.clear();
      pane.board_count = 0;
      pane.warnings_design_id = pane.design_id;
    }
  }
  std::shared_ptr<const service::Executor> ui = pane.access->ui_executor();
  service::Task fetch = [client = pane.client, ui, weak = pane.self, design_id = std::move(design_id),
                         stock_ids = std::move(stock_ids)] {
    client::ClientResult<CamReadiness> answer = fetch_warnings_and_boards(client, design_id, stock_ids);
    post_to_ui(ui, [weak, design_id, answer = std::move(answer)]() mutable {
      const std::shared_ptr<ExportPaneState> live = weak.lock();
      if (!live) return;
      bool again = false;
      {
        std::lock_guard guard(live->lock);
        again = live->readiness_again;
        live->readiness_again = false;
        // Cleared before cam_readiness_task is called again below; with the flag still set, that
        // call would only mark another repeat and return without fetching.
        live->readiness_in_flight = false;
      }
      // What was asked for meanwhile is newer than this answer: only its
      // fetch's answer is shown.
      if (again) {
        // Goes through the whole function again, so the design and stock ids are read afresh and
        // not reused from the finished fetch.
        cam_readiness_task(*live);
        return;
      }
      finish_warnings_fetch(*live, design_id, std::move(answer));
    });
  };
  // The checks cost the server about as much as the sheet an edit waits for,
  // and nobody waits for them: they start after the scheduler's pause, once
  // the edit's sheet is on its way, rather than share the processors with it.
  if (!pane.scheduler) {
    pane.access->lane(LaneKind::Background)(std::move(fetch));
    return;
  }
  // The scheduled task moves fetch on to the lane, so it serves one run only. It holds the access
  // object itself, not the pane.
  pane.scheduler->schedule([access = pane.access, fetch = std::move(fetch)]() mutable {
    access->lane(LaneKind::Background)(std::move(fetch));
  });
}

void finish_warnings_fetch(ExportPaneState& pane, const std::string& design_id,
                           client::ClientResult<CamReadiness> answer) {
  const std::optional<std::string> current = pane.access->current_design_id();
  // An answer for a design that is no longer shown would put its warnings
  // and boards on another design's pane.
  if (!current || *current != design_id) return;
  if (!answer) {
    // A 404 passes without a message. Other failures reach the status line, and in both cases the
    // warnings and board count already shown stay.
    if (answer.error().status != 404) pane.access->show_status(send_failure_text(answer.error()));
    return;
  }
  {
    std::lock_guard guard(pane.lock);
    pane.design_warnings = std::move(answer->warnings);
    pane.board_count = answer->board_count;
  }
  build_export_pane(pane);
}

// Fills the table through which other panes reach these functions.
void install_export_hooks(PaneHooks& hooks) {
  hooks.build_export_pane = build_export_pane;
  hooks.fetch_cam_library = start_tools_fetch;
  hooks.pick_default_material = pick_default_material;
  hooks.check_cam_readiness = cam_readiness_task;
  // The name is overloaded, so the lambda settles on the version that takes a ClientError.
  hooks.send_failure_text = [](const client::ClientError& error) { return send_failure_text(error); };
}

// Stores the settings as sent before the server has answered, so the tab shows the edit at once.
// False means that there was nothing to write to, or that the write didn't start.
bool send_cam_settings(AppModel& model, const api_model::CamSettings& after) {
  if (!model.editor || !model.export_pane || !model.context->current_design_id()) return false;
  ExportPaneState& pane = *model.export_pane;
  api_model::CamSettings before;
  {
    std::lock_guard guard(pane.lock);
    // The old value is read and replaced under one lock. Going from A to B and quickly on to C
    // therefore queues the pairs (A, B) and (B, C), so each write starts where the one before it
    // ended.
    before = pane.last_sent;
    pane.last_sent = after;
    pane.cam = after;
  }
  // Set on the writes lane, read on the Qt thread once the answer is settled.
  auto refused = std::make_shared<std::atomic<bool>>(false);
  const bool started = start_design_write(
      *model.editor,
      [before, after, refused](const client::Client& client, const std::string& design_id) {
        client::ClientResult<client::DesignView> answer = client::edit_cam_settings(client, design_id, before, after);
        if (!answer) refused->store(true);
        return answer;
      },
      [](const client::ClientError& error) { return send_failure_text(error); },
      [weak = pane.self, refused] {
        // The server never took this write: the next patch starts again
        // from the design as last answered, until the design's re-read
        // puts back both what the tab shows and what was sent.
        if (!refused->load()) return;
        const std::shared_ptr<ExportPaneState> live = weak.lock();
        if (!live) return;
        std::lock_guard guard(live->lock);
        live->last_sent = live->saved_cam;
      });
  // Redraws without waiting for the write, with pane.lock already released.
  build_export_pane(pane);
  return started;
}

// Returns a copy made under state_lock, so the caller can use the path after the lock is gone.
std::optional<std::filesystem::path> design_file_path(const AppModel& model) {
  std::lock_guard guard(model.state_lock);
  return model.state.file;
}

// Four bools stand side by side in the order gcode, models, printed, guides; swapping two of them
// would compile without complaint.
client::JobExportRequest export_request(std::string folder, std::optional<std::int32_t> panel, bool gcode,
                                        bool models, bool printed, bool guides) {
  client::JobExportRequest request;
  request.folder = std::move(folder);
  request.panel = panel;
  request.gcode = gcode;
  request.models = models;
  request.printed = printed;
  request.guides = guides;
  return request;
}

namespace {

// The server holds one design: an export whose design another open replaced
// meanwhile is refused with "unknown design: {id}" or "the design closed"
// (404), which name no design the user knows.
constexpr std::string_view kExportDesignReplaced =
    "Its design was closed: another design was opened before the export finished.";

void finish_export(const std::weak_ptr<AppModel>& weak, client::ClientResult<client::JobExport> outcome, bool gcode) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  // An empty progress takes the display down. This and the reset of export_running come before the
  // outcome is looked at, so a failed export also leaves the tab ready for another.
  if (model->window.export_pane) model->window.export_pane->show_export_progress(std::nullopt);
  ExportPaneState& pane = *model->export_pane;
  {
    std::lock_guard guard(pane.lock);
    pane.export_running = false;
  }
  build_export_pane(pane);
  if (!outcome) {
    if (outcome.error().code == "cam_unavailable") {
      std::lock_guard guard(pane.lock);
      // Lets start_tools_fetch ask for the library again, since the CAM application has turned out
      // to be unreachable. The guard ends with this block, before the status and dialog calls.
      pane.library_held_back = false;
    }
    const std::string text =
        outcome.error().status == 404 ? std::string(kExportDesignReplaced) : send_failure_text(outcome.error());
    model->context->show_status(text);
    if (model->dialogs) model->dialogs->show_message(MessageLevel::Error, "Export job", "The export didn't finish.", text);
    return;
  }
  const ExportReport report = export_report(*outcome, gcode);
  model->context->show_status(report.summary);
  if (model->dialogs) {
    // Only the Warning kind is raised to a warning dialog; every other kind is shown as
    // information.
    const MessageLevel level = report.kind == ReportKind::Warning ? MessageLevel::Warning : MessageLevel::Information;
    model->dialogs->show_message(level, "Export job", report.summary, report.detail);
  }
}

}  // namespace

// Each early return comes before export_running is set, so a cancelled dialog or an unfinished
// value leaves nothing to undo.
void start_export(AppModel& model, bool gcode) {
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id || !model.export_pane || !model.dialogs) return;
  // Done before the folder is asked for, so a value still being typed is either settled and part
  // of the job or stops the export.
  if (!finish_typed_value(model, "Not exported")) return;
  std::optional<std::filesystem::path> start;
  if (const std::optional<std::filesystem::path> file = design_file_path(model)) {
    std::error_code error;
    const std::filesystem::path folder = file->parent_path();
    // The dialog starts in the design's folder only if that still exists. The error_code form of
    // is_directory reports a failure as false instead of throwing.
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) start = folder;
  }
  const std::optional<std::string> chosen =
      model.dialogs->choose_folder("Export the job into (an empty folder, or a previous export)", start);
  if (!chosen) return;
  ExportPaneState& pane = *model.export_pane;
  bool models = true;
  bool printed = true;
  bool guides = true;
  {
    // Read after the dialog closes, so the request carries the options as they stand then, not as
    // they were when the export was asked for.
    std::lock_guard guard(pane.lock);
    models = pane.include_models;
    printed = pane.include_printed;
    guides = pane.include_guides;
  }
  const std::string folder = std::filesystem::path(*chosen).string();
  std::optional<std::int32_t> panel;
  {
    std::lock_guard guard(pane.lock);
    panel = pane.export_panel;
  }
  model.context->show_status("Exporting the job…");
  {
    std::lock_guard guard(pane.lock);
    // Set before the redraw so the view is built with the export running; finish_export clears it
    // whatever the outcome.
    pane.export_running = true;
  }
  build_export_pane(pane);
  if (model.window.export_pane) model.window.export_pane->show_export_progress(ExportProgress{"Preparing the export…", std::nullopt});
  const client::JobExportRequest request = export_request(folder, panel, gcode, models, printed, guides);
  std::shared_ptr<const service::Executor> ui = model.context->ui_executor();
  // Behind every edit made before it, so the job holds them all.
  after_design_writes(model, LaneKind::Client, [client = model.client, design_id = *design_id, request, gcode,
                                                weak = model.self_ref, ui] {
    client::ClientResult<client::JobExport> outcome = client::export_job(client, design_id, request);
    post_to_ui(ui, [weak, outcome = std::move(outcome), gcode]() mutable {
      finish_export(weak, std::move(outcome), gcode);
    });
  });
}

namespace {

// Success and failure both end in the status line; unlike finish_export, no dialog is shown.
void finish_spoilboard_pins(const std::weak_ptr<AppModel>& weak, const client::ClientResult<client::JobExport>& outcome) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  model->context->show_status(outcome ? spoilboard_report(*outcome) : send_failure_text(outcome.error()));
}

// Runs on the UI side once the router tools are in. Cancelling either dialog ends it with nothing
// sent.
void choose_spoilboard_tool(const std::weak_ptr<AppModel>& weak,
                            const client::ClientResult<std::vector<api_model::CamTool>>& answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!answer) {
    if (answer.error().code == "cam_unavailable") {
      model->context->show_status(std::string(kSpoilboardCamNotRunning));
      // The Export tab learns it too: one state, said the same in both.
      if (model->export_pane) reload_export_pane(*model->export_pane, model->hooks);
      return;
    }
    model->context->show_status(send_failure_text(answer.error()));
    return;
  }
  if (answer->empty()) {
    model->context->show_status("Quorvane has no router tool to drill the spoilboard's pin row with");
    return;
  }
  if (!model->dialogs) return;
  const std::vector<std::string> labels = tool_labels(*answer);
  const std::optional<std::string> picked = model->dialogs->ask_choice(
      "Drill spoilboard pins",
      "Drill the spoilboard's pin row once, when the spoilboard is new or resurfaced. Every pinned board after that "
      "seats on dowels in these holes. Router tool:",
      labels);
  if (!picked) return;
  const auto found = std::ranges::find(labels, *picked);
  if (found == labels.end()) return;
  // The labels stand in the same order as the tools, so the position of the picked label is the
  // tool's index. The request takes what it needs from the tool before the task is queued.
  const api_model::CamTool& tool = (*answer)[static_cast<std::size_t>(found - labels.begin())];
  const std::optional<std::string> folder =
      model->dialogs->choose_folder("Write the spoilboard-pins program into", std::nullopt);
  if (!folder) return;
  client::SpoilboardSendRequest request{tool.preset_id, std::filesystem::path(*folder).string()};
  model->context->show_status("Exporting the spoilboard's pin row…");
  std::shared_ptr<const service::Executor> ui = model->context->ui_executor();
  // Writing the program goes on the Client lane, whereas the short question for the tools used the
  // Quick one.
  model->context->lane(LaneKind::Client)([client = model->client, request = std::move(request), weak, ui] {
    client::ClientResult<client::JobExport> outcome = client::send_spoilboard_pins(client, request);
    post_to_ui(ui, [weak, outcome = std::move(outcome)] { finish_spoilboard_pins(weak, outcome); });
  });
}

}  // namespace

void start_spoilboard_pins(AppModel& model) {
  // The Export tab's state holds: with no CAM application answering, the
  // menu entry says what the tab says instead of asking for tools.
  if (model.export_pane) {
    // The two flags are copied together under the lock, so they describe the same moment, and the
    // status is shown after release. When not ready, off only decides which of the two texts is
    // used.
    bool ready = false;
    bool off = false;
    {
      std::lock_guard guard(model.export_pane->lock);
      ready = model.export_pane->cam_ready;
      off = model.export_pane->export_off;
    }
    if (!ready) {
      model.context->show_status(std::string(off ? kSpoilboardExportOff : kSpoilboardCamNotRunning));
      return;
    }
  }
  std::shared_ptr<const service::Executor> ui = model.context->ui_executor();
  model.context->lane(LaneKind::Quick)([client = model.client, weak = model.self_ref, ui] {
    // Asks for router tools alone, where fetch_cam_library passes nullopt and puts no such limit
    // on the list.
    client::ClientResult<std::vector<api_model::CamTool>> tools = client::cam_tools(client, "router");
    post_to_ui(ui, [weak, tools = std::move(tools)] { choose_spoilboard_tool(weak, tools); });
  });
}

}  // namespace kolvo::ui
