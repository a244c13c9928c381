// The outline's key operations, each row's text, and the state changes of
// the outline's select, scroll and expand events. The key operations take
// no lock (their callers hold the editor's); the event changes take it for
// their own step only and hand back what the caller shows next.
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
// True unless the collapsed set holds the key.
bool outline_key_expanded(const std::set<OutlineKey>& collapsed, const OutlineKey& key);
// A row with no label at depth 0, expanded unless the memo has it collapsed.
OutlineRow new_outline_row(const OutlineMemo& memo, OutlineSelection selection);

// The row's text: "Order {name}" ("Order (no number)" for the items of no
// order); "{product}  ×{quantity}", then "  ⚠" when the item has warnings;
// the part's name; "{kind}: " and the decal's payload cut to 30 characters
// in all with "…" (an SVG decal shows its block, else "SVG file", never cut).
// Characters are Unicode scalar values; a cut never splits one.
std::string outline_row_text(const OutlineSelection& selection);

// The select event: the selected key becomes that row's key; an index
// before the first or past the last row clears every field of it. Answers a
// copy of the row's selection (none for such an index) for the cards.
std::optional<OutlineSelection> select_outline_row(EditorState& editor, std::int32_t index);

// The scroll event: a negative index does nothing; otherwise the memo's
// anchor becomes that row's key (all none past the last row), with the
// index and the offset.
void scroll_outline(EditorState& editor, std::int32_t index, double offset);

// The expand event: outside the rows nothing; otherwise the row's key
// leaves the collapsed set when expanded, joins it when not.
void expand_outline_row(EditorState& editor, std::int32_t index, bool expanded);

}  // namespace kolvo::ui
