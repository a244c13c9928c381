/*
 * Turns reports from the outline, item and order controls into changes of the selected row.
 * Handlers resolve the selection to an item id or order name, then look up what a row, choice or
 * text stands for under the editor lock and copy it out before the lock ends. The copies go into a
 * queued item edit, or into a closure for start_design_write or post_design_write that later
 * receives a client and a design id. Stock role choices also keep a pending map with a generation,
 * so that quick successive choices build on each other before an answer arrives.
 */
#include "ui/app/edits/item_events.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/log.h"
#include "base/unicode.h"
#include "client/calls_design.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/editor_lookups.h"
#include "ui/app/edits/item_calls.h"
#include "ui/app/edits/item_edits.h"
#include "ui/app/edits/order_edits.h"
#include "ui/app/edits/outline_model.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/core/card_choices.h"
#include "ui/core/form_values.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

namespace {

// What follows this prefix is the finish passed on, so "fill_finish:matte" gives "matte".
constexpr std::string_view kFillFinishPrefix = "fill_finish:";

// Under the editor lock: the held design's item with this id, or none.
const client::DesignItemView* held_item(const EditorState& editor, const std::string& item_id) {
  if (!editor.design) return nullptr;
  // The text is wrapped as an ItemId because the projection compares against the items' own id
  // type.
  const auto found = std::ranges::find(editor.design->items, client::ItemId(item_id), &client::DesignItemView::id);
  // The pointer leads into editor.design's own vector, so it is valid only until the lock is
  // released; callers copy the members they need before that.
  return found == editor.design->items.end() ? nullptr : &*found;
}

// One design write of the selected item; nothing without an item selected.
template <class Send>
void write_selected_item(EditorState& editor, Send send) {
  // The id is read here and captured by value, so a selection that changes before the closure runs
  // does not redirect the write to another item.
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  start_design_write(editor, [item_id = *item_id, send = std::move(send)](const client::Client& client,
                                                                          const std::string& design_id) {
    return send(client, design_id, item_id);
  });
}

// For the label "Slots" with bounds 1 and 9 this gives "Slots: whole numbers from 1 to 9, apart by
// commas or spaces".
std::string list_message(const std::string& label, const client::IntListKind& list) {
  return label + ": whole numbers from " + std::to_string(list.min) + " to " + std::to_string(list.max) +
         ", apart by commas or spaces";
}

// Lets the pending role map of `item_id` go once the write of `generation`
// is answered; a later choice's entry stays for its own write.
void release_stock_roles(const std::weak_ptr<EditorState>& weak, const std::string& item_id,
                         std::uint64_t generation) {
  // The answer may arrive after the editor is gone; the weak pointer then locks to null and there
  // is no map left to clean.
  const std::shared_ptr<EditorState> editor = weak.lock();
  if (!editor) return;
  std::lock_guard guard(editor->lock);
  const auto found = editor->pending_stock_roles.find(item_id);
  // If choices 4 and 5 are both under way for one item, the answer to 4 finds generation 5 stored
  // and leaves it; the answer to 5 erases it.
  if (found != editor->pending_stock_roles.end() && found->second.generation == generation)
    editor->pending_stock_roles.erase(found);
}

}  // namespace

// The cards are built from what the selection step returns, which is empty for a position outside
// the rows, so the key and the cards change together.
void show_outline_row(EditorState& editor, std::int32_t row) {
  build_selection_cards(editor, select_outline_row(editor, row));
}

void tick_outline_item(EditorState& editor, std::int32_t row, bool ticked) {
  // Negative rows leave first, so the casts to size_t below only see values they preserve.
  if (row < 0) return;
  std::string item_id;
  {
    std::lock_guard guard(editor.lock);
    if (static_cast<std::size_t>(row) >= editor.rows.size()) return;
    // Null for order, part and decal rows, which have no enabled state of their own to write.
    const auto* item = std::get_if<OutlineSelection::Item>(&editor.rows[static_cast<std::size_t>(row)].selection.row);
    // The state compared is the one copied into the outline row, not the one in editor.design.
    if (!item || item->item.enabled == ticked) return;
    item_id = item->item.id.text();
  }
  start_design_write(editor, [item_id = std::move(item_id), ticked](const client::Client& client,
                                                                    const std::string& design_id) {
    return send_item_enabled(client, design_id, item_id, ticked);
  });
}

