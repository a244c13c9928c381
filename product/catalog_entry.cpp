/*
 * Holds the fixed shelf table and looks shelves up by full id or by last segment, copying the
 * matching row into an entry that owns its strings.
 */
#include "product/catalog_entry.h"

namespace kolvo::product {
namespace {

constexpr ShelfRow kShelves[] = {
    {"storage", "Boxes & Storage", "", true},
    {"storage/boxes", "Boxes", "storage", true},
    {"storage/inserts", "Box Inserts", "storage", true},
    {"storage/skadis", "Skadis", "storage", true},
    {"cabinetry", "Cabinetry", "", false},
    {"misc", "Misc", "", false},
    {"shop", "Shop Aids", "", false},
    {"shop/layout", "Measuring & Layout", "shop", true},
    {"gifts", "Gifts & Small Goods", "", true},
    {"games", "Games & Toys", "", true},
    {"rack", "Server Rack", "", true},
    {"halloween", "Halloween", "", true},
    {"kids", "Kids", "", true},
    {"home", "Home & Kitchen", "", true},
    {"decor", "Decor", "", true},
    {"furniture", "Furniture", "", true},
};

// For "shop/layout" the slash is at 4, so "layout" is returned; an id without a slash comes back
// whole.
std::string_view last_segment(std::string_view id) {
  std::size_t slash = id.rfind('/');
  return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

}  // namespace

constinit const std::span<const ShelfRow> SHELVES(kShelves);

Result<CatalogEntry> find_shelf(std::string_view category) {
  for (const ShelfRow& row : SHELVES) {
    // Rows are tried in table order, so a new row whose last segment repeats an earlier one could
    // be found only by its full id.
    if (row.id == category || last_segment(row.id) == category) {
      CatalogEntry entry{std::string(row.id), std::string(row.label), std::nullopt, row.publishable};
      // A top shelf keeps an absent parent rather than an empty text.
      if (!row.parent.empty()) entry.parent = std::string(row.parent);
      return entry;
    }
  }
  return fail("no shelf " + std::string(category));
}

}  // namespace kolvo::product
