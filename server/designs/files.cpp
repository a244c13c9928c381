#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable files_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("POST", "/designs/load", "loadDesign", BodyKind::record, not_built("loadDesign"));
  table.add("POST", "/designs/{id}/save", "saveDesign", BodyKind::record, not_built("saveDesign"));
  table.add("DELETE", "/designs/{id}/kept-aside/{index}", "removeKeptAside", BodyKind::none, not_built("removeKeptAside"));
  return table;
}

}  // namespace kolvo::server
