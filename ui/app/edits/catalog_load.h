// The window's copy of the server's catalog, which the product picker and
// the item card read instead of asking the server each time: loaded on the
// quick lane (GET /products, each product's form, GET /categories: N + 2
// requests, one at a time), whole or not at all, into the editor's catalog.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/calls_catalog.h"
#include "client/client.h"
#include "client/forms/form_schema.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

// The catalog as loaded or as the editor holds it; both maps are keyed by
// product id.
struct CatalogSnapshot {
  std::vector<client::CategoryView> categories;
  std::vector<client::ProductSummary> products;
  std::map<std::string, std::vector<client::FormFieldSpec>> product_forms;
  std::map<std::string, std::vector<client::SizePresetView>> size_presets;
  friend bool operator==(const CatalogSnapshot&, const CatalogSnapshot&) = default;
};

// Posts the load to the quick lane; returns at once.
void post_catalog_load(const AppModel& model);
// The lane step: stops at the first failure; a form that is not JSON fails
// with code "transport", "invalid JSON Schema: {reason}".
client::ClientResult<CatalogSnapshot> load_catalog(const client::Client& client);
// Qt thread: a failure shows "Catalog unavailable: {message}" and changes
// nothing; a catalog replaces the lists and merges the maps (a product no
// longer listed keeps its form), clears the card selection and syncs it.
void apply_catalog(AppModel& model, client::ClientResult<CatalogSnapshot> loaded);

}  // namespace kolvo::ui
