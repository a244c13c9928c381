// The add-item picker's tree: which products match the typed search text,
// the order they are listed in, and the category tree built from the
// catalog's shelves and pruned of empty ones. Run once per keystroke over
// the whole catalog (hundreds of products), so each step is one pass.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/calls_catalog.h"

namespace kolvo::ui {

// Whether the product matches a query already lower-cased with the full
// Unicode mapping: an empty query matches; otherwise its lower-cased title,
// then its lower-cased id, must contain the query.
bool product_matches_query(const client::ProductSummary& product, std::string_view lowered_query);

// Copies of the matching products, in catalog order.
std::vector<client::ProductSummary> filter_products_by_query(std::span<const client::ProductSummary> products,
                                                             std::string_view lowered_query);

// Stable, by lower-cased title compared byte by byte (a prefix first).
void sort_products_by_title(std::vector<client::ProductSummary>& products);

struct CategoryNode {
  std::string id;
  std::string label;
  std::optional<std::string> parent;
  std::vector<client::ProductSummary> products;  // in the order given
  std::vector<CategoryNode> children;            // in category list order, none empty
};

// The node of `category` with its matching products and non-empty children;
// none when it holds neither. Shelves nest only a few levels deep; a parent
// chain that loops back is cut where it would repeat a category.
std::optional<CategoryNode> build_category_node(const client::CategoryView& category,
                                                std::span<const client::CategoryView> categories,
                                                std::span<const client::ProductSummary> ordered_products);

// The whole picker tree for a typed text: lower-case it, keep the matching
// products in title order, add a top-level shelf for each product whose
// category the list lacks (labelled with its category_label), and build one
// tree per top-level shelf, empty ones left out. A shelf whose parent is
// not in the list counts as top-level.
std::vector<CategoryNode> picker_tree(std::span<const client::ProductSummary> products,
                                      std::span<const client::CategoryView> categories, std::string_view query);

}  // namespace kolvo::ui
