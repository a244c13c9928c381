// A CAM project's own record and its setup: `ProjectDto` (identity, file,
// machine, stock, heights, entry strategy, toolpath optimisation, work
// offsets, the two-sided setup, waste areas and keep-out zones) with the
// small records it holds. In a project state its members stand at the
// state's own level and are read from the pairs set aside there. Nothing is
// converted or checked: a negative diameter, a zero pitch or corners in
// either order are held as they came, and the texts that name kinds (a
// keep-out's shape and frame, a waste area's side, the two-sided turn) are
// the CAM application's words, never compared here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/json_text.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/records/points.h"

namespace kolvo::cam_client {

// How a tool enters the material: the CAM export writes "auto", "ramp" or
// "helix" as its type.
struct EntryStrategyDto {
  std::string type;
  std::optional<double> ramp_angle;
  friend bool operator==(const EntryStrategyDto&, const EntryStrategyDto&) = default;
};

struct OptimizationConfigDto {
  bool cross_operation_ordering_enabled = false;
  double collinear_tolerance = 0.0;
  double arc_fit_xy_tolerance = 0.0;
  double arc_fit_z_tolerance = 0.0;  // also read under "arc_fit_ztolerance"
  double arc_fit_min_arc_length = 0.0;
  double arc_fit_min_arc_angle = 0.0;
  double voxel_resolution = 0.0;
  bool auto_voxel_resolution = false;
  friend bool operator==(const OptimizationConfigDto&, const OptimizationConfigDto&) = default;
};

// The board turned over between its two sides and registered on pins.
struct TwoSidedDto {
  std::string turn;
  std::vector<Vec2> pins;
  double hole_diameter = 0.0;
  double pitch = 0.0;
  friend bool operator==(const TwoSidedDto&, const TwoSidedDto&) = default;
};

struct WasteAreaDto {
  std::vector<std::string> path_ids;
  double end_depth = 0.0;  // a height below the stock top
  std::string side;
  friend bool operator==(const WasteAreaDto&, const WasteAreaDto&) = default;
};

struct KeepOutDto {
  std::string id;
  std::string name;
  std::string shape;
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double radius = 0.0;
  std::optional<std::string> path_id;
  double bottom = 0.0;
  double top = 0.0;
  double margin = 0.0;
  std::string frame;
  friend bool operator==(const KeepOutDto&, const KeepOutDto&) = default;
};

struct ProjectDto {
  std::string id;
  std::string name;
  std::optional<std::string> path;
  std::int64_t revision = 0;
  bool dirty = false;  // changes not yet saved
  std::int32_t clients = 0;
  std::int32_t subscribers = 0;
  std::optional<std::string> machine_id;
  std::optional<std::string> material;
  Vec3 stock;
  Vec2 xy_zero;
  double clearance = 0.0;
  double safe_z = 0.0;
  bool skim_lifts = true;  // the one member whose default is not zero or empty
  std::optional<std::string> notes;
  std::optional<EntryStrategyDto> entry_strategy;
  OptimizationConfigDto optimization;
  std::string z_datum;
  std::optional<std::string> work_offset;
  std::optional<std::string> back_work_offset;
  std::optional<TwoSidedDto> two_sided;
  std::vector<WasteAreaDto> waste_areas;
  std::vector<KeepOutDto> keep_outs;
  friend bool operator==(const ProjectDto&, const ProjectDto&) = default;
};

const CamRecordSpec<EntryStrategyDto>& entry_strategy_spec();
const CamRecordSpec<OptimizationConfigDto>& optimization_config_spec();
const CamRecordSpec<TwoSidedDto>& two_sided_spec();
const CamRecordSpec<WasteAreaDto>& waste_area_spec();
const CamRecordSpec<KeepOutDto>& keep_out_spec();
const CamRecordSpec<ProjectDto>& project_spec();

// Key matchers: the field's index in declaration order, or the field count
// (8, 13 and 23) for a key to skip. "arc_fit_ztolerance" gives 3.
std::size_t optimization_config_field_index(std::string_view key);
std::size_t area_dto_field_index(std::string_view key);
std::size_t project_dto_field_index(std::string_view key);

// Readers of one buffered value, which they take over.
Result<EntryStrategyDto> read_entry_strategy_dto(BufferedValue& value);
Result<TwoSidedDto> read_two_sided_dto(BufferedValue& value);
Result<std::vector<std::string>> read_text_list(BufferedValue& value);
Result<std::vector<Vec2>> read_point_list(BufferedValue& value);
Result<std::optional<double>> take_buffered_optional_f64(BufferedValue& value);
// The project's setup from the pairs a project state set aside: takes the
// pairs with its 23 keys and leaves the rest.
Result<ProjectDto> read_project_dto(BufferedPairs& pairs);

// From answer text at the reader's position: null is none.
Result<std::optional<EntryStrategyDto>> read_opt_entry_strategy(JsonReader& in);
// From an event's value tree.
Result<ProjectDto> read_project_payload(const ordered_json& value);

// Written into requests: all members in order, a none or a number that is
// not finite as null.
Status write_entry_strategy(api_model::JsonSink& sink, const EntryStrategyDto& strategy);
Status write_waste_area(api_model::JsonSink& sink, const WasteAreaDto& area);
Result<std::string> entry_strategy_text(const EntryStrategyDto& strategy);
Result<std::string> waste_area_text(const WasteAreaDto& area);

}  // namespace kolvo::cam_client
