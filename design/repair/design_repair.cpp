#include "design/repair/design_repair.h"

#include <algorithm>
#include <utility>

#include "base/parallel_map.h"
#include "base/unicode.h"
#include "design/catalog_shelves.h"
#include "design/item_check.h"
#include "document/settings/stock_settings.h"
#include "design/stock_edits.h"
#include "design/store/layout_pieces.h"
#include "design/repair/trial_build.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The maker fields come off the job stock: in the open design they belong to
// the items whose products read them.
document::ParamSet take_maker_fields(document::ParamSet& params) {
  document::ParamSet maker;
  for (std::string_view key : kMakerKeys) {
    if (const document::ParamValue* value = params.find(key)) {
      maker.insert_or_assign(std::string(key), *value);
      params = without_key(params, key);
    }
  }
  return maker;
}

// Stock settings saved on items are compared with the job stock as saved
// (plus what earlier items moved there); a key the job stock lacks moves to
// it. The items themselves are left to the item check.
void report_stock_keys_on_items(const std::vector<document::CutListItem>& items, document::ParamSet& job, RepairReport& report) {
  for (std::size_t n = 0; n < items.size(); ++n) {
    const auto place = static_cast<std::uint32_t>(n);
    for (const auto& [key, value] : items[n].params) {
      if (!is_shared_stock_param(key)) continue;
      const document::ParamValue* held = job.find(key);
      if (held != nullptr && !value_tree_ne(*held, value)) {
        store::push_repair_issue(report, IssueKind::STOCK_PARAM_ON_ITEM, place, key,
                                 "same as the job stock; removed from the item");
      } else if (held != nullptr) {
        store::push_repair_issue(report, IssueKind::STOCK_PARAM_ON_ITEM, place, key,
                                 "the job stock sets " + param_value_text(*held) + "; the item's " +
                                     param_value_text(value) + " kept aside");
      } else {
        job.insert_or_assign(key, value);
        store::push_repair_issue(report, IssueKind::STOCK_PARAM_ON_ITEM, place, key,
                                 param_value_text(value) + " moved to the job stock");
      }
    }
  }
}

// The item as the check receives it: the maker fields its product reads and
// it does not set itself appended to its values.
document::CutListItem with_maker_fields(const document::CutListItem& saved, const Catalog& catalog, const document::ParamSet& maker,
                              std::vector<std::string>& handed) {
  document::CutListItem item = saved;
  if (maker.empty()) return item;
  std::optional<std::vector<std::string>> keys = product_item_setting_keys(catalog, saved.product);
  if (!keys) return item;
  for (const auto& [key, value] : maker) {
    if (!contains(*keys, key) || item.params.contains(key)) continue;
    item.params.insert_or_assign(key, value);
    if (!contains(handed, key)) handed.push_back(key);
  }
  return item;
}

// The texts of the design that every answer shows (product names, order
// numbers, stock ids and names) must be UTF-8: one that is not has each byte
// that cannot be read replaced by U+FFFD, with a finding naming the item or
// stock, and the design opens. An id and every reference to it are replaced
// alike, so they still meet.
void clean_design_texts(document::Design& record, RepairReport& report) {
  const auto clean = [](std::string& text) {
    if (unicode::is_valid_utf8(text)) return false;
    text = unicode::lossy_utf8(text);
    return true;
  };
  const std::string replaced = " is not UTF-8 text; the bytes that cannot be read are shown as U+FFFD";
  const auto clean_stock = [&](document::DesignStock& stock) {
    const bool id = clean(stock.id);
    if (id) store::push_repair_issue(report, IssueKind::TEXT_NOT_UTF8, std::nullopt, "stock " + stock.id, "its id" + replaced);
    if (clean(stock.name)) {
      store::push_repair_issue(report, IssueKind::TEXT_NOT_UTF8, std::nullopt, "stock " + stock.id, "its name" + replaced);
    }
  };
  clean_stock(record.stock);
  for (document::DesignStock& stock : record.stocks) clean_stock(stock);
  for (std::size_t n = 0; n < record.items.size(); ++n) {
    document::CutListItem& item = record.items[n];
    const auto place = static_cast<std::uint32_t>(n);
    if (clean(item.product)) {
      store::push_repair_issue(report, IssueKind::TEXT_NOT_UTF8, place, "product", "the product name" + replaced);
    }
    if (clean(item.order)) {
      store::push_repair_issue(report, IssueKind::TEXT_NOT_UTF8, place, "order", "the order number" + replaced);
    }
    if (item.stock) clean(*item.stock);  // as the stock's own id
    std::map<std::string, std::string> roles;
    for (const auto& [role, stock] : item.stock_roles) {
      std::string name = role;
      std::string id = stock;
      clean(name);
      clean(id);
      roles.insert_or_assign(std::move(name), std::move(id));
    }
    item.stock_roles = std::move(roles);
  }
}

