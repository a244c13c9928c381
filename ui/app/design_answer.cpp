/*
 * Takes a whole design into the window's state and views, and finishes the writes that produce
 * one. A write registers with the gate on the Qt thread, runs its request on a lane, and comes
 * back through settle_design_answer, which hands the gate either the design or the fact that there
 * is none. Applying a design first moves the context to its id, then stores it under the model's
 * state lock, then refreshes the panes, whose own locks are released before their hooks run.
 */
#include "ui/app/design_answer.h"

#include <algorithm>
#include <utility>

#include "client/calls_design.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/design_events.h"
#include "ui/app/pane_requests.h"
#include "ui/app/stocks_pane.h"
#include "ui/app/window_title.h"
#include "ui/core/form_values.h"

namespace kolvo::ui {

std::optional<std::string> kept_aside_banner(const std::vector<client::KeptAsideItem>& items) {
  if (items.empty()) return std::nullopt;
  if (items.size() == 1) return "1 item kept aside";
  return std::to_string(items.size()) + " items kept aside";
}

std::vector<std::string> kept_aside_lines(const std::vector<client::KeptAsideItem>& items) {
  std::vector<std::string> lines;
  lines.reserve(items.size());
  for (const client::KeptAsideItem& item : items)
    lines.push_back(item.product + " \u00d7" + std::to_string(item.quantity) + ": " + item.reason);
  return lines;
}

void refresh_editor_for_design(EditorState& editor, const PaneHooks& hooks, const client::DesignView& design) {
  {
    std::lock_guard guard(editor.lock);
    if (!editor.design || editor.design->id != design.id) {
      // Nothing the editor kept about another design may leak into this one.
      editor.selection_key = OutlineKey{};
      editor.selection.reset();
      editor.decal_edit.reset();
      editor.decal_pick_armed = false;
      editor.awaited_item_ids.clear();
      editor.placed_parts.clear();
      // Edits typed for the design that was shown never reach another one.
      editor.pending_item_edits.clear();
      editor.pending_stock_roles.clear();
      editor.pending_mounts.clear();
      editor.stock_removals.clear();
    }
    // Once the design lists an awaited item it is no longer awaited; ids still absent stay for a
    // later answer. Both sides are compared as text.
    std::erase_if(editor.awaited_item_ids, [&](const std::string& id) {
      return std::any_of(design.items.begin(), design.items.end(),
                         [&](const client::DesignItemView& item) { return item.id.text() == id; });
    });
    editor.design = design;
    // The first design only sets has_had_design. From the second answer on design_replaced is set
    // too, even when it is just a newer revision of the same design.
    if (editor.has_had_design)
      editor.design_replaced = true;
    else
      editor.has_had_design = true;
  }
  // Hooks receive the editor itself, so they run after its lock is released and can take it.
  call_hook(hooks.sync_selection, editor);
  // Every answer may move parts between boards, so the placements are asked
  // for again each time, not only for the first design.
  call_hook(hooks.request_part_placements, editor);
}

namespace {

// The material has three cases. A design that names one overrides the pane's. A changed design
// without one gets the default pick. The same design without one leaves the pane's material as it
// was, so a repeated answer does not undo a choice. The chosen entry and the export panel are
// cleared only when the design changed.
void refresh_export_pane(ExportPaneState& pane, const PaneHooks& hooks, const client::DesignView& design) {
  bool pick_material = false;
  bool ask_library = false;
  {
    std::lock_guard guard(pane.lock);
    // Read and set under one lock, so the library fetch below is called for one answer only; later
    // designs do not repeat it.
    ask_library = !pane.library_asked;
    pane.library_asked = true;
    const bool changed = !pane.design_id || *pane.design_id != design.id;
    pane.cam = design.cam;
    pane.stock_summary = stock_sheet_summary(design.stock);
    if (design.cam.material) {
      pane.material = *design.cam.material;
      pane.material_known = true;
      if (changed) {
        pane.entry_id.reset();
        pane.export_panel.reset();
      }
    } else if (changed) {
      pick_material = true;
      pane.entry_id.reset();
      pane.export_panel.reset();
    }
    pane.design_id = design.id;
    pane.saved_cam = design.cam;
    // Saved and last-sent settings both start from the answer, so the pane's three copies of the
    // CAM settings agree after every design.
    pane.last_sent = design.cam;
    pane.stock_ids.clear();
    for (const client::StockView& stock : design.stocks) pane.stock_ids.push_back(stock.id.text());
  }
  // The default is picked before the pane is built, so the build already sees it.
  if (pick_material) call_hook(hooks.pick_default_material, pane);
  call_hook(hooks.build_export_pane, pane);
  // With the first design only (see `ExportPaneState::library_asked`).
  if (ask_library) call_hook(hooks.fetch_cam_library, pane);
  call_hook(hooks.check_cam_readiness, pane);
}

}  // namespace

void apply_design_answer(AppModel& model, client::DesignView design) {
  // Read before replace_current_design_id below; afterwards the two ids would be equal and no
  // change would ever be noticed.
  const std::optional<std::string> shown = model.context->current_design_id();
  const bool changed = !shown || *shown != design.id;
  // A value being typed for the design shown never lands in the one that
  // replaces it; the user is told what was not applied.
  if (changed && shown && model.window.shell) {
    if (const std::optional<std::string> dropped = model.window.shell->drop_edit_in_progress())
      model.context->show_status(*dropped + " was not applied: another design was opened");
  }
  // The id changes before the stored design, so tasks finishing meanwhile
  // already drop answers of the previous design.
  model.context->replace_current_design_id(design.id);
  {
    std::lock_guard guard(model.state_lock);
    model.state.applied_revision = design.revision;
    // Copied, not moved: every view refresh below still reads `design`.
    model.state.design = design;
    if (changed) model.state.file_read_only = false;
    // A design without a file leaves the stored path and the dirty flag as they were.
    if (design.file) {
      model.state.file = std::filesystem::path(*design.file);
      model.state.dirty = !design.saved;
    }
  }
  if (changed) {
    std::shared_ptr<EventSubscription> previous;
    {
      // Moved out under the lock, so the old stream has one holder from here on: the task that
      // releases it before opening the new one.
      std::lock_guard guard(model.state_lock);
      previous = std::move(model.state.design_events);
    }
    // Dropped unrun (lanes closed), the task still stops the old stream.
    model.context->lane(LaneKind::Quick)(design_subscription_task(
        DesignSubscriptionStart{model.client, design.id, model.self_ref, model.context->ui_executor(),
                                StopOnRelease(std::move(previous)), model.stream_token}));
  }
  model.window.shell->set_kept_aside(kept_aside_banner(design.kept_aside), kept_aside_lines(design.kept_aside));
  model.window.shell->set_warnings(design.items);
  refresh_stocks_pane(model, design);
  // After a change of design the stock read here is none, since replacing the id cleared it. It
  // must be settled before the sheet refresh further down, which draws for the selected stock.
  model.context->set_selected_stock_id(sheet_stock_after_answer(design, model.context->selected_stock_id()));
  refresh_editor_for_design(*model.editor, model.hooks, design);
  request_layout_refresh(*model.layout, model.hooks);
  refresh_export_pane(*model.export_pane, model.hooks, design);
  refresh_sheet_for_design(*model.sheet, *model.window.sheet, model.hooks, design);
  update_window_title(model);
}

// The order matters: applying a design that has a file sets dirty from its `saved` flag, so
// clearing the flag first would be undone. The title is updated again because the first update
// still saw the old flag.
void apply_opened_design(AppModel& model, client::DesignView design) {
  apply_design_answer(model, std::move(design));
  {
    std::lock_guard guard(model.state_lock);
    model.state.dirty = false;
  }
  update_window_title(model);
}

DesignAnswerCapture design_answer_capture(const AppModel& model, std::optional<std::string> design_id) {
  return DesignAnswerCapture{std::move(design_id), model.gate, model.context, model.hooks.resync_design};
}

void settle_design_answer(client::ClientResult<client::DesignView> answer, const DesignAnswerCapture& capture,
                          const FailureWording& wording, const MessageTarget& target,
                          const MessageTarget& editor_target) {
  if (!capture.gate) return;
  // A write registered without a design id holds the empty entry.
  const std::string registered = capture.design_id.value_or(std::string());
  if (answer) {
    // An earlier refusal's message goes before the new design is handed over.
    capture.gate->withdraw_refusal();
    capture.gate->finish_edit(registered, std::move(*answer));
    return;
  }
  // The pending entry is removed before anything can return early, so a refusal that is dropped
  // does not leave the design marked as being edited.
  capture.gate->finish_edit(registered, std::nullopt);
  if (refusal_dropped(*capture.gate->access(), capture.design_id, answer.error())) return;
  capture.gate->set_last_failed_design(capture.design_id);
  // The last use of `answer`: its error is moved out here, so the check above has to come first.
  const client::ClientError error = worded_error(std::move(answer).error());
  const std::string text = wording ? wording(error) : "Error: " + error.message;
  // The gate is told the text only when it was really shown, and gets the same wording.
  if (target) {
    target(text);
    capture.gate->said_refusal(text);
  }
  if (editor_target) editor_target(error.message);
  if (capture.resync) capture.resync(*capture.gate);
}

std::string kept_aside_path(std::string_view design_id, std::uint32_t index) {
  return "/designs/" + client::encode_path_segment(design_id) + "/kept-aside/" + std::to_string(index);
}

// The request blocks the lane's thread; only the posted inner task touches the gate and the status
// line. Both lambdas move their captures onward, so each can run just once.
service::Task remove_kept_aside_task(client::Client client, std::string design_id, std::uint32_t index,
                                     DesignAnswerCapture capture, FailureWording wording,
                                     std::function<void()> settled) {
  return [client = std::move(client), design_id = std::move(design_id), index, capture = std::move(capture),
          wording = std::move(wording), settled = std::move(settled)]() mutable {
    client::ClientResult<client::DesignView> answer = client::delete_for_design(client, kept_aside_path(design_id, index));
    std::shared_ptr<const service::Executor> ui = capture.access ? capture.access->ui_executor() : nullptr;
    if (!ui || !*ui) return;
    (*ui)([answer = std::move(answer), capture = std::move(capture), wording = std::move(wording),
           settled = std::move(settled)]() mutable {
      std::shared_ptr<const ClientAccess> access = capture.access;
      settle_design_answer(std::move(answer), capture, wording,
                           [access](const std::string& text) { access->show_status(text); });
      if (settled) settled();
    });
  };
}

void remove_kept_aside(AppModel& model, std::uint32_t index, std::function<void()> settled) {
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  // Registered before the task is posted, so the entry exists by the time any answer can settle
  // it. The capture below carries the same id, which is what finish_edit uses to find the entry.
  model.gate->begin_edit(*design_id);
  // Copies the hook instead of referring to the model, because the wording runs in a later Qt
  // turn.
  FailureWording wording = [send = model.hooks.send_failure_text](const client::ClientError& error) {
    return send ? send(error) : "Error: " + error.message;
  };
  model.context->lane(LaneKind::Writes)(
      remove_kept_aside_task(model.client, *design_id, index, design_answer_capture(model, design_id), std::move(wording),
                             std::move(settled)));
}

}  // namespace kolvo::ui
