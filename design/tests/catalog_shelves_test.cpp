#include "design/catalog_shelves.h"

#include <gtest/gtest.h>

namespace kolvo::design {
namespace catalog_shelves_test {

CatalogEntry shelf(std::string id, std::optional<std::string> parent = std::nullopt) {
  return CatalogEntry{id, "Label of " + id, std::move(parent), false};
}

std::vector<std::string> ids(const std::vector<CatalogEntry>& shelves) {
  std::vector<std::string> out;
  for (const CatalogEntry& each : shelves) out.push_back(each.id);
  return out;
}

TEST(CatalogGroups, BuiltInShelvesThenThePacksInTheirOrder) {
  const std::vector<CatalogEntry> built_in = catalog_groups({});
  ASSERT_EQ(built_in.size(), 16u);
  EXPECT_EQ(ids(built_in),
            (std::vector<std::string>{"storage", "storage/boxes", "storage/inserts", "storage/skadis", "cabinetry",
                                      "misc", "shop", "shop/layout", "gifts", "games", "rack", "halloween", "kids",
                                      "home", "decor", "furniture"}));
  EXPECT_EQ(built_in[7].label, "Measuring & Layout");
  EXPECT_EQ(built_in[7].parent, std::optional<std::string>("shop"));
  EXPECT_EQ(built_in[0].parent, std::nullopt);

  const std::vector<CatalogEntry> with_packs = catalog_groups({shelf("zeta"), shelf("alpha", "zeta")});
  ASSERT_EQ(with_packs.size(), 18u);
  EXPECT_EQ(with_packs[16], shelf("zeta"));
  EXPECT_EQ(with_packs[17], shelf("alpha", "zeta"));
}

// The menu walk: every top shelf in list order.
std::vector<std::string> menu(const std::vector<CatalogEntry>& all, const std::set<std::string>& wanted) {
  std::vector<CatalogEntry> out;
  for (const CatalogEntry& each : all) {
    if (!each.parent) append_category_subtree(each, all, wanted, out);
  }
  return ids(out);
}

TEST(AppendCategorySubtree, ListsWantedShelvesDepthFirstUnderWantedParents) {
  const std::vector<CatalogEntry> all =
      catalog_groups({shelf("storage/bins", "storage"), shelf("storage/bins/small", "storage/bins"),
                      shelf("orphan", "nowhere"), shelf("garden")});
  struct Case {
    std::set<std::string> wanted;
    std::vector<std::string> menu;
  };
  const Case cases[] = {
      {{}, {}},
      {{"storage", "storage/boxes", "shop/layout"}, {"storage", "storage/boxes"}},  // "shop" is not wanted
      {{"storage", "storage/bins", "storage/bins/small", "storage/skadis", "garden"},
       {"storage", "storage/skadis", "storage/bins", "storage/bins/small", "garden"}},  // pack shelves come later
      {{"storage/bins", "storage/bins/small"}, {}},  // the top shelf hides the shelves on it
      {{"orphan", "garden"}, {"garden"}},            // a parent chain that reaches no top shelf
  };
  for (const Case& each : cases) EXPECT_EQ(menu(all, each.wanted), each.menu);

  // Appends after what is already there.
  std::vector<CatalogEntry> out{shelf("first")};
  append_category_subtree(all[6], all, {"shop", "shop/layout"}, out);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"first", "shop", "shop/layout"}));
}

struct NamedPack final : public Pack {
  NamedPack(std::string id, std::string title) : id_(std::move(id)), title_(std::move(title)) {}
  product::PackTypeId type_id() const override { return {1, 2}; }
  std::string_view id() const override { return id_; }
  std::string_view title() const override { return title_; }
  std::vector<std::shared_ptr<ProductSource>> products() const override { return {}; }
  std::vector<CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override { return {}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return {}; }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return "NamedPack"; }
  std::string id_, title_;
};

// Two loaded packs; "tray" replaced "old_tray", "gone" was renamed to nothing;
// the index knows packs that are not loaded here.
Catalog sample_catalog() {
  Catalog catalog;
  catalog.packs.push_back(std::make_unique<NamedPack>("basics", "Basic Boxes"));
  catalog.packs.push_back(std::make_unique<NamedPack>("kitchen", "Kitchen Goods"));
  catalog.products["tray"] = CatalogProduct{shelf("misc"), nullptr, 1, nullptr};
  catalog.products["box"] = CatalogProduct{shelf("misc"), nullptr, 0, nullptr};
  catalog.products["stray"] = CatalogProduct{shelf("misc"), nullptr, 7, nullptr};  // its pack position is out of range
  catalog.renames = {{"old_tray", "tray"}, {"gone", ""}, {"old_lamp", "lamp"}, {"old_clock", "clock"}};
  catalog.pack_index = {{"product.lamp", "lights"},     {"product.old_lamp", "lights"}, {"pack.lights", "Lamps"},
                        {"product.clock", "timepieces"}, {"product.stray", "basics"},  {"product.old_tray", "elsewhere"}};
  return catalog;
}

TEST(CurrentProductId, FollowsOneRename) {
  const Catalog catalog = sample_catalog();
  EXPECT_EQ(current_product_id(catalog, "old_tray"), "tray");
  EXPECT_EQ(current_product_id(catalog, "tray"), "tray");
  EXPECT_EQ(current_product_id(catalog, "never_heard_of"), "never_heard_of");  // not an empty text
  EXPECT_EQ(current_product_id(catalog, "gone"), "");
  EXPECT_EQ(current_product_id(catalog, ""), "");
}

TEST(PackOfProduct, LoadedPackThenThePackIndex) {
  const Catalog catalog = sample_catalog();
  using Answer = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    std::string id;
    Answer pack;
  };
  const Case cases[] = {
      {"box", std::pair{"basics", "Basic Boxes"}},
      {"tray", std::pair{"kitchen", "Kitchen Goods"}},
      {"old_tray", std::pair{"kitchen", "Kitchen Goods"}},   // the loaded pack wins over the index
      {"lamp", std::pair{"lights", "Lamps"}},                // a pack not loaded here
      {"old_lamp", std::pair{"lights", "Lamps"}},            // looked up by the id as given
      {"clock", std::pair{"timepieces", "timepieces"}},      // no title known: the name twice
      {"stray", std::pair{"basics", "basics"}},              // pack position out of range: the index answers
      {"old_clock", std::nullopt},  // the index is not asked under the current id
      {"gone", std::nullopt},
      {"never_heard_of", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(pack_of_product(catalog, each.id), each.pack) << each.id;
}

}  // namespace
}  // namespace kolvo::design
