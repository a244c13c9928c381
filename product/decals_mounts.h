// What a cut-list item carries onto its built parts: decals drawn into a part
// (a back-face decal into the part's back record, drawn as seen from behind)
// and mounting holes or slots cut through it after their clearance checks.
// Both sit in the part's own frame, at absolute coordinates or by a placement
// rule against the outline's bounds, so a decal pinned to a corner follows the
// corner when the part is resized.
//
// Conventions: millimetres, y up ("top" is the bounds' max y), angles in
// degrees counter-clockwise from +x. Parts are cut-list entries (geometry and
// quantity); nothing here changes its input. A failure ends the whole call and
// nothing partial is returned.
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

// The code of the failures that name a fault of the item's own decals, mounts
// or quantities, so that the job can tell them from geometry failures, which
// keep their own texts and codes.
inline constexpr std::string_view kItemInputCode = "invalid_input";

// What drawing a decal needs of the settings.
struct CurveFit {
  double tolerance = 0.01;  // mm a fitted curve may stray from the art
  double cut_width = 0.0;   // mm the cutter removes
  bool laser = false;       // the machine cuts with the laser only
};

// CURVE_TOL (0.01 when missing or a text, noted as read), MACHINING (exactly
// "laser" sets the flag) and cut_width_setting.
CurveFit curve_fit_settings(const mark_base::Settings& settings);

// The centre of a fit box of size (w, h) under the placement: a blank
// placement gives (x, y) unchanged; a spot's point (with the offsets) is where
// the placement's anchor of the box lands. "center_h" keeps y and "center_v"
// keeps x as given.
geometry::Point resolve_placement(const document::Placement& placement, const geometry::Rect& bounds, double x, double y,
                                  double w, double h);

// A copy of the decal with x and y resolved against the part's outline bounds.
document::Decal place_decal_box(const document::Decal& decal, const part::PartGeometry& part);

// The edges of the decal's art before it is fitted or placed (memoised art
// comes from its memo), or the art's failure.
Result<std::size_t> decal_art_segments(const document::Decal& decal, const CurveFit& curve);

// Every decal drawn onto the part it names, in decal order. Fails (code
// kItemInputCode) with "decal targets unknown part: {part}" for the first decal
// naming no part, checked before any drawing, and "quantity must be >= 1, got
// {}" for a part of quantity 0; art and placement failures pass unchanged.
// The parts are taken by value: a caller done with them moves them in.
Result<std::vector<part::CutListEntry>> apply_decals(std::vector<part::CutListEntry> parts,
                                               const std::vector<document::Decal>& decals, const CurveFit& curve);

// The mount's hole (a circle) or slot (an obround turned by its angle), centred
// by its placement against the bounds. Fails with the geometry's message for a
// size the circle or obround refuses.
Result<geometry::Polygon> mount_footprint(const document::Mount& mount, const geometry::Rect& bounds);

// Every mount cut into the part it names, in mount order, as a hole of the
// group "mount". The clearance is min(T, TOOL, 4) (T when TOOL is NaN); a mount
// closer than that to the outline or to another cut (earlier mounts included)
// fails, code kItemInputCode, with "the {d:.1} mm mount on {part} at ({x:.1},
// {y:.1}) comes within {c:.1} mm of the edge; move it or make it smaller" (or
// "of another cut"). Also "a mount is placed on no part '{part}'" and
// "quantity must be >= 1, got {}"; geometry failures pass unchanged. Taken
// by value like apply_decals.
Result<std::vector<part::CutListEntry>> apply_mounts(std::vector<part::CutListEntry> parts,
                                               const std::vector<document::Mount>& mounts, double thickness, double tool);

}  // namespace kolvo::product
