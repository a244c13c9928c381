/*
 * Gathers form edits per item and sends them as patches. An edit marks the design, merges into its
 * item's pending entry and raises a shared generation; the delayed check sends only if that
 * generation is still the newest. Taking an edit sets the in-flight mark, and its completion
 * clears the mark and takes the next, so the queue drains itself. Queue, mark and generation are
 * used under the editor lock, which is released before hooks, scheduling and posting. A flush
 * posts the whole queue, and a preset first withdraws its own members from it.
 */
#include "ui/app/edits/item_edits.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "client/calls_design.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/design_writes.h"
#include "ui/core/param_changes.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

namespace {

// The span points into the map's own vector, so it is valid only while the editor lock keeps that
// map unchanged. A product without an entry gives an empty span.
template <class Value>
std::span<const Value> entry_of(const std::map<std::string, std::vector<Value>>& map, const std::string& key) {
  const auto found = map.find(key);
  if (found == map.end()) return {};
  return found->second;
}

// Under the editor lock: the pending edit of the item, appended when none.
PendingItemEdit& pending_edit_of(EditorState& editor, const std::string& item_id) {
  auto found = std::ranges::find(editor.pending_item_edits, item_id, &PendingItemEdit::item_id);
  // An item keeps its place in the queue: edits to A, B and A again leave A first with both of its
  // changes. The returned reference must be used within the same hold of the lock, because growing
  // or shrinking the vector can invalidate it.
  if (found != editor.pending_item_edits.end()) return *found;
  editor.pending_item_edits.push_back(PendingItemEdit{item_id, ordered_json::object(), std::nullopt});
  return editor.pending_item_edits.back();
}

// The edit has been queued under `generation`: the check follows 120 ms
// later, or at once without a scheduler.
void schedule_edit_check(EditorState& editor, std::uint64_t generation) {
  service::Task task = post_edit_check(editor.access->ui_executor(), editor.self, generation);
  if (editor.scheduler)
    editor.scheduler->schedule(std::move(task));
  else
    task();
}

// The edit's own marks, made before it is queued.
void mark_edit(EditorState& editor) {
  if (editor.mark_design_changed) editor.mark_design_changed();
  if (editor.view) editor.view->set_outline_error(std::nullopt);
}

}  // namespace

void edit_item_param(EditorState& editor, std::string item_id, std::string key, ordered_json value) {
  ordered_json changes;
  {
    std::lock_guard guard(editor.lock);
    const client::DesignItemView* item = nullptr;
    if (editor.design) {
      const auto found = std::ranges::find(editor.design->items, client::ItemId(item_id), &client::DesignItemView::id);
      if (found != editor.design->items.end()) item = &*found;
    }
    // Without the item in the design there are no presets, forms or present params to work from,
    // so the change set comes from the key and value alone.
    if (item)
      changes = item_param_changes(entry_of(editor.size_presets, item->product),
                                   entry_of(editor.product_forms, item->product), item->params, key, value);
    else
      changes = item_param_changes({}, {}, ordered_json::object(), key, value);
  }
  // Tested before the marks, so an edit that will not be queued does not mark the design as
  // changed.
  if (!editor.access->current_design_id()) return;
  mark_edit(editor);
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(editor.lock);
    PendingItemEdit& edit = pending_edit_of(editor, item_id);
    // Values merge by member: a width entered as 60 and then 600 goes out once as 600, and other
    // pending members stay.
    for (auto& [member, member_value] : changes.items()) edit.params[member] = member_value;
    // One counter serves all items, so an edit to one item also postpones the check for another.
    // Edits at 0 and 50 ms get generations 1 and 2: the check at 120 ms finds 2 and stops, the one
    // at 170 ms sends.
    generation = ++editor.edit_generation;
  }
  schedule_edit_check(editor, generation);
}

void edit_item_quantity(EditorState& editor, std::string item_id, std::int32_t quantity) {
  if (!editor.access->current_design_id()) return;
  mark_edit(editor);
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(editor.lock);
    // Touches only the quantity, so params already pending for the item go out in the same patch.
    pending_edit_of(editor, item_id).quantity = quantity;
    generation = ++editor.edit_generation;
  }
  schedule_edit_check(editor, generation);
}

service::Task post_edit_check(std::shared_ptr<const service::Executor> ui, std::weak_ptr<EditorState> editor,
                              std::uint64_t generation) {
  return [ui = std::move(ui), editor = std::move(editor), generation]() mutable {
    // Without a usable executor the task ends here and the edit stays queued.
    if (!ui || !*ui) return;
    (*ui)([editor = std::move(editor), generation] { check_edit_generation(editor, generation); });
  };
}

