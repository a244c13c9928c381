/*
 * Builds the packs, products, settings and saved items that the repair tests run on, and looks for
 * saved values that an opened design no longer holds. A definition given to fake_catalog is
 * reachable both through its pack and through the source entered under the product's id. Products
 * made on either route come from copies that share one call counter. lost_values flattens both
 * designs into key and value pairs and compares those.
 */
#include "design/repair/tests/repair_fixture.h"

#include <algorithm>

#include "design/repair/value_text.h"

namespace kolvo::design::store {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RepairIssue. An absent number prints as a dash.
void PrintTo(const RepairIssue& issue, std::ostream* out) {
  *out << "{item " << (issue.item ? std::to_string(*issue.item) : "-") << ", kept aside "
       << (issue.kept_aside ? std::to_string(*issue.kept_aside) : "-") << ", " << issue_kind_name(issue.kind) << ", "
       << issue.subject << ": " << issue.message << "}";
}

}  // namespace kolvo::design::store

namespace kolvo::design::repair::testing {
namespace {

// Each call builds a new FakeProduct from a copy of the definition, so def_ stays usable even
// after into_product.
class FakeSource final : public product::ProductSource {
 public:
  explicit FakeSource(FakeProductDef def) : def_(std::move(def)) {}
  std::unique_ptr<product::Product> into_product() && override { return product(); }
  std::unique_ptr<product::Product> product() const override { return std::make_unique<FakeProduct>(def_); }
  std::unique_ptr<product::Product> instantiate() const override { return product(); }

 private:
  FakeProductDef def_;
};

class FakePack final : public product::Pack {
 public:
  explicit FakePack(FakePackDef def) : def_(std::move(def)) {}
  product::PackTypeId type_id() const override { return {60, 61}; }
  // The view points into def_, so it holds only while this pack lives.
  std::string_view id() const override { return def_.id; }
  std::string_view title() const override { return def_.title; }
  std::vector<std::shared_ptr<product::ProductSource>> products() const override {
    std::vector<std::shared_ptr<product::ProductSource>> sources;
    for (const FakeProductDef& product : def_.products) sources.push_back(std::make_shared<FakeSource>(product));
    return sources;
  }
  std::vector<product::CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override { return {}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return {}; }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return "FakePack"; }

 private:
  FakePackDef def_;
};

// Appends without clearing, so one list can collect several sets and hold a key more than once.
void gather(const document::ParamSet& set, std::vector<std::pair<std::string, document::ParamValue>>& out) {
  for (const auto& entry : set) out.push_back(entry);
}

void gather(const mark_base::Settings& settings, std::vector<std::pair<std::string, document::ParamValue>>& out) {
  for (const auto& entry : settings.values()) out.push_back(entry);
}

}  // namespace

Catalog fake_catalog(std::vector<FakePackDef> packs, std::map<std::string, std::string> renames,
                     std::map<std::string, std::string> index, std::vector<std::string> off) {
  Catalog catalog;
  for (FakePackDef& pack : packs) {
    for (const FakeProductDef& product : pack.products) {
      // packs.size() is read before the pack is added, so it is the index the pack is about to
      // get: 0 for the first, 1 for the second.
      catalog.products.emplace(product.id, CatalogProduct{{"misc", "Misc", std::nullopt, false},
                                                          std::make_shared<FakeSource>(product), catalog.packs.size(), nullptr});
    }
    // The move takes the pack's contents, so it has to follow the loop over its products.
    catalog.packs.push_back(std::make_unique<FakePack>(std::move(pack)));
  }
  catalog.renames = std::move(renames);
  catalog.pack_index = std::move(index);
  // The filter owns the list and returns true for a pack whose id is not in it; an empty list lets
  // every pack through. A refused pack still stands in packs and products.
  catalog.filter = std::make_shared<const PackFilter>([off = std::move(off)](const product::Pack& pack) {
    return std::find(off.begin(), off.end(), pack.id()) == off.end();
  });
  return catalog;
}

document::SettingEntry number_entry(std::string key, double default_value, double min, double max) {
  return document::number_setting(document::setting_def(key, "Size", key, "A test number."), default_value, min, max).value();
}

document::SettingEntry choice_entry(std::string key, std::vector<std::string> options, std::string default_value) {
  // Copied before options is moved away below; each option becomes its own label.
  std::vector<std::string> labels = options;
  return document::choice_setting_def(document::setting_def(key, "Size", key, "A test choice."), std::move(options), std::move(labels),
                            default_value)
      .value();
}

document::CutListItem saved_item(std::string product, document::ParamSet params, std::int32_t quantity) {
  document::CutListItem item;
  item.product = std::move(product);
  item.params = std::move(params);
  item.quantity = quantity;
  return item;
}

// Place and count do not matter: W=5 saved on two items counts as kept if a single kept-aside item
// holds W=5.
std::vector<std::string> lost_values(const document::Design& saved, const SessionDesign& opened) {
  std::vector<std::pair<std::string, document::ParamValue>> before;
  gather(saved.stock.params, before);
  gather(saved.stock.retained, before);
  for (const document::DesignStock& stock : saved.stocks) {
    gather(stock.params, before);
    gather(stock.retained, before);
  }
  for (const document::CutListItem& item : saved.items) {
    gather(item.params, before);
    gather(item.retained, before);
  }
  std::vector<std::pair<std::string, document::ParamValue>> after;
  for (const document::Stock& stock : opened.stocks) gather(stock.params, after);
  gather(opened.retained_stock, after);
  for (const auto& [id, set] : opened.retained_stocks) gather(set, after);
  for (const JobItem& item : opened.items) {
    gather(item.params, after);
    gather(item.retained, after);
  }
  for (const KeptAsideItem& item : opened.kept_aside) gather(item.params, after);
  std::vector<std::string> lost;
  for (const auto& [key, value] : before) {
    // A key can occur with several values, so whole pairs are matched. Saved W=5 is lost if the
    // opened side holds W only as 7.3.
    const bool kept = std::any_of(after.begin(), after.end(), [&](const auto& held) {
      return held.first == key && !value_tree_ne(held.second, value);
    });
    if (!kept) lost.push_back(key + "=" + param_value_text(value));
  }
  return lost;
}

}  // namespace kolvo::design::repair::testing
