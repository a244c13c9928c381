// The client's records of one cut-list line of a design answer and of the
// decals on it, with their readers over the strict pull reader. Readers are
// lenient about shape and strict about kinds: an unknown key is skipped with
// its value, a missing member takes its default, a repeated key fails
// ("duplicate field `k`"), a value of the wrong kind fails; a record may also
// come as an array of its members in declared order (a longer array fails).
// Which members read null as their default is said per record.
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

// Free-form members (parameter maps) keep every JSON value as read, in the
// order received; always a JSON object.
using ParamMap = nlohmann::ordered_json;

// The client's decal is the API's one decal record.
using Decal = api_model::RawDecal;

// How the item's order places its parts. The mode text is kept as received
// ("auto", "fixed", "distribute" are the server's); width and length only
// matter for "fixed".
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

// A mounting hole or slot cut into one of the item's parts (mm, degrees).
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

// One cut-list line as the design answer gives it.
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
  std::string stock;  // "" for the default stock
  std::map<std::string, std::string> stock_roles;
  friend bool operator==(const DesignItemView&, const DesignItemView&) = default;
};

// One item: object or array form; null and other kinds fail with "struct
// DesignItemView". "id", "product" and "order" refuse null; "full_height"
// and "fill_finish" read null as unset; every other member reads null as
// its default.
Result<DesignItemView> decode_design_item(api_model::JsonReader& in);
// The design's "items": null is the empty list; elements by decode_design_item.
Result<std::vector<DesignItemView>> read_item_list(api_model::JsonReader& in);

// "placing": null is the default; "mode" refuses null, "width" and "length"
// read null as 0.
Result<OrderPlacing> decode_order_placing(api_model::JsonReader& in);
// "readouts" and "mounts": null or an array. Readout texts refuse null; no
// mount member accepts null.
Result<std::vector<Readout>> decode_readout_list(api_model::JsonReader& in);
Result<std::vector<Mount>> decode_mount_list(api_model::JsonReader& in);
// "decals": null or an array, each element read and then normalised.
Result<std::vector<Decal>> decode_item_decals(api_model::JsonReader& in);
// "warnings": null or an array of strings.
Result<std::vector<std::string>> decode_text_list(api_model::JsonReader& in);
// "stock_roles": null or an object of strings, ordered by role name; a role
// given twice keeps the later value.
Result<std::map<std::string, std::string>> decode_text_map(api_model::JsonReader& in);

// {"mode", "width", "length"} in that order; a length that is not finite as null.
nlohmann::ordered_json order_placing_value(const OrderPlacing& placing);

// An array of decals (null is none), each normalised (api_model's
// normalize_decal): an empty anchor "center", face "front" and fill finish
// "inherit" unset.
Result<std::vector<Decal>> decode_decal_list(api_model::JsonReader& in);
// The decal as a JSON object: its members in record order, absent texts as
// null, numbers that are not finite as null, "face" and "fill_finish" only
// when set (18, 19 or 20 members).
nlohmann::ordered_json decal_value(const Decal& decal);
// decal_value checked to be an object: "not an object: {json}" otherwise.
ClientResult<nlohmann::ordered_json> decal_object(const Decal& decal);
// Appends the member "quarter_turns" to an object being written as text (a
// comma first unless it is the object's first member).
Status write_quarter_turns(api_model::ObjectWriter& object, std::int32_t quarter_turns);
// "/designs/{design}/items/{item}/decals", then "/{decal}" when given; each
// id encoded as one path segment.
std::string decal_path(std::string_view design_id, const ItemId& item_id,
                       std::optional<std::string_view> decal_id = std::nullopt);

}  // namespace kolvo::client
