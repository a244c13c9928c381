// The engine's index of what can go into a cut list: registered packs, their
// extra shelves, products by id, and retired ids with their replacements.
//
// Created empty, grown only through `register_packs` (a whole batch or
// nothing), then shared read-only; the owner may replace `filter` once before
// sharing. Reading needs no lock.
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
  // Made at registration and handed to every item of this id: products are
  // immutable, and a copy per item would hold its schemas once per item (and
  // keep the piece store from sharing equal builds). Null: made on request.
  std::shared_ptr<const Product> shared;
};

using PackFilter = std::function<bool(const Pack&)>;

// One "key = value" per line, split at the first "=" and trimmed; blank, "#"
// and "="-less lines skipped; a repeated key keeps the later value. Keys are
// "pack.ID" (its title) and "product.ID" (the shipping pack, current or retired).
std::map<std::string, std::string> parse_pack_index(std::string_view text);

struct Catalog {
  std::vector<std::unique_ptr<Pack>> packs;  // registration order
  std::vector<CatalogEntry> shelves;         // declared by packs, in order of first declaration
  std::map<std::string, std::string> renames;
  std::shared_ptr<const PackFilter> filter = std::make_shared<const PackFilter>([](const Pack&) { return true; });
  std::map<std::string, std::string> pack_index;
  std::map<std::string, CatalogProduct> products;  // by id, byte order

  // Checks the batch against itself and the catalog and adds it whole; gives
  // the added packs' ids in order. A pack of a kind and id already held is
  // dropped silently. The first problem fails with one sentence, the catalog
  // unchanged and the batch discarded.
  Result<std::vector<std::string>> register_packs(std::vector<std::unique_ptr<Pack>> batch);

  // The shared product, else a fresh one; null unless listed and admitted by
  // the filter.
  std::shared_ptr<const Product> find_product(std::string_view id) const;
};

}  // namespace kolvo::design
