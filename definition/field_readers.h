// Readers of a product definition's records, one per top-level key (parts and
// parameters have their own headers). A ReadError's path starts inside the
// value; read_definition puts the top-level key in front.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

Read<From> read_from(const TomlValue& value);
Read<OrderedMap<StockRoleDef>> read_stock_roles(const TomlValue& value);
Read<std::vector<DecorationDef>> read_decorations(const TomlValue& value);
Read<std::vector<VentDef>> read_vents(const TomlValue& value);
Read<std::vector<RetiredDef>> read_retired(const TomlValue& value);
// The list form, else the file form; neither:
// "data did not match any variant of untagged enum Presets", causes dropped.
Read<Presets> read_presets(const TomlValue& value);
// In the order of the text: `let` and every `set`.
Read<NamedValues> read_named_scalars(const TomlValue& value);
Read<Walls> read_walls(const TomlValue& value);
Read<std::vector<WallSide>> read_wall_sides(const TomlValue& value);
Read<OrderedMap<Field>> read_fields(const TomlValue& value);

Read<OrderedMap<double>> read_stock_defaults(const TomlValue& value);
Read<OrderedMap<SpecTable>> read_joints(const TomlValue& value);
// One fold, else a list of folds; neither:
// "data did not match any variant of untagged enum FoldSpec".
Read<FoldSpec> read_fold(const TomlValue& value);
// With the record's own messages (read_fold reports every failure as the
// FoldSpec message instead).
Read<Fold> read_fold_record(const TomlValue& value);
Read<std::vector<double>> read_front(const TomlValue& value);
Read<Stacking> read_stacking(const TomlValue& value);
// The assembly steps; `steps` nests by the same reading.
Read<std::vector<Step>> toml_value_to_step_list(const TomlValue& value);
Read<std::vector<SpecTable>> read_printed(const TomlValue& value);

// A key's pending value as a table reader hands it on: null, when the key came
// without one, fails with "value is missing". `key` goes in front of a
// failure's path.
Read<std::vector<Step>> toml_next_step(std::string_view key, const TomlValue* pending);
Read<std::vector<SpecTable>> toml_next_printed(std::string_view key, const TomlValue* pending);
Read<Scalar> toml_next_scalar(std::string_view key, const TomlValue* pending);
Read<std::vector<Scalar>> toml_next_scalar_list(std::string_view key, const TomlValue* pending);

// A scalar table read from a value held whole while the forms of an untagged
// choice are tried: as toml_value_to_scalar_map, but a failure carries no path.
Read<NamedValues> content_to_scalar_map(const TomlValue& value);

// Byte for byte; any other key fails with
// "unknown field `{}`, expected one of `id`, `label`, `when`, `set`".
enum class PresetKey { Id, Label, When, Set };
Read<PresetKey> identify_preset_key(std::string_view key);

Read<Linked> read_linked(const TomlValue& value);
Read<std::vector<Check>> read_checks(const TomlValue& value);
Read<std::vector<Warning>> read_warnings(const TomlValue& value);
Read<std::vector<ReadoutDef>> read_readouts(const TomlValue& value);
Read<FittingDef> read_fitting(const TomlValue& value);

}  // namespace kolvo::definition
