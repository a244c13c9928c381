// Turning candidate cut-outs into shapes a router or laser can cut and that
// leave a sound panel: every cut-out at least minHole wide with its convex
// corners rounded, at least `web` of material between any two, and no islands.
// Larger candidates win over the smaller ones they would crowd.
//
// Cost: one opening (two offsets) per candidate, then one clip per pair of
// candidates whose boxes come within `web`; the grown set of each accepted
// shape is computed once. Millimetres, y up.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/patterns/fretwork_style.h"

namespace kolvo::product {

// The cleaned candidates, largest first (stable on equal areas), each kept only
// when it keeps `web` − 0.002 from every larger one. Fails with "web and
// minHole must be > 0, corner >= 0" before any work, or when a cleaned ring
// cannot be built.
Result<std::vector<geometry::Polygon>> fretwork_outline(const std::vector<geometry::Polygon>& shapes, double web,
                                                        double min_hole, double corner);

// Traces one style in the field x0, y0, x1, y1 and cleans the result. Fails
// with the parameter sentence, "no fretwork style {}" for a code above 14, or
// the tracer's error.
Result<std::vector<geometry::Polygon>> fretwork_pattern(FretworkStyle style, double x0, double y0, double x1,
                                                        double y1, double web, double min_hole, double corner,
                                                        bool clip);

// The openings of a vent grille wide enough to cut (wider than 4 × corner, or
// than `web` for sharp corners), cleaned as fretwork.
Result<std::vector<geometry::Polygon>> fretwork_vent_openings(const std::vector<geometry::Polygon>& openings,
                                                              double web, double corner);

}  // namespace kolvo::product