void check_edit_generation(const std::weak_ptr<EditorState>& editor, std::uint64_t generation) {
  const std::shared_ptr<EditorState> held = editor.lock();
  if (!held) return;
  {
    std::lock_guard guard(held->lock);
    // A newer edit scheduled a check of its own.
    if (held->edit_generation != generation) return;
  }
  send_next_item_edit(*held);
}

client::ClientResult<client::DesignView> send_item_patch(const client::Client& client, const std::string& design_id,
                                                         const PendingItemEdit& edit) {
  client::ItemChange change;
  if (edit.params.is_object() && !edit.params.empty()) change.params = edit.params;
  change.quantity = edit.quantity;
  return client::patch_item(client, design_id, client::ItemId(edit.item_id), change);
}

namespace {

// Posts one taken edit; its completion clears the mark and sends the next.
void post_item_edit(EditorState& editor, std::string design_id, PendingItemEdit edit) {
  // The marks were made when the edit was entered, so only the second half of a write start is
  // needed here.
  post_design_write(
      editor, std::move(design_id),
      [edit = std::move(edit)](const client::Client& client, const std::string& id) {
        return send_item_patch(client, id, edit);
      },
      [weak = editor.self] { finish_item_edit(weak); });
}

}  // namespace

void send_next_item_edit(EditorState& editor) {
  const std::optional<std::string> design_id = editor.access->current_design_id();
  std::optional<PendingItemEdit> edit;
  {
    std::lock_guard guard(editor.lock);
    if (!design_id) {
      // A pending edit carries an item id but no design id, so one kept here could later be sent
      // to another design.
      editor.pending_item_edits.clear();
      return;
    }
    if (editor.item_edit_in_flight || editor.pending_item_edits.empty()) return;
    // Mark and removal share one hold of the lock. A later change to the same item finds no entry
    // and starts a new one at the back, leaving the patch on its way as it is.
    editor.item_edit_in_flight = true;
    edit = std::move(editor.pending_item_edits.front());
    editor.pending_item_edits.erase(editor.pending_item_edits.begin());
  }
  post_item_edit(editor, *design_id, std::move(*edit));
}

void finish_item_edit(const std::weak_ptr<EditorState>& editor) {
  const std::shared_ptr<EditorState> held = editor.lock();
  if (!held) return;
  {
    std::lock_guard guard(held->lock);
    held->item_edit_in_flight = false;
  }
  // No generation is compared here, so an edit still inside its 120 ms can go out right after an
  // answer. Its own check then finds the mark set or the queue empty.
  send_next_item_edit(*held);
}

void flush_item_edits(EditorState& editor) {
  const std::optional<std::string> design_id = editor.access->current_design_id();
  std::vector<PendingItemEdit> edits;
  {
    std::lock_guard guard(editor.lock);
    // Emptied before the design test, so without a current design the edits are dropped.
    edits = std::exchange(editor.pending_item_edits, {});
    if (!design_id) return;
    // Set only when something is posted, because the mark is cleared by a completion and an empty
    // flush has none.
    if (!edits.empty()) editor.item_edit_in_flight = true;
  }
  // The lane runs them in posting order, ahead of anything posted later.
  for (PendingItemEdit& edit : edits) post_item_edit(editor, *design_id, std::move(edit));
}

bool start_item_preset(EditorState& editor, std::string item_id, ordered_json params) {
  // Tested before the queue is touched, so a preset that cannot be sent takes nothing out of the
  // pending edits.
  if (!editor.access->current_design_id()) return false;
  {
    std::lock_guard guard(editor.lock);
    auto found = std::ranges::find(editor.pending_item_edits, item_id, &PendingItemEdit::item_id);
    if (found != editor.pending_item_edits.end() && params.is_object())
    {
      for (const auto& [member, value] : params.items()) found->params.erase(member);
      // With width 600 and depth 40 pending, a preset of width 800 leaves depth 40 for its own
      // patch. Had width been the only change, the entry would go, so that no patch without
      // content is sent.
      if (found->params.empty() && !found->quantity) editor.pending_item_edits.erase(found);
    }
  }
  return start_design_write(editor, [item_id = std::move(item_id), params = std::move(params)](
                                        const client::Client& client, const std::string& design_id) {
    return send_item_preset(client, design_id, item_id, params);
  });
}

}  // namespace kolvo::ui
