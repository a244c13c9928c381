/*
 * Builds the window's model, keeps its two event subscriptions and its unsaved mark, and takes it
 * down in a fixed order. `new_app_model` creates the gate and the panes, ties them together, and
 * then moves them into the model; the callbacks it sets hold weak handles, so they do not keep the
 * model alive. New subscriptions pass through `store_subscription`, which checks `closing` under
 * `state_lock`. `ModelDesignPort` leads back from the gate: it fetches with its own client and
 * reaches the model only while that still lives.
 */
#include "ui/app/app_model.h"


#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "bug_report/outbox_setup.h"
#include "client/calls_design.h"
#include "ui/app/cam_poll.h"
#include "ui/app/design_answer.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/app/pane_requests.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/window_title.h"

namespace kolvo::ui {

// The returned views point at string literals, so they outlive `hooks`. A hook added to
// `PaneHooks` needs its own line here, or leaving it empty goes unreported.
std::vector<std::string_view> unset_pane_hooks(const PaneHooks& hooks) {
  std::vector<std::string_view> unset;
  const auto need = [&unset](bool set, std::string_view name) {
    if (!set) unset.push_back(name);
  };
  need(static_cast<bool>(hooks.fetch_sheet), "fetch_sheet");
  need(static_cast<bool>(hooks.fetch_layout), "fetch_layout");
  need(static_cast<bool>(hooks.build_export_pane), "build_export_pane");
  need(static_cast<bool>(hooks.fetch_cam_library), "fetch_cam_library");
  need(static_cast<bool>(hooks.pick_default_material), "pick_default_material");
  need(static_cast<bool>(hooks.check_cam_readiness), "check_cam_readiness");
  need(static_cast<bool>(hooks.send_failure_text), "send_failure_text");
  need(static_cast<bool>(hooks.sync_selection), "sync_selection");
  need(static_cast<bool>(hooks.request_part_placements), "request_part_placements");
  need(static_cast<bool>(hooks.refresh_selected_card), "refresh_selected_card");
  need(static_cast<bool>(hooks.resync_design), "resync_design");
  return unset;
}

std::string failure_text(const PaneHooks& hooks, const client::ClientError& error) {
  // The plain wording covers a hook set without this entry, so a message "timed out" then reads
  // "Error: timed out".
  if (hooks.send_failure_text) return hooks.send_failure_text(error);
  return "Error: " + error.message;
}

namespace {

// Stops and releases what `slot` holds, leaving it empty.
void stop_and_clear(std::shared_ptr<EventSubscription>& slot) {
  // The move empties the slot before `stop` runs, so calling this on an empty or already cleared
  // slot does nothing.
  if (std::shared_ptr<EventSubscription> held = std::move(slot)) held->stop();
}

// `field` picks which of the two slots to fill, so both kinds of subscription follow the same
// closing check and replacement.
void store_subscription(AppModel& model, std::shared_ptr<EventSubscription> AppModelState::*field,
                        std::shared_ptr<EventSubscription> subscription) {
  // A null subscription leaves the stored one running rather than clearing it.
  if (!subscription) return;
  std::unique_lock guard(model.state_lock);
  if (model.state.closing) {
    // This subscription was never stored, so stopping it needs no state lock.
    guard.unlock();
    subscription->stop();
    return;
  }
  // The old one is stopped and the new one stored under a single hold of the lock, so two stores
  // cannot interleave and lose a running subscription.
  stop_and_clear(model.state.*field);
  model.state.*field = std::move(subscription);
}

}  // namespace

AppModel::~AppModel() {
  {
    // The lock covers only these two stops; the joins below may wait for a server answer and must
    // not hold it.
    std::lock_guard guard(state_lock);
    stop_and_clear(state.design_events);
    stop_and_clear(state.current_design_events);
  }
  // A gathering still waiting for the server ends within the client's
  // time-out; its result then goes to a UI queue that drops it.
  if (report_gathers) report_gathers->stop();
  // Joins the poll thread while the context and the export pane are still held by the model.
  if (cam_poll) cam_poll->stop();
  // In declaration order, so the lanes and the window outlive nothing that
  // still reaches them.
  context.reset();
  window = {};
  dialogs.reset();
  gate.reset();
  sheet.reset();
  editor.reset();
  layout.reset();
  export_pane.reset();
  outbox.reset();
  if (report_sends) report_sends->stop();
  report_sends.reset();
  hooks = PaneHooks{};
}

std::shared_ptr<AppModel> new_app_model(std::shared_ptr<ClientContext> context, client::Client client,
                                        WindowViews window, std::shared_ptr<WindowDialogs> dialogs,
                                        const std::filesystem::path& user_folder, AppModelOptions options) {
  // `context` is dereferenced here without a test, so it must not be null.
  std::optional<bug_report::ReportOutbox> outbox =
      bug_report::open_report_outbox(user_folder.string(), context->ui_executor());

  auto model = std::make_shared<AppModel>(client);
  // The default port needs this handle, which is why the model is created before its gate and
  // panes. A shared one would form a cycle: model, gate, port, model.
  const std::weak_ptr<AppModel> weak = model;
  const std::shared_ptr<const ClientAccess> access = context;

  std::shared_ptr<DesignPort> port = options.port;
  if (!port) port = std::make_shared<ModelDesignPort>(client, weak);
  auto gate = std::make_shared<DesignGate>(access, std::move(port));

  assert(window.complete() && "the model needs a view for every pane");
  auto sheet = std::make_shared<SheetPane>(client, access, window.sheet);
  auto layout = std::make_shared<LayoutPane>(client, access, window.layout);
  auto editor = std::make_shared<EditorState>(client, access, gate, window.outline);
  auto export_pane = std::make_shared<ExportPaneState>(
      client, access, gate, window.export_pane, api_model::normalize_cam_settings(api_model::default_cam_settings()));

  // The second step, before anyone else sees the model: weak selves, the
  // unsaved mark, the sheet's hooks.
  const MarkDesignChanged changed = [weak] {
    // Leaves `made_here` at its default of true, so a change reported by any of the four panes
    // also raises `changes_made`.
    if (std::shared_ptr<AppModel> live = weak.lock()) mark_design_changed(*live);
  };
  sheet->self = sheet;
  layout->self = layout;
  editor->self = editor;
  editor->scheduler = options.scheduler;
  export_pane->self = export_pane;
  export_pane->scheduler = options.scheduler;
  sheet->mark_design_changed = changed;
  layout->mark_design_changed = changed;
  editor->mark_design_changed = changed;
  export_pane->mark_design_changed = changed;
  {
    std::lock_guard guard(sheet->lock);
    sheet->layout_hook = layout;
    sheet->pointer_target = layout;
    sheet->editor_hook = editor;
    // A click on the sheet goes to the decal pick.
    sheet->click_target = editor;
  }
  sheet->start_fetch = [weak] {
    // The hooks are looked up when a fetch starts, not copied now, because `model->hooks` is
    // filled only further down.
    if (std::shared_ptr<AppModel> live = weak.lock()) start_sheet_fetch(*live->sheet, live->hooks);
  };
  editor->select_on_sheet = [weak_sheet = std::weak_ptr<SheetPane>(sheet)](SheetSelection selection) {
    if (std::shared_ptr<SheetPane> live = weak_sheet.lock()) select_on_sheet(*live, std::move(selection));
  };
  // The pointer handler learns the boards (none yet) and the zoom at once,
  // as it does after every sheet and every redraw.
  send_board_frames(*sheet);
  send_zoom(*sheet);

  // From here on the locals are moved away. Whatever reads `context`, `window` or a pane variable
  // has to stay above this point.
  model->context = std::move(context);
  model->window = std::move(window);
  model->dialogs = std::move(dialogs);
  model->gate = std::move(gate);
  model->sheet = std::move(sheet);
  model->editor = std::move(editor);
  model->layout = std::move(layout);
  model->export_pane = std::move(export_pane);
  model->recent_path = user_folder / "recent.txt";
  model->preferences_path = user_folder / "preferences.toml";
  model->user_folder = user_folder;
  model->outbox = std::move(outbox);
  model->report_sends = std::make_unique<bug_report::BackgroundSends>();
  model->report_gathers = std::make_unique<GatherThreads>();
  // Given hooks replace the whole set and are not merged with the defaults, so a partly filled set
  // is reported by the check below.
  if (options.hooks) {
    model->hooks = std::move(*options.hooks);
  } else {
    model->hooks.fetch_sheet = sheet_fetch_task;
    model->hooks.fetch_layout = [](LayoutPane& layout) { start_fetch(layout); };
    model->hooks.sync_selection = sync_selection;
    model->hooks.request_part_placements = request_part_placements;
    model->hooks.refresh_selected_card = refresh_selected_card;
    model->hooks.resync_design = [](DesignGate& gate) { gate.resync(); };
    // `build_export_pane`, `send_failure_text` and the three cam hooks are not assigned above, so
    // the check below relies on this call for them.
    install_export_hooks(model->hooks);
  }
  // A hook left empty would skip its pane's step without a word.
  const std::vector<std::string_view> unset = unset_pane_hooks(model->hooks);
  for (std::string_view name : unset)
    log::error("kolvo::ui", "internal error: the pane hook " + std::string(name) + " is not set");
  // With `NDEBUG` defined the assertion vanishes and the log lines are the only sign of a missing
  // hook.
  assert(unset.empty() && "every pane hook is set; the log names the one missing");
  model->stream_token = std::move(options.stream_token);
  model->scheduler = options.scheduler;
  // Until this is set, locking `self_ref` yields null, so nothing earlier in the assembly may
  // depend on it.
  model->self_ref = weak;
  return model;
}

std::optional<client::DesignView> current_design_view(const AppModel& model) {
  // The lock is held just for the copy. The caller can use the result freely, but a later apply
  // does not show in it.
  std::lock_guard guard(model.state_lock);
  return model.state.design;
}

void store_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription) {
  store_subscription(model, &AppModelState::design_events, std::move(subscription));
}

