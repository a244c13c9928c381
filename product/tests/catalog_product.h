// The products of the compiled-in packs, as a new item makes them: for the
// tests and benchmarks that run real catalog products. Apart from
// the catalog tests' other helpers so that it needs no test framework (the
// benchmarks are built without one).
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// Every product of the packs that load, in pack order.
inline std::vector<std::unique_ptr<Product>> catalog_products() {
  std::vector<std::unique_ptr<Product>> products;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products()) products.push_back(source->instantiate());
  }
  return products;
}

}  // namespace kolvo::product::catalog
