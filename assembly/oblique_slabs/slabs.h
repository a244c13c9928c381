// Slabs of placed parts and their projections, the ground of the contact test
// of placed parts (assembly/slab_contact.h).
//
// A slab is a `PlacedPart` whose piece is taken as one flat prism: its outline
// less its cut-outs, from the piece's z = 0 to z = thickness, carried through
// its frame. The frame's `w` is the slab's normal and is never normalised: the
// slab's thickness band along a direction n runs from n·origin to
// n·origin + (n·w)·thickness. Millimetres; a 3-D point p goes to the 2-D point
// (a·p, b·p) of two axes a and b. Every clip here runs under the non-zero rule.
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

// The slabs of the part, its own first: a part without pockets is one slab (a
// copy sharing the piece, no geometry work); otherwise the part with every
// pocket's outline added to its cut-outs (group "pocket"), then for each pocket
// that leaves a floor (depth more than 1e-6 short of the thickness) one slab
// per separate area of the floor, as thick as the floor and moved along `w` by
// the depth when the pocket opens on the face at z = 0. Fails only when the
// clip engine cannot finish the floor's intersection.
Result<std::vector<PlacedPart>> slabs_of_placed_part(const PlacedPart& placed);

// The two halves of `slabs_of_placed_part`, for callers that may stop before
// they need the floors: the first slab (cannot fail), and the floor slabs in
// pocket order.
PlacedPart cut_slab_of_placed_part(const PlacedPart& placed);
Result<std::vector<PlacedPart>> floor_slabs_of_placed_part(const PlacedPart& placed);

// The slab's face (outline less cut-outs) in the coordinates (a·P, b·P). With a
// window, only the cut-outs whose mapped box meets it are subtracted. Fails with
// the polygon constructor's or the clip engine's sentence.
Result<geometry::PolygonSet> project_slab_region(const PlacedPart& slab, const Vec3& a, const Vec3& b,
                                                 const std::optional<geometry::Rect>& window);

// The strip lo <= x <= hi, y from −10,000,000 to 10,000,000: (lo, −1e7),
// (hi, −1e7), (hi, 1e7), (lo, 1e7), straight edges.
geometry::Polygon band_strip(double lo, double hi);

// The strip lo <= x <= hi reaching at least 1 mm beyond `covered` in y (and
// never shorter than band_strip's), so that a region lying beyond ±1e7 in y is
// not cut off by the strip's ends.
geometry::Polygon band_strip_covering(double lo, double hi, const geometry::Rect& covered);

// The part of the slab's face, in the coordinates (a·P, b·P), inside the x band
// [lo + tolerance, hi − tolerance]; none when that band is at most 1e-6 wide or
// the face has nothing in it. Fails as `project_slab_region` does.
Result<std::optional<geometry::PolygonSet>> slab_region_in_band(const PlacedPart& slab, const Vec3& a,
                                                                const Vec3& b, double lo, double hi,
                                                                double tolerance);

}  // namespace kolvo::assembly
