// A CAM project's parts as the CAM application describes them: a `PartDto`
// names one piece of imported geometry, where it came from, its modifier, the
// ids of its paths and their group tree, its box and size, and an optional
// base, a further part held on the heap, so that a chain of bases is a list
// with no sharing. Copying, comparing and releasing a chain walk it in a
// loop, never by recursion, whatever its length. The records are only read;
// nothing is checked against anything else (a box with min_x above max_x is
// held as it came).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/path.h"
#include "cam_client/records/path_group.h"

namespace kolvo::cam_client {

enum class PivotAnchor : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ModifierAxis : std::uint8_t { X, Y };

const EnumNames& pivot_anchor_names();   // "TOP_LEFT", …, "CENTER"
const EnumNames& modifier_axis_names();  // "X", "Y"

// The anchor of that wire name, or the unknown-variant failure listing the five.
Result<PivotAnchor> pivot_anchor_from_name(std::string_view name);

struct PartSource {
  std::string kind;
  std::optional<std::string> origin_path;
  friend bool operator==(const PartSource&, const PartSource&) = default;
};

struct PivotDto {
  std::optional<PivotAnchor> anchor;
  std::optional<double> x;
  std::optional<double> y;
  friend bool operator==(const PivotDto&, const PivotDto&) = default;
};

struct BoundingBoxDto {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  friend bool operator==(const BoundingBoxDto&, const BoundingBoxDto&) = default;
};

struct PartModifierDto {
  std::string type;
  std::string label;
  bool enabled = false;  // a modifier that does not say is off
  std::optional<double> translate_x;
  std::optional<double> translate_y;
  std::optional<double> scale;
  std::optional<double> rotation;
  std::optional<PivotDto> pivot;
  std::optional<ModifierAxis> axis;
  friend bool operator==(const PartModifierDto&, const PartModifierDto&) = default;
};

struct PartDto {
  std::string id;
  std::string name;
  std::optional<PartSource> source;
  std::optional<PartModifierDto> modifier;
  std::unique_ptr<PartDto> base;
  std::vector<std::string> path_ids;
  std::vector<PathGroupDto> path_groups;
  std::optional<BoundingBoxDto> bbox;
  double width = 0.0;
  double height = 0.0;

  PartDto() = default;
  PartDto(const PartDto& other);
  PartDto(PartDto&&) noexcept = default;
  PartDto& operator=(const PartDto& other);
  PartDto& operator=(PartDto&&) noexcept;
  ~PartDto();
  friend bool operator==(const PartDto& a, const PartDto& b);

  // The number of parts in the chain, this one included.
  std::size_t chain_length() const;
};

// Releases a part's base and the whole chain under it.
void release_base(PartDto& part);

// One part of a project state: the part's members at the state's own level
// beside its `paths`.
struct PartStateDto {
  PartDto part;
  std::vector<PathDto> paths;
  friend bool operator==(const PartStateDto&, const PartStateDto&) = default;
};

const CamRecordSpec<PartSource>& part_source_spec();
const CamRecordSpec<PivotDto>& pivot_spec();
const CamRecordSpec<BoundingBoxDto>& bounding_box_spec();
const CamRecordSpec<PartModifierDto>& part_modifier_spec();
const CamRecordSpec<PartDto>& part_spec();
const FlattenedSpec<PartStateDto, PartDto>& part_state_spec();

// Key matchers: the field's index in declaration order, or the field count
// (10 and 9) for a key to skip.
std::size_t part_dto_field_index(std::string_view key);
std::size_t part_modifier_dto_field_index(std::string_view key);

// Readers of one buffered value, which they take over.
Result<std::unique_ptr<PartDto>> read_part_dto(BufferedValue& value);
Result<PartSource> read_part_source(BufferedValue& value);
Result<PartModifierDto> read_part_modifier_dto(BufferedValue& value);
Result<BoundingBoxDto> read_bounding_box_dto(BufferedValue& value);
Result<PivotDto> read_pivot_dto(BufferedValue& value);
Result<PivotAnchor> read_pivot_anchor(BufferedValue& value);
Result<ModifierAxis> read_modifier_axis(BufferedValue& value);
// The elements of a buffered array (the caller has checked it is one).
Result<std::vector<PathGroupDto>> read_path_group_list(BufferedValue& value);
// The part of a part state from the pairs its reader set aside: takes the
// pairs with the part's keys and leaves the rest.
Result<PartDto> read_part_from_pairs(BufferedPairs& pairs);

// From an event's value tree: a part ("part" of "part.imported"), a part state.
Result<PartDto> read_part_payload(const ordered_json& value);
Result<PartStateDto> read_part_state_payload(const ordered_json& value);
// A whole answer text holding one part, one part state.
Result<PartDto> decode_part(std::string_view text);
Result<PartStateDto> decode_part_state(std::string_view text);

}  // namespace kolvo::cam_client
