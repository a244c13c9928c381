/*
 * Converts a design's stocks between a plain list and the StockSet, which keeps the default
 * stock's id, name and parameters apart from the other records. build_stock_set splits a list and
 * resolve_stock_list joins it again, default first; rebuild_stock_list goes on from that list and
 * lays the machine's values over each stock. Parameters enter the set in schema order and lose
 * that order in params_to_map. The functions keep no state of their own, and failures come back as
 * Invalid edits.
 */
#include "server/designs/stocks/design_stocks.h"

#include <string>
#include <utility>

#include "api_model/cam_checks.h"
#include "document/settings/stock_settings.h"
#include "design/stock_edits.h"

namespace kolvo::server {

EditResult<StockSet> build_stock_set(std::span<const document::Stock> stocks) {
  if (stocks.empty()) return fail(EditFailure::invalid("a design needs a stock"));
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  StockSet set;
  set.default_id = stocks.front().id;
  set.default_name = stocks.front().name;
  set.default_params = order_params_by_schema(stocks.front().params, *schema);
  // With a single stock this range is empty. The others keep their settings as they came;
  // stock_params_by_name orders them when asked.
  set.others.assign(stocks.begin() + 1, stocks.end());
  return set;
}

document::ParamSet order_params_by_schema(const mark_base::Settings& params, const document::SettingsSchema& schema) {
  document::ParamSet ordered;
  for (const document::SettingEntry& entry : schema.entries) {
    if (const mark_base::SettingValue* value = params.find(entry.key())) ordered.insert_or_assign(entry.key(), *value);
  }
  // The second pass adds only keys the schema pass did not place, so no key moves: AA, MATERIAL
  // and ZZ_MINE, with only MATERIAL in the schema, come out as MATERIAL, AA, ZZ_MINE.
  for (const auto& [key, value] : params.values()) {
    if (!ordered.contains(key)) ordered.insert_or_assign(key, value);
  }
  return ordered;
}

std::optional<document::ParamSet> stock_params_by_name(const StockSet& stocks, std::string_view stock_id) {
  // Answered before the schema is needed, so the default stock's parameters are found even when
  // the schema fails.
  if (stock_id == stocks.default_id) return stocks.default_params;
  for (const document::Stock& stock : stocks.others) {
    if (stock.id != stock_id) continue;
    Result<document::SettingsSchema> schema = document::settings_schema();
    if (!schema) return std::nullopt;
    return order_params_by_schema(stock.params, *schema);
  }
  return std::nullopt;
}

mark_base::Settings params_to_map(const document::ParamSet& params) {
  mark_base::Settings::Map map;
  for (const auto& [key, value] : params) map.insert_or_assign(key, value);
  return mark_base::Settings(std::move(map));
}

std::vector<mark_base::Settings> item_stock_params(const DesignState& state) {
  std::vector<mark_base::Settings> params;
  params.reserve(state.items.size());
  for (const StoredItem& item : state.items) {
    std::optional<document::ParamSet> named;
    if (item.body.stock) named = stock_params_by_name(state.stocks, *item.body.stock);
    // An empty result covers an unknown id and a schema failure alike; both fall back to the
    // default stock, which keeps one entry per item.
    params.push_back(params_to_map(named ? *named : state.stocks.default_params));
  }
  return params;
}

EditResult<std::vector<document::Stock>> resolve_stock_list(const StockSet& stocks) {
  Result<document::Stock> first =
      design::make_stock(stocks.default_id, stocks.default_name, params_to_map(stocks.default_params));
  if (!first) return fail(invalid_from(first.error()));
  std::vector<document::Stock> list;
  list.reserve(stocks.others.size() + 1);
  list.push_back(std::move(first).value());
  list.insert(list.end(), stocks.others.begin(), stocks.others.end());
  return list;
}

mark_base::Settings with_machine_params(const mark_base::Settings& machine, const mark_base::Settings& stock) {
  const mark_base::SettingValue* align = machine.find("PIN_ALIGN");
  const bool pins = align != nullptr && align->text_if() != nullptr && *align->text_if() == "yes";
  mark_base::Settings::Map map = stock.values();
  for (const auto& [key, value] : machine.values()) map.insert_or_assign(key, value);
  // Erased after the overlay, so neither the machine's nor the stock's own key survives.
  map.erase("PIN_ALIGN");
  // Must follow the overlay too, or the machine's holes would come back. With pins on, the stock's
  // holes stay if the machine gives none.
  if (!pins) map.insert_or_assign("PIN_HOLES", mark_base::SettingValue(mark_base::SettingValue::List{}));
  return mark_base::Settings(std::move(map), stock.read_keys());
}

EditResult<std::vector<document::Stock>> rebuild_stock_list(const StockSet& stocks,
                                                          const SectionValuesReader& machine) {
  if (!machine) return fail(EditFailure::invalid("the machine settings cannot be read: no reader is set"));
  KOLVO_TRY(std::vector<document::Stock> list, resolve_stock_list(stocks));
  std::vector<document::Stock> resolved;
  resolved.reserve(list.size());
  for (document::Stock& stock : list) {
    Result<mark_base::Settings> values = machine();
    if (!values) return fail(invalid_from(values.error()));
    // The merged settings go through make_stock again; the first failure drops the whole list.
    Result<document::Stock> made =
        design::make_stock(stock.id, stock.name, with_machine_params(*values, stock.params));
    if (!made) return fail(invalid_from(made.error()));
    resolved.push_back(std::move(made).value());
  }
  return resolved;
}

std::string default_stock_machining(const DesignState& state) {
  const document::ParamValue* value = state.stocks.default_params.find("MACHINING");
  // Other texts pass through unchanged, even unknown ones.
  return value != nullptr && value->text_if() != nullptr ? *value->text_if() : std::string("router_laser");
}

api_model::CamSettings effective_cam_settings(const DesignState& state) {
  return api_model::cam_settings_for_stock(state.cam, default_stock_machining(state));
}

}  // namespace kolvo::server
