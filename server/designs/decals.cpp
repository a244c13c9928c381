/*
 * Builds the table of the add, change and remove routes for an item's decals, each answered by the
 * handler that not_built makes from its operation name.
 */
#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable decals_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("POST", "/designs/{id}/items/{item}/decals", "addDecal", BodyKind::record, not_built("addDecal"));
  table.add("PATCH", "/designs/{id}/items/{item}/decals/{decal}", "setDecal", BodyKind::record, not_built("setDecal"));
  table.add("DELETE", "/designs/{id}/items/{item}/decals/{decal}", "removeDecal", BodyKind::none, not_built("removeDecal"));
  return table;
}

}  // namespace kolvo::server