struct FurtherStock {
  document::Stock stock;
  document::ParamSet retained;
};

Result<FurtherStock> repair_further_stock(const document::DesignStock& saved, RepairReport& report) {
  document::ParamSet params = saved.params;
  document::ParamSet retained = saved.retained;
  KOLVO_TRY_STATUS(repair_stock_values(params, retained, report));
  KOLVO_TRY(document::Stock stock, make_stock(saved.id, saved.name, settings_of_values(params)));
  return FurtherStock{std::move(stock), std::move(retained)};
}

}  // namespace

Status repair_stock_values(document::ParamSet& params, document::ParamSet& retained, RepairReport& report) {
  KOLVO_TRY(document::SettingsSchema schema, document::settings_schema());
  for (const document::SettingEntry& entry : schema.entries) repair_value_in_place(entry, params, retained, report, std::nullopt);
  return ok();
}

std::optional<std::vector<std::string>> product_item_setting_keys(const Catalog& catalog, std::string_view product) {
  std::shared_ptr<const product::Product> found = catalog.find_product(current_product_id(catalog, product));
  if (!found) return std::nullopt;
  Result<std::shared_ptr<const document::SettingsSchema>> schema = found->item_settings_schema();
  if (!schema || !*schema) return std::nullopt;
  std::vector<std::string> keys;
  for (const document::SettingEntry& entry : (*schema)->entries) keys.push_back(entry.key());
  return keys;
}

namespace {

// One item's repair tried alone: what it gives, its findings (placed as the
// first item's), the search trials it wanted and the decal charges it made.
struct TriedItem {
  std::optional<ItemRepairOutcome> outcome;
  RepairReport report;
  long trials_wanted = 0;
  store::OpenBudget drawn;
};

}  // namespace

