// What the window's item, order and outline controls do with the editor:
// each operation reads the outline's selection, turns what the control
// reported into one change and hands it to the item edits (queued and sent
// after a pause) or to one design write (sent at once, on the writes lane
// behind any write before it). None of them changes the editor's copy of
// the design; the server's answer does.
//
// Qt thread only. The editor lock is held only while the selection, the
// design or the catalog is read; never across a request, a status text or a
// view. A missing selection, design, row or choice ends an operation
// silently; only the unknown action keys are logged.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kOutlineEventsLogTarget = "kolvo_qt::events::outline";
inline constexpr std::string_view kOrderEventsLogTarget = "kolvo_qt::events::order";

// The outline's current row changed: its key becomes the selected key (an
// index outside the rows clears it) and its card is shown.
void show_outline_row(EditorState& editor, std::int32_t row);
// An item row's tick: {"enabled": ticked} when it differs from the item's
// state; other rows, rows outside the list and agreeing ticks send nothing.
void tick_outline_item(EditorState& editor, std::int32_t row, bool ticked);

// A number or text committed in the selected item's parameter form (a
// number that is not finite goes as null): queued as the item's edit.
void edit_selected_item_param(EditorState& editor, std::string_view key, nlohmann::ordered_json value);
// A list field's text, read against the selected item's own form row of
// that key: whole numbers apart by commas or white space, each within the
// row's bounds, queued as an array. A text that does not read shows
// "{label}: whole numbers from {min} to {max}, apart by commas or spaces"
// in the status line and queues nothing.
void edit_selected_item_list(EditorState& editor, std::string_view key, std::string_view text);
// The quantity box: joins the selected item's pending edit.
void edit_selected_item_quantity(EditorState& editor, std::int32_t quantity);
// Size preset `index` of the selected item's product, written at once
// ("Applying {label} …"); its members leave the item's pending edit first.
void apply_selected_item_preset(EditorState& editor, std::int32_t index);

// The item card's buttons and lists: "remove", "duplicate" ("Duplicating
// item …"), "full_height", "stacked", "fill_finish:{value}". Any other key
// is logged as unknown, but only while an item is selected.
void run_item_action(EditorState& editor, std::string_view key);
// The "Fits in" list: entry 0 "Nothing", entry k the k-th box the item can
// be fitted to; a position past the boxes sends "" as well.
void fit_selected_item(EditorState& editor, std::int32_t index);
// The "Stock" list: entry 0 (the default stock), a position outside the
// stocks and a stock without an id all send "".
void choose_selected_item_stock(EditorState& editor, std::int32_t index);
// Role row `role`'s list: entry 0 "As the item" (the role leaves the map),
// entry k the design's stock k - 1. The whole map is sent, built on the
// item's pending map while an earlier choice is on its way.
void choose_selected_item_stock_role(EditorState& editor, std::int32_t role, std::int32_t choice);

// The order card's "ungroup": the selected order's items move into the
// order with no number, the selection cleared first; nothing for the order
// with no number or when the outline shows one order. Any other key is
// logged as unknown.
void run_order_action(EditorState& editor, std::string_view key);
// The order card's placing: mode 0 "auto", 1 "fixed", 2 "distribute"
// (anything else ignored) written on the order's first item; a fixed size
// of no width or length takes the sheet's.
void set_selected_order_placing(EditorState& editor, std::int32_t mode, double width, double length);
// The order card's name, trimmed: a blank or unchanged name does nothing;
// otherwise the new order is selected and the items move into it.
void rename_selected_order(EditorState& editor, std::string_view name);

// The "Add order" button: asks for the name and adds the order (a
// cancelled or blank answer adds nothing).
void ask_and_add_order(AppModel& model);

}  // namespace kolvo::ui
