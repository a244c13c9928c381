// The outline's keys, row texts and select, scroll and expand events. Key
// operations take no lock (callers hold the editor's); the events take it
// for their own step and hand back what the caller shows next.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "ui/app/outline.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

OutlineKey outline_selection_key(const OutlineSelection& selection);
// Item and part set, order and decal none.
OutlineKey part_outline_key(std::string_view item_id, std::string_view part);
bool outline_keys_equal(const OutlineKey& a, const OutlineKey& b);
bool rows_contain_key(std::span<const OutlineRow> rows, const OutlineKey& key);
bool outline_key_expanded(const std::set<OutlineKey>& collapsed, const OutlineKey& key);
// A row with no label at depth 0, expanded unless the memo has it collapsed.
OutlineRow new_outline_row(const OutlineMemo& memo, OutlineSelection selection);

// "Order {name}" ("Order (no number)" for items of no order);
// "{product}  ×{quantity}", then "  ⚠" with warnings; the part's name;
// "{kind}: " and the payload, cut to 30 Unicode scalar values in all with "…"
// (an SVG decal shows its block, else "SVG file", never cut).
std::string outline_row_text(const OutlineSelection& selection);

// The selected key becomes the row's; an index outside the rows clears it.
// Answers a copy of the row's selection for the cards (none outside).
std::optional<OutlineSelection> select_outline_row(EditorState& editor, std::int32_t index);

// A negative index does nothing; else the memo's anchor becomes the row's key
// (all none past the last row) with the index and offset.
void scroll_outline(EditorState& editor, std::int32_t index, double offset);

// Outside the rows nothing; else the key leaves the collapsed set when
// expanded, joins it when not.
void expand_outline_row(EditorState& editor, std::int32_t index, bool expanded);

}  // namespace kolvo::ui
