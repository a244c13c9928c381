/*
 * Turns a design's stocks and items into one job per stock, and checks a stock's settings by
 * building the items cut from it. For a build, the stock list first passes through the stock-edit
 * rules, then each resulting stock gets its job in list order, and the first failure ends the
 * whole build. The check validates the settings, then builds just the affected items under the
 * settings a rebuild would use. Neither path changes the design state it is given.
 */
#include "server/designs/rebuild/stock_jobs.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "base/parallel_map.h"
#include "design/item_check.h"
#include "document/settings/settings_validation.h"
#include "document/settings/stock_settings.h"
#include "design/stock_edits.h"
#include "job/assemble_job.h"
#include "job/item_parts.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

// Matches by id, not by address, so `stock_id` may come from another copy of the list. An item cut
// from several stocks counts for each of them.
bool is_cut_from(std::span<const document::Stock> stocks, const design::JobItem& item, std::string_view stock_id) {
  const std::vector<const document::Stock*> cut_from = design::stocks_of_item(stocks, item);
  return std::any_of(cut_from.begin(), cut_from.end(), [&](const document::Stock* s) { return s->id == stock_id; });
}

// The role settings build_stock_job describes, for a product with stock roles.
std::optional<job::ItemStockShare> role_share(std::span<const document::Stock> stocks, const design::JobItem& item,
                                              std::string_view stock_id) {
  if (item.product == nullptr) return std::nullopt;
  const std::vector<product::StockRole> roles = item.product->stock_roles();
  if (roles.empty()) return std::nullopt;
  job::ItemStockShare share;
  // The plain keys come from the first role's stock, whichever stock the job is for, so an item
  // has the same settings in every stock's job; only `roles` differs.
  share.settings = design::role_stock(stocks, item, roles.front().id).params;
  std::vector<std::string> here;
  for (const product::StockRole& role : roles) {
    const document::Stock& stock = design::role_stock(stocks, item, role.id);
    // With role a on stock S1 and role b on S2, a key k ends up three times: "k" and "a:k" with
    // S1's value, "b:k" with S2's. The job of S1 then lists role a, the job of S2 role b.
    for (const auto& [key, value] : stock.params.values()) share.settings.set(role.id + ":" + key, value);
    if (stock.id == stock_id) here.push_back(role.id);
  }
  share.roles = std::move(here);
  return share;
}

}  // namespace

Result<StockJob, nest::NestError> build_stock_job(const document::Stock& stock, const design::SessionDesign& design,
                                                  job::ProgressSink* progress) {
  // A stock that no enabled item is cut from still gets a job, but with `shares` left empty.
  const bool used = std::any_of(design.items.begin(), design.items.end(), [&](const design::JobItem& item) {
    return item.enabled && is_cut_from(design.stocks, item, stock.id);
  });
  const std::vector<design::JobItem> items = design::items_for_stock(design, stock.id);
  job::ItemStockShares shares;
  if (used) {
    shares.reserve(design.items.size());
    // One entry per design item, disabled ones included, so positions follow `design.items`; an
    // item without stock roles holds its place with an empty entry.
    for (const design::JobItem& item : design.items) shares.push_back(role_share(design.stocks, item, stock.id));
  }
  auto built = job::assemble_job(stock.params, items, shares, progress);
  if (!built) return Unexpected<nest::NestError>{std::move(built).error()};
  built->stock_name = document::stock_label(stock);
  return StockJob{stock.id, std::move(built).value()};
}

Result<std::vector<StockJob>, nest::NestError> build_stock_jobs(const std::vector<document::Stock>& stocks,
                                                                 const std::vector<design::JobItem>& items,
                                                                 job::ProgressSink* progress) {
  // Must come before `stocks.front()` below, which needs at least one stock.
  if (stocks.empty()) return nest::fail(nest::NestError::from_message("a design needs a stock"));
  design::SessionDesign record;
  // The record starts with the first stock alone and takes the full list as an edit, so a list the
  // edit rules refuse fails here, before any job is built. The jobs come from the resulting
  // `checked->stocks`, not from the argument.
  record.stocks = {stocks.front()};
  record.items = items;
  auto checked = design::apply_stock_edits(record, stocks);
  if (!checked) return nest::fail(nest::NestError::from_message(checked.error().message));
  std::vector<StockJob> jobs;
  jobs.reserve(checked->stocks.size());
  for (const document::Stock& stock : checked->stocks) {
    auto job = build_stock_job(stock, *checked, progress);
    if (!job) return Unexpected<nest::NestError>{std::move(job).error()};
    jobs.push_back(std::move(job).value());
  }
  return jobs;
}

EditResult<> check_stock_params(const DesignState& state, std::string_view stock_id,
                                const document::ParamSet& params, const SectionValuesReader& machine) {
  KOLVO_TRY(const std::vector<document::Stock> stocks, resolve_stock_list(state.stocks));
  return check_stock_params(state, stocks, stock_id, params, machine);
}

// `stocks` only decides which items are cut from the stock; the settings tried are `params`, not
// those the list holds for it.
EditResult<> check_stock_params(const DesignState& state, std::span<const document::Stock> stocks,
                                std::string_view stock_id, const document::ParamSet& params,
                                const SectionValuesReader& machine) {
  const mark_base::Settings stock_settings = params_to_map(params);
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  if (Status valid = document::validate_settings(schema->entries, stock_settings); !valid)
    return fail(invalid_from(valid.error()));
  // The settings the rebuild builds with (rebuild_stock_list), so that its
  // builds, kept under the whole settings, are these.
  std::optional<Result<mark_base::Settings>> machine_values;
  // Without a reader, or when reading fails, the stock's own settings are used alone; neither is
  // an error here.
  if (machine) machine_values = machine();
  const mark_base::Settings settings = machine_values && *machine_values
                                      ? with_machine_params(**machine_values, stock_settings)
                                      : stock_settings;
  // Items already recorded as unbuildable are skipped, so a failure known before does not refuse
  // these settings.
  std::vector<const StoredItem*> cut_here;
  for (const StoredItem& item : state.items)
    if (!state.unbuildable_items.contains(item.id) && is_cut_from(stocks, item.body, stock_id)) cut_here.push_back(&item);
  // Side by side: a change of the board's size builds every item again (its
  // builds are kept under the whole settings), which takes most of the edit's
  // time. The first failure in the items' order is the answer's.
  Result<std::vector<EditResult<>>> built =
      parallel_map(std::span<const StoredItem* const>(cut_here), [&](const StoredItem* item) -> EditResult<> {
        auto parts = job::item_part_geometries(item->body,
                                               design::order_settings(settings, item->body.params, item->body.order));
        if (!parts) return fail(nest_error_to_message(parts.error()));
        return {};
      });
  // This is a failure of the parallel run itself; an item's own build error sits in its entry and
  // is looked for below.
  if (!built) return fail(EditFailure::invalid(built.error().message));
  for (EditResult<>& checked : *built)
    if (!checked) return fail(std::move(checked).error());
  return {};
}

}  // namespace kolvo::server
