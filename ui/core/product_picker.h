// The add-item picker's tree: matching, ordering, and the category tree
// pruned of empty shelves. Run per keystroke over the whole catalog
// (hundreds of products), so each step is one pass.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/calls_catalog.h"

namespace kolvo::ui {

// The query comes lower-cased with the full Unicode mapping; empty matches,
// else the lower-cased title or id must contain it.
bool product_matches_query(const client::ProductSummary& product, std::string_view lowered_query);

// In catalog order.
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

// None when it holds no products or non-empty children. Shelves nest only a
// few levels; a looping parent chain is cut where it would repeat.
std::optional<CategoryNode> build_category_node(const client::CategoryView& category,
                                                std::span<const client::CategoryView> categories,
                                                std::span<const client::ProductSummary> ordered_products);

// Matches in title order; a product whose category is not listed gets a
// top-level shelf labelled with its category_label; one tree per top-level
// shelf, empty ones left out. A shelf whose parent is unlisted is top-level.
std::vector<CategoryNode> picker_tree(std::span<const client::ProductSummary> products,
                                      std::span<const client::CategoryView> categories, std::string_view query);

}  // namespace kolvo::ui
