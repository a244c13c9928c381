// The cut-list item routes: setItem (PATCH an item), addItem, duplicateItem,
// removeItem and moveItem. Each reads and checks its body and everything that
// needs no design state first, then runs its edit (item_edit.h) under the
// session's lock and answers the design.
#pragma once

#include "service/router/http.h"
#include "server/state/server_state.h"

namespace kolvo::server {

service::Response set_item_route(const AppState& state, service::Request& request);
service::Response add_item_route(const AppState& state, service::Request& request);
service::Response duplicate_item_route(const AppState& state, service::Request& request);
service::Response remove_item_route(const AppState& state, service::Request& request);
service::Response move_item_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
