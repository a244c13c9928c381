// Readers of parameter definitions: the `params` table (also `[from.params]`),
// one ParamDef, and the number and list forms a parameter carries.
#pragma once

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// In text order ("a map" otherwise); a failing entry puts its name in front of
// the error's path.
Read<ParamTable> read_param_table(const TomlValue& value);
// The name the field readers use for it.
inline Read<ParamTable> read_param_defs(const TomlValue& value) { return read_param_table(value); }

// From a table (by its seventeen keys) or a positional array.
Read<ParamDef> read_param_def(const TomlValue& value);

// `default`, `min`, `max` (numbers, required) and `zero` (text, optional); the
// array form needs all four.
Read<NumberDef> read_number_def(const TomlValue& value);
// An integer (to the nearest double) or float; "f64" otherwise.
Read<double> read_number_value(const TomlValue& value);

Read<IntListDef> read_int_list_def(const TomlValue& value);
Read<StringListDef> read_string_list_def(const TomlValue& value);

}  // namespace kolvo::definition
