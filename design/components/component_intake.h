// Reading a component library file and taking in its components: an item, or a
// bundle whose `items` are items or `use` references. Taking in makes every
// file name (file parameters, decal art and fonts) independent of where the
// library lies, so items made from it build from any design. Key order survives.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "definition/toml_value.h"

namespace kolvo::design {

using definition::TomlValue;

// In the order added; a name added again is replaced in place. Built for one
// operation and dropped after.
using ComponentLibrary = document::OrderedMap<TomlValue>;

// The most a write makes a library: a write that would make it larger (and
// larger than the file it replaces) is refused before anything changes.
inline constexpr std::size_t kComponentLibraryMaxBytes = 16 * 1024 * 1024;
// Library files larger than this are refused unread. Twice what a write may
// make, so that a library an older version wrote past the write's bound still
// lists, adds and shrinks by its removals; parsing one this large takes about
// 250 MB.
inline constexpr std::size_t kComponentLibraryReadMaxBytes = 2 * kComponentLibraryMaxBytes;

// Fails with "{path}: {reason}"
// when the file cannot be read (missing, not a regular file, larger than
// kComponentLibraryReadMaxBytes) and "invalid TOML library: {path}: {message}"
// when it does not parse. Datetimes stay datetimes.
Result<TomlValue> read_toml_document(std::string_view path);

// A non-table counts as an empty one. An item is normalised whole; a bundle's
// `items` becomes an array of tables (non-array: empty; non-table element: an
// empty table), members normalised, `use` references left as written.
Result<TomlValue> take_in_component(const TomlValue& document, std::string_view base_folder,
                                    const Catalog& catalog);

// In place. With `product`: a known product's file parameters are resolved
// (non-empty texts, not "asset:...") and `params` is left a table (added last
// when missing). Each of `decals` becomes a table with its payload and
// filledtext font resolved. Fails with
// "unknown asset: NAME" from a decal or with the product's failure to list its
// settings; an unknown product is no failure.
Status normalize_component_item(TomlValue& item, std::string_view base_folder, const Catalog& catalog);

}  // namespace kolvo::design
