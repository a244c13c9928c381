// What the item handlers read from the editor before they act: each lookup
// takes the editor lock, copies what it needs and lets go before returning,
// so no view, request or callback ever runs under the lock.
#pragma once

#include <optional>
#include <string>

#include "ui/app/edits/catalog_load.h"
#include "ui/app/pane_states.h"
#include "ui/core/card_choices.h"

namespace kolvo::ui {

// The part selected for the cards: its name and local size (0 when not
// placed); none unless the selection is a part (a decal of it is not).
struct SelectedPart {
  std::string name;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const SelectedPart&, const SelectedPart&) = default;
};
std::optional<SelectedPart> selected_part(const EditorState& editor);

// Each stock of the held design (id, name) in the design's order; empty
// without a design.
CardChoices design_stock_choices(const EditorState& editor);

// A copy of the editor's catalog (empty before the first load).
CatalogSnapshot catalog_snapshot(const EditorState& editor);

// The id of the selected item (also for its part or decal); none otherwise.
std::optional<std::string> selected_item_id(const EditorState& editor);

}  // namespace kolvo::ui
