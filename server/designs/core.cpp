#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable core_design_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("POST", "/designs", "createDesign", BodyKind::none, not_built("createDesign"));
  table.add("GET", "/designs/current", "getCurrentDesign", BodyKind::none, not_built("getCurrentDesign"));
  table.add("GET", "/designs/{id}", "getDesign", BodyKind::none, not_built("getDesign"));
  table.add("DELETE", "/designs/{id}", "closeDesign", BodyKind::none, not_built("closeDesign"));
  table.add("PATCH", "/designs/{id}/stock", "setStock", BodyKind::record, not_built("setStock"));
  table.add("POST", "/designs/{id}/items", "addItem", BodyKind::record, not_built("addItem"));
  table.add("PATCH", "/designs/{id}/items/{item}", "setItem", BodyKind::record, not_built("setItem"));
  table.add("DELETE", "/designs/{id}/items/{item}", "removeItem", BodyKind::none, not_built("removeItem"));
  table.add("POST", "/designs/{id}/items/{item}/duplicate", "duplicateItem", BodyKind::none, not_built("duplicateItem"));
  table.add("POST", "/designs/{id}/items/{item}/move", "moveItem", BodyKind::record, not_built("moveItem"));
  table.add("GET", "/designs/{id}/parts", "getParts", BodyKind::none, not_built("getParts"));
  table.add("GET", "/designs/{id}/sizing", "checkSizing", BodyKind::none, not_built("checkSizing"));
  return table;
}

}  // namespace kolvo::server
