// A design's stocks as the working state keeps them and as a rebuild cuts
// from them, and the machines the design engraves and cuts with.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "document/design_document.h"
#include "document/settings/settings_schema.h"
#include "document/settings/stock.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// The stock set of a stock list (the first is the default stock): its id and
// name, its parameters by `order_params_by_schema`, copies of the others.
// Fails with Invalid "a design needs a stock" for an empty list, or with the
// schema's failure text.
EditResult<StockSet> build_stock_set(std::span<const document::Stock> stocks);

// The schema's keys that the map holds, in the schema's order, then the map's
// other keys in its (byte) order.
document::ParamSet order_params_by_schema(const mark_base::Settings& params, const document::SettingsSchema& schema);

// The default stock's parameters for its id; another stock's ordered by the
// schema (none when the schema cannot be built); none for an unknown id.
std::optional<document::ParamSet> stock_params_by_name(const StockSet& stocks, std::string_view stock_id);

// The parameters as a settings map (sorted by key, no read-key record).
mark_base::Settings params_to_map(const document::ParamSet& params);

// One entry per item, in cut-list order: the parameters of the stock the
// item names, or of the default stock when it names none or one the set
// lacks. The input of the item relations.
std::vector<mark_base::Settings> item_stock_params(const DesignState& state);

// The design's stocks as records: the default stock (made by `make_stock`
// from the set's id, name and parameters; a blank id fails with Invalid
// "a stock needs an id"), then copies of the others.
EditResult<std::vector<document::Stock>> resolve_stock_list(const StockSet& stocks);

// The stock's settings with the machine's values laid over them (the machine
// wins), `PIN_ALIGN` taken out, and `PIN_HOLES` emptied unless the machine's
// `PIN_ALIGN` is exactly the text "yes": boards then register on the datum
// corner, not on alignment pins. Neither input changes.
mark_base::Settings with_machine_params(const mark_base::Settings& machine, const mark_base::Settings& stock);

// The stocks a rebuild cuts from: `resolve_stock_list`, each stock with the
// machine values read once per stock. A reader's failure fails with Invalid
// and its sentence.
EditResult<std::vector<document::Stock>> rebuild_stock_list(const StockSet& stocks,
                                                          const SectionValuesReader& machine);

// The design's CAM settings with the engrave and cut machines the default
// stock's "MACHINING" gives (api_model::cam_settings_for_stock; "router_laser"
// when missing or not a text).
api_model::CamSettings effective_cam_settings(const DesignState& state);
// The default stock's "MACHINING" as effective_cam_settings reads it.
std::string default_stock_machining(const DesignState& state);

}  // namespace kolvo::server
