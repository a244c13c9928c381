#include "ui/bridge/picker.h"

#include <memory>
#include <utility>

#include "base/log.h"
#include "base/unicode.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/edits/editor_lookups.h"
#include "ui/app/edits/item_calls.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/picker_fetch.h"
#include "ui/bridge/solid.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/thumbnail_fit.h"
#include "ui/widgets/picker.h"

namespace kolvo::ui::bridge {

namespace {

void flatten_node(const CategoryNode& node, std::uint8_t depth, std::vector<PickerRow>& rows) {
  rows.push_back({node.label, depth, {}, {}});
  // Deeper than a byte counts only in a tree no catalog has; its rows keep
  // the deepest depth rather than wrapping to the top.
  const std::uint8_t below = depth == 255 ? depth : static_cast<std::uint8_t>(depth + 1);
  for (const CategoryNode& child : node.children) flatten_node(child, below, rows);
  for (const client::ProductSummary& product : node.products) {
    rows.push_back({product.title, below, product.id, product.description});
  }
}

ProductFetchTask fetch_task(const EditorState& editor, const std::string& design, std::string_view key) {
  return ProductFetchTask{editor.client, design, std::string(key), std::string(key), editor.access->ui_executor(),
                          editor.access};
}

}  // namespace

std::vector<PickerRow> flatten_picker_tree(std::span<const CategoryNode> tree) {
  std::vector<PickerRow> rows;
  for (const CategoryNode& node : tree) flatten_node(node, 0, rows);
  return rows;
}

std::vector<PickerRow> picker_rows_for(const CatalogSnapshot& catalog, std::string_view search) {
  const std::vector<CategoryNode> tree =
      picker_tree(catalog.products, catalog.categories, unicode::trim_white_space(search));
  return flatten_picker_tree(tree);
}

std::vector<PickerRow> picker_rows(std::string_view search) {
  std::vector<PickerRow> rows;
  ui_thread_state().with_picker_catalog(
      [&](CatalogSnapshot& catalog) { rows = picker_rows_for(catalog, search); });
  return rows;
}

void picker_selected(std::string_view key) {
  const std::shared_ptr<EditorState> editor = ui_thread_state().picker_editor();
  if (!editor) return;
  widgets::picker_set_note(key, kMeasuringFit);
  const std::optional<std::string> design = editor->access->current_design_id();
  if (!design) return;
  // Both fetches run for every selection, also of a row shown before: the
  // picker drops whatever arrives for a row no longer current.
  editor->access->lane(LaneKind::Quick)(
      [task = fetch_task(*editor, *design, key)]() mutable { fetch_product_preview(std::move(task)); });
  editor->access->lane(LaneKind::Client)(
      [task = fetch_task(*editor, *design, key)]() mutable { fetch_product_fit(std::move(task)); });
}

std::optional<std::string> choose_product(AppModel& model) {
  if (!model.editor) return std::nullopt;
  CatalogSnapshot snapshot = catalog_snapshot(*model.editor);
  UiThreadState& state = ui_thread_state();
  state.with_picker_catalog([&](CatalogSnapshot& held) { held = std::move(snapshot); });
  state.set_picker_editor(model.editor);
  // The dialog's own handler, as windows opened later build theirs.
  PickerEventRouter events(state.events_slot());
  std::string chosen = widgets::pick_product(events, paint_solid_view);
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

void add_item_from_picker(AppModel& model) {
  std::optional<std::string> product = choose_product(model);
  if (product && model.editor) add_item(*model.editor, std::move(*product));
}

// The picker's calls. They need no application: the rows come from the
// catalog copy and a selection reaches the editor through its own handle.
void PickerEventRouter::picker_selected(std::string_view key) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::picker_selected", [&] { bridge::picker_selected(key); });
}

std::vector<PickerRow> PickerEventRouter::picker_rows(std::string_view search) {
  std::vector<PickerRow> rows;
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::picker_rows", [&] { rows = bridge::picker_rows(search); });
  return rows;
}

// A pure computation the widgets ask of the logic, so both agree on the fit.
ThumbnailFit PickerEventRouter::thumbnail_fit(double width, double height, double margin,
                                              std::span<const double> bounds) {
  ThumbnailFit fit;
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::thumbnail_fit",
                    [&] { fit = ui::thumbnail_fit(width, height, margin, bounds); });
  return fit;
}

}  // namespace kolvo::ui::bridge
