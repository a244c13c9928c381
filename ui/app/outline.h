// The records of the items outline: what a row stands for (a selection
// holding deep copies of the design data it was made from), the key that
// finds the same thing again in a newer design, the rows as last shown, the
// view state remembered per design, and the placed parts of each item.
//
// A selection goes stale with every design answer; its key survives. Keys
// compare field by field, none equal only to none: the order with the empty
// name (the items cut for no order) has the order field "", not none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "client/design_item.h"

namespace kolvo::ui {

// The selected row of the items outline. Part and decal rows carry the
// part's local width and height (mm) as the placements answer gave them, 0
// when the part is not among the placed parts.
struct OutlineSelection {
  struct Order {
    std::string name;
    friend bool operator==(const Order&, const Order&) = default;
  };
  struct Item {
    client::DesignItemView item;
    friend bool operator==(const Item&, const Item&) = default;
  };
  struct Part {
    client::DesignItemView item;
    std::string part;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Part&, const Part&) = default;
  };
  struct Decal {
    client::DesignItemView item;
    std::string part;
    double width = 0.0;
    double height = 0.0;
    client::Decal decal;
    friend bool operator==(const Decal&, const Decal&) = default;
  };
  std::variant<Order, Item, Part, Decal> row;
  friend bool operator==(const OutlineSelection&, const OutlineSelection&) = default;
};

// A selection found again across refreshes: the order's name for an order;
// the item's id for an item, a part and a decal; the part's name for a
// part; the decal's id for a decal (none when it has none, which makes it
// the key of its item). A decal's key does not carry its part.
struct OutlineKey {
  std::optional<std::string> order;
  std::optional<std::string> item;
  std::optional<std::string> part;
  std::optional<std::string> decal;
  friend bool operator==(const OutlineKey&, const OutlineKey&) = default;
  friend auto operator<=>(const OutlineKey&, const OutlineKey&) = default;
};

// One line of the outline. The view writes the selection's text, then, with
// a label, two spaces, a middle dot, a space and the label.
struct OutlineRow {
  std::optional<std::string> label;
  OutlineSelection selection;
  bool expanded = true;
  std::uint8_t depth = 0;  // 0 order, 1 item, 2 part, 3 decal
  friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
};

// The outline's view state, remembered for one design. Rows are expanded
// unless their key is collapsed, so a new design shows every row open.
struct OutlineMemo {
  std::optional<std::string> design_id;
  OutlineKey anchor;            // the row the view was scrolled to
  std::size_t scroll_row = 0;   // that row's index when it was stored
  double scroll_offset = 0.0;   // the view's offset within it
  std::set<OutlineKey> collapsed;
  friend bool operator==(const OutlineMemo&, const OutlineMemo&) = default;
};

// One part of an item as the placements answer listed it (mm).
struct PlacedPart {
  std::string name;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const PlacedPart&, const PlacedPart&) = default;
};

// Item id to its placed parts, each name once, in the answer's order; an
// item without a placed part has no entry.
using PartPlacementMap = std::map<std::string, std::vector<PlacedPart>>;

// What the editor tells the sheet it has selected: the item's position in
// the held design's items and the part's name.
struct SheetSelection {
  std::optional<std::size_t> item_index;
  std::optional<std::string> part;
  friend bool operator==(const SheetSelection&, const SheetSelection&) = default;
};

}  // namespace kolvo::ui
