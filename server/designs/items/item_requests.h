// The bodies of the item routes as plain records, each read by the strict
// record reader: every member optional to the reader (the routes refuse what
// they need), unknown keys skipped, the array form accepted, decals given
// their defaults as they are read. Only this module's sources include it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/decal.h"
#include "api_model/json_record.h"

namespace kolvo::server {

// How an order places its parts, as sent: the mode is any text (the route
// checks it); absent or null numbers are 0.
struct OrderPlacingRequest {
  std::string mode = "auto";
  double width = 0.0;
  double length = 0.0;
};

// A mounting hole or slot as sent: no member takes null; absent texts are
// empty and absent numbers 0.
struct MountRequest {
  std::string part;
  double x = 0.0;
  double y = 0.0;
  double diameter = 0.0;
  double length = 0.0;
  double angle = 0.0;
  std::string placement;
  double placement_margin = 0.0;
  std::string anchor;
  double offset_x = 0.0;
  double offset_y = 0.0;
};

using TextMap = std::map<std::string, std::string>;

struct AddItemRequest {
  std::optional<std::string> product;
  std::optional<std::int32_t> quantity;
  std::optional<std::vector<api_model::RawDecal>> decals;
  std::optional<std::string> order;
  std::optional<std::string> stock;
  std::optional<TextMap> stock_roles;
};

struct SetItemRequest {
  std::optional<nlohmann::ordered_json> params;  // an object, member order kept
  std::optional<TextMap> param_files;             // parameter name to a file's path
  std::optional<std::int32_t> quantity;
  std::optional<std::vector<api_model::RawDecal>> decals;
  std::optional<bool> enabled;
  std::optional<std::string> order;
  std::optional<OrderPlacingRequest> placing;
  std::optional<std::vector<MountRequest>> mounts;
  std::optional<std::string> fits_in;
  std::optional<bool> full_height;
  std::optional<std::string> fill_finish;
  std::optional<std::string> stock;
  std::optional<TextMap> stock_roles;
};

struct MoveItemRequest {
  std::optional<std::int32_t> index;
};

const api_model::JsonRecordSpec<AddItemRequest>& add_item_request_spec();
const api_model::JsonRecordSpec<SetItemRequest>& set_item_request_spec();
const api_model::JsonRecordSpec<MoveItemRequest>& move_item_request_spec();

}  // namespace kolvo::server
