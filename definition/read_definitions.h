// Reading all product texts of one pack into its products, in file-name order,
// with derived products completed from their bases.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/presets_text.h"

namespace kolvo::definition {

struct ProductEntry {
  Definition definition;       // never holds a `from`
  NamedValues fixed_values;    // derived: the `[from]` set, maybe with the preset selector at "custom"
  std::vector<std::string> hidden_params;  // derived: base parameters `[from.params]` does not name
  std::vector<Preset> resolved_presets;
  std::optional<std::vector<std::string>> kept_parts;  // derived: the `[from]` parts
  friend bool operator==(const ProductEntry&, const ProductEntry&) = default;
};

// Base products in file-name order, then derived ones; an id met again keeps
// its place and takes the later entry. Texts with a top-level `preset` key
// (presets texts) are passed over. The first fault fails the whole pack with
// one text naming the file or product first.
Result<OrderedMap<ProductEntry>> read_definitions(const std::vector<PackText>& texts);
// The name the pack loader knows it by.
inline Result<OrderedMap<ProductEntry>> read_pack_definitions(const std::vector<PackText>& texts) {
  return read_definitions(texts);
}

}  // namespace kolvo::definition
