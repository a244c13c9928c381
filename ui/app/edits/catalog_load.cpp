/*
 * Loads the product catalog off the Qt thread and puts it into the editor state on it.
 * `post_catalog_load` runs `load_catalog` on the quick lane, then carries the result to
 * `apply_catalog` through the Qt executor. The snapshot is built in full before any editor state
 * is touched, so a failure halfway leaves the old catalog standing.
 */
#include "ui/app/edits/catalog_load.h"

#include <utility>

#include "ui/app/app_model.h"

namespace kolvo::ui {

client::ClientResult<CatalogSnapshot> load_catalog(const client::Client& client) {
  CatalogSnapshot catalog;
  client::ClientResult<std::vector<client::ProductSummary>> products = client::products(client);
  if (!products) return Unexpected<client::ClientError>{products.error()};
  for (const client::ProductSummary& product : *products) {
    client::ClientResult<std::string> text = client::product_text(client, product.id);
    if (!text) return Unexpected<client::ClientError>{text.error()};
    Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*text);
    // A schema that cannot be read is turned into a client error, so one bad form fails the whole
    // load.
    if (!fields)
      return Unexpected<client::ClientError>{
          client::ClientError::transport("invalid JSON Schema: " + fields.error().message)};
    catalog.product_forms[product.id] = std::move(*fields);
  }
  // Presets are copied here because the product list itself is moved into the snapshot below; that
  // move must stay after both loops.
  for (const client::ProductSummary& product : *products) catalog.size_presets[product.id] = product.size_presets;
  client::ClientResult<std::vector<client::CategoryView>> categories = client::categories(client);
  if (!categories) return Unexpected<client::ClientError>{categories.error()};
  catalog.products = std::move(*products);
  catalog.categories = std::move(*categories);
  return catalog;
}

void post_catalog_load(const AppModel& model) {
  if (!model.context) return;
  // The client is captured by value and the model weakly, so the lane never touches the model.
  model.context->lane(LaneKind::Quick)([client = model.client, ui = model.context->ui_executor(),
                                         weak = model.self_ref]() mutable {
    client::ClientResult<CatalogSnapshot> loaded = load_catalog(client);
    if (!ui || !*ui) return;
    (*ui)([weak = std::move(weak), loaded = std::move(loaded)]() mutable {
      if (const std::shared_ptr<AppModel> model = weak.lock()) apply_catalog(*model, std::move(loaded));
    });
  });
}

void apply_catalog(AppModel& model, client::ClientResult<CatalogSnapshot> loaded) {
  if (!loaded) {
    if (model.context) model.context->show_status("Catalog unavailable: " + loaded.error().message);
    return;
  }
  if (!model.editor) return;
  EditorState& editor = *model.editor;
  {
    std::lock_guard guard(editor.lock);
    // Forms of products no longer listed stay: a design may still hold them.
    for (auto& [id, fields] : loaded->product_forms) editor.product_forms[id] = std::move(fields);
    // Merged by id: with A and B held and B and C loaded, the map ends with A, the new B, and C,
    // while the product list holds just B and C.
    for (auto& [id, presets] : loaded->size_presets) editor.size_presets[id] = std::move(presets);
    editor.categories = std::move(loaded->categories);
    editor.products = std::move(loaded->products);
    // The card is built again from the new catalog.
    editor.selection.reset();
  }
  // Runs after the block has released the editor lock, so the hook is not entered with it held.
  call_hook(model.hooks.sync_selection, editor);
}

}  // namespace kolvo::ui
