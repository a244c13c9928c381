// A client bound to one of a design's stocks, its scoped paths, and the stock
// library's record. One stock's job routes (sheet, tabs, placements, sizing,
// layout, piece outlines) take the query "stock"; without it, the default one.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// "/designs/{design}" (id encoded) and `rest` as is ("/sheet",
// "/sheet?face=back", "/layout/place", …); a bound client appends
// "stock={id encoded}" after "&" if there is already a "?", else after "?".
std::string stock_scoped_path(const Client& client, std::string_view design_id, std::string_view rest);

// `name` is unique in the library (null fails); `params` null reads as
// empty, members in the order received.
struct LibraryStock {
  std::string name;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  friend bool operator==(const LibraryStock&, const LibraryStock&) = default;
};

// An object or [name, params] (shorter keeps the defaults, longer fails).
Result<LibraryStock> decode_library_stock(api_model::JsonReader& in);

}  // namespace kolvo::client
