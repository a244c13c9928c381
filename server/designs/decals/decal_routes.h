// The decal routes of an item: add, change by merge patch, remove. Each reads
// and checks its whole request (the body, with any artwork file it names)
// before it looks the design up, then runs its edit under the session's lock
// and answers the design as it is once the lock is released.
#pragma once

#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// POST /designs/{id}/items/{item}/decals: 201 with the design, the new decal last.
service::Response add_decal(const AppState& state, service::Request& request);
// PATCH /designs/{id}/items/{item}/decals/{decal}: 200 with the design.
service::Response set_decal(const AppState& state, service::Request& request);
// DELETE /designs/{id}/items/{item}/decals/{decal}: 200 with the design.
service::Response remove_decal(const AppState& state, service::Request& request);

}  // namespace kolvo::server
