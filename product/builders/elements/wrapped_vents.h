// A grille carried round a box's four walls: the pattern is laid once over an
// unrolled band of the walls end to end, so cells run on across the corners,
// and each wall takes its share. Millimetres, y up; band x starts at the first
// wall's left end, a wall's x is the band's less its offset.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/builders/patterns/vent_openings.h"

namespace kolvo::product {

struct WrapBand {
  double y0 = 0.0;      // lowest bottom of the walls' vent regions
  double y1 = 0.0;      // highest top
  double total = 0.0;   // 2 × length + 2 × width of the box
  double offset = 0.0;  // where this wall starts along the band
  friend bool operator==(const WrapBand&, const WrapBand&) = default;
};

// `size` across, the web apart, corners rounded to `corner`, clear of the
// keep-outs grown by the web; cells crossing the region's edge are trimmed
// with `clip`, else dropped.
VentSpec box_vent_spec(double size, std::vector<geometry::Rect> keep_outs, double web, double corner, bool clip,
                       TilePattern pattern);

struct RegionCells {
  std::vector<geometry::Polygon> whole;    // wholly inside the region, moved
  std::vector<geometry::Polygon> trimmed;  // the hole-free pieces of cells crossing its edge
};

// Moved by (x_shift, 0): those wholly inside and, with `clip`, the pieces of
// those crossing the edge; the rest dropped.
Result<RegionCells> cells_within_region(const std::vector<geometry::Polygon>& cells, double x_shift,
                                        const geometry::Rect& region, bool clip);

// In wall coordinates: whole cells, then trimmed pieces clear of the keep-outs
// (band coordinates), finished wide enough to cut; the band always trims at
// its ends. Fails with "minX ({}) must be <= maxX ({})" or
// "minY ({}) must be <= maxY ({})" for an inverted band or keep-out, or the generator's or
// finishing's error.
//
// Cost: the band is laid out whole; a ring's walls ask for the same band in
// turn, so the calling thread keeps the last band and reuses it when equal.
Result<std::vector<geometry::Polygon>> wrapped_vent_cells(const geometry::Rect& region, const VentSpec& cell_spec,
                                                          const WrapBand& band);

// The style traced over the field, outlined with the web, tool width and bit
// rounding; kept per thread like the grille's band.
Result<std::vector<geometry::Polygon>> wrapped_fretwork_openings(FretworkStyle style, const FretworkField& field);

// Drops the calling thread's kept bands (for measuring a first build).
void forget_wrapped_vent_band();

}  // namespace kolvo::product
