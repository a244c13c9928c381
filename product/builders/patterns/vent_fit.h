// Choosing a slightly larger pitch and a shift of a vent lattice so that whole
// openings cover as much of the vent rectangle as possible while staying clear
// of the keep-outs. Runs on every edit of a vented panel: up to 41 scales × 22
// offsets of the whole lattice, so the per-cell work is box comparisons only.
#pragma once

#include <span>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/rect.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct VentFit {
  double scale = 0.0;       // the lattice's half pitch
  double half_size = 0.0;   // the openings' inradius
  geometry::Point offset;   // added to every cell centre
};

// The fit for a grille of `pattern` over `rect`, from the base scale s0 and
// hole half-size h0: scales from 1 to 1.5 × s0 with the web kept, each tried
// with the lattice shifted so that a central cell or the midpoint between two
// central cells sits on the rectangle's centre. Prefers the densest pitch
// within 2 % of the best coverage, and the earliest shift at that pitch.
// Errors come only from the lattice, the cell openings and the grown boxes
// (an inverted keep-out).
Result<VentFit> fit_vent_lattice(TilePattern pattern, const geometry::Rect& rect, double s0, double h0, double corner,
                                 double min_web, std::span<const geometry::Rect> keep_outs);

}  // namespace kolvo::product
