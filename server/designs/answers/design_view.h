// The answer of every route that reads or edits the open design: the whole
// design (`Design`), in full or compact (every text over 256 bytes shortened
// to its size and digest).
//
// The view is read in one hold of the session's lock, so every member belongs
// to one state. Nothing derived fails the answer: an unresolvable stock list
// answers no stocks; a product that cannot give its readouts, warnings,
// parameter order or inside leaves that member at its fallback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "base/result.h"
#include "mark_base/settings.h"
#include "product/product.h"
#include "server/designs/answers/design_item.h"
#include "server/designs/state/design_state.h"
#include "service/router/http.h"

namespace kolvo::server {

struct StockView {
  std::string id;
  std::string name;        // its own name, else its material and thickness
  std::string given_name;  // "" when it has none
  nlohmann::ordered_json params = nlohmann::ordered_json::object();  // schema keys first
};

struct DesignView {
  std::string id;
  std::int32_t revision = 0;  // the state's, saturated at the 32-bit signed maximum
  nlohmann::ordered_json stock = nlohmann::ordered_json::object();
  std::vector<StockView> stocks;  // the default stock first
  std::vector<DesignItem> items;
  api_model::CamSettings cam;  // the machines follow the default stock's MACHINING
  std::vector<KeptAsideEntry> kept_aside;
  std::optional<std::string> file;  // valid UTF-8, broken sequences as U+FFFD
  bool saved = false;
};

// Takes the session's lock for the whole reading; the caller must not hold it.
DesignView build_design_view(DesignSession& session);
// The same reading of a state the caller has locked.
DesignView design_view_of(const std::string& id, const DesignState& state);

// The product's warnings for an item: its settings are the stock's with the
// item's laid over them and the order text as ORDER_NO. A product failure
// gives none.
std::vector<std::string> product_item_warnings(const product::Product& product, const mark_base::Settings& stock,
                                               const mark_base::Settings& params, const std::string& order);

// The `Design` text of a view, members in the record's order, in one pass.
Result<std::string> write_design(const DesignView& view);
// The same record as an ordered JSON value (8 members, 9 with a file).
nlohmann::ordered_json design_to_value(const DesignView& view);

// The HTTP answer: `status` with the design as JSON, full or compact. Never
// fails outward: a text that cannot be written answers 500 (logged once
// under kolvo_server::error for the compact value).
service::Response design_response(DesignSession& session, bool compact, std::uint16_t status);
service::Response design_view_response(const DesignView& view, bool compact, std::uint16_t status);

}  // namespace kolvo::server
