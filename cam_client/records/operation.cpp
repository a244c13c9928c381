/*
 * Describes the operation records as tables of fields and turns JSON into records by running a
 * table against the input. An entry ties a JSON key to a member and to a form that reads that kind
 * of value; a nested record is named by the address of its own table function. Answer text from a
 * JsonReader and event data in an ordered_json tree go through the same tables, so both use the
 * same keys and forms. Writing does not use the tables: the write functions list their members by
 * hand and stop at the first failing status, so a new member of a written record has to be added
 * in both places.
 */
#include "cam_client/records/operation.h"

#include <utility>

#include "cam_client/decode/cam_writer.h"

namespace kolvo::cam_client {

namespace {

using OptText = OptionalForm<TextForm>;
using OptF64 = OptionalForm<F64Form>;
using RefForm = RecordForm<PathRefDto>;
using RefList = ListForm<RefForm>;

}  // namespace

// Built on the first call and kept until the program ends, as are the other tables here, so the
// returned reference stays valid. Other tables hold this function's address rather than the table,
// which removes any dependence on which one is built first.
const CamRecordSpec<PathRefDto>& path_ref_spec() {
  static const CamRecordSpec<PathRefDto> spec = cam_record<PathRefDto>(
      "PathRefDto", {cam_field("part_id", FieldNeed::Defaulted, &PathRefDto::part_id, TextForm{}),
                     cam_field("path_id", FieldNeed::Defaulted, &PathRefDto::path_id, TextForm{})});
  return spec;
}

// The tag maps use an optional form, so null gives none and {} gives a map with no entries.
// write_path_selector keeps the two apart on the way out, as null and {}.
const CamRecordSpec<PathSelectorDto>& path_selector_spec() {
  using S = PathSelectorDto;
  static const CamRecordSpec<S> spec = cam_record<S>(
      "PathSelectorDto",
      {cam_field("include_tags", FieldNeed::Defaulted, &S::include_tags, OptionalForm<TextMapForm>{}),
       cam_field("exclude_tags", FieldNeed::Defaulted, &S::exclude_tags, OptionalForm<TextMapForm>{}),
       cam_field("name_include", FieldNeed::Defaulted, &S::name_include, OptText{}),
       cam_field("name_exclude", FieldNeed::Defaulted, &S::name_exclude, OptText{}),
       cam_field("part_name_include", FieldNeed::Defaulted, &S::part_name_include, OptText{}),
       cam_field("part_name_exclude", FieldNeed::Defaulted, &S::part_name_exclude, OptText{})});
  return spec;
}

// The braces of the positions form follow its nesting: the outer pair fills the optional, the next
// the list, and the innermost the record form, which holds the address of vec3_spec.
const CamRecordSpec<TabsSpecDto>& tabs_spec_spec() {
  using T = TabsSpecDto;
  static const CamRecordSpec<T> spec = cam_record<T>(
      "TabsSpecDto",
      {cam_field("mode", FieldNeed::Defaulted, &T::mode, TextForm{}),
       cam_field("count", FieldNeed::Defaulted, &T::count, OptionalForm<I32Form>{}),
       cam_field("width", FieldNeed::Defaulted, &T::width, OptF64{}),
       cam_field("height", FieldNeed::Defaulted, &T::height, OptF64{}),
       cam_field("positions", FieldNeed::Defaulted, &T::positions,
                 OptionalForm<ListForm<RecordForm<Vec3>>>{{{&vec3_spec}}}),
       cam_field("split_faces", FieldNeed::Defaulted, &T::split_faces, BoolForm{})});
  return spec;
}

// Order matters, because operation_dto_field_index reports positions in this list: "id" is 0,
// "resolved" is 10 and "image_attached" is 18. "resolved" and "validation" go through
// cam_field_null_default since their members have no none state to hold a null. "islands" has no
// such allowance, so a null there reaches the list form, which takes nothing but an array.
const CamRecordSpec<OperationDto>& operation_spec() {
  using O = OperationDto;
  static const CamRecordSpec<O> spec = cam_record<O>(
      "OperationDto",
      {cam_field("id", FieldNeed::Defaulted, &O::id, TextForm{}),
       cam_field("type", FieldNeed::Defaulted, &O::type, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &O::name, TextForm{}),
       cam_field("enabled", FieldNeed::Defaulted, &O::enabled, BoolForm{}),
       cam_field("effective_enabled", FieldNeed::Defaulted, &O::effective_enabled, BoolForm{}),
       cam_field("parent_group_id", FieldNeed::Defaulted, &O::parent_group_id, OptText{}),
       cam_field("tool_preset_id", FieldNeed::Defaulted, &O::tool_preset_id, OptText{}),
       cam_field("edge", FieldNeed::Defaulted, &O::edge, OptionalForm<RefForm>{{&path_ref_spec}}),
       cam_field("islands", FieldNeed::Defaulted, &O::islands, RefList{{&path_ref_spec}}),
       cam_field("properties", FieldNeed::Defaulted, &O::properties, JsonObjectForm{}),
       cam_field_null_default("resolved", &O::resolved, JsonObjectForm{}),
       cam_field("tabs", FieldNeed::Defaulted, &O::tabs, OptionalForm<RecordForm<TabsSpecDto>>{{&tabs_spec_spec}}),
       cam_field("selector", FieldNeed::Defaulted, &O::selector,
                 OptionalForm<RecordForm<PathSelectorDto>>{{&path_selector_spec}}),
       cam_field_null_default("validation", &O::validation, ListForm<TextForm>{}),
       cam_field("entry_point", FieldNeed::Defaulted, &O::entry_point, OptionalForm<RecordForm<Vec3>>{{&vec3_spec}}),
       cam_field("op_entry_strategy", FieldNeed::Defaulted, &O::op_entry_strategy,
                 OptionalForm<RecordForm<EntryStrategyDto>>{{&entry_strategy_spec}}),
       cam_field("matched_paths", FieldNeed::Defaulted, &O::matched_paths,
                 OptionalForm<RefList>{{{&path_ref_spec}}}),
       cam_field("surface_attached", FieldNeed::Defaulted, &O::surface_attached, BoolForm{}),
       cam_field("image_attached", FieldNeed::Defaulted, &O::image_attached, BoolForm{})});
  return spec;
}

// The cutting settings are optional so that a group which leaves one out differs from a group that
// sets 0 or false: spring_pass can be none, false or true, while expanded has two states and
// starts false. The entry strategy is the same record as in an operation, but its key is
// "entry_strategy" here and "op_entry_strategy" there.
const CamRecordSpec<GroupDto>& group_spec() {
  using G = GroupDto;
  static const CamRecordSpec<G> spec = cam_record<G>(
      "GroupDto",
      {cam_field("id", FieldNeed::Defaulted, &G::id, TextForm{}),
       cam_field("type", FieldNeed::Defaulted, &G::type, TextForm{}),
       cam_field("child_ids", FieldNeed::Defaulted, &G::child_ids, ListForm<TextForm>{}),
       cam_field("tool_preset_id", FieldNeed::Defaulted, &G::tool_preset_id, OptText{}),
       cam_field("h_feed_rate", FieldNeed::Defaulted, &G::h_feed_rate, OptF64{}),
       cam_field("v_feed_rate", FieldNeed::Defaulted, &G::v_feed_rate, OptF64{}),
       cam_field("depth_of_cut", FieldNeed::Defaulted, &G::depth_of_cut, OptF64{}),
       cam_field("stepover", FieldNeed::Defaulted, &G::stepover, OptF64{}),
       cam_field("rpm", FieldNeed::Defaulted, &G::rpm, OptionalForm<I32Form>{}),
       cam_field("direction", FieldNeed::Defaulted, &G::direction, OptText{}),
       cam_field("coolant", FieldNeed::Defaulted, &G::coolant, OptText{}),
       cam_field("finish_pass", FieldNeed::Defaulted, &G::finish_pass, OptF64{}),
       cam_field("spring_pass", FieldNeed::Defaulted, &G::spring_pass, OptionalForm<BoolForm>{}),
       cam_field("clear_shoulders", FieldNeed::Defaulted, &G::clear_shoulders, OptionalForm<BoolForm>{}),
       cam_field("expanded", FieldNeed::Defaulted, &G::expanded, BoolForm{}),
       cam_field("auto_optimize", FieldNeed::Defaulted, &G::auto_optimize, BoolForm{}),
       cam_field("entry_strategy", FieldNeed::Defaulted, &G::entry_strategy,
                 OptionalForm<RecordForm<EntryStrategyDto>>{{&entry_strategy_spec}}),
       cam_field("lead_type", FieldNeed::Defaulted, &G::lead_type, OptText{}),
       cam_field("lead_radius", FieldNeed::Defaulted, &G::lead_radius, OptF64{}),
       cam_field("lead_length", FieldNeed::Defaulted, &G::lead_length, OptF64{}),
       cam_field("lead_overlap", FieldNeed::Defaulted, &G::lead_overlap, OptF64{}),
       cam_field("side", FieldNeed::Defaulted, &G::side, OptText{})});
  return spec;
}

// "edge" gives 7 and an unknown key gives 19, one past the last field, so a result has to be
// compared with the field count before it is used as an index. Inserting a field shifts the index
// of those after it.
std::size_t operation_dto_field_index(std::string_view key) { return cam_field_index(operation_spec(), key); }
std::size_t tabs_spec_dto_field_index(std::string_view key) { return cam_field_index(tabs_spec_spec(), key); }
std::size_t path_selector_dto_field_index(std::string_view key) {
  return cam_field_index(path_selector_spec(), key);
}
// "rpm" gives 8, "side", the last field, gives 21, and an unknown key gives 22.
std::size_t group_dto_field_index(std::string_view key) { return cam_field_index(group_spec(), key); }

// The text readers here make no finish() call, so whatever follows the value is left to the
// caller. That lets them read a value in the middle of a larger document.
Result<PathRefDto> read_path_ref(JsonReader& in) { return read_cam_text(path_ref_spec(), in); }
Result<std::optional<PathRefDto>> read_opt_path_ref(JsonReader& in) {
  // The form is made anew on each call but holds just the address of the table function, so the
  // table itself is not rebuilt.
  return OptionalForm<RefForm>{{&path_ref_spec}}.text(in);
}
Result<std::vector<PathRefDto>> read_path_ref_list(JsonReader& in) { return RefList{{&path_ref_spec}}.text(in); }
// null gives none, while [] gives a vector of size 0. For matched_paths that separates paths that
// were not reported from a report of no paths.
Result<std::optional<std::vector<PathRefDto>>> read_opt_path_ref_list(JsonReader& in) {
  return OptionalForm<RefList>{{{&path_ref_spec}}}.text(in);
}
Result<std::optional<PathSelectorDto>> read_opt_path_selector(JsonReader& in) {
  return OptionalForm<RecordForm<PathSelectorDto>>{{&path_selector_spec}}.text(in);
}
Result<std::optional<TabsSpecDto>> read_opt_tabs_spec(JsonReader& in) {
  return OptionalForm<RecordForm<TabsSpecDto>>{{&tabs_spec_spec}}.text(in);
}
Result<TextMap> read_text_map(JsonReader& in) { return TextMapForm{}.text(in); }
Result<std::optional<TextMap>> read_opt_text_map(JsonReader& in) { return OptionalForm<TextMapForm>{}.text(in); }
// Uses the same form as the positions field of tabs_spec_spec, so a list read alone and one inside
// a tabs record follow the same rules.
Result<std::optional<std::vector<Vec3>>> read_opt_vec3_list(JsonReader& in) {
  return OptionalForm<ListForm<RecordForm<Vec3>>>{{{&vec3_spec}}}.text(in);
}
Result<std::optional<Vec3>> read_opt_vec3(JsonReader& in) {
  return OptionalForm<RecordForm<Vec3>>{{&vec3_spec}}.text(in);
}
Result<OperationDto> read_operation_dto(JsonReader& in) { return read_cam_text(operation_spec(), in); }
Result<std::vector<OperationDto>> read_operation_list(JsonReader& in) {
  return ListForm<RecordForm<OperationDto>>{{&operation_spec}}.text(in);
}
Result<std::vector<GroupDto>> read_group_list(JsonReader& in) {
  return ListForm<RecordForm<GroupDto>>{{&group_spec}}.text(in);
}

// The argument type picks between this overload and the JsonReader one. Both build the same form
// and differ in calling value or text, so a change to the element form belongs in both.
Result<std::vector<GroupDto>> read_group_list(const ordered_json& value) {
  return ListForm<RecordForm<GroupDto>>{{&group_spec}}.value(value);
}

Result<std::vector<OperationDto>> read_operation_list(const ordered_json& value) {
  return ListForm<RecordForm<OperationDto>>{{&operation_spec}}.value(value);
}

Result<GroupDto> read_group_dto(const ordered_json& value) { return read_cam_value(group_spec(), value); }
Result<EntryStrategyDto> read_entry_strategy_dto(const ordered_json& value) {
  return read_cam_value(entry_strategy_spec(), value);
}
Result<OperationDto> read_operation_payload(const ordered_json& value) {
  return read_cam_value(operation_spec(), value);
}
// The result has no none state, so null cannot come back as none here as it does from
// read_opt_tabs_spec.
Result<TabsSpecDto> read_tabs_spec_payload(const ordered_json& value) {
  return read_cam_value(tabs_spec_spec(), value);
}
// Goes through the optional form rather than read_cam_value, so that a null is a successful result
// holding none and not a selector with six unset members.
Result<std::optional<PathSelectorDto>> read_path_selector_payload(const ordered_json& value) {
  return OptionalForm<RecordForm<PathSelectorDto>>{{&path_selector_spec}}.value(value);
}

// The two keys have to match those in path_ref_spec for a written reference to read back equal.
Status write_path_ref(api_model::JsonSink& sink, const PathRefDto& ref) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "part_id", ref.part_id));
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "path_id", ref.path_id));
  return api_model::json_end_object(object);
}

