// Readers of part definitions: the `parts` table and one PartDef with its
// builder-kind sections, openings, holes, features and marks.
#pragma once

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// In text order ("a map" otherwise); an entry neither a table nor an array
// fails expecting "struct PartDef".
Read<OrderedMap<PartDef>> read_parts(const TomlValue& value);

// By its 31 keys.
Read<PartDef> read_part_def(const TomlValue& table);
// A leading run of the 31 keys in declared order.
Read<PartDef> read_part_def_array(const TomlValue& array);

}  // namespace kolvo::definition
