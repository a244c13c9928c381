// Decals drawn into a cut-list item's parts (a back-face decal into the back
// record, as seen from behind) and mounting holes or slots cut through them.
// Both sit in the part's frame, absolute or placed against the outline's
// bounds, so a decal pinned to a corner follows it when the part is resized.
// Millimetres, y up ("top" is max y), degrees counter-clockwise from +x.
// Inputs are not changed; a failure returns nothing partial.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/decal.h"
#include "document/design_document.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Code of failures caused by the item's own decals, mounts or quantities, so
// the job tells them from geometry failures (which keep their own codes).
inline constexpr std::string_view kItemInputCode = "invalid_input";

struct CurveFit {
  double tolerance = 0.01;  // mm a fitted curve may stray from the art
  double cut_width = 0.0;   // mm the cutter removes
  bool laser = false;       // the machine cuts with the laser only
};

// CURVE_TOL (0.01 when missing or a text, noted as read), MACHINING (exactly
// "laser" sets the flag) and cut_width_setting.
CurveFit curve_fit_settings(const mark_base::Settings& settings);

// Centre of a (w, h) box: a blank placement keeps (x, y); otherwise the box's
// anchor lands on the spot's point plus offsets. "center_h" keeps y,
// "center_v" keeps x.
geometry::Point resolve_placement(const document::Placement& placement, const geometry::Rect& bounds, double x, double y,
                                  double w, double h);

// A copy of the decal with x and y resolved against the part's outline bounds.
document::Decal place_decal_box(const document::Decal& decal, const part::PartGeometry& part);

// The cap height in mm a text decal's letters come out at, its text fitted to
// its box; none for a decal of another kind or one that draws nothing.
Result<std::optional<double>> text_decal_letter_height(const document::Decal& decal, const CurveFit& curve);

// Edge count of the decal's unfitted art (memoised art from its memo).
Result<std::size_t> decal_art_segments(const document::Decal& decal, const CurveFit& curve);

// Draws each decal onto its part, in order. Fails (kItemInputCode) with
// "decal targets unknown part: {part}" (checked before any drawing) or
// "quantity must be >= 1, got {}"; art and placement failures pass unchanged.
Result<std::vector<part::CutListEntry>> apply_decals(std::vector<part::CutListEntry> parts,
                                               const std::vector<document::Decal>& decals, const CurveFit& curve);

// The mount's hole (circle) or slot (obround turned by its angle), placed
// against the bounds. Fails with the geometry's message for a refused size.
Result<geometry::Polygon> mount_footprint(const document::Mount& mount, const geometry::Rect& bounds);

// Cuts each mount into its part, in order, as a hole of group "mount".
// Clearance is min(T, TOOL, 4) (T when TOOL is NaN); a mount closer to the
// outline or another cut (earlier mounts included) fails, kItemInputCode, with
// "the {d:.1} mm mount on {part} at ({x:.1}, {y:.1}) comes within {c:.1} mm of the edge; move it or make it smaller"
// (or "of another cut"). Also "a mount is placed on no part '{part}'" and
// "quantity must be >= 1, got {}"; geometry failures pass unchanged.
Result<std::vector<part::CutListEntry>> apply_mounts(std::vector<part::CutListEntry> parts,
                                               const std::vector<document::Mount>& mounts, double thickness, double tool);

}  // namespace kolvo::product
