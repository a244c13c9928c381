// A slightly larger pitch and a shift of a vent lattice so whole openings cover
// most of the rectangle clear of the keep-outs. Runs on every edit of a vented
// panel, up to 41 scales × 22 offsets, so per-cell work is box comparisons only.
#pragma once

#include <span>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/rect.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct VentFit {
  double scale = 0.0;       // half pitch
  double half_size = 0.0;   // openings' inradius
  geometry::Point offset;   // added to every cell centre
};

// Scales 1 to 1.5 × s0 keeping the web (h0 the base half-size), each with a
// central cell or the midpoint of two on the rectangle's centre. Prefers the
// densest pitch within 2 % of the best coverage, then the earliest shift.
// Errors only from the lattice, cell openings and grown boxes (an inverted keep-out).
Result<VentFit> fit_vent_lattice(TilePattern pattern, const geometry::Rect& rect, double s0, double h0, double corner,
                                 double min_web, std::span<const geometry::Rect> keep_outs);

}  // namespace kolvo::product
