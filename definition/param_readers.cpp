/*
 * Reads parameter definitions from TOML values by means of descriptors, one per record type, that
 * pair each key with a need, a member and a value reader. The table reader applies the
 * single-parameter reader to each entry, and that reader's descriptor sends nested records to the
 * number and list readers defined at the end. Each descriptor is a function-local static, built on
 * first use and shared by later calls.
 */
#include "definition/param_readers.h"

#include "definition/record_reader.h"
#include "definition/value_forms.h"

namespace kolvo::definition {

namespace {

// The order of the fields is also the order of the positional array form, so moving one changes
// how existing arrays are read.
const RecordSpec<NumberDef>& number_def_spec() {
  static const RecordSpec<NumberDef> descriptor{
      "NumberDef",
      {
          field("default", Need::Required, &NumberDef::default_value, toml_value_to_number),
          field("min", Need::Required, &NumberDef::min, toml_value_to_number),
          field("max", Need::Required, &NumberDef::max, toml_value_to_number),
          field("zero", Need::Optional, &NumberDef::zero, toml_value_to_text),
      }};
  return descriptor;
}

const RecordSpec<IntListDef>& int_list_spec() {
  static const RecordSpec<IntListDef> descriptor{
      "IntListDef",
      {
          field("default", Need::Required, &IntListDef::default_value, toml_value_to_whole_list),
          field("min", Need::Required, &IntListDef::min, toml_value_to_whole),
          field("max", Need::Required, &IntListDef::max, toml_value_to_whole),
      }};
  return descriptor;
}

// Here `options` comes before `default`, so an array starts with the options, whereas the number
// and whole-number list forms start with the default.
const RecordSpec<StringListDef>& string_list_spec() {
  static const RecordSpec<StringListDef> descriptor{
      "StringListDef",
      {
          field("options", Need::Required, &StringListDef::options, toml_value_to_text_map),
          field("default", Need::Defaulted, &StringListDef::default_value, toml_value_to_string_list),
      }};
  return descriptor;
}

// Every key is defaulted, so a table may give just the keys it needs. `number` and `count` share
// one reader and differ only in the member they fill. A new key put in the middle would shift the
// later positions of the array form.
const RecordSpec<ParamDef>& param_def_spec() {
  static const RecordSpec<ParamDef> descriptor{
      "ParamDef",
      {
          field("when", Need::Defaulted, &ParamDef::when, read_scalar),
          field("group", Need::Defaulted, &ParamDef::group, toml_value_to_text),
          field("label", Need::Defaulted, &ParamDef::label, toml_value_to_text),
          field("help", Need::Defaulted, &ParamDef::help, toml_value_to_text),
          field("number", Need::Defaulted, &ParamDef::number, read_number_def),
          field("count", Need::Defaulted, &ParamDef::count, read_number_def),
          field("choice", Need::Defaulted, &ParamDef::choice, toml_value_to_text_map),
          field("choice_lists", Need::Defaulted, &ParamDef::choice_lists, toml_value_to_string_list),
          field("default", Need::Defaulted, &ParamDef::default_value, read_scalar),
          field("stock", Need::Defaulted, &ParamDef::stock, toml_value_to_bool),
          field("int_list", Need::Defaulted, &ParamDef::int_list, read_int_list_def),
          field("string_list", Need::Defaulted, &ParamDef::string_list, read_string_list_def),
          field("text_list", Need::Defaulted, &ParamDef::text_list, toml_value_to_string_list),
          field("text", Need::Defaulted, &ParamDef::text, toml_value_to_text),
          field("widget", Need::Defaulted, &ParamDef::widget, toml_value_to_text),
          field("core", Need::Defaulted, &ParamDef::core, toml_value_to_text),
          field("presets", Need::Defaulted, &ParamDef::presets, toml_value_to_bool),
      }};
  return descriptor;
}

}  // namespace

// map_form returns a reader, which is called at once on the value; OrderedMap as the container is
// what keeps the parameters in text order.
Read<ParamTable> read_param_table(const TomlValue& value) { return map_form<OrderedMap>(read_param_def)(value); }
Read<ParamDef> read_param_def(const TomlValue& value) { return read_record(param_def_spec(), value); }
Read<NumberDef> read_number_def(const TomlValue& value) { return read_record(number_def_spec(), value); }
Read<double> read_number_value(const TomlValue& value) { return toml_value_to_number(value); }
Read<IntListDef> read_int_list_def(const TomlValue& value) { return read_record(int_list_spec(), value); }
Read<StringListDef> read_string_list_def(const TomlValue& value) { return read_record(string_list_spec(), value); }

}  // namespace kolvo::definition
