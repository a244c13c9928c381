// Presets texts: a pack text holding nothing but `[[preset]]` tables, named by a
// product with `presets = { file = "…" }`, and the resolution of a product's
// presets into its final list.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"

namespace kolvo::definition {

struct PackText {
  std::string file_name;
  std::string text;
};

// The list form as it stands; the file form from the text of exactly that name
// among `texts` ("{file}: not in the pack"). Every fault of a presets text is
// "{file}: " and the positioned report pointing into it.
Result<std::vector<Preset>> resolve_presets(const Presets& presets, const std::vector<const PackText*>& texts);

}  // namespace kolvo::definition
