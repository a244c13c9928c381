// The `pack.toml` of a product pack: its title, the packs it needs, the former
// ids of renamed products and whether it is a draft. Every key is optional.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/ordered_map.h"

namespace kolvo::product {

struct PackManifest {
  std::string title;                  // empty when absent
  std::vector<std::string> required_packs;  // key `requires` (a C++ keyword): pack ids, in file order
  definition::OrderedMap<std::string> renamed;    // former product id -> current id, in file order
  bool draft = false;                 // loaded and checked, but not offered

  friend bool operator==(const PackManifest&, const PackManifest&) = default;
};

// Parses and reads a manifest text. A syntax error, a repeated key, a value of
// the wrong kind or a key other than the four fails with the TOML reader's
// report (the positioned report for syntax errors; the message and its key
// path otherwise).
Result<PackManifest> read_pack_manifest(std::string_view text);

}  // namespace kolvo::product
