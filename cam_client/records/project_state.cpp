/*
 * Reads a CAM project's state either from answer text or from an event's value tree. Both readers
 * go through the one spec built here on first use, so the two sources share the same field rules.
 * That spec owns three lists, and the project's members at the same level go to `ProjectDto`
 * through `project_spec`.
 */
#include "cam_client/records/project_state.h"

#include <utility>

namespace kolvo::cam_client {

const FlattenedSpec<ProjectStateDto, ProjectDto>& project_state_spec() {
  using S = ProjectStateDto;
  static const FlattenedSpec<S, ProjectDto> spec{
      cam_record<S>("ProjectStateDto",
                    {cam_field("parts", FieldNeed::Defaulted, &S::parts,
                               ListForm<FlattenedForm<PartStateDto, PartDto>>{{&part_state_spec}}),
                     cam_field("groups", FieldNeed::Defaulted, &S::groups, ListForm<RecordForm<GroupDto>>{{&group_spec}}),
                     cam_field("operations", FieldNeed::Defaulted, &S::operations,
                               ListForm<RecordForm<OperationDto>>{{&operation_spec}})}),
      &S::project, &project_spec};
  return spec;
}

std::variant<ProjectStateKey, std::string> project_state_key_from_text(std::string key) {
  // The case numbers are the places of the three lists in the spec above, so "groups" gives 1;
  // reordering the fields there means renumbering these cases.
  switch (cam_field_index(project_state_spec().own, key)) {
    case 0: return ProjectStateKey::Parts;
    case 1: return ProjectStateKey::Groups;
    case 2: return ProjectStateKey::Operations;
    default: return key;
  }
}

Result<std::optional<ProjectStateDto>> read_project_state_text(std::string_view body) {
  if (body.empty()) return std::optional<ProjectStateDto>();
  JsonReader in = cam_text_reader(body);
  KOLVO_TRY(ProjectStateDto state, read_flattened_text(project_state_spec(), in));
  KOLVO_TRY_STATUS(in.finish());
  return std::optional<ProjectStateDto>(std::move(state));
}

Result<ProjectStateDto> read_project_state_payload(const ordered_json& value) {
  return read_flattened_value(project_state_spec(), value);
}

}  // namespace kolvo::cam_client
