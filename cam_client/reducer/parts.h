// The part, path and path-group events applied to a working copy of a
// project state: "part.imported", "part.deleted", "part.modifiers.changed",
// "path.renamed", "path.modifier.changed", "paths.modifiers.changed" and the
// four "path_group." events. Ids are compared byte for byte; parts, paths and
// groups may share ids, and each routine says whether it acts on the first
// match or on every one. An id that matches nothing is no failure.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/reducer/state_ops.h"
#include "cam_client/records/part.h"
#include "cam_client/records/path_group.h"

namespace kolvo::cam_client {

// A part state from a payload's "part" (required: a missing one reads as
// null, "malformed event payload for PartDto: …") and "paths" (absent: no
// paths; null or a bad element "malformed event payload for PathDto: …").
CamResult<PartStateDto> decode_part_state_payload(const ordered_json& payload);

// One change {"path":…,"part_id":…}: the decoded path replaces, whole, every
// path of its id in every part of that id. The path is decoded before
// "part_id" is looked for.
CamResult<void> replace_path_from_payload(std::vector<PartStateDto>& parts, const ordered_json& change);

// The payload's "path_id" by value_as_text, or "event payload has no path_id".
CamResult<std::string> read_path_id(const ordered_json& payload);

// Every path of that id in every part of that id takes the name.
void rename_path(std::vector<PartStateDto>& parts, std::string_view part_id, std::string_view path_id,
                 const std::string& name);

// Runs `edit` on the top-level path groups of every part of that id.
using PathGroupEdit = std::function<void(std::vector<PathGroupDto>&)>;
void edit_path_groups_of_part(std::vector<PartStateDto>& parts, std::string_view part_id, PathGroupEdit edit);

// One of the ten events above applied to the state, or NotHandled for any
// other type (nothing read). A failure may leave earlier changes of the same
// event in the state: the caller drops the working copy.
ReduceResult apply_part_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload);

}  // namespace kolvo::cam_client
