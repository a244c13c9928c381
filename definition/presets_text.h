// Presets texts: a pack text holding nothing but `[[preset]]` tables, named by a
// product with `presets = { file = "…" }`, and the resolution of a product's
// presets into its final list.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"

namespace kolvo::definition {

// One text of a pack: its file name and its TOML text.
struct PackText {
  std::string file_name;
  std::string text;
};

// The list form as it stands; the file form by finding the text of exactly that
// name among `texts` ("{file}: not in the pack"), parsing it and reading its
// presets. Every fault of a presets text is "{file}: " and the positioned
// report pointing into that text.
Result<std::vector<Preset>> resolve_presets(const Presets& presets, const std::vector<const PackText*>& texts);

}  // namespace kolvo::definition
