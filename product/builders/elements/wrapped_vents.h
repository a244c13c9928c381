// A grille carried on round the four walls of a box: the pattern is laid once
// over an unrolled band as long as the walls end to end, so that the cells run
// on across the corners, and each wall takes the part of the band over it.
//
// Conventions: millimetres, y up. Band coordinates start at the first wall's
// left end; a wall's own coordinates are the band's less its offset along x.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/builders/patterns/vent_openings.h"

namespace kolvo::product {

// The unrolled band of a grille round a box.
struct WrapBand {
  double y0 = 0.0;      // lowest bottom of the walls' vent regions
  double y1 = 0.0;      // highest top
  double total = 0.0;   // 2 × length + 2 × width of the box
  double offset = 0.0;  // where this wall starts along the band
  friend bool operator==(const WrapBand&, const WrapBand&) = default;
};

// The cells of a box panel's grille: `size` across, the web apart, corners
// rounded to `corner`, clear of the keep-outs grown by the web, and trimmed
// where they cross the region's edge when `clip` is set (else dropped).
VentSpec box_vent_spec(double size, std::vector<geometry::Rect> keep_outs, double web, double corner, bool clip,
                       TilePattern pattern);

struct RegionCells {
  std::vector<geometry::Polygon> whole;    // wholly inside the region, moved
  std::vector<geometry::Polygon> trimmed;  // the hole-free pieces of cells crossing its edge
};

// The cells moved by (x_shift, 0) and sorted against the region: those wholly
// inside it, and, with `clip`, the pieces of those crossing its edge. Cells
// that miss it are dropped. Fails with the rectangle's or the clip's error.
Result<RegionCells> cells_within_region(const std::vector<geometry::Polygon>& cells, double x_shift,
                                        const geometry::Rect& region, bool clip);

// One wall's cells of the band's grille, in the wall's coordinates: the whole
// cells, then the trimmed pieces that keep clear of the keep-outs (given in
// band coordinates), finished so that each is wide enough to cut. The band
// itself always trims at its ends. Fails with "minX ({}) must be <= maxX ({})"
// or "minY ({}) must be <= maxY ({})" for an inverted band or keep-out, or the
// generator's or the finishing's error.
//
// Cost: the band is laid out whole (every wall's share); the walls of one
// ring ask for the same band one after another, so the calling thread keeps
// the last band laid out and answers an exactly equal band from it.
Result<std::vector<geometry::Polygon>> wrapped_vent_cells(const geometry::Rect& region, const VentSpec& cell_spec,
                                                          const WrapBand& band);

// A fretwork band's openings (the style traced over the field and outlined
// with the web, the tool's width and the bit's rounding), kept per thread
// like the grille's band above, since each wall of a ring cuts its share of
// one band.
Result<std::vector<geometry::Polygon>> wrapped_fretwork_openings(FretworkStyle style, const FretworkField& field);

// Drops the calling thread's kept bands, so that the next ring is laid out
// from nothing (for measuring a first build).
void forget_wrapped_vent_band();

}  // namespace kolvo::product
