/*
 * Builds the route table for a design's stocks and the stock library: each entry joins a method
 * and path to an operation name, a body kind and the handler not_built makes from that name.
 */
#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable stocks_routes(const AppState& /*state*/) {
  RouteTable table;
  // Here POST, PATCH and PUT declare a record body; GET and DELETE declare none.
  table.add("POST", "/designs/{id}/stocks", "addStock", BodyKind::record, not_built("addStock"));
  table.add("PATCH", "/designs/{id}/stocks/{stock}", "setDesignStock", BodyKind::record, not_built("setDesignStock"));
  table.add("DELETE", "/designs/{id}/stocks/{stock}", "removeStock", BodyKind::none, not_built("removeStock"));
  table.add("POST", "/designs/{id}/stocks/{stock}/move", "moveStock", BodyKind::record, not_built("moveStock"));
  table.add("GET", "/stock-library", "listLibraryStocks", BodyKind::none, not_built("listLibraryStocks"));
  table.add("PUT", "/stock-library/{name}", "saveLibraryStock", BodyKind::record, not_built("saveLibraryStock"));
  table.add("DELETE", "/stock-library/{name}", "removeLibraryStock", BodyKind::none, not_built("removeLibraryStock"));
  return table;
}

}  // namespace kolvo::server
