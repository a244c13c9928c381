/*
 * Applies part, path and path-group events to the part list of a project state. `apply_part_event`
 * picks the branch by type and answers `NotHandled` for types it does not know. Records are
 * replaced whole from the payload, while renames and path-group edits change the held ones in
 * place. Ids that match no held part, path or group record searched for here are passed over
 * without failure, whereas a missing required id fails the event.
 */
#include "cam_client/reducer/parts.h"

#include <algorithm>
#include <utility>

#include "cam_client/reducer/values.h"

namespace kolvo::cam_client {

namespace {

// The static null stands in for a missing member, so the record reader decides what to report and
// the reference outlives the call.
const ordered_json& or_null(const ordered_json* member) {
  static const ordered_json null;
  return member == nullptr ? null : *member;
}

// The group and the part id are both read before the loop, so a failure adds nothing. The group is
// copied because the loop does not stop at the first matching part.
CamResult<void> apply_path_group_created(std::vector<PartStateDto>& parts, const ordered_json& payload) {
  Result<PathGroupDto> group = read_path_group_payload(or_null(find_payload_member(payload, "group")));
  if (!group) return malformed_payload("PathGroupDto", group.error());
  KOLVO_TRY(std::string part_id, required_text(payload, "part_id"));
  for (PartStateDto& state : parts)
    if (state.part.id == part_id) state.part.path_groups.push_back(*group);
  return {};
}

// Builds the edit first and runs it only once `part_id` has been read too, so a payload lacking
// any required text changes no part.
CamResult<void> apply_path_group_edit(std::vector<PartStateDto>& parts, std::string_view type,
                                      const ordered_json& payload) {
  KOLVO_TRY(std::string group_id, required_text(payload, "group_id"));
  PathGroupEdit edit;
  if (type == "path_group.renamed") {
    KOLVO_TRY(std::string name, required_text(payload, "name"));
    // The edit captures its texts by value, so it owns what it needs and does not depend on this
    // branch's `name`, whose scope ends before the edit is run.
    edit = [group_id, name](std::vector<PathGroupDto>& groups) { rename_group(groups, group_id, name); };
  } else if (type == "path_group.deleted") {
    edit = [group_id](std::vector<PathGroupDto>& groups) { remove_group(groups, group_id); };
  } else {
    // Only "path_group.changed" gets here, because the caller passes just three types. A further
    // type sent to this function would also be treated as a change of path ids.
    std::vector<std::string> path_ids = value_to_text_list(find_payload_member(payload, "path_ids"));
    edit = [group_id, path_ids = std::move(path_ids)](std::vector<PathGroupDto>& groups) {
      set_group_path_ids(groups, group_id, path_ids);
    };
  }
  KOLVO_TRY(std::string part_id, required_text(payload, "part_id"));
  edit_path_groups_of_part(parts, part_id, std::move(edit));
  return {};
}

}  // namespace

CamResult<PartStateDto> decode_part_state_payload(const ordered_json& payload) {
  Result<PartDto> part = read_part_payload(or_null(find_payload_member(payload, "part")));
  if (!part) return malformed_payload("PartDto", part.error());
  PartStateDto state;
  state.part = std::move(part).value();
  // A payload without `paths` gives a part state with an empty list, not a failure; `paths` that
  // is present but unreadable does fail.
  if (const ordered_json* paths = find_payload_member(payload, "paths")) {
    Result<std::vector<PathDto>> read = ListForm<RecordForm<PathDto>>{{&path_spec}}.value(*paths);
    if (!read) return malformed_payload("PathDto", read.error());
    state.paths = std::move(read).value();
  }
  return state;
}

CamResult<void> replace_path_from_payload(std::vector<PartStateDto>& parts, const ordered_json& change) {
  Result<PathDto> path = read_path_payload(or_null(find_payload_member(change, "path")));
  if (!path) return malformed_payload("PathDto", path.error());
  KOLVO_TRY(std::string part_id, required_text(change, "part_id"));
  for (PartStateDto& state : parts) {
    if (state.part.id != part_id) continue;
    // The held path is overwritten as a whole at its old position. An id the part does not hold is
    // not added.
    for (PathDto& held : state.paths)
      if (held.id == path->id) held = *path;
  }
  return {};
}

CamResult<std::string> read_path_id(const ordered_json& payload) { return required_text(payload, "path_id"); }

void rename_path(std::vector<PartStateDto>& parts, std::string_view part_id, std::string_view path_id,
                 const std::string& name) {
  for (PartStateDto& state : parts) {
    if (state.part.id != part_id) continue;
    for (PathDto& path : state.paths)
      if (path.id == path_id) path.name = name;
  }
}

// Runs the edit on the path groups of each part with this id, possibly more than once, so an edit
// must not use up what it captured.
void edit_path_groups_of_part(std::vector<PartStateDto>& parts, std::string_view part_id, PathGroupEdit edit) {
  for (PartStateDto& state : parts)
    if (state.part.id == part_id) edit(state.part.path_groups);
}

ReduceResult apply_part_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload) {
  std::vector<PartStateDto>& parts = state.parts;
  if (type == "part.imported") {
    KOLVO_TRY(PartStateDto part, decode_part_state_payload(payload));
    parts.push_back(std::move(part));
  } else if (type == "part.modifiers.changed") {
    KOLVO_TRY(PartStateDto part, decode_part_state_payload(payload));
    auto found = std::find_if(parts.begin(), parts.end(),
                              [&](const PartStateDto& held) { return held.part.id == part.part.id; });
    // Replaces the whole part state, paths and path groups included, and keeps its place in the
    // list. Paths missing from the payload are therefore gone afterwards. A part that is not held
    // is not added, unlike on import.
    if (found != parts.end()) *found = std::move(part);
  } else if (type == "part.deleted") {
    KOLVO_TRY(std::string part_id, required_text(payload, "part_id"));
    std::erase_if(parts, [&](const PartStateDto& held) { return held.part.id == part_id; });
  } else if (type == "path.renamed") {
    // All three texts are read before the rename, so a missing one fails the event with the state
    // unchanged.
    KOLVO_TRY(std::string name, required_text(payload, "name"));
    KOLVO_TRY(std::string part_id, required_text(payload, "part_id"));
    KOLVO_TRY(std::string path_id, read_path_id(payload));
    rename_path(parts, part_id, path_id, name);
  } else if (type == "path.modifier.changed") {
    KOLVO_TRY_STATUS(replace_path_from_payload(parts, payload));
  } else if (type == "paths.modifiers.changed") {
    const ordered_json* changes = find_payload_member(payload, "changes");
    // Changes are applied one after another, so when the third of three fails, the first two are
    // already in `parts`. Missing or non-array `changes` leaves the parts as they are and still
    // counts as applied.
    if (changes != nullptr && changes->is_array())
      for (const ordered_json& change : *changes) KOLVO_TRY_STATUS(replace_path_from_payload(parts, change));
  } else if (type == "path_group.created") {
    KOLVO_TRY_STATUS(apply_path_group_created(parts, payload));
  } else if (type == "path_group.renamed" || type == "path_group.deleted" || type == "path_group.changed") {
    KOLVO_TRY_STATUS(apply_path_group_edit(parts, type, payload));
  } else {
    return Reduced::NotHandled;
  }
  return Reduced::Applied;
}

}  // namespace kolvo::cam_client
