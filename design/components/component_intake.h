// Reading a component library file and taking in its components. A component
// is a named piece of a cut list: an item (product, quantity, parameters,
// decals) or a bundle whose `items` are members of the same shape or `use`
// references to other components. Taking a component in turns every file name
// it holds (file parameters of its product, decal art and fonts) into a path
// that no longer depends on where the library lies, so the items made from it
// later build from any design. The file's key order survives.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "definition/toml_value.h"

namespace kolvo::design {

using definition::TomlValue;

// Component name to taken-in document, in the order added; adding a name again
// replaces its document in place. Built for one operation and dropped after.
using ComponentLibrary = document::OrderedMap<TomlValue>;

// Library files larger than this are refused unread.
inline constexpr std::size_t kComponentLibraryMaxBytes = 16 * 1024 * 1024;

// The top-level table of the TOML file at `path`. Fails with "{path}: {reason}"
// when the file cannot be read (missing, not a regular file, larger than
// kComponentLibraryMaxBytes) and "invalid TOML library: {path}: {message}"
// when it does not parse. Datetimes stay datetimes.
Result<TomlValue> read_toml_document(std::string_view path);

// A new, taken-in copy of one component document (a value that is not a table
// counts as an empty one): an item is normalised whole; a bundle's `items`
// becomes an array of tables (a non-array counts as empty, a non-table element
// as an empty table), each member normalised and each `use` reference left
// as written. Fails with the first failure of a member.
Result<TomlValue> take_in_component(const TomlValue& document, std::string_view base_folder,
                                    const Catalog& catalog);

// Normalises one item table in place. With `product`: the file parameters of
// a product the catalog finds are resolved against the base folder (texts only,
// not empty, not "asset:..."), and `params` is always left a table (added last
// when missing). With a `decals` array: each decal becomes a table whose svg or
// raster payload and filledtext font are resolved. Fails with
// "unknown asset: NAME" from a decal or with the product's failure to list its
// settings; an unknown product is no failure.
Status normalize_component_item(TomlValue& item, std::string_view base_folder, const Catalog& catalog);

}  // namespace kolvo::design
