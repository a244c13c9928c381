/*
 * Checks the picker's product search, its title order and its category tree, first through the
 * separate functions and then together through picker_tree. Products are built with just the
 * members the tests vary, and results are reduced to id lists or to one line of text per tree.
 * That way a failed comparison shows nesting, order and contents at once.
 */
#include "ui/core/product_picker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kolvo::ui {
namespace product_picker_test {

client::ProductSummary product(std::string id, std::string title, std::string category = "boxes",
                               std::string category_label = "Boxes") {
  client::ProductSummary p;
  p.id = std::move(id);
  p.title = std::move(title);
  p.category = std::move(category);
  p.category_label = std::move(category_label);
  // Holds the word "box" on purpose: if the description were searched, the query "box" would also
  // find the tray.
  p.description = "a box for everything";
  return p;
}

std::vector<std::string> ids(const std::vector<client::ProductSummary>& products) {
  std::vector<std::string> out;
  for (const auto& p : products) out.push_back(p.id);
  return out;
}

// "label[products](children)" for a whole tree.
std::string shape(const CategoryNode& node) {
  // A comma follows each product and a space each root, so expected texts end in them:
  // "Boxes[lidbox,produce,]() ".
  std::string text = node.label + "[";
  for (const auto& p : node.products) text += p.id + ",";
  text += "](";
  for (const auto& child : node.children) text += shape(child);
  return text + ")";
}

std::string shape(const std::vector<CategoryNode>& tree) {
  std::string text;
  for (const auto& node : tree) text += shape(node) + " ";
  return text;
}

TEST(PickerMatch, TitleThenIdNeverTheDescription) {
  const std::vector<client::ProductSummary> products = {product("produce", "Produce Box"),
                                                        product("lidbox", "Lid"), product("tray", "Tray")};
  // "produce" matches by title and "lidbox" by id. The filter keeps the input order; sorting by
  // title happens in the tree, where Lid comes before Produce Box.
  EXPECT_EQ(ids(filter_products_by_query(products, "box")), (std::vector<std::string>{"produce", "lidbox"}));
  EXPECT_EQ(ids(filter_products_by_query(products, "")), (std::vector<std::string>{"produce", "lidbox", "tray"}));
  EXPECT_TRUE(filter_products_by_query(products, "everything").empty());
  // The whole tree lower-cases what the user typed.
  EXPECT_EQ(shape(picker_tree(products, {}, "BOX")), "Boxes[lidbox,produce,]() ");
  // Full case mapping: a capital sigma ending a word lower-cases to a final sigma.
  const std::vector<client::ProductSummary> greek = {product("k", "ΚΟΥΤΙ ΟΔΟΣ")};
  // The query is compared as given, so it must already be lower-cased: the form with a final sigma
  // matches and the one with a medial sigma does not.
  EXPECT_TRUE(product_matches_query(greek[0], "οδος"));
  EXPECT_FALSE(product_matches_query(greek[0], "οδοσ"));
}

TEST(PickerOrder, ByLowerCasedTitleStableForBothListLengths) {
  std::vector<client::ProductSummary> small = {product("1", "banana"), product("2", "apple"), product("3", "Apple"),
                                               product("4", "app")};
  sort_products_by_title(small);
  // "app" sorts before "apple" as its prefix; 2 and 3 are equal once lower-cased and keep their
  // input order.
  EXPECT_EQ(ids(small), (std::vector<std::string>{"4", "2", "3", "1"}));

  // 20 and 21 products take the two sorts; both give one order.
  for (const std::size_t count : {std::size_t{20}, std::size_t{21}}) {
    std::vector<client::ProductSummary> many;
    for (std::size_t i = 0; i < count; ++i) {
      const char* titles[] = {"Zed", "apple", "Apple", "mango", "APPLE", "banana", "Mango"};
      // 5 and 7 share no factor, so the index runs through all seven titles (0, 5, 3, 1, 6, 4, 2)
      // before repeating. Both counts thus contain many ties, which an unstable sort could
      // reorder.
      many.push_back(product(std::to_string(i), titles[(i * 5) % 7]));
    }
    std::vector<client::ProductSummary> expected = many;
    std::ranges::stable_sort(expected, [](const auto& a, const auto& b) {
      std::string x = a.title, y = b.title;
      // Taking unsigned char matters because std::tolower is undefined for negative values other
      // than EOF.
      for (auto* s : {&x, &y}) std::ranges::transform(*s, s->begin(), [](unsigned char c) { return std::tolower(c); });
      return x < y;
    });
    sort_products_by_title(many);
    EXPECT_EQ(ids(many), ids(expected)) << count;
  }
}

TEST(PickerTree, ShelvesPrunedAndMissingShelvesAdded) {
  const std::vector<client::CategoryView> categories = {
      {"storage", "Storage", std::nullopt},
      {"storage/boxes", "Boxes", "storage"},
      {"storage/boxes/small", "Small", "storage/boxes"},
      {"empty", "Empty", std::nullopt},
      {"empty/child", "Child", "empty"},
      {"orphan", "Orphan", "gone"},
  };
  const std::vector<client::ProductSummary> products = {
      product("cube", "Cube", "storage/boxes/small"), product("crate", "Crate", "storage"),
      product("tag", "Tag", "tools", "Tools"), product("lost", "Lost", "orphan")};
  // "empty" and its child hold no products and vanish. "orphan" names a parent that is not in the
  // list and becomes a root, and "tools", not listed at all, is added last under the product's own
  // category label.
  EXPECT_EQ(shape(picker_tree(products, categories, "")),
            "Storage[crate,](Boxes[](Small[cube,]())) Orphan[lost,]() Tools[tag,]() ");
  // Storage and Boxes have no match themselves but stay, since they lead to the cube.
  EXPECT_EQ(shape(picker_tree(products, categories, "cube")), "Storage[](Boxes[](Small[cube,]())) ");
  EXPECT_EQ(shape(picker_tree(products, categories, "nothing")), "");

  const std::vector<client::ProductSummary> none;
  EXPECT_FALSE(build_category_node(categories[3], categories, none));
  // A parent chain that loops back ends instead of recursing for ever.
  const std::vector<client::CategoryView> loop = {{"a", "A", "b"}, {"b", "B", "a"}};
  const std::vector<client::ProductSummary> in_b = {product("p", "P", "b")};
  // B is a child of A and A of B; the walk stops when it would reach A again, so A is not repeated
  // below B. The product in B keeps both shelves from being pruned.
  const std::optional<CategoryNode> node = build_category_node(loop[0], loop, in_b);
  ASSERT_TRUE(node);
  EXPECT_EQ(shape(*node), "A[](B[p,]())");
}

}  // namespace product_picker_test
}  // namespace kolvo::ui
