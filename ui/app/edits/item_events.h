// The window's item, order and outline controls: each turns the outline's
// selection and the control's report into one change, queued as an item edit
// (sent after a pause) or sent at once as a design write (writes lane, in
// order). The editor's design changes only by the server's answer.
//
// Qt thread only. The editor lock is held only while reading, never across a
// request, a status text or a view. A missing selection, design, row or
// choice ends an operation silently; only unknown action keys are logged.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kOutlineEventsLogTarget = "kolvo_qt::events::outline";
inline constexpr std::string_view kOrderEventsLogTarget = "kolvo_qt::events::order";

// The row's key becomes the selection (outside clears it), its card shown.
void show_outline_row(EditorState& editor, std::int32_t row);
// Sends {"enabled": ticked} for an item row whose state differs; else nothing.
void tick_outline_item(EditorState& editor, std::int32_t row, bool ticked);

// Queued as the item's edit; a number that is not finite goes as null.
void edit_selected_item_param(EditorState& editor, std::string_view key, nlohmann::ordered_json value);
// Whole numbers apart by commas or white space, each within the bounds of the
// item's form row `key`, queued as an array. Else the status line shows
// "{label}: whole numbers from {min} to {max}, apart by commas or spaces".
void edit_selected_item_list(EditorState& editor, std::string_view key, std::string_view text);
// Joins the item's pending edit.
void edit_selected_item_quantity(EditorState& editor, std::int32_t quantity);
// Written at once ("Applying {label} …"); the preset's members leave the
// item's pending edit first.
void apply_selected_item_preset(EditorState& editor, std::int32_t index);

// "remove", "duplicate" ("Duplicating item …"), "full_height", "stacked",
// "fill_finish:{value}"; another key is logged as unknown while one is selected.
void run_item_action(EditorState& editor, std::string_view key);
// "Fits in": 0 "Nothing", k the k-th box that fits; past the boxes sends "".
void fit_selected_item(EditorState& editor, std::int32_t index);
// "Stock": entry 0 (the default), a position outside or no id sends "".
void choose_selected_item_stock(EditorState& editor, std::int32_t index);
// Entry 0 "As the item" (the role leaves the map), k the design's stock k - 1.
// Sends the whole map, built on the pending one while a choice is in flight.
void choose_selected_item_stock_role(EditorState& editor, std::int32_t role, std::int32_t choice);

// "ungroup": the order's items move into the order with no number, the
// selection cleared first; nothing for that order itself or when the outline
// shows one order. Another key is logged as unknown.
void run_order_action(EditorState& editor, std::string_view key);
// Mode 0 "auto", 1 "fixed", 2 "distribute" (else ignored), written on the
// order's first item; a fixed size of no width or length takes the sheet's.
void set_selected_order_placing(EditorState& editor, std::int32_t mode, double width, double length);
// Trimmed; blank or unchanged does nothing, else the new order is selected
// and the items move into it.
void rename_selected_order(EditorState& editor, std::string_view name);

// "Add order": asks for the name; a cancelled or blank answer adds nothing.
void ask_and_add_order(AppModel& model);

}  // namespace kolvo::ui
