// Placements, mapping lists and mounts of a YAML design's items: the small
// readers the item and decal readers share. They never give up on an item: a
// value they cannot use goes aside as written with its finding, and the item
// goes on with what could be read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/yaml/open_report.h"

namespace kolvo::design::yaml {

// The number a key holds: an integer or a real; anything else (a text, even of
// digits; a list; absent) is 0.
double number_of(const document::ValueTree::Map& map, std::string_view key);

// The placement keys of a decal or mount mapping: `placement` (absent: a blank
// placement, nothing else read), `placementMargin`, `anchor` (absent: center),
// `offsetX`, `offsetY`. Fails with "unknown placement: {}" or "unknown anchor:
// {}" (the value's display text before trimming).
Result<document::Placement> read_yaml_placement(const document::ValueTree::Map& map);

// The names of a mapping list: its key ("decals", "mounts") and the name of an
// element ("decal", "mount").
struct MappingListNames {
  std::string_view list_key;
  std::string_view element_name;
};

// The mappings of a list (params_from_map of each element); an element that is
// not a mapping, or a value that is not a list, goes aside (MALFORMED_ROW).
std::vector<document::ValueTree::Map> read_mapping_list(const document::ValueTree* value, MappingListNames names,
                                              std::uint32_t item, OpenReport& report);

// The item row's `mounts`, in list order. A mount with an unknown placement or
// anchor goes aside (INVALID_MOUNT) and is made without a placement.
std::vector<document::Mount> read_mounts(const document::ValueTree::Map& row, std::uint32_t item, OpenReport& report);

}  // namespace kolvo::design::yaml