void edit_selected_item_param(EditorState& editor, std::string_view key, ordered_json value) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  edit_item_param(editor, *item_id, std::string(key), std::move(value));
}

// Works in two stages: the label and bounds are copied under the lock, then the text is parsed and
// either reported or queued with the lock released.
void edit_selected_item_list(EditorState& editor, std::string_view key, std::string_view text) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  std::string label;
  client::IntListKind list;
  {
    // The item's own product decides the row: another product's field of
    // the same key may have other bounds.
    std::lock_guard guard(editor.lock);
    const client::DesignItemView* item = held_item(editor, *item_id);
    if (!item) return;
    const auto form = editor.product_forms.find(item->product);
    if (form == editor.product_forms.end()) return;
    const auto row = std::ranges::find(form->second, key, &client::FormFieldSpec::key);
    if (row == form->second.end()) return;
    // Only an integer list carries bounds to parse against, so a field of another kind ends here
    // without a status text.
    const auto* kind = std::get_if<client::IntListKind>(&row->kind);
    if (!kind) return;
    label = row->label;
    list = *kind;
  }
  // The result is all or nothing: one entry that cannot be read or is out of bounds rejects the
  // whole text, and no part of it is queued.
  const std::optional<std::vector<std::int64_t>> numbers = parse_integer_list(text, list.min, list.max);
  if (!numbers) {
    editor.access->show_status(list_message(label, list));
    return;
  }
  // Created as an array explicitly, because a default ordered_json is null and an empty list would
  // then be queued as null instead of [].
  ordered_json array = ordered_json::array();
  for (std::int64_t number : *numbers) array.push_back(number);
  edit_item_param(editor, *item_id, std::string(key), std::move(array));
}

void edit_selected_item_quantity(EditorState& editor, std::int32_t quantity) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  edit_item_quantity(editor, *item_id, quantity);
}

void apply_selected_item_preset(EditorState& editor, std::int32_t index) {
  if (index < 0) return;
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  // Holds a copy, so the label and params can be used after the lock ends, even if the editor's
  // preset lists are replaced meanwhile.
  std::optional<client::SizePresetView> preset;
  {
    std::lock_guard guard(editor.lock);
    const client::DesignItemView* item = held_item(editor, *item_id);
    const auto presets = editor.size_presets.find(item ? item->product : std::string());
    // The index counts from zero: with three presets 0 to 2 are taken, and 3 leaves the preset
    // empty, which ends the operation below.
    if (presets != editor.size_presets.end() && static_cast<std::size_t>(index) < presets->second.size())
      preset = presets->second[static_cast<std::size_t>(index)];
  }
  // No status for a write that cannot start: it would stay up, naming work
  // that never happens.
  if (!preset || !editor.access->current_design_id()) return;
  editor.access->show_status("Applying " + preset->label + " \u2026");
  // The params are moved out of the local copy only; the list in editor.size_presets stays whole
  // for the next use.
  start_item_preset(editor, *item_id, std::move(preset->params));
}

void run_item_action(EditorState& editor, std::string_view key) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  if (key == "remove") {
    write_selected_item(editor, [](const client::Client& client, const std::string& design_id,
                                   const std::string& id) { return send_item_delete(client, design_id, id); });
  } else if (key == "duplicate") {
    // Tested before the status is shown, as for a preset, since without a design no write would
    // follow the text.
    if (!editor.access->current_design_id()) return;
    editor.access->show_status("Duplicating item \u2026");
    write_selected_item(editor, [](const client::Client& client, const std::string& design_id,
                                   const std::string& id) { return send_item_duplicate(client, design_id, id); });
  } else if (key == "full_height" || key == "stacked") {
    // The two keys are the two states of one setting: "full_height" passes true and "stacked"
    // passes false.
    set_item_full_height(editor, *item_id, key == "full_height");
  } else if (key.starts_with(kFillFinishPrefix)) {
    set_item_fill_finish(editor, *item_id, std::string(key.substr(kFillFinishPrefix.size())));
  } else {
    log::warn(kOutlineEventsLogTarget, "the item panel reported an unknown action: " + std::string(key));
  }
}

