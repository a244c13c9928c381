// Placing the decal being edited by a click on its part in the sheet: the
// decal card's "pick" arms it, the next click on a board disarms it and
// fetches the part placements of the stock shown, and the answer, back on
// the Qt thread, finds the part under the click, turns the point into that
// part's own frame and commits it as the decal's centre.
//
// Qt thread, except the fetch on the `kolvo-client` lane. The tasks hold the
// editor only weakly: a pick still on its way does not keep it alive, and an
// answer that finds it gone is dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/calls_sheet.h"
#include "client/client.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// The sheet's click in the sheet SVG's frame (mm, y down), the frame the
// placements' transforms map into. Disarms the pick whatever follows; with
// the pick armed and a current design, fetches the placements (scoped to the
// stock the sheet shows) for `apply_decal_pick`.
void pick_point(EditorState& editor, double x, double y);

// The part under a sheet point: its name and the point in its own frame.
struct PartHit {
  std::string name;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PartHit&, const PartHit&) = default;
};
// The placement drawn last that holds the point within its own extent
// (bounds included); transforms that do not invert hold nothing.
std::optional<PartHit> part_at_sheet_point(const std::vector<client::PartPlacement>& placements, double x, double y);

// The answer's Qt-thread step for the placements of `design_id`: the
// fetch's failure, "No part there …", the different-part text, or "Placed on
// {part}." and the decal's new centre. Nothing once the window has left that
// design: its parts are not the ones shown.
void apply_decal_pick(const std::weak_ptr<EditorState>& editor, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> placements, double x, double y);

}  // namespace kolvo::ui
