// The canvas's even-odd rings turned into engraving by the sign's finish:
// solid makes them fills (still even-odd), an outline with groove 0 scores
// every ring's edge, a groove cuts a band that wide inside every dark area's
// edge, to be painted in. The message lines may take a finish of their own.
//
// Millimetres, y up; outer rings counter-clockwise. Clip engine failures are
// passed on.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "mark_base/art_record.h"
#include "mark/sign/sign_canvas.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

// The dark and message rings finished together when both finishes agree
// (both solid, or outlines with equal grooves), else apart and joined, the
// message's art after the sign's. The canvas is only read.
Result<mark_base::ArtRecord> finish_sign(const SignCanvas& canvas, const Finish& finish, const Finish& message_finish);

Result<mark_base::ArtRecord> finish_ink(const std::vector<geometry::Polygon>& rings, const Finish& finish);

// The rings grouped into regions: each opened by an outermost ring (made
// counter-clockwise) and followed by the rings nested inside it, oriented by
// depth (odd clockwise, even counter-clockwise). A ring inside no outermost
// ring opens a region of its own.
std::vector<std::vector<geometry::Polygon>> nest_ink_rings(const std::vector<geometry::Polygon>& rings);

// The groove of width g along one ring: inside a counter-clockwise ring (a
// dark area's outer edge), outside a clockwise one (a bare hole's edge).
Result<geometry::PolygonSet> groove_band(const geometry::Polygon& ring, double g);

}  // namespace kolvo::mark
