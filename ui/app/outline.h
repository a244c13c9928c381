// The items outline's records. A selection holds deep copies of the design
// data and goes stale with every answer; its key finds the same thing in a
// newer design. Keys compare field by field, none equal only to none: the
// order with the empty name (items of no order) has the order field "".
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

// Part and decal rows carry the part's local width and height (mm) from the
// placements answer, 0 when not placed.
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

// The order's name for an order; the item's id for an item, part and decal;
// the part's name for a part; the decal's id for a decal (none when it has
// none, making it its item's key). A decal's key does not carry its part.
struct OutlineKey {
  std::optional<std::string> order;
  std::optional<std::string> item;
  std::optional<std::string> part;
  std::optional<std::string> decal;
  friend bool operator==(const OutlineKey&, const OutlineKey&) = default;
  friend auto operator<=>(const OutlineKey&, const OutlineKey&) = default;
};

// The view writes the selection's text, then with a label "  · " and it.
struct OutlineRow {
  std::optional<std::string> label;
  OutlineSelection selection;
  bool expanded = true;
  std::uint8_t depth = 0;  // 0 order, 1 item, 2 part, 3 decal
  friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
};

// Per design; rows are expanded unless collapsed, so a new design shows all.
struct OutlineMemo {
  std::optional<std::string> design_id;
  OutlineKey anchor;            // the row scrolled to
  std::size_t scroll_row = 0;   // its index when stored
  double scroll_offset = 0.0;   // within that row
  std::set<OutlineKey> collapsed;
  friend bool operator==(const OutlineMemo&, const OutlineMemo&) = default;
};

// Sizes in mm.
struct PlacedPart {
  std::string name;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const PlacedPart&, const PlacedPart&) = default;
};

// Placed parts by item id, each once, in answer order; no entry for none.
using PartPlacementMap = std::map<std::string, std::vector<PlacedPart>>;

// `item_index` into the held design's items.
struct SheetSelection {
  std::optional<std::size_t> item_index;
  std::optional<std::string> part;
  friend bool operator==(const SheetSelection&, const SheetSelection&) = default;
};

}  // namespace kolvo::ui
