/*
 * Binds the three decal edit handlers to the application state and returns them as one route
 * table.
 */
#include "server/designs/design_routes.h"

#include "server/designs/decals/decal_routes.h"

namespace kolvo::server {

namespace {

service::Handler bound(const AppState& state, service::Response (*route)(const AppState&, service::Request&)) {
  // The closure keeps its own copy of the state, so the handler does not rely on the reference
  // passed to this call.
  return [state, route](service::Request& request) { return route(state, request); };
}

}  // namespace

RouteTable decals_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs/{id}/items/{item}/decals", "addDecal", BodyKind::record, bound(state, add_decal));
  table.add("PATCH", "/designs/{id}/items/{item}/decals/{decal}", "setDecal", BodyKind::record, bound(state, set_decal));
  table.add("DELETE", "/designs/{id}/items/{item}/decals/{decal}", "removeDecal", BodyKind::none,
            bound(state, remove_decal));
  return table;
}

}  // namespace kolvo::server
