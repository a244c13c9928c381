/*
 * Describes how a machine and the records nested in it map to JSON, one field table per record.
 * Each table pairs a key with a struct member and the form that reads it, and the machine's table
 * reaches the smaller ones through their spec functions. The event decoder and the text decoder
 * both run over the machine's table, so a field added there is read on both paths. A field's place
 * in its table is also its number in the key lookups.
 */
#include "cam_client/library/machine.h"

namespace kolvo::cam_client {

const CamRecordSpec<CoolantConfigDto>& coolant_config_spec() {
  using T = CoolantConfigDto;
  // Built on the first call and kept for the program's life, which the returned reference relies
  // on. A missing command leaves its string empty.
  static const CamRecordSpec<T> fields = cam_record<T>(
      "CoolantConfigDto", {cam_field("on_command", FieldNeed::Defaulted, &T::on_command, TextForm{}),
                           cam_field("off_command", FieldNeed::Defaulted, &T::off_command, TextForm{})});
  return fields;
}

const CamRecordSpec<PinRowDto>& pin_row_spec() {
  using T = PinRowDto;
  // OptionalForm keeps absence apart from a value: without "depth" the member is empty, while a
  // depth of 0.0 is held as 0.0.
  static const CamRecordSpec<T> fields = cam_record<T>(
      "PinRowDto", {cam_field("holes", FieldNeed::Defaulted, &T::holes, OptionalForm<ListForm<I32Form>>{}),
                    cam_field("row_y", FieldNeed::Defaulted, &T::row_y, OptionalForm<F64Form>{}),
                    cam_field("edge", FieldNeed::Defaulted, &T::edge, OptionalForm<F64Form>{}),
                    cam_field("diameter", FieldNeed::Defaulted, &T::diameter, OptionalForm<F64Form>{}),
                    cam_field("fit", FieldNeed::Defaulted, &T::fit, OptionalForm<F64Form>{}),
                    cam_field("depth", FieldNeed::Defaulted, &T::depth, OptionalForm<F64Form>{}),
                    cam_field("overcut", FieldNeed::Defaulted, &T::overcut, OptionalForm<F64Form>{})});
  return fields;
}

const CamRecordSpec<ToolPocketDto>& tool_pocket_spec() {
  using T = ToolPocketDto;
  static const CamRecordSpec<T> fields = cam_record<T>(
      "ToolPocketDto", {cam_field("pocket", FieldNeed::Defaulted, &T::pocket, I32Form{}),
                        cam_field("tool_id", FieldNeed::Defaulted, &T::tool_id, TextForm{})});
  return fields;
}

const CamRecordSpec<ToolTableDto>& tool_table_spec() {
  using T = ToolTableDto;
  // The inner braces build the RecordForm from the pocket table's function, the outer ones the
  // ListForm around it. A missing "tools" gives an empty list, and pockets is read on its own, not
  // derived from the list's length.
  static const CamRecordSpec<T> fields = cam_record<T>(
      "ToolTableDto",
      {cam_field("pockets", FieldNeed::Defaulted, &T::pockets, I32Form{}),
       cam_field("tools", FieldNeed::Defaulted, &T::tools, ListForm<RecordForm<ToolPocketDto>>{{&tool_pocket_spec}})});
  return fields;
}

const CamRecordSpec<ColletDto>& collet_spec() {
  using T = ColletDto;
  // An empty object decodes to 0.0 for both members; whether there is a collet at all is told by
  // the optional in MachineDto.
  static const CamRecordSpec<T> fields =
      cam_record<T>("ColletDto", {cam_field("diameter", FieldNeed::Defaulted, &T::diameter, F64Form{}),
                                  cam_field("wall_angle", FieldNeed::Defaulted, &T::wall_angle, F64Form{})});
  return fields;
}

const CamRecordSpec<MachineDto>& machine_spec() {
  using T = MachineDto;
  using Coolant = OptionalForm<RecordForm<CoolantConfigDto>>;
  // Nested records differ in how absence shows. pin_row is read straight into its struct, so
  // without the key it is a PinRowDto with its seven members absent; tool_table, collet and the
  // two coolants are optional and stay empty. output_decimals must fit eight unsigned bits, so 255
  // is read and 256 fails, while program_number takes the signed 32-bit range.
  static const CamRecordSpec<T> fields = cam_record<T>(
      "MachineDto",
      {cam_field("id", FieldNeed::Defaulted, &T::id, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &T::name, TextForm{}),
       cam_field("manufacturer", FieldNeed::Defaulted, &T::manufacturer, TextForm{}),
       cam_field("min_rpm", FieldNeed::Defaulted, &T::min_rpm, I32Form{}),
       cam_field("max_rpm", FieldNeed::Defaulted, &T::max_rpm, I32Form{}),
       cam_field("max_feed_rate", FieldNeed::Defaulted, &T::max_feed_rate, F64Form{}),
       cam_field("max_cutting_rate", FieldNeed::Defaulted, &T::max_cutting_rate, F64Form{}),
       cam_field("work_area", FieldNeed::Defaulted, &T::work_area, RecordForm<Vec3>{&vec3_spec}),
       cam_field("spindle_control", FieldNeed::Defaulted, &T::spindle_control, BoolForm{}),
       cam_field("spin_up_time", FieldNeed::Defaulted, &T::spin_up_time, F64Form{}),
       cam_field("mist_coolant", FieldNeed::Defaulted, &T::mist_coolant, Coolant{{&coolant_config_spec}}),
       cam_field("air_coolant", FieldNeed::Defaulted, &T::air_coolant, Coolant{{&coolant_config_spec}}),
       cam_field("supports_tool_change", FieldNeed::Defaulted, &T::supports_tool_change, BoolForm{}),
       cam_field("supports_spindle", FieldNeed::Defaulted, &T::supports_spindle, BoolForm{}),
       cam_field("supports_laser", FieldNeed::Defaulted, &T::supports_laser, BoolForm{}),
       cam_field("x_acceleration", FieldNeed::Defaulted, &T::x_acceleration, F64Form{}),
       cam_field("y_acceleration", FieldNeed::Defaulted, &T::y_acceleration, F64Form{}),
       cam_field("z_acceleration", FieldNeed::Defaulted, &T::z_acceleration, F64Form{}),
       cam_field("laser_scan_offset_mm", FieldNeed::Defaulted, &T::laser_scan_offset_mm, F64Form{}),
       cam_field("accuracy_mm", FieldNeed::Defaulted, &T::accuracy_mm, F64Form{}),
       cam_field("emit_laser_mode_setting", FieldNeed::Defaulted, &T::emit_laser_mode_setting, BoolForm{}),
       cam_field("laser_power_limit", FieldNeed::Defaulted, &T::laser_power_limit, BoolForm{}),
       cam_field("gcode_dialect", FieldNeed::Defaulted, &T::gcode_dialect, OptionalForm<TextForm>{}),
       cam_field("pin_row", FieldNeed::Defaulted, &T::pin_row, RecordForm<PinRowDto>{&pin_row_spec}),
       cam_field("tool_table", FieldNeed::Defaulted, &T::tool_table,
                 OptionalForm<RecordForm<ToolTableDto>>{{&tool_table_spec}}),
       cam_field("cutter_comp", FieldNeed::Defaulted, &T::cutter_comp, TextForm{}),
       cam_field("gcode_units", FieldNeed::Defaulted, &T::gcode_units, TextForm{}),
       cam_field("program_number", FieldNeed::Defaulted, &T::program_number, OptionalForm<I32Form>{}),
       cam_field("output_decimals", FieldNeed::Defaulted, &T::output_decimals, OptionalForm<U8Form>{}),
       cam_field("collet", FieldNeed::Defaulted, &T::collet, OptionalForm<RecordForm<ColletDto>>{{&collet_spec}}),
       cam_field("enabled", FieldNeed::Defaulted, &T::enabled, BoolForm{}),
       cam_field("is_default_machine", FieldNeed::Defaulted, &T::is_default_machine, BoolForm{}),
       cam_field("meta", FieldNeed::Defaulted, &T::meta, RecordForm<LibraryMeta>{&library_meta_spec})});
  return fields;
}

// Numbers follow table order: "id" gives 0, "meta" 32 and an unknown key 33, so inserting or
// moving a field renumbers others.
std::size_t machine_field_index(std::string_view key) { return cam_field_index(machine_spec(), key); }
std::size_t pin_row_field_index(std::string_view key) { return cam_field_index(pin_row_spec(), key); }

Result<MachineDto> decode_machine(const ordered_json& value) { return read_cam_value(machine_spec(), value); }
// Reads one object and does not call finish, since more elements may follow in the list;
// read_list_answer does that once after the whole array.
Result<MachineDto> decode_machine_text(JsonReader& in) { return read_cam_text(machine_spec(), in); }

}  // namespace kolvo::cam_client