// Writes one value in either case, so a caller can put the key first without knowing whether there
// is a reference. Writing nothing for none would leave that key without a value.
Status write_opt_path_ref(api_model::JsonSink& sink, const std::optional<PathRefDto>& ref) {
  return ref ? write_path_ref(sink, *ref) : sink.null();
}

Status write_path_ref_list(api_model::JsonSink& sink, const std::vector<PathRefDto>& refs) {
  api_model::ArrayWriter array(sink);
  for (const PathRefDto& ref : refs) {
    // Comes before each element, the first included, so that the array writer knows where an
    // element starts. An empty list skips the loop and still ends its array.
    KOLVO_TRY_STATUS(array.next());
    KOLVO_TRY_STATUS(write_path_ref(sink, ref));
  }
  return api_model::json_end_array(array);
}

namespace {

// The key goes out before the value is looked at, so it is present even for none. cam_number turns
// a NaN or infinite number into null, which after reading back cannot be told from none.
Status write_opt_number(api_model::ObjectWriter& object, std::string_view name, const std::optional<double>& value) {
  KOLVO_TRY_STATUS(object.key(name));
  return value ? cam_number(object.sink(), *value) : object.sink().null();
}

// An empty string is still written as a string; only none becomes null.
Status write_opt_text(api_model::ObjectWriter& object, std::string_view name,
                      const std::optional<std::string>& value) {
  KOLVO_TRY_STATUS(object.key(name));
  return value ? object.sink().string(*value) : object.sink().null();
}

Status write_opt_text_map(api_model::ObjectWriter& object, std::string_view name, const std::optional<TextMap>& map) {
  KOLVO_TRY_STATUS(object.key(name));
  if (!map) return object.sink().null();
  // This object shares its sink with the outer one, so it has to be ended before the outer object
  // gets its next key. It is the one object written here that can have no members, and its writer
  // learns at construction whether that is so.
  api_model::ObjectWriter entries(object.sink(), map->empty());
  // std::map iterates in key order, so equal maps give the same text whatever order their entries
  // were added in.
  for (const auto& [key, text] : *map) KOLVO_TRY_STATUS(api_model::json_field_str(entries, key, text));
  return api_model::json_end_object(entries);
}

}  // namespace

