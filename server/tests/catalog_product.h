// The built-in catalog's product of an id, as a new item makes it: for the
// tests and benchmarks that run a real catalog product. Header-only, so the
// benchmarks (built without the test libraries) can use it too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "product/defined_pack.h"

namespace kolvo::server::testing {

// Null when no pack that loads holds a product of that id.
inline std::unique_ptr<product::Product> catalog_product(std::string_view id) {
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products())
      if (std::unique_ptr<product::Product> made = source->instantiate(); made->id() == id) return made;
  }
  return nullptr;
}

}  // namespace kolvo::server::testing
