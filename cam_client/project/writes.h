// The writes that change an open CAM project besides its geometry and
// operations: one setup section, the waste areas, the modifiers of imported
// paths, and the save to a file. Each answers the revision it produced; all
// but `put_setup_section` then wait until the project's replica has reached
// it, so that what the caller does next sees its own write. A wait that
// fails leaves the write done on the CAM application's side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/project/replica.h"
#include "cam_client/records/path.h"
#include "cam_client/records/project.h"

namespace kolvo::cam_client {

struct PathModifierUpdate {
  std::string part_id;
  std::string path_id;
  std::vector<PathModifierDto> modifiers;
};

struct SaveResponse {
  std::string path;
  std::int64_t revision = 0;
  friend bool operator==(const SaveResponse&, const SaveResponse&) = default;
};
const CamRecordSpec<SaveResponse>& save_response_spec();

// {"waste_areas":[{"path_ids":[…],"end_depth":…,"side":…},…]}.
ordered_json waste_areas_body(const std::vector<WasteAreaDto>& areas);
// {"paths":[{"part_id":…,"path_id":…,"modifiers":[{style, diameter,
// cut_side, fillet_ratio, corner_markers},…]},…]}; numbers that are not
// finite are written as null.
ordered_json path_modifiers_body(const std::vector<PathModifierUpdate>& updates);

// PUT /projects/{id}/setup/{section} with the caller's body: the revision,
// without waiting. A success without a body fails `Protocol` "the server
// answered with an empty body".
CamResult<std::int64_t> put_setup_section(const CamClient& client, std::string_view project_id,
                                          std::string_view section, const ordered_json& body);
// The "waste-areas" section, then the wait.
CamResult<void> set_waste_areas(const ProjectReplica& project, const std::vector<WasteAreaDto>& areas);
// POST /projects/{id}/paths:modifiers, then the wait.
CamResult<void> apply_path_modifiers(const ProjectReplica& project, const std::vector<PathModifierUpdate>& updates);
// POST /projects/{id}:save {"path":…,"overwrite":true}, then the wait for
// the answered revision (none, read as 0, is reached at once).
CamResult<void> save_project(const ProjectReplica& project, std::string_view file_path);

}  // namespace kolvo::cam_client
