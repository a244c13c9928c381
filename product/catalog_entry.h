// The catalog shelves products are offered on. The shelf table is constant;
// every CatalogEntry handed out is the caller's own copy.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::product {

struct CatalogEntry {
  std::string id;     // a plain word, or a parent id, "/" and a word
  std::string label;  // shown for the shelf
  std::optional<std::string> parent;
  bool publishable = false;  // for products on this shelf that do not say themselves

  CatalogEntry clone() const { return *this; }
  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

struct ShelfRow {
  std::string_view id;
  std::string_view label;
  std::string_view parent;  // empty: a top shelf
  bool publishable;
};

// The 16 shelves, in catalog order.
extern const std::span<const ShelfRow> SHELVES;

// The first shelf whose id, or the last "/"-separated segment of whose id,
// equals `category` byte for byte ("boxes" finds "storage/boxes"); otherwise
// "no shelf {category}".
Result<CatalogEntry> find_shelf(std::string_view category);

}  // namespace kolvo::product