void fit_selected_item(EditorState& editor, std::int32_t index) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  std::string host;
  // Widened to 64 bits before subtracting, so even the smallest int32 cannot overflow. Index 0
  // becomes -1 and skips the lookup; index 1 becomes box 0.
  const std::int64_t box = static_cast<std::int64_t>(index) - 1;
  if (box >= 0) {
    std::lock_guard guard(editor.lock);
    // The list of boxes is worked out anew from the held design, so the position is read against
    // the items as they are now.
    const CardChoices boxes =
        editor.design ? fits_in_choices(editor.design->items, client::ItemId(*item_id)) : CardChoices{};
    if (static_cast<std::uint64_t>(box) < boxes.size()) host = boxes[static_cast<std::size_t>(box)].key;
  }
  write_selected_item(editor, [host = std::move(host)](const client::Client& client, const std::string& design_id,
                                                       const std::string& id) {
    return send_item_fits_in(client, design_id, id, host);
  });
}

void choose_selected_item_stock(EditorState& editor, std::int32_t index) {
  if (!selected_item_id(editor)) return;
  const CardChoices stocks = design_stock_choices(editor);
  std::string stock;
  // The position indexes the list directly here: 2 takes stocks[2], and entry 0 leaves the key
  // empty. The role control below has one more entry in front and therefore subtracts one.
  if (index > 0 && static_cast<std::size_t>(index) < stocks.size()) stock = stocks[static_cast<std::size_t>(index)].key;
  write_selected_item(editor, [stock = std::move(stock)](const client::Client& client, const std::string& design_id,
                                                         const std::string& id) {
    return send_item_stock(client, design_id, id, stock);
  });
}

// Resolves the role position to its id and the choice to a stock key, merges the pair into the
// item's whole role map, and posts that map. The lock is taken twice, with the stock list fetched
// in between.
void choose_selected_item_stock_role(EditorState& editor, std::int32_t role, std::int32_t choice) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id || role < 0) return;
  std::string role_key;
  {
    std::lock_guard guard(editor.lock);
    const client::DesignItemView* item = held_item(editor, *item_id);
    // Without a held item the list is empty, so every role position fails the next check and
    // nothing is sent.
    const std::vector<client::StockRoleView> roles =
        item ? product_stock_roles(editor.products, item->product) : std::vector<client::StockRoleView>{};
    if (static_cast<std::size_t>(role) >= roles.size()) return;
    role_key = roles[static_cast<std::size_t>(role)].id;
  }
  std::string stock;
  // Choice 0 gives -1 and keeps the stock empty; choice 3 gives position 2. The wider type keeps
  // the subtraction from overflowing.
  const std::int64_t position = static_cast<std::int64_t>(choice) - 1;
  if (position >= 0) {
    const CardChoices stocks = design_stock_choices(editor);
    if (static_cast<std::uint64_t>(position) < stocks.size()) stock = stocks[static_cast<std::size_t>(position)].key;
  }
  // Tested before the pending map is stored, because it is the write's completion that releases
  // the entry; an entry without a write would stay.
  const std::optional<std::string> design_id = editor.access->current_design_id();
  if (!design_id) return;
  std::map<std::string, std::string> roles;
  std::uint64_t generation = 0;
  {
    // A choice whose write is still on its way is the map to build on: the
    // design as last answered does not have it yet.
    std::lock_guard guard(editor.lock);
    if (const auto pending = editor.pending_stock_roles.find(*item_id); pending != editor.pending_stock_roles.end())
      roles = pending->second.roles;
    else if (const client::DesignItemView* item = held_item(editor, *item_id))
      roles = item->stock_roles;
    // An empty stock removes the role instead of storing an empty value; this covers choice 0 and
    // a position past the list.
    if (stock.empty())
      roles.erase(role_key);
    else
      roles[role_key] = stock;
    // Counted up under the lock, so each stored map has its own number for release_stock_roles to
    // compare.
    generation = ++editor.stock_role_generation;
    // Replaces an older pending map of the same item. It takes a copy of the roles, since the
    // local map is moved into the request below.
    editor.pending_stock_roles[*item_id] = PendingStockRoles{generation, roles};
  }
  // The callback and the view are both optional, and are reached only after the lock's block has
  // ended.
  if (editor.mark_design_changed) editor.mark_design_changed();
  if (editor.view) editor.view->set_outline_error(std::nullopt);
  // The completion closure holds a weak pointer, so a write under way does not keep a closed
  // editor alive.
  post_design_write(
      editor, *design_id,
      [item_id = *item_id, roles = std::move(roles)](const client::Client& client, const std::string& id) {
        return send_item_stock_roles(client, id, item_id, roles);
      },
      [weak = editor.self, item_id = *item_id, generation] { release_stock_roles(weak, item_id, generation); });
}

