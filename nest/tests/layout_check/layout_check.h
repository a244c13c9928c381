// The independent check of a nest result, run by every nesting test on what
// the nest returns. It does not reuse the placement tests: it rebuilds each
// placed part from its polygons and checks, on the true arcs and on Boost.
// Geometry's rings, that
//  - every id of the request is placed or unplaced exactly once, turns are
//    0 to 3 and only 0 or 2 for a part that may not take quarter turns;
//  - every part lies on the board less the margin;
//  - no two part regions (outline less holes), nor a part and a keep-out, share
//    area: the clip engine's intersection of the true shapes stays at or
//    below 1e-10 of the square of the smaller part's box diagonal, and never
//    above 1e-6 mm²; two regions of straight edges share no more exact area
//    than their corners' rounding can open, 2^-51 times the pair's largest
//    coordinate times the smaller one's perimeter; for a region with arcs,
//    Boost's intersection of rings within 0.01 mm inside the true shapes stays
//    at or below the clip engine's tolerance, a pair over it measured again
//    in exact arithmetic on the same rings, which alone decides (Boost finds
//    area where edges only touch);
//  - the true outlines keep their gap, to 0.003 mm: Boost's distance between
//    rings that hold the true regions (tangents 0.001 mm outside the arcs) is
//    at least the gap less 0.003 mm (the gap is the spacing, the in-hole
//    clearance inside a hole, the smaller of spacing and spacing_b between
//    identical parts that are flagged for it).
// Each problem is one sentence naming the parts; an empty list passes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "nest/records.h"

namespace kolvo::nest::layout_check {

// One placed part: its outline and holes turned and moved as the placement says.
struct PlacedPart {
  NestPart part;  // shares the request's polygons
  Placement placement;
  geometry::Polygon outline;
  std::vector<geometry::Polygon> holes;
};

// The part turned and moved by the placement; a problem text when a move fails.
std::pair<std::vector<PlacedPart>, std::vector<std::string>> place_parts(
    const std::vector<NestPart>& parts, const std::vector<Placement>& placements);

// The checks of one board's parts against each other, the board and the keep-outs.
std::vector<std::string> check_board(const std::vector<PlacedPart>& placed, const NestOptions& options);

// Every check of a whole result.
std::vector<std::string> check_layout(const std::vector<NestPart>& parts, const NestOptions& options,
                                      const NestResult& result);

}  // namespace kolvo::nest::layout_check
