// A machine of the CAM application's library with the records it nests: the
// mist and air coolant commands, the spoilboard pin row, the tool changer's
// table and the collet. One field table per record, read from the machines
// answer's text (messages with line and column) and from an event's value
// tree; every member may be missing, a member that is there must have its
// kind and range, and keys of no member are skipped whole. The units and the
// vocabularies (dialects, units, compensation) are the application's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/job.h"
#include "cam_client/records/points.h"

namespace kolvo::cam_client {

struct CoolantConfigDto {
  std::string on_command;
  std::string off_command;
  friend bool operator==(const CoolantConfigDto&, const CoolantConfigDto&) = default;
};

// The pin row's members are all optional: a machine without one has them
// all absent, and an empty hole list is not an absent one.
struct PinRowDto {
  std::optional<std::vector<std::int32_t>> holes;
  std::optional<double> row_y;
  std::optional<double> edge;
  std::optional<double> diameter;
  std::optional<double> fit;
  std::optional<double> depth;
  std::optional<double> overcut;
  friend bool operator==(const PinRowDto&, const PinRowDto&) = default;
};

// Pocket numbers are not compared with the count, nor tool ids with the library.
struct ToolPocketDto {
  std::int32_t pocket = 0;
  std::string tool_id;
  friend bool operator==(const ToolPocketDto&, const ToolPocketDto&) = default;
};

struct ToolTableDto {
  std::int32_t pockets = 0;
  std::vector<ToolPocketDto> tools;
  friend bool operator==(const ToolTableDto&, const ToolTableDto&) = default;
};

struct ColletDto {
  double diameter = 0.0;
  double wall_angle = 0.0;
  friend bool operator==(const ColletDto&, const ColletDto&) = default;
};

struct MachineDto {
  std::string id;
  std::string name;
  std::string manufacturer;
  std::int32_t min_rpm = 0;
  std::int32_t max_rpm = 0;
  double max_feed_rate = 0.0;
  double max_cutting_rate = 0.0;
  Vec3 work_area;
  bool spindle_control = false;
  double spin_up_time = 0.0;
  std::optional<CoolantConfigDto> mist_coolant;
  std::optional<CoolantConfigDto> air_coolant;
  bool supports_tool_change = false;
  bool supports_spindle = false;
  bool supports_laser = false;
  double x_acceleration = 0.0;
  double y_acceleration = 0.0;
  double z_acceleration = 0.0;
  double laser_scan_offset_mm = 0.0;
  double accuracy_mm = 0.0;
  bool emit_laser_mode_setting = false;
  bool laser_power_limit = false;
  std::optional<std::string> gcode_dialect;
  PinRowDto pin_row;
  std::optional<ToolTableDto> tool_table;
  std::string cutter_comp;
  std::string gcode_units;
  std::optional<std::int32_t> program_number;
  std::optional<std::uint8_t> output_decimals;
  std::optional<ColletDto> collet;
  bool enabled = false;
  bool is_default_machine = false;
  LibraryMeta meta;
  friend bool operator==(const MachineDto&, const MachineDto&) = default;
};

const CamRecordSpec<CoolantConfigDto>& coolant_config_spec();
const CamRecordSpec<PinRowDto>& pin_row_spec();
const CamRecordSpec<ToolPocketDto>& tool_pocket_spec();
const CamRecordSpec<ToolTableDto>& tool_table_spec();
const CamRecordSpec<ColletDto>& collet_spec();
const CamRecordSpec<MachineDto>& machine_spec();

// The member number of a key (0 to 32, 0 to 6), or the member count for a key
// of no member.
std::size_t machine_field_index(std::string_view key);
std::size_t pin_row_field_index(std::string_view key);

// From an event's value tree.
Result<MachineDto> decode_machine(const ordered_json& value);
// From answer text at the reader's position (one element of the machines answer).
Result<MachineDto> decode_machine_text(JsonReader& in);

}  // namespace kolvo::cam_client
