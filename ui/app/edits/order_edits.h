// The editor's order edits. The server knows orders only through items'
// `order` and `placing`, so an order no item carries lives in the editor
// alone (its empty orders), and renaming or placing edits the items. Each
// request is a design write: Qt thread, then the writes lane.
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

// Qt thread; sends nothing. Trimmed; blank does nothing. A new name joins the
// empty orders; the order is then selected and the outline refreshed.
void add_order(EditorState& editor, std::string_view name);

// Qt thread. Swaps the name in the empty orders (an empty `new_name`
// ungroups, adding nothing). When held items carry the old order or a write
// is in flight, moves them on the server; else only refreshes the outline.
// Answers whether a write was started.
bool rename_order(EditorState& editor, const std::string& old_name, const std::string& new_name);

// Lane step: reads the design, then PATCHes each old-order item in cut-list
// order with {"order": new}, plus "placing" from the first when no item
// carries the new order yet. The first failure ends it (earlier items stay
// moved); else the last answer.
client::ClientResult<client::DesignView> send_order_rename(const client::Client& client, std::string_view design_id,
                                                           std::string_view old_name, std::string_view new_name);

// Lane step: PATCH of the order's first item with
// {"placing": {"mode", "width", "length"}}; the server spreads it over the order.
client::ClientResult<client::DesignView> send_order_placing(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id,
                                                            const client::OrderPlacing& placing);

// The default stock's value if a number, else the stock form's first field
// default of that key if a number, else 0. The caller holds the editor lock.
double sheet_number_or_default(const std::optional<client::DesignView>& design,
                               const std::vector<client::FormFieldSpec>& stock_form, std::string_view key);

}  // namespace kolvo::ui
