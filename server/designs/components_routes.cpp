/*
 * Builds the route table for listing and removing components, and for saving a component from a
 * design or adding one to it. Two of the four routes, both POST, take a record body.
 */
#include "server/designs/design_routes.h"

#include "server/designs/components/component_routes.h"

namespace kolvo::server {

namespace {

service::Handler bound(const AppState& state, service::Response (*route)(const AppState&, service::Request&)) {
  // The handler holds its own copy of state, not a reference to the caller's.
  return [state, route](service::Request& request) { return route(state, request); };
}

}  // namespace

RouteTable components_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/components", "listComponents", BodyKind::none, bound(state, list_components));
  table.add("DELETE", "/components/{name}", "removeComponent", BodyKind::none, bound(state, remove_component_route));
  table.add("POST", "/designs/{id}/save-component", "saveComponent", BodyKind::record,
            bound(state, save_component_route));
  table.add("POST", "/designs/{id}/components", "addComponent", BodyKind::record, bound(state, add_component));
  return table;
}

}  // namespace kolvo::server
