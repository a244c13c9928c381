/*
 * Pins down the edits of a design's stock list: making, naming and replacing stocks, and working
 * out which stocks an item is cut from. Small helpers build stocks and items around stub products,
 * so that a case reads as short ids such as "a" and "b". The first stock of a list acts as the
 * default for items that name none, and many of the expected results follow from that. Error texts
 * are compared whole, so rewording a message fails here.
 */
#include "design/stock_edits.h"

#include <gtest/gtest.h>

#include "product/tests/stub_product.h"

namespace kolvo::design {
namespace stock_edits_test {

std::shared_ptr<const product::Product> product_of(std::string id, std::vector<std::string> roles = {}) {
  return std::make_shared<product::test::StubProduct>(std::move(id), product::CatalogEntry{"misc", "Misc", {}, false},
                                             std::move(roles));
}

document::Stock stock(std::string id) { return document::Stock{std::move(id), "", mark_base::Settings()}; }

std::vector<document::Stock> stocks(std::initializer_list<const char*> ids) {
  std::vector<document::Stock> list;
  for (const char* id : ids) list.push_back(stock(id));
  return list;
}

// Without `own` the item falls to the default stock. `roles` assigns stocks to roles, while
// `product_roles` are the roles the product itself declares; the cases below that assign a role
// declare it too.
JobItem item(std::string product, std::optional<std::string> own = std::nullopt,
             std::map<std::string, std::string> roles = {}, std::vector<std::string> product_roles = {}) {
  // The result is dereferenced unchecked, which holds because the quantity is 1: create refuses 0.
  JobItem made = *JobItem::create(product_of(std::move(product), std::move(product_roles)), mark_base::Settings(), 1);
  made.stock = std::move(own);
  made.stock_roles = std::move(roles);
  return made;
}

// Turns pointers into ids, so that a comparison covers order and repeats and a failure prints
// names, not addresses.
std::vector<std::string> ids(const std::vector<const document::Stock*>& list) {
  std::vector<std::string> out;
  for (const document::Stock* s : list) out.push_back(s->id);
  return out;
}

// The next id is one above the highest number after "stock-": 1, 7 and 3 give 8. Leading zeros and
// a plus sign are read as part of the number, while another case ("Stock-9"), a minus, trailing
// letters, a missing number or one above 4294967295 is passed over. With nothing to count from the
// answer is "stock-1", and at 4294967295 the number stays there rather than wrapping to 0.
TEST(StockEdits, NextStockId) {
  const struct {
    std::vector<document::Stock> stocks;
    std::string next;
  } cases[] = {
      {stocks({"stock-1", "stock-7", "stock-3"}), "stock-8"},
      {stocks({"stock-007", "Stock-9"}), "stock-8"},
      {stocks({"stock-+4"}), "stock-5"},
      {stocks({"stock--4", "stock-4a", "shelf", "stock-", "stock-+", "stock-4294967296"}), "stock-1"},
      {{}, "stock-1"},
      {stocks({"stock-4294967295"}), "stock-4294967295"},
      {stocks({"stock-0"}), "stock-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_stock_id(c.stocks), c.next);
}

// A blank id is refused, but one with text in it is kept with its spaces, since items refer to a
// stock by exact id. The name is display text and is trimmed, down to nothing if need be.
TEST(StockEdits, MakeAndRename) {
  auto blank = make_stock("  ", "x", mark_base::Settings());
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error().message, "a stock needs an id");
  auto made = make_stock(" a ", " Shelf ply ", mark_base::Settings(mark_base::Settings::Map{{"T", 6.0}}));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->id, " a ");
  EXPECT_EQ(made->name, "Shelf ply");
  EXPECT_NE(made->params.find("T"), nullptr);
  EXPECT_EQ(rename_stock(*made, "\t").name, "");
  EXPECT_EQ(builtin_default_stock().id, "stock-1");
  // Equal addresses show that repeated calls hand out one object, not copies.
  EXPECT_EQ(&builtin_default_stock(), &builtin_default_stock());
}

// For the name, no value means "leave as it is" while a blank text clears it, so the two must stay
// distinct. The edit gives back a changed copy: the layout comes along, and the last check sees
// the original still named "Lid ply".
TEST(StockEdits, EditStock) {
  SessionDesign design;
  design.stocks = stocks({"a", "b"});
  design.stocks[1].name = "Lid ply";
  design.layout.push_back(document::PiecePose{"0/lid#0", 0, 1, 2, 90});
  auto unknown = edit_stock(design, "x", std::string("n"), std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "no stock x");
  auto renamed = edit_stock(design, "b", std::string("   "), mark_base::Settings(mark_base::Settings::Map{{"T", 3.0}}));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->stocks[1].name, "");
  EXPECT_NE(renamed->stocks[1].params.find("T"), nullptr);
  EXPECT_EQ(renamed->stocks[1].id, "b");
  EXPECT_EQ(renamed->layout, design.layout);
  auto kept_name = edit_stock(design, "b", std::nullopt, std::nullopt);
  ASSERT_TRUE(kept_name.has_value());
  EXPECT_EQ(kept_name->stocks[1].name, "Lid ply");
  EXPECT_EQ(design.stocks[1].name, "Lid ply");
}

TEST(StockEdits, ApplyChecks) {
  SessionDesign design;
  design.stocks = stocks({"a", "b", "c"});
  // The box names no stock and so blocks no removal. The box_lid has its own stock a although its
  // one role goes to c; removing either is refused.
  design.items = {item("box"), item("tray", "c"), item("box_lid", "a", {{"lid", "c"}}, {"lid"})};
  const struct {
    const char* what;
    std::vector<document::Stock> stocks;
    std::string message;
  } cases[] = {
      {"no stocks", {}, "a design needs at least one stock"},
      {"a repeated id before any item is looked at", stocks({"a", "b", "a"}), "two stocks are a"},
      {"an item's own stock removed", stocks({"a", "b"}), "item 2 (tray) is cut from c, which the stocks leave out"},
      {"a role's stock removed", stocks({"c", "b"}), "item 3 (box_lid) is cut from a, which the stocks leave out"},
  };
  // The repeated-id case also leaves out c, which the tray needs, so its message proves that ids
  // are checked before items. Where both tray and box_lid lose c, the earlier item is the one
  // reported.
  for (const auto& c : cases) {
    auto result = apply_stock_edits(design, c.stocks);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().message, c.message) << c.what;
  }
  // Here a stays, so the refusal can come from the role's stock alone.
  SessionDesign roles_only;
  roles_only.stocks = stocks({"a", "c"});
  roles_only.items = {item("box_lid", "a", {{"lid", "c"}}, {"lid"})};
  auto removed_role = apply_stock_edits(roles_only, stocks({"a"}));
  ASSERT_FALSE(removed_role.has_value());
  EXPECT_EQ(removed_role.error().message, "item 1 (box_lid) is cut from c, which the stocks leave out");
}

