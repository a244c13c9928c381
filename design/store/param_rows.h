// Reading and writing `param` rows for the code migrations, which recompute
// a few parameters of old designs through the connection: one set's numbers
// and texts as a map, lookups through a chain of maps (stock, then item), and
// the two writes they need. Also the YAML scalar to parameter value rule that
// the YAML design reader shares.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "document/design_document.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// A set's "integer" and "real" rows as numbers and its "text" rows as texts;
// booleans, assets and lists are left out.
using ParamMap = std::map<std::string, std::variant<double, std::string>, std::less<>>;

// Maps searched front to back (stock map, then item map).
using MapChain = std::span<const ParamMap* const>;

// The design row's `stock_set`, or -1 (no set has it) when there is no row.
Result<std::int64_t> design_stock_set(Connection& connection);

Result<ParamMap> read_param_map(Connection& connection, std::int64_t set_id);

// The number (or text) under the key in the first map holding one of that
// kind; values of the other kind are passed over.
double param_number(std::string_view key, double fallback, MapChain chain);
std::string param_text(std::string_view key, std::string_view fallback, MapChain chain);

// Makes the key a "real" parameter of the set with the value, in place when
// present, else appended after the set's last position.
Status set_real_param(Connection& connection, std::int64_t set_id, std::string_view key, double value);

// Copies the key's row from one set to the end of another, unless the source
// lacks it or the target already holds it.
Status retain_param(Connection& connection, std::int64_t from_set, std::int64_t to_set, std::string_view key);

// A YAML scalar as a parameter value: integers and reals as numbers, texts as
// texts, booleans as "yes"/"no"; maps, lists and nulls give none.
std::optional<document::ParamValue> yaml_scalar_param_value(const document::ValueTree& value);

}  // namespace kolvo::design::store
