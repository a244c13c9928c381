// Each takes the editor lock, copies and lets go before returning, so no
// view, request or callback runs under the lock.
#pragma once

#include <optional>
#include <string>

#include "ui/app/edits/catalog_load.h"
#include "ui/app/pane_states.h"
#include "ui/core/card_choices.h"

namespace kolvo::ui {

// Local size 0 when not placed; none unless the selection is a part (not a
// decal of it).
struct SelectedPart {
  std::string name;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const SelectedPart&, const SelectedPart&) = default;
};
std::optional<SelectedPart> selected_part(const EditorState& editor);

// (id, name) in the design's order; empty without a design.
CardChoices design_stock_choices(const EditorState& editor);

// Empty before the first load.
CatalogSnapshot catalog_snapshot(const EditorState& editor);

// Also for a selected part or decal of the item.
std::optional<std::string> selected_item_id(const EditorState& editor);

}  // namespace kolvo::ui
