// Placing the decal by a click on its part: "pick" arms it; the next board
// click disarms it and fetches the shown stock's placements, whose answer
// commits the point, in the frame of the part under it, as the decal's centre.
//
// Qt thread, except the fetch on the `kolvo-client` lane. Tasks hold the
// editor weakly; an answer that finds it gone is dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/calls_sheet.h"
#include "client/client.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// In the sheet SVG's frame (mm, y down), which placements' transforms map
// into. Always disarms; if armed with a current design, fetches the shown
// stock's placements for `apply_decal_pick`.
void pick_point(EditorState& editor, double x, double y);

// The point in the part's own frame.
struct PartHit {
  std::string name;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PartHit&, const PartHit&) = default;
};
// The placement drawn last that holds the point within its own extent
// (bounds included); transforms that do not invert hold nothing.
std::optional<PartHit> part_at_sheet_point(const std::vector<client::PartPlacement>& placements, double x, double y);

// Qt thread. Shows the failure, "No part there …", the different-part text,
// or "Placed on {part}." with the new centre. Nothing once the window has
// left `design_id`: its parts are not the ones shown.
void apply_decal_pick(const std::weak_ptr<EditorState>& editor, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> placements, double x, double y);

}  // namespace kolvo::ui
