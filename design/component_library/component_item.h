// Reading one item table of a component back into a cut-list item bound to
// its product: parameters, decals, mounts, quantity and enabled flag, relative
// file paths resolved against the library's folder, the retired logo
// parameters turned into decals, and the item checked against its product.
// All or nothing: the first failure is the answer.
#pragma once

#include <string_view>

#include "base/result.h"
#include "design/catalog.h"
#include "design/session_design.h"
#include "definition/toml_value.h"

namespace kolvo::design {

// The item of one resolved item table. `library_folder` is the folder of the
// library file. Fails with the first problem's sentence ("params: not a
// mapping", "unknown product: tray", "unknown align: middle", ...).
Result<JobItem> read_component_item(const definition::TomlValue& table, std::string_view library_folder,
                                    const Catalog& catalog);

}  // namespace kolvo::design
