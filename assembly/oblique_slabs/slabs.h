// Slabs of placed parts and their projections, for the contact test
// (assembly/slab_contact.h).
//
// A slab is a `PlacedPart` taken as one flat prism: outline less cut-outs,
// z = 0 to thickness, through its frame. The frame's `w` is the normal and is
// never normalised: the thickness band along n runs from n·origin to
// n·origin + (n·w)·thickness. Millimetres; a 3-D point p goes to (a·p, b·p) of
// two axes a and b. Clips run under the non-zero rule.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

using part::PlacedPart;
using part::Vec3;

// The part's own slab first: without pockets a copy sharing the piece, else
// with every pocket's outline added to its cut-outs (group "pocket"). Then per
// pocket leaving a floor (depth more than 1e-6 short of the thickness) a slab
// per separate floor area, as thick as the floor, moved along `w` by the depth
// when the pocket opens at z = 0. Fails only when the clip engine cannot
// finish the floor's intersection.
Result<std::vector<PlacedPart>> slabs_of_placed_part(const PlacedPart& placed);

// The two halves of `slabs_of_placed_part`, for callers that may stop before
// they need the floors (in pocket order).
PlacedPart cut_slab_of_placed_part(const PlacedPart& placed);
Result<std::vector<PlacedPart>> floor_slabs_of_placed_part(const PlacedPart& placed);

// In the coordinates (a·P, b·P). With a window, only the cut-outs whose mapped
// box meets it are subtracted. Fails with the polygon constructor's or the
// clip engine's sentence.
Result<geometry::PolygonSet> project_slab_region(const PlacedPart& slab, const Vec3& a, const Vec3& b,
                                                 const std::optional<geometry::Rect>& window);

// (lo, −1e7), (hi, −1e7), (hi, 1e7), (lo, 1e7), straight edges.
geometry::Polygon band_strip(double lo, double hi);

// Reaching at least 1 mm beyond `covered` in y, never shorter than
// band_strip's, so a region beyond ±1e7 in y is not cut off.
geometry::Polygon band_strip_covering(double lo, double hi, const geometry::Rect& covered);

// The face inside the x band [lo + tolerance, hi − tolerance]; none when that
// band is at most 1e-6 wide or empty. Fails as `project_slab_region` does.
Result<std::optional<geometry::PolygonSet>> slab_region_in_band(const PlacedPart& slab, const Vec3& a,
                                                                const Vec3& b, double lo, double hi,
                                                                double tolerance);

}  // namespace kolvo::assembly
