// The catalog of every compiled-in pack that loads, made once for a test
// binary and never freed (tests read it to their end): for the design
// layers' tests that read real products.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "design/catalog.h"
#include "product/defined_pack.h"

namespace kolvo::design::testing {

inline const Catalog& packs_catalog() {
  static const Catalog* made = [] {
    auto* catalog = new Catalog;
    std::vector<std::unique_ptr<Pack>> batch;
    for (const std::string& folder : product::pack_folders()) {
      auto pack = product::load_pack(folder);
      if (pack) batch.push_back(std::make_unique<product::DefinedPack>(std::move(*pack)));
    }
    catalog->register_packs(std::move(batch)).value();
    return catalog;
  }();
  return *made;
}

}  // namespace kolvo::design::testing
