/*
 * Handles the requests that add, change and remove a decal. Each handler reads the path and query,
 * and the body where it has one, then wraps a change function in item_decals_edit and hands it to
 * run_design_edit, which produces the answer. Refusals found on the way return at once, so a
 * request with several problems is answered for the first one met. The item is looked up inside
 * the edit, after the request has been read.
 */
#include "server/designs/decals/decal_routes.h"

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/uuid.h"
#include "server/designs/decals/decal_edits.h"
#include "server/designs/decals/decal_request.h"
#include "server/designs/frame/frame.h"

namespace kolvo::server {

using nlohmann::ordered_json;

service::Response add_decal(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string item = path_param(request, "item");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<std::string_view> body = read_body_string(request);
  if (!body) return std::move(body.error());
  // No blank body here: a new decal has required members, so an empty one is refused as malformed
  // JSON.
  Result<ordered_json, ApiError> object = read_decal_body(*body, false);
  if (!object) return error_response(std::move(object.error()));
  EditResult<api_model::RawDecal> record = decal_record_from_json(*object);
  if (!record) return error_response(api_error_from_edit("invalid_request", record.error()));
  EditResult<document::Decal> decal = decal_from_record(*record);
  if (!decal) return error_response(api_error_from_edit("invalid_request", decal.error()));
  // Asks only whether the design exists, so an unknown one is answered before an id is drawn. The
  // session is let go at the end of this statement, and the edit below is given the id, not the
  // session.
  if (Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id); !session)
    return error_response(std::move(session.error()));
  // Drawn before the lock, used only when the request names no id.
  Result<std::string> fresh = new_uuid_text();
  if (!fresh) return error_response(failed_task_error("could not retrieve random bytes for uuid: " + fresh.error().message));
  // record->id travels beside the decal because decal_from_record does not carry it over; ids are
  // kept in the item's separate list.
  return run_design_edit(state, id, *compact, 201,
                         item_decals_edit("addDecal", item, add_decal_change(std::move(*decal), record->id, *fresh)));
}

service::Response set_decal(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<std::string_view> body = read_body_string(request);
  if (!body) return std::move(body.error());
  // A blank body counts as an empty patch. Member names, and any file named by payload_path, are
  // dealt with here, ahead of the edit; the values are judged inside it, as they must first be
  // merged with the decal's current ones.
  Result<ordered_json, ApiError> patch = read_decal_body(*body, true);
  if (!patch) return error_response(std::move(patch.error()));
  return run_design_edit(state, id, *compact, 200,
                         item_decals_edit("setDecal", path_param(request, "item"),
                                          set_decal_change(path_param(request, "decal"), std::move(*patch))));
}

service::Response remove_decal(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  // A missing item or decal is found by the edit's check, not here.
  return run_design_edit(state, id, *compact, 200,
                         item_decals_edit("removeDecal", path_param(request, "item"),
                                          remove_decal_change(path_param(request, "decal"))));
}

}  // namespace kolvo::server
