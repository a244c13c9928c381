/*
 * Builds the route table for components, pairing four method and path patterns with operation
 * names and body kinds; each handler comes from not_built, given the same operation name.
 */
#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable components_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("GET", "/components", "listComponents", BodyKind::none, not_built("listComponents"));
  table.add("DELETE", "/components/{name}", "removeComponent", BodyKind::none, not_built("removeComponent"));
  table.add("POST", "/designs/{id}/save-component", "saveComponent", BodyKind::record, not_built("saveComponent"));
  table.add("POST", "/designs/{id}/components", "addComponent", BodyKind::record, not_built("addComponent"));
  return table;
}

}  // namespace kolvo::server
