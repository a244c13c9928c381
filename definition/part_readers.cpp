/*
 * Reads parts from TOML through one descriptor that joins fixed keys with a section for each
 * builder kind. The whole table of parts and the two single-part readers share it, so they agree
 * on keys and order.
 */
#include "definition/part_readers.h"

#include "definition/builder_kinds.h"
#include "definition/record_reader.h"
#include "definition/value_forms.h"

namespace kolvo::definition {

namespace {

// A section is stored as a TOML table; the keys inside it are not interpreted here.
FieldSpec<PartDef> section(std::string_view key, std::optional<TomlTable> PartDef::*member) {
  return field(key, Need::Defaulted, member, toml_value_to_table);
}

// The keys in record order: the builder kinds' sections sit between `copies`
// and `openings`.
std::vector<FieldSpec<PartDef>> part_def_fields() {
  std::vector<FieldSpec<PartDef>> fields{
      field("name", Need::Defaulted, &PartDef::name, read_scalar),
      field("cut", Need::Defaulted, &PartDef::cut, read_scalar),
      section("plate", &PartDef::plate),
      field("outline", Need::Defaulted, &PartDef::outline, toml_value_copy),
      field("copies", Need::Defaulted, &PartDef::copies, read_scalar),
  };
  // The order of builder_kinds() sets these sections' positions in the array form, so reordering
  // the kinds changes how arrays are read.
  for (const BuilderKind& kind : builder_kinds()) fields.push_back(section(kind.name, kind.member));
  fields.push_back(field("openings", Need::Defaulted, &PartDef::openings, toml_value_to_table_list));
  fields.push_back(field("holes", Need::Defaulted, &PartDef::holes, toml_value_to_table_list));
  fields.push_back(field("features", Need::Defaulted, &PartDef::features, toml_value_to_node_list));
  fields.push_back(field("marks", Need::Defaulted, &PartDef::marks, toml_value_to_node_list));
  return fields;
}

const RecordSpec<PartDef>& part_def_spec() {
  static const RecordSpec<PartDef> descriptor{
      "PartDef",
      part_def_fields(),
  };
  return descriptor;
}

}  // namespace

Read<PartDef> read_part_def(const TomlValue& table) { return read_record_table(part_def_spec(), table); }
Read<PartDef> read_part_def_array(const TomlValue& array) { return read_record_array(part_def_spec(), array); }

// Entries go through read_record, not read_part_def, because a part may be written as a table or
// as an array.
Read<OrderedMap<PartDef>> read_parts(const TomlValue& value) {
  return map_form<OrderedMap>([](const TomlValue& entry) { return read_record(part_def_spec(), entry); })(value);
}

}  // namespace kolvo::definition