document::ParamSet set_of(const char* key, double value) {
  document::ParamSet set;
  set.insert_or_assign(key, value);
  return set;
}

TEST(StockEdits, RetainedSetsStayWithTheirStocks) {
  // The default stock's set lives in `retained_stock`; those of the further stocks are in
  // `retained_stocks` under their ids. A list that changes which stock is first must therefore
  // move sets between the two places.
  SessionDesign design;
  design.stocks = stocks({"a", "b", "c"});
  design.retained_stock = set_of("A", 1);
  design.retained_stocks.insert_or_assign("b", set_of("B", 2));
  design.retained_stocks.insert_or_assign("c", set_of("C", 3));
  design.extras.insert_or_assign("cam", document::ValueTree::text("x"));

  auto removed = apply_stock_edits(design, stocks({"a", "c"}));
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->retained_stock, design.retained_stock);
  ASSERT_EQ(removed->retained_stocks.size(), 1u);
  EXPECT_EQ(removed->retained_stocks[0].first, "c");
  EXPECT_EQ(removed->extras, design.extras);

  auto reordered = apply_stock_edits(design, stocks({"a", "c", "b"}));
  ASSERT_TRUE(reordered.has_value());
  ASSERT_EQ(reordered->retained_stocks.size(), 2u);
  // The sets keep their former order, b before c, although the stocks are now a, c, b.
  EXPECT_EQ(reordered->retained_stocks[0].first, "b");

  // A further stock becomes the default: each set keeps to its own stock.
  auto moved = apply_stock_edits(design, stocks({"b", "a", "c"}));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->retained_stock, set_of("B", 2));
  ASSERT_NE(moved->retained_stocks.find("a"), nullptr);
  EXPECT_EQ(*moved->retained_stocks.find("a"), set_of("A", 1));
  EXPECT_EQ(moved->retained_stocks.find("b"), nullptr);
  EXPECT_EQ(*moved->retained_stocks.find("c"), set_of("C", 3));

  // The default stock removed: its set goes with it, the new default starts from its own.
  auto gone = apply_stock_edits(design, stocks({"c"}));
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->retained_stock, set_of("C", 3));
  EXPECT_TRUE(gone->retained_stocks.empty());
  // "new" takes the default place without a set of its own, so the result is empty and does not
  // inherit the set of the removed a.
  auto fresh = apply_stock_edits(design, stocks({"new", "b"}));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(fresh->retained_stock.empty());
}

