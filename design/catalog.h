// The engine's index of everything that can go into a cut list: the registered
// product packs, the shelves they declare beyond the built-in ones, every
// product by id with its shelf and pack, and the retired product ids with the
// ids that replaced them.
//
// A catalog is created empty, grows only through `register_packs` (which adds
// a whole batch or nothing) and is then shared read-only; the owner may replace
// `filter` once before sharing it. Reading needs no lock.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "product/catalog_entry.h"
#include "product/pack.h"
#include "product/product.h"

namespace kolvo::design {

using product::CatalogEntry;
using product::Pack;
using product::Product;
using product::ProductSource;

struct CatalogProduct {
  CatalogEntry shelf;                      // the product's own shelf, as it reports it
  std::shared_ptr<ProductSource> factory;  // makes a fresh product on request
  std::size_t pack = 0;                    // index into Catalog::packs of the pack that ships it
  // The product the factory made as the pack was registered, handed to every
  // item of this id: products are immutable, and a fresh copy per item held
  // its whole definition and settings schemas once per item of a design (and
  // kept the piece store from sharing equal builds). Null: made on request.
  std::shared_ptr<const Product> shared;
};

// Whether a pack's products are offered.
using PackFilter = std::function<bool(const Pack&)>;

// The built-in pack index: one "key = value" per line; blank lines, lines
// starting with "#" and lines without "=" are skipped; the line splits at its
// first "=" and both sides are trimmed; a repeated key keeps the later value.
// Keys are "pack.ID" (the pack's title) and "product.ID" (the id of the pack
// that ships the product, current or retired).
std::map<std::string, std::string> parse_pack_index(std::string_view text);

struct Catalog {
  std::vector<std::unique_ptr<Pack>> packs;  // registration order
  std::vector<CatalogEntry> shelves;         // declared by packs, in order of first declaration
  std::map<std::string, std::string> renames;
  std::shared_ptr<const PackFilter> filter = std::make_shared<const PackFilter>([](const Pack&) { return true; });
  std::map<std::string, std::string> pack_index;
  std::map<std::string, CatalogProduct> products;  // by id, byte order

  // Checks the batch against itself and the catalog (pack identities, required
  // packs, shelves, products, renames) and adds it whole, returning the ids of
  // the packs added in the order given; a pack of the same kind and id as one
  // already held is dropped silently. The first problem fails the call with
  // one sentence, leaves the catalog as it was and discards the whole batch.
  Result<std::vector<std::string>> register_packs(std::vector<std::unique_ptr<Pack>> batch);

  // The product for the id (the entry's shared one, else a fresh one) when
  // the catalog lists it and the filter admits its pack; null otherwise.
  std::shared_ptr<const Product> find_product(std::string_view id) const;
};

}  // namespace kolvo::design
