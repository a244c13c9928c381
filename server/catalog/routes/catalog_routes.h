// The catalog routes a client's product picker and forms read. Only the pack
// choice (PUT /packs) changes; the rest reads the catalog built at start-up.
#pragma once

#include <string>
#include <vector>

#include "design/catalog.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

struct PackView {
  std::string id;
  std::string title;
  std::string version;
  bool enabled = false;
  friend bool operator==(const PackView&, const PackView&) = default;
};

// One view per loaded pack in load order, `enabled` from the catalog's
// filter at the moment each pack is looked at. Never fails.
std::vector<PackView> build_pack_views(const design::Catalog& catalog);

// GET /packs.
service::Response list_packs(const CatalogState& state);

// PUT /packs {"enabled": [ids]}: exactly the listed packs enabled, choices
// about packs this server does not load kept, the set saved to packs.toml
// (whole, by temporary file and rename) while still write-locked. Refusals:
// 400 invalid_request "enabled is missing: the request body must give it";
// 400 unknown_pack "no loaded pack has the id {id}" (nothing changed);
// 500 internal when the file cannot be written (the choice stays in memory).
service::Response set_enabled_packs(const CatalogState& state, const service::Request& request);

// GET /categories: the shelves the offered products need, each top shelf
// followed by the shelves on it, depth first, in the shelf list's order.
service::Response list_categories(const CatalogState& state);

// GET /products: one summary per offered product in byte order of the ids.
service::Response list_products(const CatalogState& state);

// GET /engraving-fonts: the built-in line fonts' names, the default first.
service::Response list_engraving_fonts();

// GET /stock: the stock settings schema's JSON Schema text, as written.
service::Response describe_stock();

// GET /products/{product}: the product's item parameter schema (no shared
// stock keys) as JSON Schema text; 404 not_found "unknown product: {id}"
// for an id no enabled pack offers.
service::Response describe_product(const CatalogState& state, const service::Request& request);

}  // namespace kolvo::server
