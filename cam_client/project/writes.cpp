/*
 * Builds the JSON bodies of the project writes, sends them and turns each answer into the revision
 * to wait for. The body builders are separate from the sending, so their text can be checked
 * without a server. Setup sections and modifiers share one path that reads only a revision, while
 * the save reads a whole record from its answer. Any failure on the way returns before the wait on
 * the replica begins.
 */
#include "cam_client/project/writes.h"

#include <nlohmann/json.hpp>

namespace kolvo::cam_client {

namespace {

CamError empty_body() { return CamError::protocol("the server answered with an empty body"); }

// Keeps two failures apart: a call that failed passes its own error on, and a success with no
// revision, such as a 204, becomes the empty-body error. The double dereference goes through the
// result and then the optional.
CamResult<std::int64_t> revision_of(CamResult<std::optional<std::int64_t>> answered) {
  if (!answered) return cam_fail(std::move(answered).error());
  if (!*answered) return cam_fail(empty_body());
  return **answered;
}

ordered_json modifier_value(const PathModifierDto& modifier) {
  // Made an array explicitly, because a default JSON value is null: a modifier without markers
  // must send [] instead. The other lists in these bodies start the same way.
  ordered_json markers = ordered_json::array();
  for (const Vec3& point : modifier.corner_markers) markers.push_back({{"x", point.x}, {"y", point.y}, {"z", point.z}});
  return ordered_json{{"style", modifier_style_names().name_of(static_cast<std::uint8_t>(modifier.style))},
                      {"diameter", modifier.diameter},
                      {"cut_side", cut_side_names().name_of(static_cast<std::uint8_t>(modifier.cut_side))},
                      {"fillet_ratio", modifier.fillet_ratio},
                      {"corner_markers", std::move(markers)}};
}

}  // namespace

// Both fields may be absent, so {} reads as an empty path and revision 0. The order of the fields
// matters too, as an answer sent as an array is matched by position.
const CamRecordSpec<SaveResponse>& save_response_spec() {
  static const CamRecordSpec<SaveResponse> fields = cam_record<SaveResponse>(
      "SaveResponse", {cam_field("path", FieldNeed::Defaulted, &SaveResponse::path, TextForm{}),
                       cam_field("revision", FieldNeed::Defaulted, &SaveResponse::revision, I64Form{})});
  return fields;
}

ordered_json waste_areas_body(const std::vector<WasteAreaDto>& areas) {
  ordered_json list = ordered_json::array();
  for (const WasteAreaDto& area : areas)
    list.push_back({{"path_ids", area.path_ids}, {"end_depth", area.end_depth}, {"side", area.side}});
  return ordered_json{{"waste_areas", std::move(list)}};
}

ordered_json path_modifiers_body(const std::vector<PathModifierUpdate>& updates) {
  ordered_json list = ordered_json::array();
  for (const PathModifierUpdate& update : updates) {
    ordered_json modifiers = ordered_json::array();
    for (const PathModifierDto& modifier : update.modifiers) modifiers.push_back(modifier_value(modifier));
    list.push_back({{"part_id", update.part_id}, {"path_id", update.path_id}, {"modifiers", std::move(modifiers)}});
  }
  return ordered_json{{"paths", std::move(list)}};
}

CamResult<std::int64_t> put_setup_section(const CamClient& client, std::string_view project_id,
                                          std::string_view section, const ordered_json& body) {
  // The id and the section name each go through `path_segment` before the path is put together,
  // and a refusal of either returns before anything is sent.
  KOLVO_TRY(std::string id, path_segment(project_id));
  KOLVO_TRY(std::string name, path_segment(section));
  return revision_of(write_for_revision(client, "PUT", "/projects/" + id + "/setup/" + name, body));
}

CamResult<void> set_waste_areas(const ProjectReplica& project, const std::vector<WasteAreaDto>& areas) {
  KOLVO_TRY(std::int64_t revision,
            put_setup_section(project.client(), project.project_id(), "waste-areas", waste_areas_body(areas)));
  return project.wait_for_revision(revision);
}

CamResult<void> apply_path_modifiers(const ProjectReplica& project, const std::vector<PathModifierUpdate>& updates) {
  KOLVO_TRY(std::string id, path_segment(project.project_id()));
  // The ":modifiers" suffix is joined on after the id was converted, so it reaches the server
  // exactly as written.
  KOLVO_TRY(std::int64_t revision, revision_of(write_for_revision(project.client(), "POST",
                                                                  "/projects/" + id + "/paths:modifiers",
                                                                  path_modifiers_body(updates))));
  return project.wait_for_revision(revision);
}

CamResult<void> save_project(const ProjectReplica& project, std::string_view file_path) {
  KOLVO_TRY(std::string id, path_segment(project.project_id()));
  const ordered_json body = {{"path", std::string(file_path)}, {"overwrite", true}};
  KOLVO_TRY(CamRequest request, json_request(project.client(), "POST", "/projects/" + id + ":save", body));
  KOLVO_TRY(CamAnswer answer, execute(project.client(), request));
  // An answer that cannot be read fails here, before the wait, even though the server has already
  // answered the save. Only the revision is used afterwards; the answered path is dropped.
  KOLVO_TRY(SaveResponse saved, read_answer_record(save_response_spec(), answer));
  return project.wait_for_revision(saved.revision);
}

}  // namespace kolvo::cam_client
