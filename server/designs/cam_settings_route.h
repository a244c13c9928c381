// PATCH /designs/{id}/cam (`setCamSettings`): a JSON merge patch over the
// open design's CAM settings, stored and announced; nothing is rebuilt or
// nested again, and the tool presets and machine are checked against the CAM
// application only when a job is sent.
#pragma once

#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// In this order, the first failure answering: the `compact` query, the body
// as UTF-8 (the framework's plain-text refusals). A body blank after trimming
// Unicode white space is an empty patch; other text must be one JSON value
// (400 "invalid_request" "malformed JSON: {reason at line L column C}") and an
// object (400 "a CAM settings patch must be a JSON object"), all before the
// design is looked up (404 "unknown design: {id}"). Then, under the session's
// lock, the patch is merged into the settings as the design answer writes
// them, read back and converted (400 "invalid CAM settings: {reason}",
// nothing changed), stored and published (revision up by one and
// "design-updated" unless a rebuild hold lives; 404 "the design closed" once
// closed). Answers the design, 200.
service::Response set_cam_settings(const AppState& state, service::Request& request);

}  // namespace kolvo::server
