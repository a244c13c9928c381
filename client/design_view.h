// The client's copy of a design answer (the server's `Design`) and the
// records beside it; `decode_design_answer` decodes every design answer.
// design_item.h's rules hold; null is accepted per member as noted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "api_model/json_reader.h"
#include "base/result.h"
#include "client/client.h"
#include "client/design_item.h"

namespace kolvo::client {

// Null: "id" and "name" fail; "given_name" reads "", "params" the empty map.
struct StockView {
  StockId id;
  std::string name;        // the given name, or material and thickness
  std::string given_name;  // "" when named from material and thickness
  ParamMap params = ParamMap::object();
  friend bool operator==(const StockView&, const StockView&) = default;
};

// Kept off the cut list. Null: integers read 0, texts fail.
struct KeptAsideItem {
  std::int32_t index = 0;  // names it for removal
  std::string product;
  std::int32_t quantity = 0;
  std::string reason;
  friend bool operator==(const KeptAsideItem&, const KeptAsideItem&) = default;
};

// A null name fails.
struct ComponentSummary {
  std::string name;
  friend bool operator==(const ComponentSummary&, const ComponentSummary&) = default;
};

// For the bug report's diagnostics; texts refuse null.
struct DesignFileView {
  std::string file_name;
  std::string kolvo_base64;  // the whole file; decoding it is the caller's
  friend bool operator==(const DesignFileView&, const DesignFileView&) = default;
};

// Null: "id" and "saved" fail; "revision" reads 0, "file" none, "cam" the
// default settings, the maps and lists empty.
struct DesignView {
  std::string id;
  std::int32_t revision = 0;
  ParamMap stock = ParamMap::object();  // the default stock's parameters
  std::vector<StockView> stocks;        // the default first
  std::vector<DesignItemView> items;    // the cut list
  api_model::CamSettings cam = api_model::default_cam_settings();
  std::vector<KeptAsideItem> kept_aside;
  std::optional<std::string> file;  // none for a design never saved
  bool saved = false;
  friend bool operator==(const DesignView&, const DesignView&) = default;
};

// An object or an array of the nine members, then only white space. Any
// failure gives code "transport", status 0,
// "answer to {path} (HTTP {status}) not decoded: {reason}".
ClientResult<DesignView> decode_design_answer(std::string_view path, const Answer& answer);
// For answers that carry a design inside them.
Result<DesignView> read_design_view(api_model::JsonReader& in);

// Keys in order received; a repeated key keeps its first place, takes the
// later value. Null is the empty map; any other kind fails "a map".
Result<ParamMap> read_param_map(api_model::JsonReader& in);
// null is the empty list; other kinds than an array fail "a sequence".
Result<std::vector<StockView>> read_stock_list(api_model::JsonReader& in);
Result<std::vector<KeptAsideItem>> read_kept_aside_list(api_model::JsonReader& in);
Result<StockView> read_stock_view(api_model::JsonReader& in);
Result<KeptAsideItem> read_kept_aside_item(api_model::JsonReader& in);
Result<ComponentSummary> read_component_summary(api_model::JsonReader& in);
Result<DesignFileView> read_design_file_view(api_model::JsonReader& in);

}  // namespace kolvo::client
