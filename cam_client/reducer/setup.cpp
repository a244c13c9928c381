#include "cam_client/reducer/setup.h"

#include <limits>
#include <string>
#include <utility>

#include "cam_client/reducer/operation.h"
#include "cam_client/reducer/parts.h"
#include "cam_client/reducer/values.h"

namespace kolvo::cam_client {

namespace {

template <class T>
CamResult<T> named(Result<T> read, std::string_view what) {
  if (!read) return malformed_payload(what, read.error());
  return std::move(read).value();
}

// A text member that is not optional: null becomes the text "null".
void set_text(std::string& field, const ordered_json& v) { field = value_as_text(v); }
// An optional text member: null clears it.
void set_optional_text(std::optional<std::string>& field, const ordered_json& v) {
  field = v.is_null() ? std::nullopt : std::optional<std::string>(value_as_text(v));
}

}  // namespace

CamResult<void> apply_setup_patch(ProjectDto& project, const ordered_json& data) {
  if (!data.is_object()) return {};
  auto at = [&](std::string_view key) { return find_payload_member(data, key); };
  if (const ordered_json* v = at("name")) set_text(project.name, *v);
  if (const ordered_json* v = at("machine_id")) set_optional_text(project.machine_id, *v);
  if (const ordered_json* v = at("material")) set_optional_text(project.material, *v);
  if (const ordered_json* v = at("stock")) {
    Result<Vec3> stock = read_vec3_payload(*v);  // worded by the reader
    if (!stock) return cam_fail(CamError::protocol(stock.error().message));
    project.stock = *stock;
  }
  if (const ordered_json* v = at("clearance")) project.clearance = value_as_number(*v);
  if (const ordered_json* v = at("safe_z")) project.safe_z = value_as_number(*v);
  if (const ordered_json* v = at("skim_lifts"); v != nullptr && v->is_boolean()) project.skim_lifts = v->get<bool>();
  if (const ordered_json* v = at("xy_zero")) {
    KOLVO_TRY(Vec2 zero, named(read_vec2_payload(*v), "Vec2"));
    project.xy_zero = zero;
  }
  if (const ordered_json* v = at("z_datum")) set_text(project.z_datum, *v);
  if (const ordered_json* v = at("work_offset")) set_optional_text(project.work_offset, *v);
  if (const ordered_json* v = at("back_work_offset")) set_optional_text(project.back_work_offset, *v);
  if (const ordered_json* v = at("two_sided")) {
    if (v->is_null()) {
      project.two_sided.reset();
    } else {
      KOLVO_TRY(TwoSidedDto two, named(RecordForm<TwoSidedDto>{&two_sided_spec}.value(*v), "TwoSidedDto"));
      project.two_sided = std::move(two);
    }
  }
  if (const ordered_json* v = at("notes")) set_optional_text(project.notes, *v);
  if (const ordered_json* v = at("entry_strategy")) {
    if (v->is_null()) {
      project.entry_strategy.reset();
    } else {
      KOLVO_TRY(EntryStrategyDto strategy, decode_entry_strategy_payload(*v));
      project.entry_strategy = std::move(strategy);
    }
  }
  if (const ordered_json* v = at("optimization")) {
    KOLVO_TRY(OptimizationConfigDto optimization,
              named(RecordForm<OptimizationConfigDto>{&optimization_config_spec}.value(*v), "OptimizationConfigDto"));
    project.optimization = optimization;
  }
  if (const ordered_json* v = at("waste_areas")) {
    KOLVO_TRY(std::vector<WasteAreaDto> areas,
              named(ListForm<RecordForm<WasteAreaDto>>{{&waste_area_spec}}.value(*v), "WasteAreaDto list"));
    project.waste_areas = std::move(areas);
  }
  if (const ordered_json* v = at("keep_outs")) {
    KOLVO_TRY(std::vector<KeepOutDto> zones,
              named(ListForm<RecordForm<KeepOutDto>>{{&keep_out_spec}}.value(*v), "KeepOutDto list"));
    project.keep_outs = std::move(zones);
  }
  return {};
}

CamResult<ProjectStateDto> read_project_state_payload(const ordered_json* project) {
  static const ordered_json null;
  return named(read_project_state_payload(project == nullptr ? null : *project), "ProjectStateDto");
}

CamResult<void> reduce_project_event(ProjectStateDto& state, std::string_view type, const ordered_json& data) {
  auto member = [&](std::string_view key) { return find_payload_member(data, key); };
  if (type == "project.opened" || type == "project.closed") {
    const ordered_json* clients = member("clients");
    const std::int64_t count = clients == nullptr ? 0 : value_as_integer(*clients);
    const bool fits = count >= std::numeric_limits<std::int32_t>::min() && count <= std::numeric_limits<std::int32_t>::max();
    state.project.clients = fits ? static_cast<std::int32_t>(count) : 0;
    return {};
  }
  if (type == "project.setup.changed") {
    KOLVO_TRY_STATUS(apply_setup_patch(state.project, data));
    if (const ordered_json* groups = member("groups")) {
      KOLVO_TRY(std::vector<GroupDto> read, named(read_group_list(*groups), "GroupDto list"));
      state.groups = std::move(read);
    }
    if (const ordered_json* operations = member("operations")) {
      KOLVO_TRY(std::vector<OperationDto> read, named(read_operation_list(*operations), "OperationDto list"));
      state.operations = std::move(read);
    }
    return {};
  }
  if (type == "project.persistence.changed") {
    const ordered_json* dirty = member("dirty");
    state.project.dirty = dirty != nullptr && value_as_flag(*dirty);
    state.project.path = optional_text(data, "path");
    return {};
  }
  if (type == "project.undo.state.changed" || type == "project.tool_preset.changed") return {};
  KOLVO_TRY(Reduced parts, apply_part_event(state, type, data));
  if (parts == Reduced::Applied) return {};
  KOLVO_TRY(Reduced operation, apply_operation_event(state, type, data));
  if (operation == Reduced::Applied) return {};
  KOLVO_TRY(Reduced batch, apply_operations_properties_event(state.operations, type, data));
  if (batch == Reduced::Applied) return {};
  KOLVO_TRY(Reduced group, apply_group_event(state, type, data));
  if (group == Reduced::Applied) return {};
  return cam_fail(CamError::invalid("unhandled event: " + std::string(type)));
}

}  // namespace kolvo::cam_client
