// Candidate cut-outs made cuttable with a sound panel left: each at least
// minHole wide, convex corners rounded, `web` apart, no islands; larger
// candidates win over smaller ones they crowd. Millimetres, y up. Cost: two
// offsets per candidate, one clip per pair whose boxes come within `web`; each
// accepted shape is grown once.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/patterns/fretwork_style.h"

namespace kolvo::product {

// Largest first (stable on ties), each kept only `web` − 0.002 from every
// larger one. Fails with "web and minHole must be > 0, corner >= 0" before any
// work, or when a cleaned ring cannot be built.
Result<std::vector<geometry::Polygon>> fretwork_outline(const std::vector<geometry::Polygon>& shapes, double web,
                                                        double min_hole, double corner);

// Traces and cleans one style. Fails with the parameter sentence,
// "no fretwork style {}" for a code above 14, or the tracer's error.
Result<std::vector<geometry::Polygon>> fretwork_pattern(FretworkStyle style, double x0, double y0, double x1,
                                                        double y1, double web, double min_hole, double corner,
                                                        bool clip);

// Those wider than 4 × corner (`web` when sharp), cleaned as fretwork.
Result<std::vector<geometry::Polygon>> fretwork_vent_openings(const std::vector<geometry::Polygon>& openings,
                                                              double web, double corner);

}  // namespace kolvo::product
