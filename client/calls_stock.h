// A client bound to one of a design's stocks, the stock-scoped paths built
// from that binding, and the stock library's record. The routes of one
// stock's job (sheet, tabs, placements, sizing, layout, piece outlines) take
// the query "stock"; without it they act on the design's default stock.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// "/designs/{design}" (the id encoded) and `rest` as it is ("/sheet",
// "/sheet?face=back", "/layout/place", …); a bound client appends
// "stock={id encoded}" after "&" when the text already holds a "?", else
// after "?". Cannot fail.
std::string stock_scoped_path(const Client& client, std::string_view design_id, std::string_view rest);

// One stock kept in the stock library: the name it is stored under (unique
// in the library; null fails) and its settings (null reads as empty),
// members in the order received.
struct LibraryStock {
  std::string name;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  friend bool operator==(const LibraryStock&, const LibraryStock&) = default;
};

// One LibraryStock at the reader's position, as an object or as the array
// [name, params] (shorter arrays keep the defaults, longer ones fail).
Result<LibraryStock> decode_library_stock(api_model::JsonReader& in);

}  // namespace kolvo::client
