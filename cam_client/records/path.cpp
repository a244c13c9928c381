/*
 * Gives paths and their modifiers value semantics and converts them from JSON, and modifiers back
 * to it. Copy assignment runs through the copy constructor and then the move assignment, while
 * destruction and move assignment both drop the old chain through `release_base`. Reading rests on
 * two field tables built on first use: the path's table refers to the modifier's, which refers to
 * the point's, and the text, value-tree and key-lookup functions share them. Writing spells the
 * modifier out by hand but takes enumeration names from the lists used for reading, so both
 * directions agree on the spellings.
 */
#include "cam_client/records/path.h"

#include "cam_client/decode/cam_writer.h"

namespace kolvo::cam_client {

// The order must follow `ModifierStyle`: writing indexes this list by the enumerator's value, and
// reading casts the code found here back to the enumerator. LongWall has the value 3, and
// "LONG_WALL" stands at index 3.
const EnumNames& modifier_style_names() {
  static const EnumNames names{{"CORNER", "HORIZONTAL", "VERTICAL", "LONG_WALL", "SHORT_WALL"}};
  return names;
}

// Kept in the order of `CutSide` for the same reason: Inside is 0 and Outside is 1.
const EnumNames& cut_side_names() {
  static const EnumNames names{{"INSIDE", "OUTSIDE"}};
  return names;
}

namespace {

// Every member but the base.
void copy_own_members(PathDto& to, const PathDto& from) {
  // A member added to `PathDto` must also be added here, in `own_members_equal` and in the move
  // assignment, or copies would lose it and comparisons would ignore it.
  to.id = from.id;
  to.name = from.name;
  to.closed = from.closed;
  to.attributes = from.attributes;
  to.modifier = from.modifier;
  to.direction = from.direction;
  to.length = from.length;
}

// Doubles compare by value, so a path whose length is NaN is unequal even to its own copy.
bool own_members_equal(const PathDto& a, const PathDto& b) {
  return a.id == b.id && a.name == b.name && a.closed == b.closed && a.attributes == b.attributes &&
         a.modifier == b.modifier && a.direction == b.direction && a.length == b.length;
}

// Copies the chain under `from` into `to`'s base, one link at a time.
void copy_chain(PathDto& to, const PathDto& from) {
  PathDto* into = &to;
  for (const PathDto* link = from.base.get(); link; link = link->base.get()) {
    // The new link is hung in place before it is filled, so an exception halfway leaves a
    // well-formed partial chain that its owner releases.
    into->base = std::make_unique<PathDto>();
    into = into->base.get();
    copy_own_members(*into, *link);
  }
}

}  // namespace

// The move assignment empties `link->base` before the old link is deleted. That link's destructor
// calls back into this function, finds a null base and returns, so the call depth stays constant
// for a chain of any length. On return `path.base` is null.
void release_base(PathDto& path) {
  // Each link is detached from its successor before it goes, so no
  // destructor below it has anything left to release.
  std::unique_ptr<PathDto> link = std::move(path.base);
  while (link) link = std::move(link->base);
}

// The members start at their defaults, so `base` is null when the chain is copied in and stays
// null if `other` has none.
PathDto::PathDto(const PathDto& other) {
  copy_own_members(*this, other);
  copy_chain(*this, other);
}

// The copy is complete before anything of this path is released. An exception while copying
// therefore leaves the target unchanged, and assigning a path from a link of its own chain still
// reads live data.
PathDto& PathDto::operator=(const PathDto& other) {
  if (this == &other) return *this;
  PathDto copy(other);
  return *this = std::move(copy);
}

PathDto& PathDto::operator=(PathDto&& other) noexcept {
  if (this == &other) return *this;
  release_base(*this);
  id = std::move(other.id);
  name = std::move(other.name);
  closed = other.closed;
  attributes = std::move(other.attributes);
  modifier = std::move(other.modifier);
  base = std::move(other.base);
  direction = std::move(other.direction);
  length = other.length;
  return *this;
}

PathDto::~PathDto() { release_base(*this); }

// Walks both chains in step and stops at the first differing pair.
bool operator==(const PathDto& a, const PathDto& b) {
  const PathDto* left = &a;
  const PathDto* right = &b;
  while (left && right) {
    if (!own_members_equal(*left, *right)) return false;
    left = left->base.get();
    right = right->base.get();
  }
  // The loop ends when either chain runs out, so equality needs both to have ended. With chains of
  // 2 and 3 links that agree so far, `left` is null and `right` is not, which gives false.
  return left == nullptr && right == nullptr;
}

std::size_t PathDto::chain_length() const {
  std::size_t count = 0;
  for (const PathDto* link = this; link; link = link->base.get()) ++count;
  return count;
}

// Style is the one field marked as required. The table is a function-local static, so it is built
// once, on the first call, and the returned reference stays valid afterwards.
const CamRecordSpec<PathModifierDto>& path_modifier_spec() {
  static const CamRecordSpec<PathModifierDto> spec = cam_record<PathModifierDto>(
      "PathModifierDto",
      {cam_field("style", FieldNeed::Required, &PathModifierDto::style,
                 EnumForm<ModifierStyle>{&modifier_style_names()}),
       cam_field("diameter", FieldNeed::Defaulted, &PathModifierDto::diameter, F64Form{}),
       cam_field_null_default("cut_side", &PathModifierDto::cut_side, EnumForm<CutSide>{&cut_side_names()}),
       cam_field_null_default("fillet_ratio", &PathModifierDto::fillet_ratio, F64Form{}),
       cam_field_null_default("corner_markers", &PathModifierDto::corner_markers,
                              ListForm<RecordForm<Vec3>>{{&vec3_spec}})});
  return spec;
}

// The base field describes itself with this same table. It is given the function's address and not
// its result, because calling `path_spec` here would re-enter the initialization of its own
// static.
const CamRecordSpec<PathDto>& path_spec() {
  static const CamRecordSpec<PathDto> spec = cam_record<PathDto>(
      "PathDto",
      {cam_field("id", FieldNeed::Defaulted, &PathDto::id, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &PathDto::name, OptionalForm<TextForm>{}),
       cam_field("closed", FieldNeed::Defaulted, &PathDto::closed, BoolForm{}),
       cam_field("attributes", FieldNeed::Defaulted, &PathDto::attributes, TextMapForm{}),
       cam_field("modifier", FieldNeed::Defaulted, &PathDto::modifier,
                 OptionalForm<RecordForm<PathModifierDto>>{{&path_modifier_spec}}),
       cam_field("base", FieldNeed::Defaulted, &PathDto::base, OptionalBoxForm<PathDto>{&path_spec}),
       cam_field("direction", FieldNeed::Defaulted, &PathDto::direction, OptionalForm<TextForm>{}),
       cam_field("length", FieldNeed::Defaulted, &PathDto::length, F64Form{})});
  return spec;
}

// The result follows the order of the table's entries, so moving one changes the indexes callers
// see: "closed" is 2 today.
std::size_t path_dto_field_index(std::string_view key) { return cam_field_index(path_spec(), key); }
std::size_t path_modifier_dto_field_index(std::string_view key) {
  return cam_field_index(path_modifier_spec(), key);
}
Result<ModifierStyle> path_modifier_style_from_name(std::string_view name) {
  KOLVO_TRY(std::uint8_t code, modifier_style_names().from_name(name));
  return static_cast<ModifierStyle>(code);
}

Result<PathDto> read_path_dto(JsonReader& in) { return read_cam_text(path_spec(), in); }
Result<std::optional<PathModifierDto>> read_path_modifier(JsonReader& in) {
  return OptionalForm<RecordForm<PathModifierDto>>{{&path_modifier_spec}}.text(in);
}
Result<ModifierStyle> read_path_modifier_style(JsonReader& in) {
  return EnumForm<ModifierStyle>{&modifier_style_names()}.text(in);
}
// A null must be consumed as well as recognized, or the reader would still stand on it when the
// next value is due. Inside is also the member's default, so this agrees with reading the whole
// modifier.
Result<CutSide> read_cut_side(JsonReader& in) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind == api_model::JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return CutSide::Inside;
  }
  return EnumForm<CutSide>{&cut_side_names()}.text(in);
}

