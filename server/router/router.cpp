#include "server/router/router.h"

#include "server/designs/design_routes.h"
#include "server/router/event_streams.h"
#include "server/serve/serve.h"

namespace kolvo::server {

namespace {

// The fixed routes of the server itself, with their operations.
RouteTable core_group() {
  RouteTable table;
  table.merge_router(core_routes(), {{"GET", "/health", "getHealth", BodyKind::none},
                                     {"GET", "/openapi.json", "getOpenApi", BodyKind::none},
                                     {"GET", "/asyncapi.json", "getAsyncApi", BodyKind::none}});
  return table;
}

RouteTable catalog_group(const CatalogState& /*catalog*/) {
  RouteTable table;
  table.add("GET", "/products", "listProducts", BodyKind::none, not_built("listProducts"));
  table.add("GET", "/categories", "listCategories", BodyKind::none, not_built("listCategories"));
  table.add("GET", "/packs", "listPacks", BodyKind::none, not_built("listPacks"));
  table.add("PUT", "/packs", "setEnabledPacks", BodyKind::record, not_built("setEnabledPacks"));
  table.add("GET", "/products/{product}", "describeProduct", BodyKind::none, not_built("describeProduct"));
  table.add("GET", "/stock", "describeStock", BodyKind::none, not_built("describeStock"));
  table.add("GET", "/engraving-fonts", "listEngravingFonts", BodyKind::none, not_built("listEngravingFonts"));
  return table;
}

// One section's three routes at its base path.
RouteTable section_group(std::string_view base, std::string_view get, std::string_view set,
                         std::string_view describe) {
  RouteTable table;
  const std::string path(base);
  table.add("GET", path, get, BodyKind::none, not_built(get));
  table.add("PATCH", path, set, BodyKind::record, not_built(set));
  table.add("GET", path + "/schema", describe, BodyKind::none, not_built(describe));
  return table;
}

RouteTable settings_group(const ServerParts& /*parts*/) {
  RouteTable table;
  table.merge(section_group("/maker-profile", "getMakerProfile", "setMakerProfile", "describeMakerProfile"));
  table.merge(section_group("/setup", "getSetup", "setSetup", "describeSetup"));
  table.merge(section_group("/machine", "getMachine", "setMachine", "describeMachine"));
  return table;
}

RouteTable stream_group(const std::shared_ptr<EventHub>& events, const std::shared_ptr<DesignRegistry>& registry) {
  RouteTable table;
  table.add("GET", "/designs/{id}/events", "designEvents", BodyKind::none,
            [events, registry](service::Request& request) { return design_events(events, registry, request); });
  table.add("GET", "/events", "globalEvents", BodyKind::none,
            [events, registry](service::Request& request) { return global_events(events, registry, request); });
  return table;
}

}  // namespace

RouteTable build_router(const ServerParts& parts) {
  RouteTable table = core_group();
  table.merge(catalog_group(parts.catalog));
  table.merge(settings_group(parts));
  table.merge(stream_group(parts.events, parts.registry));
  table.merge(design_router(parts.app_state()));
  return table;
}

}  // namespace kolvo::server
