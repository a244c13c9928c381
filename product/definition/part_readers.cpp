/*
 * Turns the TOML form of a part into PartDef records. One list of field rows ties each key to a
 * PartDef member and to the converter for its value, and the readers for a single table, an array
 * of tables and a keyed map all pass that same list to the record reader. A key therefore reads
 * alike in all three forms, and a new PartDef member needs a row here before these readers can
 * fill it.
 */
#include "product/definition/part_readers.h"

#include "product/definition/record_reader.h"
#include "product/definition/value_forms.h"

namespace kolvo::product {

namespace {

// Row for an optional sub-table such as [plate]. The table is kept as raw TOML, so its inner keys
// are not interpreted at this stage, and whether the optional holds a value is what later tells
// which kinds a part has.
FieldSpec<PartDef> section(std::string_view key, std::optional<TomlTable> PartDef::*member) {
  return field(key, Need::Defaulted, member, toml_value_to_table);
}

// Built on the first call and then shared by reference; C++ makes that first initialisation
// thread-safe. Every row is Need::Defaulted, so the list itself demands no key, not even name or
// cut. Openings and holes are read as lists of plain tables, features and marks as lists of nodes.
const RecordSpec<PartDef>& part_def_spec() {
  static const RecordSpec<PartDef> descriptor{
      "PartDef",
      {
          field("name", Need::Defaulted, &PartDef::name, toml_value_to_scalar),
          field("cut", Need::Defaulted, &PartDef::cut, toml_value_to_scalar),
          section("plate", &PartDef::plate),
          field("outline", Need::Defaulted, &PartDef::outline, toml_value_copy),
          field("copies", Need::Defaulted, &PartDef::copies, toml_value_to_scalar),
          section("pumpkin_stem", &PartDef::pumpkin_stem),
          section("tray", &PartDef::tray),
          section("divider_tray", &PartDef::divider_tray),
          section("divider", &PartDef::divider),
          section("stackable_bin", &PartDef::stackable_bin),
          section("bin_clip", &PartDef::bin_clip),
          section("dice_tower", &PartDef::dice_tower),
          section("ur_box", &PartDef::ur_box),
          section("rack_mini", &PartDef::rack_mini),
          section("rack_cantilever", &PartDef::rack_cantilever),
          section("rack_shelf", &PartDef::rack_shelf),
          section("rack_manager", &PartDef::rack_manager),
          section("rack_rail", &PartDef::rack_rail),
          section("rack_baffle", &PartDef::rack_baffle),
          section("rack_panel", &PartDef::rack_panel),
          section("cabinet", &PartDef::cabinet),
          section("pocket_stand", &PartDef::pocket_stand),
          section("frustum", &PartDef::frustum),
          section("tile", &PartDef::tile),
          section("upright_fob", &PartDef::upright_fob),
          section("skadis_panel", &PartDef::skadis_panel),
          section("qr_plate", &PartDef::qr_plate),
          field("openings", Need::Defaulted, &PartDef::openings, toml_value_to_table_list),
          field("holes", Need::Defaulted, &PartDef::holes, toml_value_to_table_list),
          field("features", Need::Defaulted, &PartDef::features, toml_value_to_node_list),
          field("marks", Need::Defaulted, &PartDef::marks, toml_value_to_node_list),
      }};
  return descriptor;
}

}  // namespace

Read<PartDef> read_part_def(const TomlValue& table) { return read_record_table(part_def_spec(), table); }
Read<PartDef> read_part_def_array(const TomlValue& array) { return read_record_array(part_def_spec(), array); }

// map_form wraps the reader for one entry into a reader for the whole map, which is applied to the
// value at once.
Read<OrderedMap<PartDef>> read_parts(const TomlValue& value) {
  return map_form<OrderedMap>([](const TomlValue& entry) { return read_record(part_def_spec(), entry); })(value);
}

}  // namespace kolvo::product
