// The in-memory form of one design document, as design files are read and
// saved. Nothing a save holds is lost: an item or stock keeps a retained set
// beside its values (keys its product does not declare, originals a repair
// changed), and the design keeps opaque extras and what of a legacy save could
// not be read. Plain data; records copy deeply and compare field by field.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/decal.h"
#include "mark_base/settings.h"
#include "definition/ordered_map.h"

namespace kolvo::document {

template <class V>
using OrderedMap = definition::OrderedMap<V>;

// A Number (a stored integer becomes the float of equal value), a Text (a
// stored boolean as "yes"/"no") or a List. Equal when of one kind and equal as
// such: floats (NaN equals nothing, 0 equals -0), texts byte for byte, lists
// entry by entry; so a boolean read as "yes" never equals the number 1.
using ParamValue = mark_base::SettingValue;

// In stored key order; setting a key again replaces its value in place.
using ParamSet = OrderedMap<ParamValue>;

// The extras and the unreadable parts of a legacy save. The alternatives keep
// the stored kinds' order.
struct ValueTree {
  using Map = OrderedMap<ValueTree>;
  using List = std::vector<ValueTree>;
  struct Null {
    friend bool operator==(const Null&, const Null&) = default;
  };

  std::variant<Map, List, std::int64_t, double, std::string, bool, Null> value = Null{};
  // A plain YAML scalar its reader typed as a number, a boolean or null: the
  // text as the file writes it ("0098", "NO", "0x10", "~", ""), so a setting
  // that takes text takes it as written. None otherwise; no part of equality.
  std::optional<std::string> written;

  ValueTree() = default;
  static ValueTree map(Map entries) { return ValueTree(std::move(entries)); }
  static ValueTree list(List elements) { return ValueTree(std::move(elements)); }
  static ValueTree integer(std::int64_t number) { return ValueTree(number); }
  static ValueTree real(double number) { return ValueTree(number); }
  static ValueTree text(std::string text) { return ValueTree(std::move(text)); }
  static ValueTree boolean(bool flag) { return ValueTree(flag); }

  bool is_null() const { return std::holds_alternative<Null>(value); }
  // "map", "list", "integer", "real", "text", "boolean" or "null".
  std::string_view kind_name() const;

  friend bool operator==(const ValueTree& a, const ValueTree& b) { return a.value == b.value; }

 private:
  template <class T>
  explicit ValueTree(T payload) : value(std::move(payload)) {}
};

// Auto: within the smallest rectangle that holds the parts; fixed: within a
// given one; distribute: not grouped at all.
struct OrderPlacing {
  enum class Mode : std::uint8_t { Auto, Fixed, Distribute };
  Mode mode = Mode::Auto;
  double width = 0.0;  // mm, for Fixed only
  double length = 0.0;

  static OrderPlacing automatic() { return {}; }
  static OrderPlacing fixed(double width, double length) { return {Mode::Fixed, width, length}; }
  static OrderPlacing distribute() { return {Mode::Distribute, 0.0, 0.0}; }
  friend bool operator==(const OrderPlacing&, const OrderPlacing&) = default;
};

// "auto", "fixed", "distribute".
std::string_view order_placing_mode_name(OrderPlacing::Mode mode);
std::optional<OrderPlacing::Mode> parse_order_placing_mode(std::string_view text);

// A mounting hole or slot on one of an item's parts.
struct Mount {
  std::string part;
  double x = 0.0;  // mm, the centre in the part's frame; under a placement the last resolved value
  double y = 0.0;
  double diameter = 0.0;  // a slot's width
  double length = 0.0;    // the slot's travel centre to centre; 0 for a round hole
  double angle = 0.0;     // degrees counter-clockwise from the part's +x
  Placement placement;
  friend bool operator==(const Mount&, const Mount&) = default;
};

// One piece the user placed by hand.
struct PiecePose {
  std::string piece;  // "item/part#copy", item and copy counted from 0
  std::uint32_t board = 0;
  double x = 0.0;  // mm, the bounding box's minimum corner in the board's frame
  double y = 0.0;
  std::int32_t rotation = 0;  // degrees counter-clockwise: 0, 90, 180 or 270
  friend bool operator==(const PiecePose&, const PiecePose&) = default;
};

struct DesignStock {
  std::string id;  // unique within the design; "stock-1" when the file names no default stock
  std::string name;  // empty: named from its material and thickness
  ParamSet params;
  ParamSet retained;
  friend bool operator==(const DesignStock&, const DesignStock&) = default;
};

// One line of the cut list; its place in the list is its identity.
struct CutListItem {
  std::string product;  // known to the catalog or not
  std::int32_t quantity = 1;
  ParamSet params;
  ParamSet retained;
  std::vector<Decal> decals;
  std::vector<Mount> mounts;
  bool enabled = true;
  std::string order;  // trimmed; empty when cut for no order
  OrderPlacing placing;
  std::optional<std::size_t> fits_in;  // the box item's cut-list index
  bool stacked = false;
  FillFinish fill_finish = FillFinish::Inherit;
  std::optional<std::string> stock;  // none: the default stock
  std::map<std::string, std::string> stock_roles;  // role name to stock id, by role name
  friend bool operator==(const CutListItem&, const CutListItem&) = default;
};

struct Design {
  DesignStock stock;  // the default stock
  std::vector<DesignStock> stocks;  // further stocks
  std::vector<CutListItem> items;
  std::vector<PiecePose> layout;  // empty when the engine packs the job itself
  OrderedMap<ValueTree> extras;   // by block name ("cam" is the CAM settings block)
  std::vector<ValueTree> unreadable;
  friend bool operator==(const Design&, const Design&) = default;
};

}  // namespace kolvo::document