ItemPass run_item_pass(const std::vector<document::CutListItem>& saved, const Catalog& catalog, const mark_base::Settings& stock,
                       const document::ParamSet& maker, std::vector<std::string>& handed, RepairReport& report,
                       store::OpenBudget* counts, std::span<const document::Stock> further) {
  ItemPass pass;
  long open_budget = kOpenSearchTrials;
  store::OpenBudget own_counts;
  store::OpenBudget& drawn = counts != nullptr ? *counts : own_counts;
  std::vector<document::CutListItem> items;
  std::vector<const mark_base::Settings*> stocks;
  items.reserve(saved.size());
  stocks.reserve(saved.size());
  for (const document::CutListItem& each : saved) {
    items.push_back(with_maker_fields(each, catalog, maker, handed));
    const mark_base::Settings* own_stock = &stock;
    if (each.stock) {
      for (const document::Stock& other : further) {
        if (other.id == *each.stock) own_stock = &other.params;
      }
    }
    stocks.push_back(own_stock);
  }
  // Every item is first repaired side by side on the program's workers, each
  // alone: with no search trials to give and a decal budget of its own. Then
  // the items are taken in order. An item that wanted no search trial, and
  // whose decal charges fit what the open has left without a refusal (or
  // were made from where the open's budget stands, nothing charged yet),
  // repairs the same whatever came before it, so its outcome is taken as it
  // is; any other is repaired again in turn, with the open's budgets, as the
  // pass always did. A design of many plain items so costs its items' work
  // spread over the workers.
  std::vector<std::size_t> places(items.size());
  for (std::size_t at = 0; at < places.size(); ++at) places[at] = at;
  Result<std::vector<TriedItem>> tried = parallel_map(std::span<std::size_t>(places), 0, [&](std::size_t& at) {
    TriedItem one{std::nullopt, {}, 0, store::OpenBudget(drawn.limits())};
    if (current_token_cancelled()) return one;
    long trials = 0;
    ItemRepairContext context{catalog, *stocks[at], one.report, 0, {}, &trials, &one.drawn};
    one.outcome = repair_item(context, items[at]);
    one.trials_wanted = -trials;
    return one;
  });
  for (std::size_t at = 0; at < items.size(); ++at) {
    const std::size_t first_issue = report.size();
    const auto position = static_cast<std::uint32_t>(pass.items.size());
    TriedItem* alone = tried ? &(*tried)[at] : nullptr;
    const bool stands = alone != nullptr && alone->outcome && alone->trials_wanted == 0 &&
                        (alone->drawn.decal_refusals == 0 || !drawn.has_decal_charges()) &&
                        drawn.take_decals_of(alone->drawn);
    std::optional<ItemRepairOutcome> outcome;
    if (stands) {
      for (store::RepairIssue& issue : alone->report) {
        if (issue.item) issue.item = position;
        report.push_back(std::move(issue));
      }
      outcome = std::move(alone->outcome);
    } else {
      ItemRepairContext context{catalog, *stocks[at], report, position, {}, &open_budget, &drawn};
      outcome = repair_item(context, std::move(items[at]));
    }
    if (auto* on = std::get_if<OnCutList>(&*outcome)) {
      pass.position_map.push_back(static_cast<std::int64_t>(pass.items.size()));
      pass.items.push_back(std::move(on->item));
      continue;
    }
    const auto kept = static_cast<std::uint32_t>(pass.kept_aside.size());
    pass.position_map.push_back(~static_cast<std::int64_t>(kept));
    pass.kept_aside.push_back(std::move(std::get<KeptAside>(*outcome).item));
    for (std::size_t i = first_issue; i < report.size(); ++i) {
      report[i].item.reset();
      report[i].kept_aside = kept;
    }
  }
  return pass;
}

void relate_items(ItemPass& pass, const std::vector<document::CutListItem>& saved, const std::vector<std::string>& stock_ids,
                  RepairReport& report) {
  std::vector<std::size_t> origin;  // the saved index of each cut-list item
  for (std::size_t n = 0; n < pass.position_map.size(); ++n) {
    if (pass.position_map[n] >= 0) origin.push_back(n);
  }
  for (std::size_t a = 0; a < pass.items.size() && a < origin.size(); ++a) {
    JobItem& item = pass.items[a];
    const document::CutListItem& from = saved[origin[a]];
    const auto place = static_cast<std::uint32_t>(a);
    item.fits_in.reset();
    if (from.fits_in && *from.fits_in < saved.size()) {
      const std::int64_t box = pass.position_map[*from.fits_in];
      if (box >= 0 && static_cast<std::size_t>(box) != a) item.fits_in = static_cast<std::size_t>(box);
    }
    item.stacked = from.stacked;
    item.fill_finish = from.fill_finish;
    item.stock = from.stock;
    item.stock_roles = from.stock_roles;
    if (item.stock && !contains(stock_ids, *item.stock)) {
      store::push_repair_issue(report, IssueKind::MISSING_REFERENCE, place, "stock",
                               "no stock " + *item.stock + "; the item is cut from the default");
      item.stock.reset();
    }
    std::vector<std::string> roles;
    if (item.product) {
      for (const product::StockRole& role : item.product->stock_roles()) roles.push_back(role.id);
    }
    for (auto role = item.stock_roles.begin(); role != item.stock_roles.end();) {
      if (!contains(roles, role->first)) {
        store::push_repair_issue(report, IssueKind::MISSING_REFERENCE, place, "stock role",
                                 "no stock role " + role->first + "; dropped");
        role = item.stock_roles.erase(role);
      } else if (!contains(stock_ids, role->second)) {
        store::push_repair_issue(report, IssueKind::MISSING_REFERENCE, place, "stock role",
                                 "no stock " + role->second + "; the " + role->first +
                                     " role is cut from the item's stock");
        role = item.stock_roles.erase(role);
      } else {
        ++role;
      }
    }
  }
}

