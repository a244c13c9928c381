// The catalog's shelves as the menus list them, and which pack ships a
// product: the built-in shelves followed by the packs' own, a shelf with the
// wanted shelves on it depth first, a product's current id after renames, and
// the pack (loaded or only known by name) that ships it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/catalog.h"

namespace kolvo::design {

// The sixteen built-in shelves in menu order, then a copy of each given shelf
// in the given order.
std::vector<CatalogEntry> catalog_groups(const std::vector<CatalogEntry>& pack_shelves);

// When `shelf` is wanted: appends it, then, depth first and in the order of
// `all`, every wanted shelf whose parent is it. A shelf that is not wanted
// hides the shelves on it.
void append_category_subtree(const CatalogEntry& shelf, const std::vector<CatalogEntry>& all,
                             const std::set<std::string>& wanted, std::vector<CatalogEntry>& out);

// The id that replaced `id` in the catalog's renames (one step), else `id`.
std::string current_product_id(const Catalog& catalog, std::string_view id);

// (pack id, pack title) of the loaded pack that ships the product under its
// current id; else the pack the built-in pack index names for `id` itself,
// with its title (the pack id again when the index has none); else none.
std::optional<std::pair<std::string, std::string>> pack_of_product(const Catalog& catalog, std::string_view id);

}  // namespace kolvo::design
