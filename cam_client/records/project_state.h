// A CAM project's whole state, as a fetch of the project answers it and a
// snapshot event carries it: the project's own members (its `ProjectDto`)
// at the top level beside the lists `parts`, `groups` and `operations`; each
// part state holds its part's members beside its `paths`. The members that
// belong to the flattened records are set aside while the object is read and
// read as those records once it has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/operation.h"
#include "cam_client/records/part.h"
#include "cam_client/records/project.h"

namespace kolvo::cam_client {

struct ProjectStateDto {
  ProjectDto project;
  std::vector<PartStateDto> parts;
  std::vector<GroupDto> groups;
  std::vector<OperationDto> operations;
  friend bool operator==(const ProjectStateDto&, const ProjectStateDto&) = default;
};

const FlattenedSpec<ProjectStateDto, ProjectDto>& project_state_spec();

// A key of the project state's own: one of its three lists, or any other
// text, kept for the flattened setup.
enum class ProjectStateKey : std::uint8_t { Parts, Groups, Operations };
std::variant<ProjectStateKey, std::string> project_state_key_from_text(std::string key);

// The body of a project-state answer: none for a body of zero bytes, else
// the state, then nothing but white space ("trailing characters"); a body
// of white space only fails "EOF while parsing a value". The answer's status
// is the REST client's to judge before the body is read.
Result<std::optional<ProjectStateDto>> read_project_state_text(std::string_view body);
// From an event's value tree (a missing payload is null: "invalid type:
// null, expected struct ProjectStateDto").
Result<ProjectStateDto> read_project_state_payload(const ordered_json& value);

}  // namespace kolvo::cam_client
