// The product of the compiled-in packs with an id, as a new item makes it:
// for the tests and benchmarks that run a real catalog product. Apart from
// the catalog tests' other helpers so that it needs no test framework (the
// benchmarks are built without one).
#pragma once

#include <memory>
#include <string>

#include "product/defined_pack.h"

namespace kolvo::product::catalog {

// Null when no pack that loads holds a product of that id.
inline std::unique_ptr<Product> catalog_product(const std::string& id) {
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      if (product->id() == id) return product;
    }
  }
  return nullptr;
}

}  // namespace kolvo::product::catalog
