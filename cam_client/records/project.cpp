/*
 * Describes a project and the records nested in it as field tables, and reads them from text,
 * buffered values or event trees. The project's table sits on top and reaches the others, and the
 * point tables, through function addresses, so each is built once when first needed. The small
 * readers apply a table, or a form built from one, to a single value. Only entry strategies and
 * waste areas are written here, each by a writer that works on a caller's sink and a wrapper that
 * returns the finished text.
 */
#include "cam_client/records/project.h"

#include <utility>

#include "cam_client/decode/cam_writer.h"

namespace kolvo::cam_client {

// The ramp angle is optional, so an angle of zero stays distinct from no angle at all.
const CamRecordSpec<EntryStrategyDto>& entry_strategy_spec() {
  static const CamRecordSpec<EntryStrategyDto> spec = cam_record<EntryStrategyDto>(
      "EntryStrategyDto",
      {cam_field("type", FieldNeed::Defaulted, &EntryStrategyDto::type, TextForm{}),
       cam_field("ramp_angle", FieldNeed::Defaulted, &EntryStrategyDto::ramp_angle, OptionalForm<F64Form>{})});
  return spec;
}

// The z tolerance is accepted under two spellings, "arc_fit_z_tolerance" and "arc_fit_ztolerance",
// which fill the same member. The alias belongs to that one entry and must stay wrapped around it;
// a second entry would shift the indexes of the fields after it.
const CamRecordSpec<OptimizationConfigDto>& optimization_config_spec() {
  using O = OptimizationConfigDto;
  static const CamRecordSpec<O> spec = cam_record<O>(
      "OptimizationConfigDto",
      {cam_field("cross_operation_ordering_enabled", FieldNeed::Defaulted, &O::cross_operation_ordering_enabled,
                 BoolForm{}),
       cam_field("collinear_tolerance", FieldNeed::Defaulted, &O::collinear_tolerance, F64Form{}),
       cam_field("arc_fit_xy_tolerance", FieldNeed::Defaulted, &O::arc_fit_xy_tolerance, F64Form{}),
       with_alias(cam_field("arc_fit_z_tolerance", FieldNeed::Defaulted, &O::arc_fit_z_tolerance, F64Form{}),
                  "arc_fit_ztolerance"),
       cam_field("arc_fit_min_arc_length", FieldNeed::Defaulted, &O::arc_fit_min_arc_length, F64Form{}),
       cam_field("arc_fit_min_arc_angle", FieldNeed::Defaulted, &O::arc_fit_min_arc_angle, F64Form{}),
       cam_field("voxel_resolution", FieldNeed::Defaulted, &O::voxel_resolution, F64Form{}),
       cam_field("auto_voxel_resolution", FieldNeed::Defaulted, &O::auto_voxel_resolution, BoolForm{})});
  return spec;
}

// The pins are two-coordinate points, so each may be given as an object or as an [x, y] array, as
// the point table allows.
const CamRecordSpec<TwoSidedDto>& two_sided_spec() {
  static const CamRecordSpec<TwoSidedDto> spec = cam_record<TwoSidedDto>(
      "TwoSidedDto", {cam_field("turn", FieldNeed::Defaulted, &TwoSidedDto::turn, TextForm{}),
                      cam_field("pins", FieldNeed::Defaulted, &TwoSidedDto::pins, ListForm<RecordForm<Vec2>>{{&vec2_spec}}),
                      cam_field("hole_diameter", FieldNeed::Defaulted, &TwoSidedDto::hole_diameter, F64Form{}),
                      cam_field("pitch", FieldNeed::Defaulted, &TwoSidedDto::pitch, F64Form{})});
  return spec;
}

// The side is kept as plain text and not mapped to an enumeration, so a spelling is not checked
// here. The same three keys are written by `write_waste_area`; a change to one needs the other.
const CamRecordSpec<WasteAreaDto>& waste_area_spec() {
  static const CamRecordSpec<WasteAreaDto> spec = cam_record<WasteAreaDto>(
      "WasteAreaDto", {cam_field("path_ids", FieldNeed::Defaulted, &WasteAreaDto::path_ids, ListForm<TextForm>{}),
                       cam_field("end_depth", FieldNeed::Defaulted, &WasteAreaDto::end_depth, F64Form{}),
                       cam_field("side", FieldNeed::Defaulted, &WasteAreaDto::side, TextForm{})});
  return spec;
}

// The shape and the frame are plain text, and no entry ties the shape to the fields that go with
// it. Corners, radius and path id are read independently, so a caller must look at the shape to
// know which of them matter.
const CamRecordSpec<KeepOutDto>& keep_out_spec() {
  using K = KeepOutDto;
  static const CamRecordSpec<K> spec = cam_record<K>(
      "KeepOutDto", {cam_field("id", FieldNeed::Defaulted, &K::id, TextForm{}),
                     cam_field("name", FieldNeed::Defaulted, &K::name, TextForm{}),
                     cam_field("shape", FieldNeed::Defaulted, &K::shape, TextForm{}),
                     cam_field("x0", FieldNeed::Defaulted, &K::x0, F64Form{}),
                     cam_field("y0", FieldNeed::Defaulted, &K::y0, F64Form{}),
                     cam_field("x1", FieldNeed::Defaulted, &K::x1, F64Form{}),
                     cam_field("y1", FieldNeed::Defaulted, &K::y1, F64Form{}),
                     cam_field("radius", FieldNeed::Defaulted, &K::radius, F64Form{}),
                     cam_field("path_id", FieldNeed::Defaulted, &K::path_id, OptionalForm<TextForm>{}),
                     cam_field("bottom", FieldNeed::Defaulted, &K::bottom, F64Form{}),
                     cam_field("top", FieldNeed::Defaulted, &K::top, F64Form{}),
                     cam_field("margin", FieldNeed::Defaulted, &K::margin, F64Form{}),
                     cam_field("frame", FieldNeed::Defaulted, &K::frame, TextForm{})});
  return spec;
}

// The form of each entry must match its member's type: the revision is 64-bit while the client and
// subscriber counts are 32-bit. The entry strategy and two-sided records are optional, so null
// reads as none, whereas the optimization record is a plain member that is present in every
// project. The stock has three coordinates and the xy zero two.
const CamRecordSpec<ProjectDto>& project_spec() {
  using P = ProjectDto;
  using OptText = OptionalForm<TextForm>;
  static const CamRecordSpec<P> spec = cam_record<P>(
      "ProjectDto",
      {cam_field("id", FieldNeed::Defaulted, &P::id, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &P::name, TextForm{}),
       cam_field("path", FieldNeed::Defaulted, &P::path, OptText{}),
       cam_field("revision", FieldNeed::Defaulted, &P::revision, I64Form{}),
       cam_field("dirty", FieldNeed::Defaulted, &P::dirty, BoolForm{}),
       cam_field("clients", FieldNeed::Defaulted, &P::clients, I32Form{}),
       cam_field("subscribers", FieldNeed::Defaulted, &P::subscribers, I32Form{}),
       cam_field("machine_id", FieldNeed::Defaulted, &P::machine_id, OptText{}),
       cam_field("material", FieldNeed::Defaulted, &P::material, OptText{}),
       cam_field("stock", FieldNeed::Defaulted, &P::stock, RecordForm<Vec3>{&vec3_spec}),
       cam_field("xy_zero", FieldNeed::Defaulted, &P::xy_zero, RecordForm<Vec2>{&vec2_spec}),
       cam_field("clearance", FieldNeed::Defaulted, &P::clearance, F64Form{}),
       cam_field("safe_z", FieldNeed::Defaulted, &P::safe_z, F64Form{}),
       cam_field("skim_lifts", FieldNeed::Defaulted, &P::skim_lifts, BoolForm{}),
       cam_field("notes", FieldNeed::Defaulted, &P::notes, OptText{}),
       cam_field("entry_strategy", FieldNeed::Defaulted, &P::entry_strategy,
                 OptionalForm<RecordForm<EntryStrategyDto>>{{&entry_strategy_spec}}),
       cam_field("optimization", FieldNeed::Defaulted, &P::optimization,
                 RecordForm<OptimizationConfigDto>{&optimization_config_spec}),
       cam_field("z_datum", FieldNeed::Defaulted, &P::z_datum, TextForm{}),
       cam_field("work_offset", FieldNeed::Defaulted, &P::work_offset, OptText{}),
       cam_field("back_work_offset", FieldNeed::Defaulted, &P::back_work_offset, OptText{}),
       cam_field("two_sided", FieldNeed::Defaulted, &P::two_sided,
                 OptionalForm<RecordForm<TwoSidedDto>>{{&two_sided_spec}}),
       cam_field("waste_areas", FieldNeed::Defaulted, &P::waste_areas,
                 ListForm<RecordForm<WasteAreaDto>>{{&waste_area_spec}}),
       cam_field("keep_outs", FieldNeed::Defaulted, &P::keep_outs,
                 ListForm<RecordForm<KeepOutDto>>{{&keep_out_spec}})});
  return spec;
}

// The index is the entry's position in the table, so "collinear_tolerance" gives 1.
std::size_t optimization_config_field_index(std::string_view key) {
  return cam_field_index(optimization_config_spec(), key);
}
// Searches the keep-out table, despite the general name; waste areas have no such lookup here. For
// example, "x0" gives 3, after the id, name and shape.
std::size_t area_dto_field_index(std::string_view key) { return cam_field_index(keep_out_spec(), key); }
// Positions count from zero in table order: "id" gives 0 and "keep_outs", the last entry, gives
// 22. Inserting an entry renumbers those behind it.
std::size_t project_dto_field_index(std::string_view key) { return cam_field_index(project_spec(), key); }

// The value is passed by non-const reference because reading takes it over, so the caller should
// not read it again.
Result<EntryStrategyDto> read_entry_strategy_dto(BufferedValue& value) {
  return read_cam_buffered(entry_strategy_spec(), value);
}
Result<TwoSidedDto> read_two_sided_dto(BufferedValue& value) { return read_cam_buffered(two_sided_spec(), value); }
Result<std::vector<std::string>> read_text_list(BufferedValue& value) { return ListForm<TextForm>{}.buffered(value); }
// Builds the same list form as the pins entry of the two-sided table, so a list read alone and one
// read inside its record follow the same rules.
Result<std::vector<Vec2>> read_point_list(BufferedValue& value) {
  return ListForm<RecordForm<Vec2>>{{&vec2_spec}}.buffered(value);
}
// A null yields an empty optional inside a successful result, so callers must tell that apart from
// a failed read.
Result<std::optional<double>> take_buffered_optional_f64(BufferedValue& value) {
  return OptionalForm<F64Form>{}.buffered(value);
}
// Starts from the members of an object already split into buffered pairs, and matches them against
// the same table as the event reader below.
Result<ProjectDto> read_project_dto(BufferedPairs& pairs) { return read_cam_pairs(project_spec(), pairs); }

// As with the modifier, success with an empty optional means that the text held null.
Result<std::optional<EntryStrategyDto>> read_opt_entry_strategy(JsonReader& in) {
  return OptionalForm<RecordForm<EntryStrategyDto>>{{&entry_strategy_spec}}.text(in);
}

Result<ProjectDto> read_project_payload(const ordered_json& value) { return read_cam_value(project_spec(), value); }

Status write_entry_strategy(api_model::JsonSink& sink, const EntryStrategyDto& strategy) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "type", strategy.type));
  KOLVO_TRY_STATUS(object.key("ramp_angle"));
  // The key has already been written, so a value must follow in either case. A missing angle
  // becomes null, which the optional form reads back as none, and so the strategy survives a round
  // trip.
  KOLVO_TRY_STATUS(strategy.ramp_angle ? cam_number(sink, *strategy.ramp_angle) : sink.null());
  return api_model::json_end_object(object);
}

// The path ids are written in the order they are held, and an early return on failure leaves the
// object unclosed in the sink. A caller that gets a failure must therefore discard the sink's
// text.
Status write_waste_area(api_model::JsonSink& sink, const WasteAreaDto& area) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_string_list(object, "path_ids", area.path_ids));
  KOLVO_TRY_STATUS(cam_field_f64(object, "end_depth", area.end_depth));
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "side", area.side));
  return api_model::json_end_object(object);
}

// The sink is local, so whatever was written before a failure is dropped with it and the caller
// gets either complete text or the error.
Result<std::string> entry_strategy_text(const EntryStrategyDto& strategy) {
  api_model::JsonSink sink;
  KOLVO_TRY_STATUS(write_entry_strategy(sink, strategy));
  return std::move(sink).take();
}

// Yields an object that `waste_area_spec` can read back, since the keys are the same.
Result<std::string> waste_area_text(const WasteAreaDto& area) {
  api_model::JsonSink sink;
  KOLVO_TRY_STATUS(write_waste_area(sink, area));
  return std::move(sink).take();
}

}  // namespace kolvo::cam_client
