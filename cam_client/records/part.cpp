/*
 * Reads parts and their nested records from JSON and manages the chain of parts linked through
 * base. Field tables describe the records, and the same tables serve buffered values, set-aside
 * pairs, event value trees and whole answer texts. Each part owns the next through a unique_ptr,
 * so copying, comparing and destroying are written as loops that handle one link's own members at
 * a time. A member added to PartDto therefore has to be added to the copy, comparison and move
 * assignment code as well as to the table.
 */
#include "cam_client/records/part.h"

#include <utility>

namespace kolvo::cam_client {

// The names must stand in the order of the PivotAnchor enumerators, because a name's position
// becomes the enum value: "BOTTOM_LEFT" is at position 2, and PivotAnchor::BottomLeft is 2.
// Reordering one list alone would give wrong anchors without any error.
const EnumNames& pivot_anchor_names() {
  static const EnumNames names{{"TOP_LEFT", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_RIGHT", "CENTER"}};
  return names;
}

// Bound to the order of ModifierAxis in the same way: "X" is 0 and "Y" is 1.
const EnumNames& modifier_axis_names() {
  static const EnumNames names{{"X", "Y"}};
  return names;
}

Result<PivotAnchor> pivot_anchor_from_name(std::string_view name) {
  // An unknown name returns its failure from here, so the cast below sees only codes that came
  // from the table.
  KOLVO_TRY(std::uint8_t code, pivot_anchor_names().from_name(name));
  return static_cast<PivotAnchor>(code);
}

namespace {

// Every member but the base.
void copy_own_members(PartDto& to, const PartDto& from) {
  // The base is left to the caller, which walks the chain; copying it here would bring back one
  // nested call per link.
  to.id = from.id;
  to.name = from.name;
  to.source = from.source;
  to.modifier = from.modifier;
  to.path_ids = from.path_ids;
  to.path_groups = from.path_groups;
  to.bbox = from.bbox;
  to.width = from.width;
  to.height = from.height;
}

// Numbers are compared exactly, with no tolerance, so widths of 10.0 and 10.0000001 make two parts
// differ.
bool own_members_equal(const PartDto& a, const PartDto& b) {
  return a.id == b.id && a.name == b.name && a.source == b.source && a.modifier == b.modifier &&
         a.path_ids == b.path_ids && a.path_groups == b.path_groups && a.bbox == b.bbox && a.width == b.width &&
         a.height == b.height;
}

}  // namespace

// For a chain A, B, C released from A, link first holds B. The loop moves C out of B and then
// destroys B, whose base is by now null, and the next round destroys C. Left to the default
// destructors, the calls would nest one level per part, and a long chain could exhaust the stack.
void release_base(PartDto& part) {
  // Each link is detached from its successor before it goes, so no
  // destructor below it has anything left to release.
  std::unique_ptr<PartDto> link = std::move(part.base);
  while (link) link = std::move(link->base);
}

// If an allocation throws midway, the links made so far hang from this part's base and are
// released with it.
PartDto::PartDto(const PartDto& other) {
  copy_own_members(*this, other);
  PartDto* into = this;
  for (const PartDto* link = other.base.get(); link; link = link->base.get()) {
    // The link is made empty and then filled. Constructing it from *link would enter this
    // constructor again and copy the rest of the chain recursively.
    into->base = std::make_unique<PartDto>();
    into = into->base.get();
    copy_own_members(*into, *link);
  }
}

// The copy is complete before anything in this part changes, so a throwing allocation leaves the
// part as it was. It also allows part = *part.base, where the source belongs to the chain about to
// be released.
PartDto& PartDto::operator=(const PartDto& other) {
  if (this == &other) return *this;
  PartDto copy(other);
  return *this = std::move(copy);
}

PartDto& PartDto::operator=(PartDto&& other) noexcept {
  // Without this test, moving a part onto itself would release the base it still needs.
  if (this == &other) return *this;
  release_base(*this);
  id = std::move(other.id);
  name = std::move(other.name);
  source = std::move(other.source);
  modifier = std::move(other.modifier);
  base = std::move(other.base);
  path_ids = std::move(other.path_ids);
  path_groups = std::move(other.path_groups);
  // The box and the sizes are plain values and are copied, so the source keeps them, while its
  // base is null after the move.
  bbox = other.bbox;
  width = other.width;
  height = other.height;
  return *this;
}

// Runs for each link as well; one that release_base has already detached has a null base and
// nothing more to release.
PartDto::~PartDto() { release_base(*this); }

// Both chains advance together and must end together. If a chain of two matches the first two
// parts of a chain of three, left is null while right still points at the third part, and the
// result is false.
bool operator==(const PartDto& a, const PartDto& b) {
  const PartDto* left = &a;
  const PartDto* right = &b;
  while (left && right) {
    if (!own_members_equal(*left, *right)) return false;
    left = left->base.get();
    right = right->base.get();
  }
  return left == nullptr && right == nullptr;
}

// Starts at this part, so the result is at least 1; a part whose base has a base of its own gives
// 3.
std::size_t PartDto::chain_length() const {
  std::size_t count = 0;
  for (const PartDto* link = this; link; link = link->base.get()) ++count;
  return count;
}

const CamRecordSpec<PartSource>& part_source_spec() {
  static const CamRecordSpec<PartSource> spec = cam_record<PartSource>(
      "PartSource", {cam_field("kind", FieldNeed::Defaulted, &PartSource::kind, TextForm{}),
                     cam_field("origin_path", FieldNeed::Defaulted, &PartSource::origin_path,
                               OptionalForm<TextForm>{})});
  return spec;
}

// The anchor form takes the address of the name table itself, which is built by the call if need
// be, whereas record forms take the address of a function. Anchor, x and y are independent, and
// nothing here requires or excludes a combination.
const CamRecordSpec<PivotDto>& pivot_spec() {
  static const CamRecordSpec<PivotDto> spec = cam_record<PivotDto>(
      "PivotDto",
      {cam_field("anchor", FieldNeed::Defaulted, &PivotDto::anchor,
                 OptionalForm<EnumForm<PivotAnchor>>{{&pivot_anchor_names()}}),
       cam_field("x", FieldNeed::Defaulted, &PivotDto::x, OptionalForm<F64Form>{}),
       cam_field("y", FieldNeed::Defaulted, &PivotDto::y, OptionalForm<F64Form>{})});
  return spec;
}

// The corners are not optional, so a missing one stays 0.0 and cannot be told from a reported 0. A
// missing box is different: it leaves the part's bbox as none.
const CamRecordSpec<BoundingBoxDto>& bounding_box_spec() {
  static const CamRecordSpec<BoundingBoxDto> spec = cam_record<BoundingBoxDto>(
      "BoundingBoxDto", {cam_field("min_x", FieldNeed::Defaulted, &BoundingBoxDto::min_x, F64Form{}),
                         cam_field("min_y", FieldNeed::Defaulted, &BoundingBoxDto::min_y, F64Form{}),
                         cam_field("max_x", FieldNeed::Defaulted, &BoundingBoxDto::max_x, F64Form{}),
                         cam_field("max_y", FieldNeed::Defaulted, &BoundingBoxDto::max_y, F64Form{})});
  return spec;
}

// A missing scale or rotation stays none rather than becoming 1 or 0, so code that applies a
// modifier has to choose the neutral value itself.
const CamRecordSpec<PartModifierDto>& part_modifier_spec() {
  static const CamRecordSpec<PartModifierDto> spec = cam_record<PartModifierDto>(
      "PartModifierDto",
      {cam_field("type", FieldNeed::Defaulted, &PartModifierDto::type, TextForm{}),
       cam_field("label", FieldNeed::Defaulted, &PartModifierDto::label, TextForm{}),
       cam_field("enabled", FieldNeed::Defaulted, &PartModifierDto::enabled, BoolForm{}),
       cam_field("translate_x", FieldNeed::Defaulted, &PartModifierDto::translate_x, OptionalForm<F64Form>{}),
       cam_field("translate_y", FieldNeed::Defaulted, &PartModifierDto::translate_y, OptionalForm<F64Form>{}),
       cam_field("scale", FieldNeed::Defaulted, &PartModifierDto::scale, OptionalForm<F64Form>{}),
       cam_field("rotation", FieldNeed::Defaulted, &PartModifierDto::rotation, OptionalForm<F64Form>{}),
       cam_field("pivot", FieldNeed::Defaulted, &PartModifierDto::pivot,
                 OptionalForm<RecordForm<PivotDto>>{{&pivot_spec}}),
       cam_field("axis", FieldNeed::Defaulted, &PartModifierDto::axis,
                 OptionalForm<EnumForm<ModifierAxis>>{{&modifier_axis_names()}})});
  return spec;
}

// The table refers to itself through "base". Passing the function's address makes that possible;
// calling part_spec() here would re-enter the initialisation of its own static.
const CamRecordSpec<PartDto>& part_spec() {
  static const CamRecordSpec<PartDto> spec = cam_record<PartDto>(
      "PartDto",
      {cam_field("id", FieldNeed::Defaulted, &PartDto::id, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &PartDto::name, TextForm{}),
       cam_field("source", FieldNeed::Defaulted, &PartDto::source,
                 OptionalForm<RecordForm<PartSource>>{{&part_source_spec}}),
       cam_field("modifier", FieldNeed::Defaulted, &PartDto::modifier,
                 OptionalForm<RecordForm<PartModifierDto>>{{&part_modifier_spec}}),
       cam_field("base", FieldNeed::Defaulted, &PartDto::base, OptionalBoxForm<PartDto>{&part_spec}),
       cam_field("path_ids", FieldNeed::Defaulted, &PartDto::path_ids, ListForm<TextForm>{}),
       cam_field("path_groups", FieldNeed::Defaulted, &PartDto::path_groups,
                 ListForm<RecordForm<PathGroupDto>>{{&path_group_spec}}),
       cam_field("bbox", FieldNeed::Defaulted, &PartDto::bbox,
                 OptionalForm<RecordForm<BoundingBoxDto>>{{&bounding_box_spec}}),
       cam_field("width", FieldNeed::Defaulted, &PartDto::width, F64Form{}),
       cam_field("height", FieldNeed::Defaulted, &PartDto::height, F64Form{})});
  return spec;
}

// Joins two tables over one JSON object: "paths" fills the state and the part's keys fill its part
// member. From {"id":"p1","width":10,"paths":[]}, part.id is "p1", part.width is 10 and paths is
// empty. "path_ids" is a key of the part, not of the state.
const FlattenedSpec<PartStateDto, PartDto>& part_state_spec() {
  static const FlattenedSpec<PartStateDto, PartDto> spec{
      cam_record<PartStateDto>("PartStateDto", {cam_field("paths", FieldNeed::Defaulted, &PartStateDto::paths,
                                                          ListForm<RecordForm<PathDto>>{{&path_spec}})}),
      &PartStateDto::part, &part_spec};
  return spec;
}

// "base" gives 4 and an unknown key gives 10.
std::size_t part_dto_field_index(std::string_view key) { return cam_field_index(part_spec(), key); }
std::size_t part_modifier_dto_field_index(std::string_view key) {
  return cam_field_index(part_modifier_spec(), key);
}

Result<std::unique_ptr<PartDto>> read_part_dto(BufferedValue& value) {
  KOLVO_TRY(PartDto part, read_cam_buffered(part_spec(), value));
  // The move hands the whole base chain to the heap part by pointer, so no link is copied and the
  // local part is left with nothing to release.
  return std::make_unique<PartDto>(std::move(part));
}
Result<PartSource> read_part_source(BufferedValue& value) { return read_cam_buffered(part_source_spec(), value); }
Result<PartModifierDto> read_part_modifier_dto(BufferedValue& value) {
  return read_cam_buffered(part_modifier_spec(), value);
}
Result<BoundingBoxDto> read_bounding_box_dto(BufferedValue& value) {
  return read_cam_buffered(bounding_box_spec(), value);
}
Result<PivotDto> read_pivot_dto(BufferedValue& value) { return read_cam_buffered(pivot_spec(), value); }
// Uses the same name table as pivot_anchor_from_name, so both accept the same five names.
Result<PivotAnchor> read_pivot_anchor(BufferedValue& value) {
  return EnumForm<PivotAnchor>{&pivot_anchor_names()}.buffered(value);
}
Result<ModifierAxis> read_modifier_axis(BufferedValue& value) {
  return EnumForm<ModifierAxis>{&modifier_axis_names()}.buffered(value);
}
Result<std::vector<PathGroupDto>> read_path_group_list(BufferedValue& value) {
  return ListForm<RecordForm<PathGroupDto>>{{&path_group_spec}}.buffered(value);
}
Result<PartDto> read_part_from_pairs(BufferedPairs& pairs) { return read_cam_pairs(part_spec(), pairs); }

Result<PartDto> read_part_payload(const ordered_json& value) { return read_cam_value(part_spec(), value); }
Result<PartStateDto> read_part_state_payload(const ordered_json& value) {
  return read_flattened_value(part_state_spec(), value);
}
Result<PartDto> decode_part(std::string_view text) { return decode_cam_text(part_spec(), text); }
Result<PartStateDto> decode_part_state(std::string_view text) {
  JsonReader in = cam_text_reader(text);
  KOLVO_TRY(PartStateDto state, read_flattened_text(part_state_spec(), in));
  // Has to follow the read: it checks that the text ends after the object, and without it anything
  // trailing would go unnoticed.
  KOLVO_TRY_STATUS(in.finish());
  return state;
}

}  // namespace kolvo::cam_client