Result<std::vector<document::PiecePose>> follow_layout(std::vector<document::PiecePose> layout, std::size_t saved_items, ItemPass& pass) {
  std::vector<document::PiecePose> repaired;
  std::vector<std::vector<document::PiecePose>> aside(pass.kept_aside.size());
  for (document::PiecePose& pose : layout) {
    std::optional<std::uint32_t> item = store::piece_item_number(pose.piece);
    if (!item || *item >= saved_items || *item >= pass.position_map.size()) {
      repaired.push_back(std::move(pose));
      continue;
    }
    const std::int64_t entry = pass.position_map[*item];
    if (entry >= 0) {
      repaired.push_back(store::renumber_piece(pose, static_cast<std::uint64_t>(entry)));
    } else {
      aside[static_cast<std::size_t>(~entry)].push_back(store::renumber_piece(pose, 0));
    }
  }
  for (std::size_t k = 0; k < pass.kept_aside.size(); ++k) pass.kept_aside[k].layout = std::move(aside[k]);
  KOLVO_TRY_STATUS(store::check_pieces_placed_once(repaired));
  return repaired;
}

Result<SessionDesign> repair_loaded_design(document::Design record, const Catalog& catalog, RepairReport& report,
                                           store::OpenBudget* counts) {
  clean_design_texts(record, report);
  document::ParamSet job = std::move(record.stock.params);
  document::ParamSet job_retained = std::move(record.stock.retained);
  const document::ParamSet maker = take_maker_fields(job);
  report_stock_keys_on_items(record.items, job, report);
  KOLVO_TRY_STATUS(repair_stock_values(job, job_retained, report));

  std::vector<FurtherStock> further;
  for (const document::DesignStock& saved : record.stocks) {
    KOLVO_TRY(FurtherStock stock, repair_further_stock(saved, report));
    further.push_back(std::move(stock));
  }
  mark_base::Settings job_settings = settings_of_values(job);

  std::vector<std::string> handed;
  std::vector<document::Stock> further_stocks;
  for (const FurtherStock& stock : further) further_stocks.push_back(stock.stock);
  ItemPass pass = run_item_pass(record.items, catalog, job_settings, maker, handed, report, counts, further_stocks);
  // A maker field no item took a copy of would be lost at the next save: it
  // stays on the job stock's retained set.
  for (const auto& [key, value] : maker) {
    if (!contains(handed, key)) retain(job_retained, key, value);
  }

  std::vector<std::string> stock_ids{record.stock.id};
  for (const FurtherStock& stock : further) stock_ids.push_back(stock.stock.id);
  relate_items(pass, record.items, stock_ids, report);

  KOLVO_TRY(document::Stock job_stock, make_stock(record.stock.id, record.stock.name, std::move(job_settings)));
  KOLVO_TRY(std::vector<document::PiecePose> layout, follow_layout(std::move(record.layout), record.items.size(), pass));

  SessionDesign design;
  design.items = std::move(pass.items);
  design.kept_aside = std::move(pass.kept_aside);
  design.layout = std::move(layout);
  design.extras = std::move(record.extras);
  design.unreadable = std::move(record.unreadable);
  design.retained_stock = std::move(job_retained);
  std::vector<document::Stock> stocks{std::move(job_stock)};
  for (FurtherStock& stock : further) {
    design.retained_stocks.insert_or_assign(stock.stock.id, std::move(stock.retained));
    stocks.push_back(std::move(stock.stock));
  }
  return apply_stock_edits(design, std::move(stocks));
}

}  // namespace kolvo::design::repair
