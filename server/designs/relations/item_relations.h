// Items fitted to a host item (`fits_in`): trays, divider trays, dividers and
// lids sized from a box. Before every rebuild the edit recomputes the sizing
// parameters of each fitted item from its host's current parameters and
// inside, so resizing a box resizes everything fitted to it. Millimetres.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

enum class InsertKind : std::uint8_t { None, Divider, Tray, Lid };

// "divider"; "tray" and "divider_tray"; "project_box_lid"; anything else none.
InsertKind insert_kind(std::string_view product_id);

// The inside of a host box; `seat` is the height of its lid seat, if it has one.
struct BoxRoom {
  double length = 0.0;
  double width = 0.0;
  double height = 0.0;
  std::optional<double> seat;

  // The height a full-height insert may take: the seat less 1 mm, else the inside height.
  double full_height() const { return seat ? *seat - 1.0 : height; }
};

// The host's inside for its stock's parameters with its own laid over them.
// Fails with Invalid "a {product} is not a box: an insert or lid fits only in a box",
// or with the product's evaluation failure.
EditResult<BoxRoom> box_room(const StoredItem& host, const mark_base::Settings& host_stock);

// The tallest numeric "H" (NaN ignored) among the stacking trays fitted to the
// host of that id; 0 when there is none.
double stack_height(const std::vector<StoredItem>& items, std::string_view host_id);

// For each fitted item in cut-list order: "L", "W", "H", "SIZE", "HOST" and
// "ABOVE" from its host by its insert kind; an item whose parameters change
// gets a new body (`replace_item_body`), an unchanged one is left alone, and
// later items see the new values. `stock_params` holds each item's stock
// parameters by position. Stops at the first failure (Invalid
// "no item {id} to fit in" for a host not on the cut list, or `box_room`'s),
// the items replaced so far left replaced: the edit's rollback restores them.
EditResult<> resolve_item_relations(std::vector<StoredItem>& items, std::span<const mark_base::Settings> stock_params);

}  // namespace kolvo::server
