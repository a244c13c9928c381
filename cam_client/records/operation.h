// A CAM project's machining operations and operation groups as the CAM
// application reports them, with what an operation points at: path
// references, the path selector and the holding tabs. Kind words (an
// operation's type, a group's direction or side, a tab mode) and property
// keys are the CAM application's, held as they came; nothing is checked
// against anything else. Operations and groups are only read; references,
// tabs and selectors are also written into the request that creates an
// operation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/json_text.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/records/points.h"
#include "cam_client/records/project.h"

namespace kolvo::cam_client {

using TextMap = std::map<std::string, std::string>;

// One path of one part, by their ids.
struct PathRefDto {
  std::string part_id;
  std::string path_id;
  friend bool operator==(const PathRefDto&, const PathRefDto&) = default;
};

// Which paths an operation takes. An absent tag map and an empty one differ.
struct PathSelectorDto {
  std::optional<TextMap> include_tags;
  std::optional<TextMap> exclude_tags;
  std::optional<std::string> name_include;
  std::optional<std::string> name_exclude;
  std::optional<std::string> part_name_include;
  std::optional<std::string> part_name_exclude;
  friend bool operator==(const PathSelectorDto&, const PathSelectorDto&) = default;
};

// An operation's holding tabs. Absent positions and an empty list differ.
struct TabsSpecDto {
  std::string mode;
  std::optional<std::int32_t> count;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::vector<Vec3>> positions;
  bool split_faces = false;
  friend bool operator==(const TabsSpecDto&, const TabsSpecDto&) = default;
};

struct OperationDto {
  std::string id;
  std::string type;
  std::string name;
  bool enabled = false;
  bool effective_enabled = false;  // once the switches of the groups holding it apply
  std::optional<std::string> parent_group_id;
  std::optional<std::string> tool_preset_id;
  std::optional<PathRefDto> edge;
  std::vector<PathRefDto> islands;
  ordered_json properties = ordered_json::object();  // members in arrival order
  ordered_json resolved = ordered_json::object();    // null reads as empty
  std::optional<TabsSpecDto> tabs;
  std::optional<PathSelectorDto> selector;
  std::vector<std::string> validation;  // null reads as empty
  std::optional<Vec3> entry_point;
  std::optional<EntryStrategyDto> op_entry_strategy;
  std::optional<std::vector<PathRefDto>> matched_paths;  // none: not reported
  bool surface_attached = false;
  bool image_attached = false;
  friend bool operator==(const OperationDto&, const OperationDto&) = default;
};

// One operation group: its children by id and the cutting settings it gives them.
struct GroupDto {
  std::string id;
  std::string type;
  std::vector<std::string> child_ids;
  std::optional<std::string> tool_preset_id;
  std::optional<double> h_feed_rate;
  std::optional<double> v_feed_rate;
  std::optional<double> depth_of_cut;
  std::optional<double> stepover;
  std::optional<std::int32_t> rpm;
  std::optional<std::string> direction;
  std::optional<std::string> coolant;
  std::optional<double> finish_pass;
  std::optional<bool> spring_pass;
  std::optional<bool> clear_shoulders;
  bool expanded = false;
  bool auto_optimize = false;
  std::optional<EntryStrategyDto> entry_strategy;
  std::optional<std::string> lead_type;
  std::optional<double> lead_radius;
  std::optional<double> lead_length;
  std::optional<double> lead_overlap;
  std::optional<std::string> side;
  friend bool operator==(const GroupDto&, const GroupDto&) = default;
};

const CamRecordSpec<PathRefDto>& path_ref_spec();
const CamRecordSpec<PathSelectorDto>& path_selector_spec();
const CamRecordSpec<TabsSpecDto>& tabs_spec_spec();
const CamRecordSpec<OperationDto>& operation_spec();
const CamRecordSpec<GroupDto>& group_spec();

// Key matchers: the field's index in declaration order, or the field count
// (19, 6, 6 and 22) for a key to skip.
std::size_t operation_dto_field_index(std::string_view key);
std::size_t tabs_spec_dto_field_index(std::string_view key);
std::size_t path_selector_dto_field_index(std::string_view key);
std::size_t group_dto_field_index(std::string_view key);

// From answer text at the reader's position ("opt": null is none).
Result<PathRefDto> read_path_ref(JsonReader& in);
Result<std::optional<PathRefDto>> read_opt_path_ref(JsonReader& in);
Result<std::vector<PathRefDto>> read_path_ref_list(JsonReader& in);
Result<std::optional<std::vector<PathRefDto>>> read_opt_path_ref_list(JsonReader& in);
Result<std::optional<PathSelectorDto>> read_opt_path_selector(JsonReader& in);
Result<std::optional<TabsSpecDto>> read_opt_tabs_spec(JsonReader& in);
Result<TextMap> read_text_map(JsonReader& in);
Result<std::optional<TextMap>> read_opt_text_map(JsonReader& in);
Result<std::optional<std::vector<Vec3>>> read_opt_vec3_list(JsonReader& in);
Result<std::optional<Vec3>> read_opt_vec3(JsonReader& in);
Result<OperationDto> read_operation_dto(JsonReader& in);
// An array of operations; anything else fails "invalid type: {found},
// expected a sequence", one bad element fails the list.
Result<std::vector<OperationDto>> read_operation_list(JsonReader& in);
Result<std::vector<GroupDto>> read_group_list(JsonReader& in);

// From one value of an event's value tree.
Result<GroupDto> read_group_dto(const ordered_json& value);
// An array of groups or operations from a value tree; anything else (null
// included) fails "invalid type: {found}, expected a sequence", and the first
// element that fails gives its error.
Result<std::vector<GroupDto>> read_group_list(const ordered_json& value);
Result<std::vector<OperationDto>> read_operation_list(const ordered_json& value);
Result<EntryStrategyDto> read_entry_strategy_dto(const ordered_json& value);
Result<OperationDto> read_operation_payload(const ordered_json& value);
Result<TabsSpecDto> read_tabs_spec_payload(const ordered_json& value);
// null is none.
Result<std::optional<PathSelectorDto>> read_path_selector_payload(const ordered_json& value);

// Written into requests. A reference is {"part_id":…,"path_id":…}; a list of
// them an array, none null. Tabs carry mode, count, width, height and
// positions always (none and numbers that are not finite as null) and
// "split_faces":true only when set. A selector carries all six members, none
// as null, tag maps in key order.
Status write_path_ref(api_model::JsonSink& sink, const PathRefDto& ref);
Status write_opt_path_ref(api_model::JsonSink& sink, const std::optional<PathRefDto>& ref);
Status write_path_ref_list(api_model::JsonSink& sink, const std::vector<PathRefDto>& refs);
Status write_tabs_spec(api_model::JsonSink& sink, const TabsSpecDto& tabs);
Status write_opt_tabs_spec(api_model::JsonSink& sink, const std::optional<TabsSpecDto>& tabs);
Status write_path_selector(api_model::JsonSink& sink, const PathSelectorDto& selector);
Status write_opt_path_selector(api_model::JsonSink& sink, const std::optional<PathSelectorDto>& selector);

}  // namespace kolvo::cam_client
