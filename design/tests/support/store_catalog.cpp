/*
 * Builds an in-memory catalog from ready-made test products. The catalog's product entries and its
 * single pack wrap the same shared products in separate sources, and a source copies its product
 * whenever one is asked for, so callers own what they get and cannot change the shared one.
 */
#include "design/tests/support/store_catalog.h"

namespace kolvo::design::store::testing {

namespace {

// The three calls all end in product(), which copies the held product. Even into_product, callable
// on an expiring source, leaves it in place.
class SchemaSource final : public product::ProductSource {
 public:
  explicit SchemaSource(std::shared_ptr<const SchemaProduct> product) : product_(std::move(product)) {}
  std::unique_ptr<product::Product> into_product() && override { return product(); }
  std::unique_ptr<product::Product> product() const override { return std::make_unique<SchemaProduct>(*product_); }
  std::unique_ptr<product::Product> instantiate() const override { return product(); }

 private:
  std::shared_ptr<const SchemaProduct> product_;
};

struct TestPack final : public product::Pack {
  std::vector<std::shared_ptr<const SchemaProduct>> items;
  product::PackTypeId type_id() const override { return {5, 7}; }
  std::string_view id() const override { return "store-tests"; }
  std::string_view title() const override { return "Store tests"; }
  // Fresh sources are made on each call, but they share the products in `items`.
  std::vector<std::shared_ptr<product::ProductSource>> products() const override {
    std::vector<std::shared_ptr<product::ProductSource>> sources;
    for (const auto& item : items) sources.push_back(std::make_shared<SchemaSource>(item));
    return sources;
  }
  std::vector<product::CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override { return {}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return {}; }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return "TestPack"; }
};

}  // namespace

Catalog catalog_of(std::vector<std::shared_ptr<const SchemaProduct>> products) {
  Catalog catalog;
  auto pack = std::make_unique<TestPack>();
  for (const auto& product : products) {
    catalog.products.emplace(std::string(product->id()),
                             CatalogProduct{product->catalog_entry(), std::make_shared<SchemaSource>(product), 0, nullptr});
  }
  // Moved only after the loop, which still reads the list.
  pack->items = std::move(products);
  catalog.packs.push_back(std::move(pack));
  return catalog;
}

// The key doubles as the third argument of setting_def. The widget comes before the default here
// but after it in text_setting, and both are strings, so a swap would still compile.
document::SettingEntry text_entry(std::string key, std::string widget, std::string default_value) {
  return document::text_setting(document::setting_def(key, "Branding", key, "A test setting."), default_value, widget);
}

}  // namespace kolvo::design::store::testing
