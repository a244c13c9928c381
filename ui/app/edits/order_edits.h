// The editor's order edits. The server knows an order only through its
// items' `order` and `placing` members, so an order that no item carries yet
// lives in the editor alone (its empty orders), and renaming an order or
// setting its placing edits the items. Each request is a design write:
// started on the Qt thread, sent on the writes lane, answered as the design.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// Qt thread. The name trimmed of white space; a blank one does nothing. A
// name no item and no empty order carries yet joins the empty orders; then
// the order is selected in the outline and the outline refreshed. Sends
// nothing.
void add_order(EditorState& editor, std::string_view name);

// Qt thread. Takes `old_name` out of the empty orders and adds `new_name`
// (the empty text: ungroup, nothing added) unless it is there already. When
// items of the held design carry the old order, or a write of the current
// design is still in flight, the items are moved on the server
// (`send_order_rename`); otherwise only the outline is refreshed. Answers
// whether a write was started.
bool rename_order(EditorState& editor, const std::string& old_name, const std::string& new_name);

// The rename's lane step: reads the design, then PATCHes each item of the
// old order in cut-list order with {"order": new} — with "placing" carried
// from the first of them when no item carries the new order yet. The first
// failure ends it (the items before it stay moved); else the last answer.
client::ClientResult<client::DesignView> send_order_rename(const client::Client& client, std::string_view design_id,
                                                           std::string_view old_name, std::string_view new_name);

// The order placing's lane step: PATCH of the order's first item with
// {"placing": {"mode", "width", "length"}}; the server spreads it over the
// order.
client::ClientResult<client::DesignView> send_order_placing(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id,
                                                            const client::OrderPlacing& placing);

// A numeric stock setting: the design's default stock value when it is a
// number, else the default of the stock form's first field with the key when
// that is a number, else 0. Takes no lock; the caller holds the editor's.
double sheet_number_or_default(const std::optional<client::DesignView>& design,
                               const std::vector<client::FormFieldSpec>& stock_form, std::string_view key);

}  // namespace kolvo::ui