void store_current_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription) {
  store_subscription(model, &AppModelState::current_design_events, std::move(subscription));
}

void mark_design_changed(AppModel& model, bool made_here) {
  {
    std::lock_guard guard(model.state_lock);
    model.state.dirty = true;
    // With a save sent at count 4, one more edit makes it 5, and the difference tells the save's
    // answer that it is out of date. A change by another client sets `dirty` but leaves the count
    // at 4.
    if (made_here) ++model.state.changes_made;
  }
  // Called with `state_lock` released, because the lock order puts `title_lock` before it.
  update_window_title(model);
}

client::ClientResult<client::DesignView> ModelDesignPort::fetch_design(const std::string& design_id) {
  // Uses only the port's own client, so a fetch does not depend on the model still being there.
  return client::get_design(client_, design_id);
}

void ModelDesignPort::apply_design(client::DesignView design) {
  if (std::shared_ptr<AppModel> model = model_.lock()) apply_design_answer(*model, std::move(design));
}

void ModelDesignPort::refresh_views() {
  std::shared_ptr<AppModel> model = model_.lock();
  if (!model) return;
  // Works on a copy of the design, so `state_lock` is not held during the refresh. With no design
  // open there is nothing to show again.
  if (std::optional<client::DesignView> design = current_design_view(*model))
    refresh_editor_for_design(*model->editor, model->hooks, *design);
}

}  // namespace kolvo::ui
