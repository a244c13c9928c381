// What the decal card's and the part card's controls do with the editor:
// the card's reports decoded into one `DecalChange` each (a key or position
// the card does not have decodes to nothing), its buttons (the chosen SVG
// file read and checked, the pick on the preview armed, the decal deleted),
// a new text decal on the selected part, the part card's mount edits, and an
// item row dropped on another row of the outline.
//
// Qt thread only. The editor lock is held only while the selection, the
// design or the pending mounts are read or changed; never across a request,
// a status text or a view. A missing selection, design, row or mount ends an
// operation silently; only unknown mount fields are logged here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ui/app/edits/decal_edits.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

inline constexpr std::string_view kMountEventsLogTarget = "kolvo_qt::events::mount";

// The lists ("kind" 0 to 5, "spot" 0 none or 1 to 7, "face" 1 back, "anchor"
// 0 to 8, "fill_finish" 0 to 2) and the "turns" box (any value, taken
// modulo 4 later).
std::optional<DecalChange> decal_choice_change(std::string_view key, std::int64_t index);
// "centre", "size" and "offset" as pairs, "margin" from the first number.
std::optional<DecalChange> decal_pair_change(std::string_view key, double first, double second);
// "payload", "block" and "font", each text as it came.
std::optional<DecalChange> decal_text_change(std::string_view key, std::string_view text);

// The card's buttons by their key.
enum class DecalButton : std::uint8_t { ChooseSvg, ChooseFont, Pick, Remove };
std::optional<DecalButton> decal_button(std::string_view key);

// The largest SVG file a decal takes (the server's decal route refuses more).
inline constexpr std::size_t kDecalSvgMaxBytes = 8 * 1024 * 1024;
// The chosen file's whole text, read only when it is a regular file of at
// most `kDecalSvgMaxBytes` in UTF-8; else "Cannot read SVG file: {path}",
// and "Not an SVG file: {path}" when its text has no "<svg". Never blocks
// on a pipe or a device.
Result<std::string> read_decal_svg(const std::string& path);

// "pick": with a decal being edited, the next click on the sheet places it
// ("Click the part on the preview to place the decal.").
void arm_decal_pick(EditorState& editor);
// "remove": the decal's part becomes the selection, "Updating decals …", and
// one DELETE of the decal. Nothing unless the selection names an item's
// decal the held design has on a part.
void remove_selected_decal(EditorState& editor);

// The part card's "+ Add decal": a "TEXT" decal 20 × 20 mm at the middle of
// the selected part under a new id, selected at once and posted to the item.
// A failing id source shows "Error: could not retrieve random bytes for
// uuid: {reason}" and sends nothing.
using DecalIdSource = std::function<Result<std::string>()>;
void add_decal_to_selected_part(EditorState& editor, const DecalIdSource& new_id);

// The part card's mount controls on the selected item's mount list ("add",
// "remove", "spot", "diameter", "length", "angle", "x", "y"); a position of
// 0 or less is the first mount. Turning a placed mount to "At X and Y" puts
// its x and y where its placement has it, on the part's kept size.
void edit_selected_mount(EditorState& editor, std::int32_t mount, std::string_view field, double value);

// An item row dropped on outline row `target` (below: in its lower half):
// on an order's row, the item's order; on another item, or its part or
// decal row, that item's order when it differs, then the item's new place
// in the cut list when it moves.
void drop_outline_row(EditorState& editor, std::int32_t dragged, std::int32_t target, bool below);

}  // namespace kolvo::ui
