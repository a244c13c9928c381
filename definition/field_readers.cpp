// Every reader here is a RecordSpec on the record framework: the specs list
// each record's keys in declared order with how an absent key or element is
// treated, so the messages and key paths come from one place.
#include "definition/field_readers.h"

#include "definition/param_readers.h"
#include "definition/record_reader.h"
#include "definition/value_forms.h"

namespace kolvo::definition {

namespace {

// Built on the first call and kept for the program's life, so a reader called while another file's
// statics are still initialising finds a complete spec. The specs below follow the same pattern.
const RecordSpec<From>& from_spec() {
  static const RecordSpec<From> descriptor{"From",
                                     {
                                         field("product", Need::Required, &From::product, toml_value_to_text),
                                         field("parts", Need::Required, &From::parts, toml_value_to_string_list),
                                         field("set", Need::Defaulted, &From::set, read_named_scalars),
                                         field("params", Need::Defaulted, &From::params, read_param_table),
                                     }};
  return descriptor;
}

// The role's own name is not a field: read_stock_roles reads a map, so the name is the map key. An
// absent parts list is accepted, an absent label is not.
const RecordSpec<StockRoleDef>& stock_role_spec() {
  static const RecordSpec<StockRoleDef> descriptor{
      "StockRoleDef",
      {
          field("label", Need::Required, &StockRoleDef::label, toml_value_to_text),
          field("parts", Need::Defaulted, &StockRoleDef::parts, toml_value_to_string_list),
      }};
  return descriptor;
}

// when is read as text here, as in VentDef and Preset, whereas the folds, steps and checks further
// down read theirs with read_scalar. The two readers are not interchangeable.
const RecordSpec<DecorationDef>& decoration_spec() {
  static const RecordSpec<DecorationDef> descriptor{
      "DecorationDef",
      {
          field("prefix", Need::Required, &DecorationDef::prefix, toml_value_to_text),
          field("group", Need::Required, &DecorationDef::group, toml_value_to_text),
          field("style", Need::Required, &DecorationDef::style, toml_value_to_text),
          field("before_stock", Need::Defaulted, &DecorationDef::before_stock, toml_value_to_bool),
          field("when", Need::Optional, &DecorationDef::when, toml_value_to_text),
      }};
  return descriptor;
}

// border and border_when are independent at this level: the spec ties neither to the other, so
// code using a vent has to handle one without the other.
const RecordSpec<VentDef>& vent_spec() {
  static const RecordSpec<VentDef> descriptor{
      "VentDef",
      {
          field("prefix", Need::Defaulted, &VentDef::prefix, toml_value_to_text),
          field("group", Need::Optional, &VentDef::group, toml_value_to_text),
          field("when", Need::Optional, &VentDef::when, toml_value_to_text),
          field("pattern", Need::Defaulted, &VentDef::pattern, toml_value_to_bool),
          field("web", Need::Required, &VentDef::web, read_number_value),
          field("size", Need::Required, &VentDef::size, read_number_def),
          field("border", Need::Optional, &VentDef::border, read_number_value),
          field("border_when", Need::Optional, &VentDef::border_when, toml_value_to_text),
      }};
  return descriptor;
}

const RecordSpec<RetiredDef>& retired_spec() {
  static const RecordSpec<RetiredDef> descriptor{
      "RetiredDef",
      {
          field("param", Need::Required, &RetiredDef::param, toml_value_to_text),
          field("value", Need::Required, &RetiredDef::value, toml_value_to_text),
          field("becomes", Need::Required, &RetiredDef::becomes, toml_value_to_text),
          field("note", Need::Required, &RetiredDef::note, toml_value_to_text),
          field("params", Need::Defaulted, &RetiredDef::params, toml_value_to_string_list),
          field("set", Need::Defaulted, &RetiredDef::set, read_named_scalars),
      }};
  return descriptor;
}

// A preset of a product text's list form: the array form needs all four values.
const RecordSpec<Preset>& preset_spec() {
  // The order of these four fields is relied on twice: the array form matches values by position,
  // and identify_preset_key turns a field's index into a PresetKey. Adding, removing or moving a
  // field means changing kKeys with it. set uses content_to_scalar_map because read_presets tries
  // this record as one of two forms.
  static const RecordSpec<Preset> descriptor{"Preset",
                                       {
                                           field("id", Need::Required, &Preset::id, toml_value_to_text),
                                           field("label", Need::Required, &Preset::label, toml_value_to_text),
                                           field("when", Need::Optional, &Preset::when, toml_value_to_text),
                                           field("set", Need::Required, &Preset::set, content_to_scalar_map),
                                       }};
  return descriptor;
}

const RecordSpec<Presets::File>& presets_file_spec() {
  // Unknown keys are skipped, so a table such as {file = "a", title = "b"} still reads as the file
  // form; otherwise the extra key would end in the untagged Presets failure.
  static const RecordSpec<Presets::File> descriptor{
      "PresetsFile", {field("file", Need::Required, &Presets::File::file, toml_value_to_text)},
      /*skip_unknown_keys=*/true};
  return descriptor;
}

const RecordSpec<WallSide>& wall_side_spec() {
  static const RecordSpec<WallSide> descriptor{"WallSide",
                                         {
                                             field("part", Need::Required, &WallSide::part, toml_value_to_text),
                                             field("at", Need::Optional, &WallSide::at, toml_value_to_scalar_list),
                                             field("when", Need::Optional, &WallSide::when, read_scalar),
                                         }};
  return descriptor;
}

const RecordSpec<Walls>& walls_spec() {
  // plan and corner are taken as whole nodes, so this spec does not list the keys they may hold.
  // sides uses the same reader that callers can use alone.
  static const RecordSpec<Walls> descriptor{"Walls",
                                      {
                                          field("plan", Need::Required, &Walls::plan, toml_value_to_node),
                                          field("height", Need::Required, &Walls::height, read_scalar),
                                          field("corner", Need::Required, &Walls::corner, toml_value_to_node),
                                          field("sides", Need::Required, &Walls::sides, read_wall_sides),
                                      }};
  return descriptor;
}

// The spec sets no length for x or y. window_field evaluates the first two scalars and leaves 0
// for a missing one, so x = [3] is accepted here and later becomes the pair 3, 0.
const RecordSpec<Field>& field_spec() {
  static const RecordSpec<Field> descriptor{"Field",
                                      {
                                          field("x", Need::Required, &Field::x, toml_value_to_scalar_list),
                                          field("y", Need::Required, &Field::y, toml_value_to_scalar_list),
                                      }};
  return descriptor;
}

// root alone is Required, so a table holding just root is enough for the single form that
// read_fold tries first.
const RecordSpec<Fold>& fold_spec() {
  static const RecordSpec<Fold> descriptor{"Fold",
                                     {
                                         field("root", Need::Required, &Fold::root, toml_value_to_text),
                                         field("frame", Need::Defaulted, &Fold::frame, toml_value_to_table),
                                         field("upright", Need::Defaulted, &Fold::upright, toml_value_to_bool),
                                         field("drawn_in", Need::Defaulted, &Fold::drawn_in, toml_value_to_string_list),
                                         field("when", Need::Defaulted, &Fold::when, read_scalar),
                                     }};
  return descriptor;
}

const RecordSpec<Stacking>& stacking_spec() {
  static const RecordSpec<Stacking> descriptor{"Stacking",
                                         {
                                             field("on", Need::Optional, &Stacking::on, toml_value_to_text),
                                             field("at", Need::Optional, &Stacking::at, read_scalar),
                                         }};
  return descriptor;
}

// No key is Required, so an empty table reads as a step made of defaults. Code that needs a part,
// piece or walls has to test for it.
const RecordSpec<Step>& step_spec() {
  // steps names the function toml_value_to_step_list instead of calling record_form(step_spec())
  // in place. Entering step_spec again while its static is being initialised would be undefined
  // behaviour; the named function runs when a value is read, after the descriptor is complete.
  static const RecordSpec<Step> descriptor{
      "Step",
      {
          field("part", Need::Defaulted, &Step::part, toml_value_to_text),
          field("piece", Need::Defaulted, &Step::piece, toml_value_to_text),
          field("parts", Need::Defaulted, &Step::parts, toml_value_to_string_list),
          field("copies", Need::Defaulted, &Step::copies, read_scalar),
          field("walls", Need::Defaulted, &Step::walls, toml_value_to_text),
          field("when", Need::Defaulted, &Step::when, read_scalar),
          field("note", Need::Defaulted, &Step::note, toml_value_to_text),
          field("lean", Need::Defaulted, &Step::lean, read_scalar),
          field("spread", Need::Defaulted, &Step::spread, read_scalar),
          field("view", Need::Defaulted, &Step::view, toml_value_to_scalar_list),
          field("flex", Need::Defaulted, &Step::flex, toml_value_to_text),
          field("steps", Need::Defaulted, &Step::steps, toml_value_to_step_list),
          field("built_moves", Need::Defaulted, &Step::built_moves, toml_value_to_bool),
          field("going_in", Need::Defaulted, &Step::going_in, toml_value_to_scalar_list),
      }};
  return descriptor;
}

const RecordSpec<LinkedClips>& linked_clips_spec() {
  static const RecordSpec<LinkedClips> descriptor{
      "LinkedClips",
      {
          field("part", Need::Required, &LinkedClips::part, toml_value_to_text),
          field("when", Need::Optional, &LinkedClips::when, read_scalar),
          field("frames", Need::Required, &LinkedClips::frames, toml_value_to_text),
          field("roles", Need::Required, &LinkedClips::roles, toml_value_to_string_list),
      }};
  return descriptor;
}

const RecordSpec<Linked>& linked_spec() {
  // linked_clips_spec runs while this descriptor is being built, which works because it does not
  // lead back here. Its static is finished first and so destroyed later. copies is read as a count
  // at once, unlike a Step's copies, which stays a scalar.
  static const RecordSpec<Linked> descriptor{
      "Linked",
      {
          field("beside", Need::Required, &Linked::beside, read_scalar),
          field("copies", Need::Required, &Linked::copies, toml_value_to_count),
          field("without", Need::Defaulted, &Linked::without, toml_value_to_text_map),
          field("clips", Need::Defaulted, &Linked::clips, record_form(linked_clips_spec())),
      }};
  return descriptor;
}

const RecordSpec<Check>& check_spec() {
  static const RecordSpec<Check> descriptor{"Check",
                                      {
                                          field("when", Need::Optional, &Check::when, read_scalar),
                                          field("require", Need::Required, &Check::require, read_scalar),
                                          field("text", Need::Required, &Check::text, toml_value_to_text),
                                      }};
  return descriptor;
}

// when is Required here but Optional in Check: a check has require as its condition, while a
// warning has nothing but when to decide whether it applies.
const RecordSpec<Warning>& warning_spec() {
  static const RecordSpec<Warning> descriptor{"Warning",
                                        {
                                            field("when", Need::Required, &Warning::when, read_scalar),
                                            field("text", Need::Required, &Warning::text, toml_value_to_text),
                                        }};
  return descriptor;
}

// when is the one key read as a scalar; the others, even size and qr_pitch, are read as text. An
// entry may leave out any of them.
const RecordSpec<ReadoutDef>& readout_spec() {
  static const RecordSpec<ReadoutDef> descriptor{
      "ReadoutDef",
      {
          field("label", Need::Defaulted, &ReadoutDef::label, toml_value_to_text),
          field("text", Need::Defaulted, &ReadoutDef::text, toml_value_to_text),
          field("when", Need::Defaulted, &ReadoutDef::when, read_scalar),
          field("size", Need::Defaulted, &ReadoutDef::size, toml_value_to_text),
          field("face", Need::Defaulted, &ReadoutDef::face, toml_value_to_text),
          field("lattice", Need::Defaulted, &ReadoutDef::lattice, toml_value_to_text),
          field("fans", Need::Defaulted, &ReadoutDef::fans, toml_value_to_text),
          field("sign_text", Need::Defaulted, &ReadoutDef::sign_text, toml_value_to_text),
          field("qr_pitch", Need::Defaulted, &ReadoutDef::qr_pitch, toml_value_to_text),
          field("maker_qr", Need::Defaulted, &ReadoutDef::maker_qr, toml_value_to_text),
      }};
  return descriptor;
}

// count stays a scalar, so the quantity is settled when it is evaluated in a scope, not when the
// definition is read.
const RecordSpec<HardwareDef>& hardware_spec() {
  static const RecordSpec<HardwareDef> descriptor{
      "HardwareDef",
      {
          field("name", Need::Required, &HardwareDef::name, toml_value_to_text),
          field("count", Need::Required, &HardwareDef::count, read_scalar),
          field("when", Need::Optional, &HardwareDef::when, read_scalar),
      }};
  return descriptor;
}

const RecordSpec<FittingStepDef>& fitting_step_spec() {
  static const RecordSpec<FittingStepDef> descriptor{
      "FittingStepDef",
      {
          field("text", Need::Required, &FittingStepDef::text, toml_value_to_text),
          field("when", Need::Optional, &FittingStepDef::when, read_scalar),
      }};
  return descriptor;
}

const RecordSpec<FittingDef>& fitting_spec() {
  // Forms nest from the inside out: record_form turns a spec into a reader of one record, and
  // list_form turns that into a reader of a vector.
  static const RecordSpec<FittingDef> descriptor{
      "FittingDef",
      {
          field("hardware", Need::Defaulted, &FittingDef::hardware, list_form(record_form(hardware_spec()))),
          field("steps", Need::Defaulted, &FittingDef::steps, list_form(record_form(fitting_step_spec()))),
          field("trivial", Need::Defaulted, &FittingDef::trivial, toml_value_to_bool),
      }};
  return descriptor;
}

}  // namespace

Read<From> read_from(const TomlValue& value) { return read_record(from_spec(), value); }

Read<OrderedMap<StockRoleDef>> read_stock_roles(const TomlValue& value) {
  return map_form<OrderedMap>(record_form(stock_role_spec()))(value);
}

Read<std::vector<DecorationDef>> read_decorations(const TomlValue& value) {
  return list_form(record_form(decoration_spec()))(value);
}

Read<std::vector<VentDef>> read_vents(const TomlValue& value) { return list_form(record_form(vent_spec()))(value); }

Read<std::vector<RetiredDef>> read_retired(const TomlValue& value) {
  return list_form(record_form(retired_spec()))(value);
}

// Both forms return Read<Presets>, so read_untagged can try them in order on the same value.
// KOLVO_TRY inside a lambda leaves that lambda alone, so a failed list hands over to the file form
// instead of ending read_presets.
Read<Presets> read_presets(const TomlValue& value) {
  auto as_list = [](const TomlValue& held) -> Read<Presets> {
    KOLVO_TRY(std::vector<Preset> presets, list_form(record_form(preset_spec()))(held));
    return Presets{Presets::List{std::move(presets)}};
  };
  // The file form has no positional array.
  auto as_file = [](const TomlValue& held) -> Read<Presets> {
    if (!held.is_table()) return invalid_type(held, "struct PresetsFile");
    KOLVO_TRY(Presets::File file, read_record_table(presets_file_spec(), held));
    return Presets{std::move(file)};
  };
  return read_untagged<Presets>("Presets", value, {as_list, as_file});
}

// Kept apart from content_to_scalar_map, which reads the same table but clears the error path; use
// this one where the place of a bad scalar should be reported.
Read<NamedValues> read_named_scalars(const TomlValue& value) { return toml_value_to_scalar_map(value); }

Read<Walls> read_walls(const TomlValue& value) { return read_record(walls_spec(), value); }

Read<std::vector<WallSide>> read_wall_sides(const TomlValue& value) {
  return list_form(record_form(wall_side_spec()))(value);
}

Read<OrderedMap<Field>> read_fields(const TomlValue& value) {
  return map_form<OrderedMap>(record_form(field_spec()))(value);
}

Read<OrderedMap<double>> read_stock_defaults(const TomlValue& value) {
  return map_form<OrderedMap>(toml_value_to_number)(value);
}

// Joints are kept as SpecTables with no RecordSpec behind them, so no list of accepted joint keys
// is applied here.
Read<OrderedMap<SpecTable>> read_joints(const TomlValue& value) {
  return map_form<OrderedMap>(toml_value_to_node)(value);
}

// One and Many record which form was written: {root = "a"} gives One, while [{root = "a"}] gives
// Many with a single fold. The single form goes first, so a value that both accept becomes One.
Read<FoldSpec> read_fold(const TomlValue& value) {
  auto one = [](const TomlValue& held) -> Read<FoldSpec> {
    KOLVO_TRY(Fold fold, read_fold_record(held));
    return FoldSpec{FoldSpec::One{std::move(fold)}};
  };
  auto many = [](const TomlValue& held) -> Read<FoldSpec> {
    KOLVO_TRY(std::vector<Fold> folds, list_form(read_fold_record)(held));
    return FoldSpec{FoldSpec::Many{std::move(folds)}};
  };
  return read_untagged<FoldSpec>("FoldSpec", value, {one, many});
}

Read<Fold> read_fold_record(const TomlValue& value) { return read_record(fold_spec(), value); }

Read<std::vector<double>> read_front(const TomlValue& value) { return toml_value_to_number_list(value); }

Read<Stacking> read_stacking(const TomlValue& value) { return read_record(stacking_spec(), value); }

// Recursive through step_spec, whose steps field calls this function for the nested list. A step
// without steps takes the default, which ends the recursion, so the depth follows the nesting of
// the TOML value.
Read<std::vector<Step>> toml_value_to_step_list(const TomlValue& value) {
  return list_form(record_form(step_spec()))(value);
}

Read<std::vector<SpecTable>> read_printed(const TomlValue& value) { return toml_value_to_node_list(value); }

namespace {

// Shared body of the toml_next functions, which differ in the reader they pass as form. The return
// type is whatever form returns; decltype does not evaluate its operand, so naming *pending there
// is harmless even for a null pointer.
template <class Form>
auto read_pending(std::string_view key, const TomlValue* pending, Form form) -> decltype(form(*pending)) {
  // Tested before form runs, since form takes a reference. The error starts with an empty path, so
  // under_key leaves just the key in it.
  if (pending == nullptr) return read_fail(under_key(key, ReadError{"value is missing", {}, {}}));
  auto read = form(*pending);
  // An inner path is kept behind the key, so the failure can be traced from the key down. The
  // error is moved out because read is not used again.
  if (!read) return read_fail(under_key(key, std::move(read).error()));
  return read;
}

}  // namespace

Read<std::vector<Step>> toml_next_step(std::string_view key, const TomlValue* pending) {
  return read_pending(key, pending, toml_value_to_step_list);
}
Read<std::vector<SpecTable>> toml_next_printed(std::string_view key, const TomlValue* pending) {
  return read_pending(key, pending, read_printed);
}
Read<Scalar> toml_next_scalar(std::string_view key, const TomlValue* pending) {
  return read_pending(key, pending, read_scalar);
}
Read<std::vector<Scalar>> toml_next_scalar_list(std::string_view key, const TomlValue* pending) {
  return read_pending(key, pending, toml_value_to_scalar_list);
}

Read<NamedValues> content_to_scalar_map(const TomlValue& value) {
  Read<NamedValues> read = toml_value_to_scalar_map(value);
  if (!read) {
    ReadError error = std::move(read).error();
    // Clears the path alone; the message stays as toml_value_to_scalar_map gave it. The error is
    // moved out first because it has to be changed before it is returned.
    error.path.clear();
    return read_fail(std::move(error));
  }
  return read;
}

// Finds the key's position among the spec's field names and returns the constant at the same
// position: "when" is at index 2, so kKeys[2], PresetKey::When, comes back.
Read<PresetKey> identify_preset_key(std::string_view key) {
  // In the field order of preset_spec.
  static constexpr PresetKey kKeys[] = {PresetKey::Id, PresetKey::Label, PresetKey::When, PresetKey::Set};
  // Taking the names from the spec keeps the failure message in step with the record. The loop
  // below is bounded by names, not by kKeys, so kKeys must have a constant for each field.
  const std::vector<std::string_view> names = field_names(preset_spec());
  for (std::size_t at = 0; at < names.size(); ++at)
    if (names[at] == key) return kKeys[at];
  return read_fail(unknown_field_message(key, names));
}

Read<Linked> read_linked(const TomlValue& value) { return read_record(linked_spec(), value); }

Read<std::vector<Check>> read_checks(const TomlValue& value) { return list_form(record_form(check_spec()))(value); }

Read<std::vector<Warning>> read_warnings(const TomlValue& value) {
  return list_form(record_form(warning_spec()))(value);
}

Read<std::vector<ReadoutDef>> read_readouts(const TomlValue& value) {
  return list_form(record_form(readout_spec()))(value);
}

// Reads one record, not a list: the parts that repeat, hardware and steps, are lists inside it.
Read<FittingDef> read_fitting(const TomlValue& value) { return read_record(fitting_spec(), value); }

}  // namespace kolvo::definition
