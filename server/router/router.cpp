/*
 * Builds the server's route table from small groups, each of which fills a table of its own that
 * build_router merges in sequence. Building only registers handlers; the work happens when a
 * request calls one. Handlers capture what they need by value or through shared pointers, because
 * the references passed to the group functions need not outlive the build. The exception is the
 * callback after a machine save, which holds the design registry weakly and does nothing once it
 * is gone.
 */
#include "server/router/router.h"

#include "server/catalog/routes/catalog_routes.h"
#include "server/designs/design_routes.h"
#include "server/designs/edits/settings_rebuild.h"
#include "server/designs/spoilboard_pins.h"
#include "server/router/event_streams.h"
#include "server/serve/serve.h"
#include "server/settings/routes/section_routes.h"

namespace kolvo::server {

namespace {

// The fixed routes of the server itself, with their operations.
RouteTable core_group() {
  RouteTable table;
  // These routes come ready-made from core_routes(), so the list states their method, path,
  // operation id and body kind separately. A path changed there has to change here as well.
  table.merge_router(core_routes(), {{"GET", "/health", "getHealth", BodyKind::none},
                                     {"GET", "/openapi.json", "getOpenApi", BodyKind::none},
                                     {"GET", "/asyncapi.json", "getAsyncApi", BodyKind::none}});
  return table;
}

RouteTable catalog_group(const CatalogState& catalog) {
  RouteTable table;
  // Each closure that needs the catalog state captures its own copy, so none refers to the
  // `catalog` parameter after this function returns.
  table.add("GET", "/products", "listProducts", BodyKind::none,
            [catalog](service::Request&) { return list_products(catalog); });
  table.add("GET", "/categories", "listCategories", BodyKind::none,
            [catalog](service::Request&) { return list_categories(catalog); });
  table.add("GET", "/packs", "listPacks", BodyKind::none,
            [catalog](service::Request&) { return list_packs(catalog); });
  table.add("PUT", "/packs", "setEnabledPacks", BodyKind::record,
            [catalog](service::Request& request) { return set_enabled_packs(catalog, request); });
  table.add("GET", "/products/{product}", "describeProduct", BodyKind::none,
            [catalog](service::Request& request) { return describe_product(catalog, request); });
  // The stock and font answers need no catalog state, so these two handlers capture nothing.
  table.add("GET", "/stock", "describeStock", BodyKind::none, [](service::Request&) { return describe_stock(); });
  table.add("GET", "/engraving-fonts", "listEngravingFonts", BodyKind::none,
            [](service::Request&) { return list_engraving_fonts(); });
  return table;
}

// One section's three routes at its base path, over one shared route state.
RouteTable section_group(std::string_view base, std::string_view get, std::string_view set,
                         std::string_view describe, SectionRoute route) {
  RouteTable table;
  // The base is copied into a string because the schema route appends to it: "/setup" gives GET
  // and PATCH on "/setup" and GET on "/setup/schema".
  const std::string path(base);
  // The three handlers share one const SectionRoute, which lives as long as any of them and which
  // none of them can reassign.
  auto state = std::make_shared<const SectionRoute>(std::move(route));
  table.add("GET", path, get, BodyKind::none, [state](service::Request&) { return section_answer(*state); });
  table.add("PATCH", path, set, BodyKind::record,
            [state](service::Request& request) { return patch_section(*state, request); });
  table.add("GET", path + "/schema", describe, BodyKind::none,
            [state](service::Request&) { return section_schema(*state); });
  return table;
}

// The machine settings' save re-nests the open design; the handlers run on
// the blocking pool, so waiting there for the design's lock stalls no
// serving thread. The registry is held weakly: the route outlives no part.
RouteTable settings_group(const ServerParts& parts) {
  RouteTable table;
  // The callback locks the registry at each save; if it no longer exists, the save simply has no
  // re-nest after it.
  AfterSave renest = [weak = std::weak_ptr<DesignRegistry>(parts.registry)] {
    if (const std::shared_ptr<DesignRegistry> registry = weak.lock()) renest_current(*registry);
  };
  table.merge(section_group("/maker-profile", "getMakerProfile", "setMakerProfile", "describeMakerProfile",
                            section_route(parts.maker)));
  // The empty second argument means no callback after a save; it is there only to reach the form
  // flag, which this section alone sets.
  table.merge(section_group("/setup", "getSetup", "setSetup", "describeSetup",
                            section_route(parts.setup, {}, /*setup_form=*/true)));
  // Only this section gets the re-nest callback, so saving the maker profile or the setup does not
  // start one from here.
  table.merge(section_group("/machine", "getMachine", "setMachine", "describeMachine",
                            section_route(parts.machine, std::move(renest))));
  return table;
}

RouteTable stream_group(const std::shared_ptr<EventHub>& events, const std::shared_ptr<DesignRegistry>& registry) {
  RouteTable table;
  // The segment must stay named "id", since design_events reads the design from the path parameter
  // of that name.
  table.add("GET", "/designs/{id}/events", "designEvents", BodyKind::none,
            [events, registry](service::Request& request) { return design_events(events, registry, request); });
  // These handlers hold hub and registry strongly, while the stream closures they create keep only
  // a weak hold on the registry.
  table.add("GET", "/events", "globalEvents", BodyKind::none,
            [events, registry](service::Request& request) { return global_events(events, registry, request); });
  return table;
}

}  // namespace

RouteTable build_router(const ServerParts& parts) {
  // The order of the merges is the order in which routes() lists the groups, so moving one changes
  // that listing.
  RouteTable table = core_group();
  table.merge(catalog_group(parts.catalog));
  table.merge(settings_group(parts));
  table.merge(stream_group(parts.events, parts.registry));
  table.merge(design_router(parts.app_state()));
  // The pin row is drawn from the machine settings, so it is mounted beside them.
  table.add("POST", "/cam/spoilboard-pins", "sendSpoilboardPins", BodyKind::record,
            [machine = parts.machine, cam = std::shared_ptr<const CamGateway>(parts.cam)](service::Request& request) {
              // The gateway is captured as a pointer to const, so this handler can call only its
              // const operations.
              return send_spoilboard_pins(machine, cam, request);
            });
  return table;
}

}  // namespace kolvo::server