// With count 4, width 2.5 and the other optionals unset, the members after mode are "count":4,
// "width":2.5, "height":null and "positions":null.
Status write_tabs_spec(api_model::JsonSink& sink, const TabsSpecDto& tabs) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "mode", tabs.mode));
  KOLVO_TRY_STATUS(api_model::json_field_opt_i32(object, "count", tabs.count));
  KOLVO_TRY_STATUS(write_opt_number(object, "width", tabs.width));
  KOLVO_TRY_STATUS(write_opt_number(object, "height", tabs.height));
  // Both branches need the key, so it is written first; each branch then supplies one value. The
  // array must be ended before another key is added to the object, as both writers use the same
  // sink.
  KOLVO_TRY_STATUS(object.key("positions"));
  if (tabs.positions) {
    api_model::ArrayWriter positions(sink);
    for (const Vec3& point : *tabs.positions) {
      KOLVO_TRY_STATUS(positions.next());
      KOLVO_TRY_STATUS(write_vec3(sink, point));
    }
    KOLVO_TRY_STATUS(api_model::json_end_array(positions));
  } else {
    KOLVO_TRY_STATUS(sink.null());
  }
  // Leaving the key out loses nothing, because a record read without it keeps the member's initial
  // false.
  if (tabs.split_faces) KOLVO_TRY_STATUS(api_model::json_field_bool(object, "split_faces", true));
  return api_model::json_end_object(object);
}

