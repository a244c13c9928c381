// The project record's side of the replica's events: the setup members a
// "project.setup.changed" event carries, the whole state a
// "project.snapshot" event carries, and the one routine that applies any
// regular event's effect to a working copy of the state.
#pragma once

#include <string_view>

#include "cam_client/reducer/state_ops.h"

namespace kolvo::cam_client {

// Writes the setup members the data object holds into the record, in a
// fixed order of seventeen keys (name, machine_id, material, stock,
// clearance, safe_z, skim_lifts, xy_zero, z_datum, work_offset,
// back_work_offset, two_sided, notes, entry_strategy, optimization,
// waste_areas, keep_outs); every other key, and data that is no object,
// changes nothing. Texts and numbers read leniently; records and lists are
// decoded whole and replace the member whole. The first member that fails
// ends the patch, "malformed event payload for {label}: {reason}", with the
// members before it already written.
CamResult<void> apply_setup_patch(ProjectDto& project, const ordered_json& data);

// A snapshot's "project" member (nullptr when the data lacks it) as a whole
// state; any failure is "malformed event payload for ProjectStateDto: …".
CamResult<ProjectStateDto> read_project_state_payload(const ordered_json* project);

// One regular event's effect on the working copy (not "project.snapshot",
// which is adopted whole): the project events, then the part and path events,
// then the operation, batch-properties and group reducers in turn. A type no
// one claims fails with the Invalid error "unhandled event: {type}". The
// revision and the groups' children are the caller's to set afterwards.
CamResult<void> reduce_project_event(ProjectStateDto& state, std::string_view type, const ordered_json& data);

}  // namespace kolvo::cam_client
