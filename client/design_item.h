// One cut-list line of a design answer and its decals, read by the strict
// pull reader: unknown keys skipped, missing members defaulted, a repeated key
// ("duplicate field `k`") or a wrong kind fails; a record may come as an array
// of its members in declared order (longer fails). How null reads: per record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/decal.h"
#include "api_model/json_reader.h"
#include "api_model/json_text.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// Every JSON value as read, in the order received; always an object.
using ParamMap = nlohmann::ordered_json;

using Decal = api_model::RawDecal;

// The mode is kept as received ("auto", "fixed", "distribute" are the
// server's); width and length matter only for "fixed".
struct OrderPlacing {
  std::string mode = "auto";
  double width = 0.0;   // mm
  double length = 0.0;  // mm
  friend bool operator==(const OrderPlacing&, const OrderPlacing&) = default;
};

struct Readout {
  std::string label;
  std::string value;
  friend bool operator==(const Readout&, const Readout&) = default;
};

// A mounting hole or slot in one of the item's parts (mm, degrees).
struct Mount {
  std::string part;
  double x = 0.0;
  double y = 0.0;
  double diameter = 0.0;  // the hole's, or the slot's width
  double length = 0.0;    // the slot's travel, 0 for a round hole
  double angle = 0.0;     // counter-clockwise from the part's +x
  std::string placement;  // "" when x and y place it directly
  double placement_margin = 0.0;
  std::string anchor;
  double offset_x = 0.0;
  double offset_y = 0.0;
  friend bool operator==(const Mount&, const Mount&) = default;
};

struct DesignItemView {
  ItemId id;
  std::string product;
  std::int32_t quantity = 0;
  bool enabled = false;
  std::string order;  // "" when cut for no order
  OrderPlacing placing;
  ParamMap params = ParamMap::object();
  std::vector<Readout> readouts;
  std::vector<Decal> decals;
  std::vector<Mount> mounts;
  std::vector<std::string> warnings;
  ItemId fits_in;                          // the host box item's id, empty for none
  std::optional<bool> full_height;         // unset for an item that does not stack
  std::optional<std::string> fill_finish;  // unset: the design's own setting
  bool room = false;
  bool insert = false;
  StockId stock;  // empty for the default stock
  std::map<std::string, StockId> stock_roles;  // role name to stock id
  friend bool operator==(const DesignItemView&, const DesignItemView&) = default;
};

// Null and other kinds fail with "struct DesignItemView". "id", "product"
// and "order" refuse null; "full_height" and "fill_finish" read null as
// unset; others read null as their default.
Result<DesignItemView> decode_design_item(api_model::JsonReader& in);
// The design's "items"; null is the empty list.
Result<std::vector<DesignItemView>> read_item_list(api_model::JsonReader& in);

// "placing": null is the default; "mode" refuses null, "width", "length" 0.
Result<OrderPlacing> decode_order_placing(api_model::JsonReader& in);
// "readouts" and "mounts": null or an array. Readout texts refuse null; no
// mount member accepts null.
Result<std::vector<Readout>> decode_readout_list(api_model::JsonReader& in);
Result<std::vector<Mount>> decode_mount_list(api_model::JsonReader& in);
// "decals": null or an array, each normalised.
Result<std::vector<Decal>> decode_item_decals(api_model::JsonReader& in);
// "warnings": null or an array of strings.
Result<std::vector<std::string>> decode_text_list(api_model::JsonReader& in);
// "stock_roles": null or an object of stock ids, ordered by role name; a role
// given twice keeps the later value.
Result<std::map<std::string, StockId>> decode_stock_role_map(api_model::JsonReader& in);

// {"mode", "width", "length"} in that order; a length that is not finite as null.
nlohmann::ordered_json order_placing_value(const OrderPlacing& placing);

// Null is none; each normalised (normalize_decal): an empty anchor "center",
// face "front" and fill finish "inherit" unset.
Result<std::vector<Decal>> decode_decal_list(api_model::JsonReader& in);
// Members in record order, absent texts and non-finite numbers null, "face"
// and "fill_finish" only when set (18, 19 or 20 members).
nlohmann::ordered_json decal_value(const Decal& decal);
// decal_value checked to be an object: "not an object: {json}" otherwise.
ClientResult<nlohmann::ordered_json> decal_object(const Decal& decal);
// Appends "quarter_turns", a comma first unless it is the first member.
Status write_quarter_turns(api_model::ObjectWriter& object, std::int32_t quarter_turns);
// "/designs/{design}/items/{item}/decals" then "/{decal}", ids encoded.
std::string decal_path(std::string_view design_id, const ItemId& item_id,
                       const std::optional<DecalId>& decal_id = std::nullopt);

}  // namespace kolvo::client