TEST(StockEdits, WhichStocksAnItemIsCutFrom) {
  std::vector<document::Stock> list = stocks({"a", "b", "c"});
  JobItem gone_role = item("box", "b", {{"lid", "zz"}}, {"lid"});
  // The fallback goes step by step: the role's stock, the item's own, the first of the list, then
  // the built-in default when the list is empty.
  EXPECT_EQ(role_stock(list, gone_role, "lid").id, "b");
  JobItem all_gone = item("box", "zz", {{"lid", "zz"}}, {"lid"});
  EXPECT_EQ(role_stock(list, all_gone, "lid").id, "a");
  EXPECT_EQ(role_stock({}, all_gone, "lid").id, "stock-1");

  // Both roles go to c, so c is listed once and the item's own stock a, which no role falls back
  // to, is absent.
  JobItem two_roles = item("box", "a", {{"lid", "c"}, {"walls", "c"}}, {"walls", "lid"});
  EXPECT_EQ(ids(stocks_of_item(list, two_roles)), (std::vector<std::string>{"c"}));
  // The walls have no assignment and the item no stock, so they fall to the default a.
  JobItem mixed = item("box", std::nullopt, {{"lid", "c"}}, {"walls", "lid"});
  EXPECT_EQ(ids(stocks_of_item(list, mixed)), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids(stocks_of_item(list, item("tray", "b"))), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(stocks_of_item({}, item("tray", "b")).empty());
}

TEST(StockEdits, ItemsForAndUsingAStock) {
  SessionDesign design;
  design.stocks = stocks({"a", "b"});
  JobItem disabled = item("shelf", "b");
  disabled.enabled = false;
  design.items = {item("tray"), item("box", "a", {{"lid", "b"}}, {"walls", "lid"}), disabled};
  // The items keep their number and positions; those that do not use b are switched off. The shelf
  // uses b but was already disabled, and the call does not switch it on again.
  std::vector<JobItem> for_b = items_for_stock(design, "b");
  ASSERT_EQ(for_b.size(), 3u);
  EXPECT_FALSE(for_b[0].enabled);
  EXPECT_TRUE(for_b[1].enabled);
  EXPECT_FALSE(for_b[2].enabled);
  // Disabled items count as users, so the shelf is named, and the box appears for both stocks
  // because its walls fall to a and its lid to b.
  EXPECT_EQ(items_using_stock(design, "b"), (std::vector<std::string>{"item 2 (box)", "item 3 (shelf)"}));
  EXPECT_EQ(items_using_stock(design, "a"), (std::vector<std::string>{"item 1 (tray)", "item 2 (box)"}));
  EXPECT_TRUE(items_using_stock(design, "x").empty());
}

// Zero is refused with a message that repeats the number; a valid item starts enabled, without
// decals or mounts.
TEST(JobItemTest, CreateRefusesNoQuantity) {
  auto none = JobItem::create(product_of("tray"), mark_base::Settings(), 0);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "quantity must be >= 1, got 0");
  auto made = JobItem::create(product_of("tray"), mark_base::Settings(mark_base::Settings::Map{{"W", 10.0}}), 3);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(made->enabled);
  EXPECT_TRUE(made->decals.empty());
  EXPECT_TRUE(made->mounts.empty());
  EXPECT_EQ(made->quantity, 3u);
  EXPECT_EQ(item_product_id(*made), "tray");
}

}  // namespace
}  // namespace kolvo::design
