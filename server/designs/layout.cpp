#include "server/designs/design_routes.h"

#include "server/designs/renders/views.h"

namespace kolvo::server {

RouteTable layout_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/designs/{id}/layout", "getLayout", BodyKind::none, not_built("getLayout"));
  table.add("POST", "/designs/{id}/layout/mode", "setLayoutMode", BodyKind::record, not_built("setLayoutMode"));
  table.add("POST", "/designs/{id}/layout/place", "placePiece", BodyKind::record, not_built("placePiece"));
  table.add("POST", "/designs/{id}/layout/unplace", "unplacePiece", BodyKind::record, not_built("unplacePiece"));
  table.add("POST", "/designs/{id}/layout/auto", "autoFillLayout", BodyKind::none, not_built("autoFillLayout"));
  table.add("GET", "/designs/{id}/pieces/{piece}/outline", "getPieceOutline", BodyKind::none,
            [state](service::Request& request) { return piece_outline_route(state, request); });
  return table;
}

}  // namespace kolvo::server
