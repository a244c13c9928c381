/*
 * Lists shelves for menus and traces product ids to packs. The two shelf functions work on the
 * lists they are given; the two id functions read the catalog's renames, products and pack index
 * and change nothing.
 */
#include "design/catalog_shelves.h"

#include "product/catalog_entry.h"

namespace kolvo::design {

std::vector<CatalogEntry> catalog_groups(const std::vector<CatalogEntry>& pack_shelves) {
  std::vector<CatalogEntry> groups;
  groups.reserve(product::SHELVES.size() + pack_shelves.size());
  for (const product::ShelfRow& row : product::SHELVES) {
    std::optional<std::string> parent;
    if (!row.parent.empty()) parent = std::string(row.parent);
    groups.push_back(CatalogEntry{std::string(row.id), std::string(row.label), std::move(parent), row.publishable});
  }
  groups.insert(groups.end(), pack_shelves.begin(), pack_shelves.end());
  return groups;
}

// `out` must be a different vector from `all`, because appending could move the entries being
// walked. The recursion has no guard against parent cycles; register_packs accepts a new shelf
// only after its parent is known, so declared shelves cannot form one.
void append_category_subtree(const CatalogEntry& shelf, const std::vector<CatalogEntry>& all,
                             const std::set<std::string>& wanted, std::vector<CatalogEntry>& out) {
  if (!wanted.contains(shelf.id)) return;
  out.push_back(shelf);
  const std::string& id = shelf.id;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].parent && *all[i].parent == id) append_category_subtree(all[i], all, wanted, out);
  }
}

std::string current_product_id(const Catalog& catalog, std::string_view id) {
  if (auto found = catalog.renames.find(std::string(id)); found != catalog.renames.end()) return found->second;
  return std::string(id);
}

std::optional<std::pair<std::string, std::string>> pack_of_product(const Catalog& catalog, std::string_view id) {
  const std::string current = current_product_id(catalog, id);
  // The filter is not asked, so a product that find_product hides still gets its pack named here.
  if (auto found = catalog.products.find(current);
      found != catalog.products.end() && found->second.pack < catalog.packs.size()) {
    const Pack& pack = *catalog.packs[found->second.pack];
    return std::pair{std::string(pack.id()), std::string(pack.title())};
  }
  // The index names packs this installation may not have loaded; it is keyed
  // by the id as the caller gave it.
  auto named = catalog.pack_index.find("product." + std::string(id));
  // With "product.tray = basics" and "pack.basics = Basic boxes" in the index, "tray" gives
  // ("basics", "Basic boxes"); without the second line it gives ("basics", "basics").
  if (named == catalog.pack_index.end()) return std::nullopt;
  auto title = catalog.pack_index.find("pack." + named->second);
  return std::pair{named->second, title == catalog.pack_index.end() ? named->second : title->second};
}

}  // namespace kolvo::design
