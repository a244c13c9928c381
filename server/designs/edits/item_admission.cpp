#include "server/designs/edits/item_admission.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/parallel_map.h"
#include "base/uuid.h"
#include "server/designs/state/item_body.h"
#include "design/item_check.h"
#include "job/assemble_job.h"
#include "job/piece_cache.h"
#include "product/decals_mounts.h"
#include "product/item_part_settings.h"
#include "server/designs/frame/frame.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

std::string product_id(const design::JobItem& item) { return std::string(design::item_product_id(item)); }

EditFailure random_source_failure(const Error& error) {
  return EditFailure::invalid("could not retrieve random bytes for uuid: " + error.message);
}

// The decals drawn side by side on the program's workers, each alone on
// copies of the parts it names (the job's geometries are shared with the kept
// build). A decal never meets another, so the refusal answered is the one a
// drawing of them all in turn meets first: the parts in the job's order, each
// part's decals in saved order, then the part itself. A thousand decals of one
// part so cost a thousand drawings spread over the workers, not one after another.
EditResult<> first_undrawable_decal(const std::vector<part::SharedCutListEntry>& geometries,
                                    const std::vector<document::Decal>& decals, const product::CurveFit& curve) {
  std::vector<std::size_t> places(decals.size());
  for (std::size_t at = 0; at < places.size(); ++at) places[at] = at;
  Result<std::vector<Status>> drawn = parallel_map(std::span<std::size_t>(places), [&](std::size_t& at) -> Status {
    std::vector<part::CutListEntry> canvas;
    for (const part::SharedCutListEntry& part : geometries) {
      if (part.geometry->name == decals[at].part) canvas.push_back({*part.geometry, part.quantity});
    }
    KOLVO_TRY_STATUS(product::apply_decals(std::move(canvas), {decals[at]}, curve));
    return ok();
  });
  if (!drawn) return fail(EditFailure::invalid(drawn.error().message));
  for (const part::SharedCutListEntry& part : geometries) {
    for (std::size_t at = 0; at < decals.size(); ++at) {
      const Status& one = (*drawn)[at];
      if (decals[at].part == part.geometry->name && !one) return fail(invalid_from(one.error()));
    }
    // The part's own check (its quantity), as the drawing in turn makes it.
    if (part.quantity < 1) {
      auto checked = product::apply_decals({{*part.geometry, part.quantity}}, {}, curve);
      if (!checked) return fail(invalid_from(checked.error()));
    }
  }
  return {};
}

}  // namespace

EditResult<mark_base::Settings> check_item_against_design(const DesignState& state, const design::JobItem& item) {
  if (item.product == nullptr) return fail(EditFailure::invalid("the item has no product"));
  const auto has_stock = [&](const std::string& id) { return stock_params_by_name(state.stocks, id).has_value(); };
  if (item.stock && !has_stock(*item.stock)) return fail(EditFailure::invalid("no stock " + *item.stock));
  for (const auto& [role, stock] : item.stock_roles)
    if (!has_stock(stock)) return fail(EditFailure::invalid("no stock " + stock));

  const std::vector<product::StockRole> declared = item.product->stock_roles();
  for (const auto& [role, stock] : item.stock_roles) {
    const bool known = std::any_of(declared.begin(), declared.end(),
                                   [&](const product::StockRole& r) { return r.id == role; });
    if (!known) return fail(EditFailure::invalid(product_id(item) + " has no stock role " + role));
  }

  std::optional<document::ParamSet> named;
  if (item.stock) named = stock_params_by_name(state.stocks, *item.stock);
  mark_base::Settings params = params_to_map(named ? *named : state.stocks.default_params);

  auto built = job::built_product_pieces(item.product, design::order_settings(params, item.params, item.order));
  if (!built) return fail(invalid_from(built.error()));
  return params;
}

EditResult<> check_item_decals(const design::JobItem& item, const mark_base::Settings& stock_params) {
  if (item.mounts.empty() && item.decals.empty()) return {};
  if (item.product == nullptr) return fail(EditFailure::invalid("the item has no product"));
  // One build serves both: the mounts are cut in it, and the decals go onto
  // its parts here, one by one in their order, as the job would draw them.
  design::JobItem alone = item;
  alone.enabled = true;
  alone.decals.clear();
  auto job = job::assemble_job(stock_params, {alone}, {}, nullptr);
  if (!job) return fail(nest_error_to_message(job.error()));
  if (item.decals.empty()) return {};

  for (const document::Decal& decal : item.decals) {
    const bool found = std::any_of(job->geometries.begin(), job->geometries.end(),
                                   [&](const part::SharedCutListEntry& part) { return part.geometry->name == decal.part; });
    if (!found) {
      return fail(EditFailure::invalid("a decal targets part '" + decal.part + "', which a " + product_id(item) +
                                       " with these parameters doesn't have"));
    }
  }
  const mark_base::Settings settings = design::order_settings(stock_params, item.params, item.order);
  Result<std::vector<document::Decal>> filled = product::fill_decal_payloads(item.decals, *item.product, settings);
  if (!filled) return fail(invalid_from(filled.error()));
  return first_undrawable_decal(job->geometries, *filled, product::curve_fit_settings(settings));
}

Result<StoredItem> new_design_item(design::JobItem item, std::span<const std::string> given_decal_ids) {
  StoredItem stored;
  KOLVO_TRY(stored.id, new_uuid_text());
  stored.decal_ids.reserve(item.decals.size());
  for (std::size_t i = 0; i < item.decals.size(); ++i) {
    KOLVO_TRY(std::string id, chosen_decal_id(given_decal_ids, i, std::nullopt));
    stored.decal_ids.push_back(std::move(id));
  }
  stored.body = std::move(item);
  return stored;
}

EditResult<std::string> add_item_and_rebuild(const std::shared_ptr<DesignSession>& session, design::JobItem item) {
  std::lock_guard lock(session->mutex);
  return add_item_and_rebuild_locked(session, std::move(item));
}

EditResult<std::string> add_item_and_rebuild_locked(const std::shared_ptr<DesignSession>& session,
                                                    design::JobItem item,
                                                    std::span<const std::string> given_decal_ids) {
  DesignState& state = session->state;
  KOLVO_TRY(const mark_base::Settings params, check_item_against_design(state, item));
  KOLVO_TRY_STATUS(check_item_decals(item, params));
  Result<StoredItem> stored = new_design_item(std::move(item), given_decal_ids);
  if (!stored) return fail(random_source_failure(stored.error()));
  std::string id = stored->id;
  KOLVO_TRY_STATUS(apply_checked_edit(session, state, [&](DesignState& design) -> EditResult<> {
    design.items.push_back(std::move(*stored));
    return {};
  }));
  return id;
}

}  // namespace kolvo::server
