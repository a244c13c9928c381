/*
 * Reads the root table of a product text into a Definition through a single descriptor of its
 * top-level keys. Simple values use the general TOML converters, while nested records go to the
 * readers of fields, parameters and parts. Reading starts from a default Definition.
 */
#include "definition/read_definition.h"

#include "definition/field_readers.h"
#include "definition/param_readers.h"
#include "definition/part_readers.h"
#include "definition/record_reader.h"
#include "definition/value_forms.h"

namespace kolvo::definition {

namespace {

using D = Definition;

// Each key is defaulted, so an empty table is valid and yields the defaults. A new top-level key
// needs a member in Definition and a line here naming its reader. `presets` may still name a file
// after this step; resolve_presets turns that into a list later, since it needs the pack's texts,
// which this reader is not given.
const RecordSpec<Definition>& definition_spec() {
  // Built on the first call and shared afterwards; initialisation of a local static is
  // thread-safe, and the object is const from then on.
  static const RecordSpec<Definition> descriptor{
      "Definition",
      {
          field("id", Need::Defaulted, &D::id, toml_value_to_text),
          field("title", Need::Defaulted, &D::title, toml_value_to_text),
          field("category", Need::Defaulted, &D::category, toml_value_to_text),
          field("publishable", Need::Defaulted, &D::publishable, toml_value_to_bool),
          field("description", Need::Defaulted, &D::description, toml_value_to_text),
          field("related", Need::Defaulted, &D::related, toml_value_to_string_list),
          field("from", Need::Defaulted, &D::from, read_from),
          field("stock", Need::Defaulted, &D::stock, toml_value_to_string_list),
          field("stock_first", Need::Defaulted, &D::stock_first, toml_value_to_bool),
          field("stock_roles", Need::Defaulted, &D::stock_roles, read_stock_roles),
          field("decorations", Need::Defaulted, &D::decorations, read_decorations),
          field("vents", Need::Defaulted, &D::vents, read_vents),
          field("param_sets", Need::Defaulted, &D::param_sets, toml_value_to_string_list),
          field("params", Need::Defaulted, &D::params, read_param_table),
          field("renamed_params", Need::Defaulted, &D::renamed_params, toml_value_to_text_map),
          field("retired", Need::Defaulted, &D::retired, read_retired),
          field("presets", Need::Defaulted, &D::presets, read_presets),
          field("let", Need::Defaulted, &D::let, read_named_scalars),
          field("walls", Need::Defaulted, &D::walls, read_walls),
          field("fields", Need::Defaulted, &D::fields, read_fields),
          field("stock_defaults", Need::Defaulted, &D::stock_defaults, read_stock_defaults),
          field("identity_defaults", Need::Defaulted, &D::identity_defaults, toml_value_to_text_map),
          field("unmarked", Need::Defaulted, &D::unmarked, toml_value_to_bool),
          field("fills_offcuts", Need::Defaulted, &D::fills_offcuts, toml_value_to_bool),
          field("parts", Need::Defaulted, &D::parts, read_parts),
          field("joints", Need::Defaulted, &D::joints, read_joints),
          field("fold", Need::Defaulted, &D::fold, read_fold),
          field("front", Need::Defaulted, &D::front, read_front),
          field("stacking", Need::Defaulted, &D::stacking, read_stacking),
          field("assembly", Need::Defaulted, &D::assembly, toml_value_to_step_list),
          field("numbered", Need::Defaulted, &D::numbered, toml_value_to_text),
          field("numbered_holes", Need::Defaulted, &D::numbered_holes, toml_value_to_string_list),
          field("printed", Need::Defaulted, &D::printed, read_printed),
          field("pictured_from", Need::Defaulted, &D::pictured_from, toml_value_to_text),
          field("linked", Need::Defaulted, &D::linked, read_linked),
          field("built_upside_down", Need::Defaulted, &D::built_upside_down, read_scalar),
          field("checks", Need::Defaulted, &D::checks, read_checks),
          field("warnings", Need::Defaulted, &D::warnings, read_warnings),
          field("readouts", Need::Defaulted, &D::readouts, read_readouts),
          field("fitting", Need::Defaulted, &D::fitting, read_fitting),
      }};
  return descriptor;
}

}  // namespace

// The defaults are the member initialisers of Definition itself, so changing one there changes
// what leaving out its key means. No second list of defaults has to be kept in step.
Definition definition_defaults() { return Definition{}; }

Read<Definition> read_definition(const TomlValue& root) {
  // The third argument is the record that reading starts from, so members whose keys are left out
  // keep these values. On a fault the caller gets the error in place of a half-filled Definition.
  return read_record(definition_spec(), root, definition_defaults());
}

}  // namespace kolvo::definition
