// The window's copy of the server's catalog for the product picker and the
// item card: loaded on the quick lane (GET /products, each product's form,
// GET /categories: N + 2 requests, one at a time), whole or not at all.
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

// Both maps are keyed by product id.
struct CatalogSnapshot {
  std::vector<client::CategoryView> categories;
  std::vector<client::ProductSummary> products;
  std::map<std::string, std::vector<client::FormFieldSpec>> product_forms;
  std::map<std::string, std::vector<client::SizePresetView>> size_presets;
  friend bool operator==(const CatalogSnapshot&, const CatalogSnapshot&) = default;
};

// Returns at once.
void post_catalog_load(const AppModel& model);
// Lane step; stops at the first failure. A form that is not JSON fails with
// code "transport", "invalid JSON Schema: {reason}".
client::ClientResult<CatalogSnapshot> load_catalog(const client::Client& client);
// Qt thread: a failure shows "Catalog unavailable: {message}" and changes
// nothing; a catalog replaces the lists and merges the maps (a product no
// longer listed keeps its form), clears the card selection and syncs it.
void apply_catalog(AppModel& model, client::ClientResult<CatalogSnapshot> loaded);

}  // namespace kolvo::ui
