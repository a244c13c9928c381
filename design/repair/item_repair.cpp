/*
 * Turns one saved item into a cut-list item or a kept-aside one, reporting findings along the way.
 * The repair finds the product, settles the quantity, migrates the values, looks for values that
 * build, then checks decals and mounts against those values. A stage that cannot go on ends the
 * repair with the item kept aside. Originals of replaced values gather in the context's retained
 * set, which moves into the finished item at the end, so a context serves one item.
 */
#include "design/repair/item_repair.h"

#include <set>
#include <string>

#include "base/unicode.h"
#include "design/catalog_shelves.h"
#include "document/item_quantity.h"
#include "design/repair/item_steps.h"
#include "design/repair/kept_aside.h"
#include "design/repair/trial_build.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_repair.h"

namespace kolvo::design::repair {
namespace {

constexpr std::string_view kKeptAside = "; the item is kept aside";

std::string needs_pack(std::string_view title, std::string_view id, std::string_view state) {
  return "needs the " + std::string(title) + " pack (" + std::string(id) + "), which is " + std::string(state) +
         std::string(kKeptAside);
}

// The finding for a product the catalog does not offer: a pack the user
// turned off, a pack this installation lacks, or no such product at all.
void report_missing_product(const Catalog& catalog, RepairReport& report, const std::string& saved_id,
                            const std::string& current_id) {
  // The pack index is checked against the list before it is used. A listed product whose pack the
  // filter admits falls through to the lookup by saved id below.
  if (auto listed = catalog.products.find(current_id);
      listed != catalog.products.end() && listed->second.pack < catalog.packs.size()) {
    const Pack& pack = *catalog.packs[listed->second.pack];
    if (!catalog.filter || !(*catalog.filter)(pack)) {
      store::push_repair_issue(report, IssueKind::LOCKED_PACK, std::nullopt, saved_id,
                               needs_pack(pack.title(), pack.id(), "not enabled"));
      return;
    }
  }
  const std::string no_such = "no such product" + std::string(kKeptAside);
  std::optional<std::pair<std::string, std::string>> shipped = pack_of_product(catalog, saved_id);
  if (!shipped) {
    store::push_repair_issue(report, IssueKind::UNKNOWN_PRODUCT, std::nullopt, saved_id, no_such);
    return;
  }
  // The pack that ships the product is loaded and still does not offer it, so asking for the pack
  // would not help; the finding is an unknown product instead.
  for (const auto& pack : catalog.packs) {
    if (pack->id() == shipped->first) {
      store::push_repair_issue(report, IssueKind::UNKNOWN_PRODUCT, std::nullopt, saved_id, no_such);
      return;
    }
  }
  store::push_repair_issue(report, IssueKind::MISSING_PACK, std::nullopt, saved_id,
                           needs_pack(shipped->second, shipped->first, "not loaded"));
}

}  // namespace

// The first value kept for a key wins; a later call with the same key changes nothing.
void retain(document::ParamSet& retained, const std::string& key, const document::ParamValue& value) {
  if (!retained.contains(key)) retained.insert_or_assign(key, value);
}

void repair_value_in_place(const document::SettingEntry& entry, document::ParamSet& values, document::ParamSet& retained, RepairReport& report,
                           std::optional<std::uint32_t> place) {
  const document::ParamValue* held = values.find(entry.key());
  if (held == nullptr) return;
  const document::ParamValue original = *held;
  ValueRepair repaired = repair_value(entry, original);
  if (repaired.note) {
    store::push_repair_issue(report, IssueKind::INVALID_VALUE, place, entry.key(),
                             *repaired.note + "; the original kept aside");
    retain(retained, entry.key(), original);
  }
  if (repaired.value) {
    // A text longer than its form now takes (saved before the bound, or
    // written by another program) is kept as saved, and said.
    const document::TextSetting* text = entry.text();
    const std::string* held_text = repaired.value->text_if();
    // The byte size is never below the character count, so short texts skip the counting. With a
    // bound of 10, six two-byte letters take 12 bytes, get counted as 6 and raise no finding.
    if (text && text->max_chars > 0 && held_text && held_text->size() > text->max_chars) {
      const std::size_t length = unicode::code_point_count(*held_text);
      if (length > text->max_chars)
        store::push_repair_issue(report, IssueKind::INVALID_VALUE, place, entry.key(),
                                 "holds " + std::to_string(length) + " characters, more than the " +
                                     std::to_string(text->max_chars) +
                                     " it may hold; kept as saved, and an edit of it must shorten it");
    }
    values.insert_or_assign(entry.key(), std::move(*repaired.value));
  } else {
    values = without_key(values, entry.key());
  }
}

ItemRepairOutcome repair_item(ItemRepairContext& context, document::CutListItem saved) {
  const std::string current_id = current_product_id(context.catalog, saved.product);
  std::shared_ptr<const product::Product> product = context.catalog.find_product(current_id);
  if (!product) {
    report_missing_product(context.catalog, context.report, saved.product, current_id);
    return KeptAside{keep_item_aside(saved)};
  }
  // Originals kept by earlier opens go in first, so a value repaired now cannot displace them.
  for (const auto& [key, value] : saved.retained) retain(context.retained, key, value);

  std::uint32_t quantity = 1;
  if (Result<std::int32_t> checked = document::checked_quantity(saved.quantity)) {
    quantity = static_cast<std::uint32_t>(*checked);
  } else {
    // A quantity of 0 gives "0 is below 1; the original kept aside": the item goes on with 1, and
    // 0 is retained.
    const std::string why = saved.quantity < 1 ? std::to_string(saved.quantity) + " is below 1"
                                               : checked.error().message;
    store::push_repair_issue(context.report, IssueKind::INVALID_VALUE, context.position, "quantity",
                             why + "; the original kept aside");
    retain(context.retained, "quantity", document::ParamValue(static_cast<double>(saved.quantity)));
  }

  // Migration works on a copy, because the later exits still hand `saved` to keep_item_aside.
  document::ParamSet values = saved.params;
  migrate_item_values(context, *product, saved, values);

  // Two limits apply: the item's own and the caller's counter. In the side-by-side try that
  // counter starts at 0, and run_item_pass repairs the item again in turn if it has moved.
  TrialBudget budget{kItemSearchTrials, context.open_budget};
  const TrialContext trial{product, decal_read_names(saved.decals), context.stock, &budget};
  std::optional<document::ParamSet> building = values_that_build(context, trial, values);
  if (!building) return KeptAside{keep_item_aside(saved)};

  std::optional<ItemMarks> marks = check_decals_and_mounts(context, trial, saved, quantity, *building);
  if (!marks) return KeptAside{keep_item_aside(saved)};

  Result<JobItem> made = new_design_item(product, quantity, *building);
  if (!made) return KeptAside{keep_item_aside(saved)};
  JobItem item = std::move(made).value();
  item.retained = std::move(context.retained);
  item.decals = std::move(marks->decals);
  item.kept_decals = std::move(marks->kept_decals);
  item.kept_decal_places = std::move(marks->kept_decal_places);
  item.mounts = std::move(marks->mounts);
  item.kept_mounts = std::move(marks->kept_mounts);
  item.enabled = saved.enabled;
  // Members are moved out of `saved` only from here on, past the last exit that keeps the item
  // aside.
  item.order = std::move(saved.order);
  item.placing = saved.placing;
  // Still an index into the saved items; relate_items rewrites it afterwards. If saved item 0 was
  // kept aside and item 1 was not, a 1 here becomes 0.
  item.fits_in = saved.fits_in;
  item.stacked = saved.stacked;
  item.fill_finish = saved.fill_finish;
  item.stock = std::move(saved.stock);
  item.stock_roles = std::move(saved.stock_roles);
  return OnCutList{std::move(item)};
}

}  // namespace kolvo::design::repair