Result<PathDto> read_path_payload(const ordered_json& value) { return read_cam_value(path_spec(), value); }
Result<PathDto> decode_path(std::string_view text) { return decode_cam_text(path_spec(), text); }

Result<std::optional<PathModifierDto>> read_path_modifier_payload(const ordered_json& value) {
  return OptionalForm<RecordForm<PathModifierDto>>{{&path_modifier_spec}}.value(value);
}

// Both enumerations index their name lists directly, so each must hold a declared enumerator.
Status write_path_modifier(api_model::JsonSink& sink, const PathModifierDto& modifier) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(
      api_model::json_field_str(object, "style", modifier_style_names().names[static_cast<int>(modifier.style)]));
  KOLVO_TRY_STATUS(cam_field_f64(object, "diameter", modifier.diameter));
  KOLVO_TRY_STATUS(
      api_model::json_field_str(object, "cut_side", cut_side_names().names[static_cast<int>(modifier.cut_side)]));
  KOLVO_TRY_STATUS(cam_field_f64(object, "fillet_ratio", modifier.fillet_ratio));
  KOLVO_TRY_STATUS(object.key("corner_markers"));
  api_model::ArrayWriter markers(sink);
  for (const Vec3& point : modifier.corner_markers) {
    KOLVO_TRY_STATUS(markers.next());
    KOLVO_TRY_STATUS(write_vec3(sink, point));
  }
  // The array must be closed before the object, since both write to the same sink.
  KOLVO_TRY_STATUS(api_model::json_end_array(markers));
  return api_model::json_end_object(object);
}

// The text is taken only after the write has succeeded; a failure returns the status and no
// partial text.
Result<std::string> path_modifier_text(const PathModifierDto& modifier) {
  api_model::JsonSink sink;
  KOLVO_TRY_STATUS(write_path_modifier(sink, modifier));
  return std::move(sink).take();
}

}  // namespace kolvo::cam_client