Status write_opt_tabs_spec(api_model::JsonSink& sink, const std::optional<TabsSpecDto>& tabs) {
  return tabs ? write_tabs_spec(sink, *tabs) : sink.null();
}

// All six keys go out even when nothing is set, so a blank selector is an object of six nulls,
// while write_opt_path_selector writes a missing selector as a single null.
Status write_path_selector(api_model::JsonSink& sink, const PathSelectorDto& selector) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(write_opt_text_map(object, "include_tags", selector.include_tags));
  KOLVO_TRY_STATUS(write_opt_text_map(object, "exclude_tags", selector.exclude_tags));
  KOLVO_TRY_STATUS(write_opt_text(object, "name_include", selector.name_include));
  KOLVO_TRY_STATUS(write_opt_text(object, "name_exclude", selector.name_exclude));
  KOLVO_TRY_STATUS(write_opt_text(object, "part_name_include", selector.part_name_include));
  KOLVO_TRY_STATUS(write_opt_text(object, "part_name_exclude", selector.part_name_exclude));
  return api_model::json_end_object(object);
}

Status write_opt_path_selector(api_model::JsonSink& sink, const std::optional<PathSelectorDto>& selector) {
  return selector ? write_path_selector(sink, *selector) : sink.null();
}

}  // namespace kolvo::cam_client