void run_order_action(EditorState& editor, std::string_view key) {
  const std::optional<std::string> order = selected_order(editor);
  // Tested before the selection, so an unknown key is logged even when no order is selected.
  if (key != "ungroup") {
    log::warn(kOrderEventsLogTarget, "the order panel reported an unknown action: " + std::string(key));
    return;
  }
  if (!order || order->empty()) return;
  {
    std::lock_guard guard(editor.lock);
    // Counts the order rows only; the item, part and decal rows beneath them are in the same list.
    const auto orders = std::ranges::count_if(editor.rows, [](const OutlineRow& row) {
      return std::holds_alternative<OutlineSelection::Order>(row.selection.row);
    });
    if (orders < 2) return;
    // Cleared under the same lock as the count, so the rows cannot change between the test and the
    // reset.
    editor.selection_key = OutlineKey{};
  }
  // Ungrouping is a rename to the empty name, which is how the order with no number is stored.
  rename_order(editor, *order, std::string());
}

void set_selected_order_placing(EditorState& editor, std::int32_t mode, double width, double length) {
  static constexpr std::string_view kModes[] = {"auto", "fixed", "distribute"};
  // The bounds match the three entries of kModes, which mode indexes below; a mode added there
  // needs this test widened.
  if (mode < 0 || mode > 2) return;
  const std::optional<std::string> order = selected_order(editor);
  if (!order) return;
  std::string item_id;
  double sheet_width = 0.0;
  double sheet_length = 0.0;
  {
    std::lock_guard guard(editor.lock);
    if (!editor.design) return;
    // Finds the first item in the design's own sequence that carries this order's name.
    const auto first = std::ranges::find(editor.design->items, *order, &client::DesignItemView::order);
    if (first == editor.design->items.end()) return;
    item_id = first->id.text();
    // Read in every mode, though used only for "fixed", so that the sheet's size and the item come
    // from one locked view of the design.
    sheet_width = sheet_number_or_default(editor.design, editor.stock_form, "SHEET_W");
    sheet_length = sheet_number_or_default(editor.design, editor.stock_form, "SHEET_L");
  }
  client::OrderPlacing placing{std::string(kModes[mode]), width, length};
  // One side at or below zero replaces both: 300 by 0 becomes the sheet's full width and length,
  // not 300 by the sheet's length. The other modes pass the reported numbers on unchanged.
  if (mode == 1 && (width <= 0.0 || length <= 0.0)) {
    placing.width = sheet_width;
    placing.length = sheet_length;
  }
  start_design_write(editor, [item_id = std::move(item_id), placing = std::move(placing)](
                                 const client::Client& client, const std::string& design_id) {
    return send_order_placing(client, design_id, item_id, placing);
  });
}

void rename_selected_order(EditorState& editor, std::string_view name) {
  const std::optional<std::string> order = selected_order(editor);
  if (!order) return;
  const std::string renamed(unicode::trim_white_space(name));
  if (renamed.empty() || renamed == *order) return;
  {
    std::lock_guard guard(editor.lock);
    // An order's key has only its name set. It is stored before the rename goes out, so the
    // selection already names the new order.
    editor.selection_key = OutlineKey{renamed, std::nullopt, std::nullopt, std::nullopt};
  }
  rename_order(editor, *order, renamed);
}

void ask_and_add_order(AppModel& model) {
  if (!model.dialogs || !model.editor) return;
  // A cancelled dialog has no value and is passed on as an empty name, so cancelling and a blank
  // answer take the same path.
  const std::optional<std::string> name = model.dialogs->ask_text("Add order", "The new order's name or number:");
  add_order(*model.editor, name.value_or(std::string()));
}

}  // namespace kolvo::ui
