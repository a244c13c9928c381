// A product pack as the catalog keeps it, and the entries under which a pack
// lists its products. Packs are immutable once loaded; whatever they hand out
// is a copy the caller owns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "product/catalog_entry.h"
#include "product/product.h"

namespace kolvo::product {

// One product of a pack. Every Product handed out is its own deep copy, shared
// with nothing.
class ProductSource {
 public:
  virtual ~ProductSource() = default;
  // Consumes the entry.
  virtual std::unique_ptr<Product> into_product() && = 0;
  virtual std::unique_ptr<Product> product() const = 0;
  // Same as `product`.
  virtual std::unique_ptr<Product> instantiate() const = 0;
};

// A 128-bit identity of the type implementing Pack.
using PackTypeId = std::array<std::uint64_t, 2>;

class Pack {
 public:
  virtual ~Pack() = default;
  virtual PackTypeId type_id() const = 0;
  virtual std::string_view id() const = 0;
  virtual std::string_view title() const = 0;
  // One entry per product, in pack order; every call copies every product.
  virtual std::vector<std::shared_ptr<ProductSource>> products() const = 0;
  // Further shelves the pack adds to the catalog.
  virtual std::vector<CatalogEntry> shelves() const = 0;
  // The manifest's `requires`, in file order.
  virtual std::vector<std::string_view> required_packs() const = 0;
  // (former id, current id), in file order.
  virtual std::vector<std::pair<std::string_view, std::string_view>> renamed() const = 0;
  virtual std::string_view version() const = 0;
  virtual std::string_view type_name() const = 0;
};

}  // namespace kolvo::product
