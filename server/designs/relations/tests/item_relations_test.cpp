// Inserts and lids fitted to a box: the sizes each insert kind takes from its
// host, the refusals, and that an item whose sizes do not change keeps its body.
#include "server/designs/relations/item_relations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "product/tests/stub_product.h"

namespace kolvo::server {
namespace item_relations_test {

// A product of a given id whose inside is fixed (none: not a box), or whose
// inside fails to evaluate. The inside follows the host's own "L" when it has
// one, so tests see that the host's parameters are laid over its stock's.
class BoxProduct final : public product::test::StubProduct {
 public:
  BoxProduct(std::string id, std::optional<product::InsideSize> inside, std::optional<std::string> failure = {})
      : StubProduct(std::move(id), {"misc", "Misc", std::nullopt, false}), inside_(inside), failure_(failure) {}
  Result<std::optional<product::InsideSize>> inside_size(const product::Settings& settings) const override {
    if (failure_) return fail(*failure_);
    if (!inside_) return std::optional<product::InsideSize>();
    product::InsideSize size = *inside_;
    size.length = settings.number("INSIDE_L", size.length);
    return std::optional<product::InsideSize>(size);
  }

 private:
  std::optional<product::InsideSize> inside_;
  std::optional<std::string> failure_;
};

StoredItem item_of(std::shared_ptr<const product::Product> product, mark_base::Settings::Map params,
                   std::optional<std::string> host = std::nullopt, bool stacked = false) {
  StoredItem item;
  item.id = std::string(product->id());
  item.body.product = std::move(product);
  item.body.params = mark_base::Settings(std::move(params));
  item.fits_in = std::move(host);
  item.body.stacked = stacked;
  return item;
}

std::shared_ptr<const product::Product> box(double l, double w, double h, std::optional<double> seat = {}) {
  return std::make_shared<BoxProduct>("project_box", product::InsideSize{l, w, h, seat});
}
std::shared_ptr<const product::Product> plain(const std::string& id) {
  return std::make_shared<BoxProduct>(id, std::nullopt);
}

std::vector<mark_base::Settings> stocks_for(const std::vector<StoredItem>& items) {
  return std::vector<mark_base::Settings>(items.size(), mark_base::Settings({{"T", 6.0}}));
}

double number(const StoredItem& item, const char* key) { return item.body.params.number(key, -12345.0); }
std::string text(const StoredItem& item, const char* key) { return item.body.params.text(key, "<none>"); }

TEST(ItemRelations, EachInsertKindTakesItsSizesFromTheBox) {
  std::vector<StoredItem> items = {
      item_of(box(300, 200, 100), {{"L", 320.0}, {"W", 220.0}, {"H", 110.0}}),
      item_of(plain("tray"), {{"SIZE", "small"}, {"H", 40.0}}, "project_box"),
      item_of(plain("divider_tray"), {{"H", 30.0}}, "project_box", true),
      item_of(plain("project_box_lid"), {{"L", 1.0}}, "project_box"),
  };
  ASSERT_TRUE(resolve_item_relations(items, stocks_for(items)));
  EXPECT_EQ(number(items[1], "L"), 298);
  EXPECT_EQ(number(items[1], "W"), 198);
  EXPECT_EQ(text(items[1], "SIZE"), "custom");
  EXPECT_EQ(number(items[1], "H"), 100);  // full height: no seat, the inside height
  EXPECT_EQ(number(items[2], "L"), 298);
  EXPECT_EQ(number(items[2], "H"), 30);  // a stacking tray keeps its own height
  EXPECT_EQ(number(items[3], "L"), 320);  // a lid copies the box's own L and W
  EXPECT_EQ(number(items[3], "W"), 220);
  EXPECT_EQ(number(items[3], "H"), -12345);
}

TEST(ItemRelations, ALidSeatLowersFullHeightTraysAndLiftsDividers) {
  std::vector<StoredItem> items = {
      item_of(box(300, 200, 100, 80.0), {{"L", 320.0}, {"H", 110.0}}),
      item_of(plain("tray"), {}, "project_box"),
      item_of(plain("tray"), {{"H", 30.0}}, "project_box", true),
      item_of(plain("tray"), {{"H", 45.0}}, "project_box", true),
      item_of(plain("divider"), {}, "project_box", true),
      item_of(plain("divider"), {}, "project_box", false),
  };
  ASSERT_TRUE(resolve_item_relations(items, stocks_for(items)));
  EXPECT_EQ(number(items[1], "H"), 79);
  EXPECT_EQ(number(items[4], "ABOVE"), (100 - 79) + 45);
  EXPECT_EQ(number(items[5], "ABOVE"), 100 - 79);
  EXPECT_EQ(text(items[4], "HOST"), "project_box");
  EXPECT_EQ(number(items[4], "L"), 320);  // L, W, H as the box has them: W it lacks
  EXPECT_EQ(number(items[4], "W"), -12345);
  EXPECT_EQ(number(items[4], "H"), 110);
}

TEST(ItemRelations, AStackedDividerSeesTheTraysResizedBeforeIt) {
  // The tray's height is a text, so only the second tray counts; the first
  // tray is non-stacking, so its new full height does not count either.
  std::vector<StoredItem> items = {
      item_of(box(300, 200, 100, 80.0), {}),
      item_of(plain("tray"), {{"H", 99.0}}, "project_box"),
      item_of(plain("divider_tray"), {{"H", "tall"}}, "project_box", true),
      item_of(plain("tray"), {{"H", std::nan("")}}, "project_box", true),
      item_of(plain("tray"), {{"H", 12.0}}, "project_box", true),
      item_of(plain("divider"), {}, "project_box", true),
  };
  ASSERT_TRUE(resolve_item_relations(items, stocks_for(items)));
  EXPECT_EQ(number(items[5], "ABOVE"), 21 + 12);
}

TEST(ItemRelations, TheHostsParametersAreLaidOverItsStock) {
  std::vector<StoredItem> items = {item_of(box(300, 200, 100), {{"INSIDE_L", 150.0}}),
                                   item_of(plain("tray"), {}, "project_box")};
  std::vector<mark_base::Settings> stocks = {mark_base::Settings({{"INSIDE_L", 500.0}}), mark_base::Settings()};
  ASSERT_TRUE(resolve_item_relations(items, stocks));
  EXPECT_EQ(number(items[1], "L"), 148);
}

TEST(ItemRelations, Refusals) {
  const struct {
    const char* what;
    std::vector<StoredItem> items;
    std::string message;
  } cases[] = {
      {"a host that is not a box", {item_of(plain("sign"), {}), item_of(plain("tray"), {}, "sign")},
       "a sign is not a box: an insert or lid fits only in a box"},
      {"not a box, whatever is fitted", {item_of(plain("sign"), {}), item_of(plain("lantern"), {}, "sign")},
       "a sign is not a box: an insert or lid fits only in a box"},
      {"a host off the cut list", {item_of(box(1, 1, 1), {}), item_of(plain("tray"), {}, "gone")},
       "no item gone to fit in"},
      {"an inside that fails",
       {item_of(std::make_shared<BoxProduct>("box", std::nullopt, "unknown name `Q` in H"), {}),
        item_of(plain("lid"), {}, "box")},
       "unknown name `Q` in H"},
  };
  for (const auto& c : cases) {
    std::vector<StoredItem> items = c.items;
    const EditResult<> resolved = resolve_item_relations(items, stocks_for(items));
    ASSERT_FALSE(resolved) << c.what;
    EXPECT_EQ(resolved.error(), EditFailure::invalid(c.message)) << c.what;
  }
}

TEST(ItemRelations, AnItemWhoseSizesHoldKeepsItsBody) {
  std::vector<StoredItem> items = {
      item_of(box(300, 200, 100), {{"W", 220.0}}),
      item_of(plain("project_box_lid"), {{"L", 7.0}, {"W", 220.0}}, "project_box"),  // the box has no L: L stays
      item_of(plain("tray"), {{"SIZE", "custom"}, {"L", 298.0}, {"W", 198.0}, {"H", 100.0}}, "project_box"),
  };
  // With fewer ids than decals a replacement would draw fresh ids: none may appear.
  for (StoredItem& item : items) {
    item.body.decals.push_back(document::Decal::create("front", "text", "hi", 0, 0, 10, 5, 0, ""));
    item.maker_qr = "kept";
  }
  ASSERT_TRUE(resolve_item_relations(items, stocks_for(items)));
  for (const StoredItem& item : items) {
    EXPECT_TRUE(item.decal_ids.empty()) << item.id;
    EXPECT_EQ(item.maker_qr, "kept");
  }
  EXPECT_EQ(number(items[1], "L"), 7);

  // The box grows: the tray is replaced (its decal gets an id), the lid is not.
  items[0].body.product = box(310, 200, 100);
  ASSERT_TRUE(resolve_item_relations(items, stocks_for(items)));
  EXPECT_EQ(number(items[2], "L"), 308);
  EXPECT_EQ(items[2].decal_ids.size(), 1u);
  EXPECT_TRUE(items[1].decal_ids.empty());
}

TEST(ItemRelations, InsertKinds) {
  EXPECT_EQ(insert_kind("divider"), InsertKind::Divider);
  EXPECT_EQ(insert_kind("tray"), InsertKind::Tray);
  EXPECT_EQ(insert_kind("divider_tray"), InsertKind::Tray);
  EXPECT_EQ(insert_kind("project_box_lid"), InsertKind::Lid);
  EXPECT_EQ(insert_kind("Tray"), InsertKind::None);
  EXPECT_EQ(insert_kind("box"), InsertKind::None);
}

}  // namespace
}  // namespace kolvo::server
