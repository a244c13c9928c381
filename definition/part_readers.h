// Readers of part definitions: the `parts` table and one PartDef with its
// builder-kind sections, openings, holes, features and marks.
#pragma once

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// Part name to PartDef in the order of the text ("a map" otherwise); an entry
// that is neither a table nor an array fails expecting "struct PartDef".
Read<OrderedMap<PartDef>> read_parts(const TomlValue& value);

// One PartDef from a table, by its 31 keys.
Read<PartDef> read_part_def(const TomlValue& table);
// One PartDef from an array: a leading run of the 31 keys in declared order.
Read<PartDef> read_part_def_array(const TomlValue& array);

}  // namespace kolvo::definition
