// The decal card's and the part card's controls: reports decoded into one
// `DecalChange` each (an unknown key or position decodes to nothing), the
// buttons, a new text decal, mount edits, and outline row drops.
//
// Qt thread only. The editor lock is held only while reading or changing the
// selection, design or pending mounts, never across a request, a status text
// or a view. A missing selection, design, row or mount ends an operation
// silently; only unknown mount fields are logged.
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

enum class DecalButton : std::uint8_t { ChooseSvg, ChooseFont, Pick, Remove };
std::optional<DecalButton> decal_button(std::string_view key);

// The server's decal route refuses more.
inline constexpr std::size_t kDecalSvgMaxBytes = 8 * 1024 * 1024;
// Only a regular UTF-8 file of at most `kDecalSvgMaxBytes`, else
// "Cannot read SVG file: {path}"; "Not an SVG file: {path}" without "<svg".
// Never blocks on a pipe or a device.
Result<std::string> read_decal_svg(const std::string& path);

// "pick": with a decal being edited, the next sheet click places it:
// "Click the part on the preview to place the decal."
void arm_decal_pick(EditorState& editor);
// "remove": selects the decal's part, shows "Updating decals …", sends one
// DELETE; nothing unless the selection is a decal the design has on a part.
void remove_selected_decal(EditorState& editor);

// "+ Add decal": a "TEXT" decal 20 × 20 mm at the selected part's middle,
// selected at once and posted. A failing id source sends nothing and shows
// "Error: could not retrieve random bytes for uuid: {reason}"
using DecalIdSource = std::function<Result<std::string>()>;
void add_decal_to_selected_part(EditorState& editor, const DecalIdSource& new_id);

// Fields "add", "remove", "spot", "diameter", "length", "angle", "x", "y"; a
// position of 0 or less is the first mount. A placed mount turned to
// "At X and Y" keeps its placed x and y, on the part's kept size.
void edit_selected_mount(EditorState& editor, std::int32_t mount, std::string_view field, double value);

// `below`: in the target's lower half. On an order's row, sets the item's
// order; on another item (or its part or decal row), that item's order when
// it differs, then the item's new cut-list place when it moves.
void drop_outline_row(EditorState& editor, std::int32_t dragged, std::int32_t target, bool below);

}  // namespace kolvo::ui
