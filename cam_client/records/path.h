// A part's paths as the CAM application describes them: a `PathDto` carries
// no geometry, only the path's id, name, closure, length, direction, drawing
// attributes, an optional inside-corner relief modifier and an optional base,
// a further path held on the heap, so that a chain of bases is a list with no
// sharing. Copying, comparing and releasing a chain walk it in a loop, never
// by recursion, whatever its length.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api_model/json_text.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/records/points.h"

namespace kolvo::cam_client {

enum class ModifierStyle : std::uint8_t { Corner, Horizontal, Vertical, LongWall, ShortWall };
enum class CutSide : std::uint8_t { Inside, Outside };

const EnumNames& modifier_style_names();  // "CORNER", …, "SHORT_WALL"
const EnumNames& cut_side_names();        // "INSIDE", "OUTSIDE"

struct PathModifierDto {
  ModifierStyle style = ModifierStyle::Corner;  // required when read
  double diameter = 0.0;
  CutSide cut_side = CutSide::Inside;  // null keeps the default
  double fillet_ratio = 0.125;         // null keeps the default
  std::vector<Vec3> corner_markers;    // null keeps the default
  friend bool operator==(const PathModifierDto&, const PathModifierDto&) = default;
};

struct PathDto {
  std::string id;
  std::optional<std::string> name;
  bool closed = false;
  std::map<std::string, std::string> attributes;
  std::optional<PathModifierDto> modifier;
  std::unique_ptr<PathDto> base;
  std::optional<std::string> direction;
  double length = 0.0;

  PathDto() = default;
  PathDto(const PathDto& other);
  PathDto(PathDto&&) noexcept = default;
  PathDto& operator=(const PathDto& other);
  PathDto& operator=(PathDto&&) noexcept;
  ~PathDto();
  friend bool operator==(const PathDto& a, const PathDto& b);

  // The number of paths in the chain, this one included.
  std::size_t chain_length() const;
};

// Releases a path's base and the whole chain under it.
void release_base(PathDto& path);

const CamRecordSpec<PathModifierDto>& path_modifier_spec();
const CamRecordSpec<PathDto>& path_spec();

// Key matchers: the field's index in declaration order, or the field count
// (8 and 5) for a key to skip.
std::size_t path_dto_field_index(std::string_view key);
std::size_t path_modifier_dto_field_index(std::string_view key);
// The style of that spelling, or the unknown-variant failure listing the five.
Result<ModifierStyle> path_modifier_style_from_name(std::string_view name);

// From answer text at the reader's position: a path, an optional modifier
// (null is none), a style, and a cut side (null is INSIDE).
Result<PathDto> read_path_dto(JsonReader& in);
Result<std::optional<PathModifierDto>> read_path_modifier(JsonReader& in);
Result<ModifierStyle> read_path_modifier_style(JsonReader& in);
Result<CutSide> read_cut_side(JsonReader& in);

Result<PathDto> read_path_payload(const ordered_json& value);
Result<PathDto> decode_path(std::string_view text);
// null is none.
Result<std::optional<PathModifierDto>> read_path_modifier_payload(const ordered_json& value);

// All five members in order, the enumerations by name, numbers null when not
// finite.
Status write_path_modifier(api_model::JsonSink& sink, const PathModifierDto& modifier);
Result<std::string> path_modifier_text(const PathModifierDto& modifier);

}  // namespace kolvo::cam_client
