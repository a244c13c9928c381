/*
 * Reads the selection, the stock choices and the catalog out of the editor, building each value
 * while the editor lock is held.
 */
#include "ui/app/edits/editor_lookups.h"

#include <mutex>
#include <variant>

namespace kolvo::ui {

std::optional<SelectedPart> selected_part(const EditorState& editor) {
  std::lock_guard guard(editor.lock);
  if (!editor.selection) return std::nullopt;
  const auto* part = std::get_if<OutlineSelection::Part>(&editor.selection->row);
  if (!part) return std::nullopt;
  return SelectedPart{part->part, part->width, part->height};
}

CardChoices design_stock_choices(const EditorState& editor) {
  std::lock_guard guard(editor.lock);
  if (!editor.design) return {};
  return stock_choices(editor.design->stocks);
}

CatalogSnapshot catalog_snapshot(const EditorState& editor) {
  std::lock_guard guard(editor.lock);
  // All four members are copied under one hold of the lock, so no writer that takes it can change
  // one between the copies.
  return CatalogSnapshot{editor.categories, editor.products, editor.product_forms, editor.size_presets};
}

std::optional<std::string> selected_item_id(const EditorState& editor) {
  std::lock_guard guard(editor.lock);
  return editor.selection_key.item;
}

}  // namespace kolvo::ui
