/*
 * Binds the product preview, product fit and item render handlers to their GET paths. Each handler
 * captures its own copy of the state, so the returned table does not depend on how long the
 * caller's reference stays valid.
 */
#include "server/designs/design_routes.h"

#include "server/designs/previews/item_render.h"
#include "server/designs/previews/product_preview.h"

namespace kolvo::server {

RouteTable previews_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/designs/{id}/products/{product}/preview", "previewProduct", BodyKind::none,
            [state](service::Request& request) { return preview_product_route(state, request); });
  table.add("GET", "/designs/{id}/products/{product}/fit", "fitProduct", BodyKind::none,
            [state](service::Request& request) { return fit_product_route(state, request); });
  table.add("GET", "/designs/{id}/items/{item}/render", "renderItem", BodyKind::none,
            [state](service::Request& request) { return render_item_route(state, request); });
  return table;
}

}  // namespace kolvo::server
