// Whether one orientation of a part may stand at a position among the shapes
// on a board: inside the allowed range (1e-6 of slack), overlapping no obstacle
// unless wholly inside one of its holes. Exact tests on rings of straight
// edges: bounding boxes first, then the cores (inner_box: cores sharing area
// settle an overlap at once), the edge bands limiting the edges examined. Pure
// functions that allocate nothing (but inner_box, once a shape) and run on
// shared data from several threads.
//
// Point-in-ring rule: a horizontal ray to the right, even-odd over the edges of
// the point's band; a point on the left or bottom side of an axis-aligned
// rectangle counts as inside it, on its right or top side as outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/numeric.h"

#include "nest/search/obstacle.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

bool fits_at(const PartShape& shape, double x, double y, const ObstacleList& obstacles);
// The same test against a subset of the board's obstacles chosen by the caller.
bool fits_among(const PartShape& shape, double x, double y,
                const std::vector<std::reference_wrapper<const Obstacle>>& obstacles);

// What refused the last position a scan tested: the obstacle and the corner of
// one ring inside the other's outline. A part stepped along a column mostly
// stays caught the same way, so one point test settles most refusals; the
// answer never depends on the hint. Valid only for the shape and obstacle list
// it was noted with.
struct FitHint {
  const Obstacle* obstacle = nullptr;
  std::size_t corner = 0;
  bool obstacle_corner = false;  // the obstacle's corner inside the shape's ring, not the reverse
  bool holds = false;            // the last test was refused by this corner
  bool sorted = false;           // the corner's index is in the corners sorted by height
  // Every corner before it in its walk (for an obstacle's corner, the shape's
  // walk too) was found outside the other outline at the last position, so
  // hint_refused_below need not test them again.
  bool fresh = false;
};
// fits_among, testing the hint first and noting the refusal it finds.
bool fits_among(const PartShape& shape, double x, double y,
                const std::vector<std::reference_wrapper<const Obstacle>>& obstacles, FitHint& hint);
// Where the hint's refusal at (x, y) ends as the shape rises: every (x, y'),
// y <= y' below the answer, is refused by the hint's obstacle, as a corner
// inside the other outline stays inside until the other's boundary crosses its
// vertical line (the furthest crossing, less a micrometre so rounding never
// decides); y when the hint does not hold or the crossing is that close.
double hint_refused_below(const PartShape& shape, double x, double y, const FitHint& hint);
// Every corner the walks pass put to the point test, and its gap found apart:
// the plain form hint_refused_below is checked against.
double hint_refused_below_by_tests(const PartShape& shape, double x, double y, const FitHint& hint);

// The collision ring moved by (dx, dy) and the obstacle's outline overlap.
bool overlaps(const Ring& ring, const EdgeBands& ring_bands, double dx, double dy, const Obstacle& obstacle);
// The ring moved by (dx, dy) lies wholly inside the hole.
bool ring_inside_hole(const ObstacleHole& hole, const Ring& ring, double dx, double dy);
// An edge of the ring moved by (dx, dy) properly crosses an edge of the banded ring.
bool edges_cross(const Ring& ring, double dx, double dy, const EdgeBands& other);
// Each edge tested through whichever of `other` and its transposed bands
// (other_columns) it spans fewer of.
bool edges_cross(const Ring& ring, double dx, double dy, const EdgeBands& other, const EdgeBands& other_columns);
// A band index from a height, NaN giving 0; may be negative or beyond the bands.
inline std::int64_t raw_band(double y, const EdgeBands& bands) {
  return saturating_cast<std::int32_t>((y - bands.min_y) * bands.bands_per_unit);
}

// Inline for the loops over a ring's corners and sample points.
[[gnu::always_inline]] inline bool inside_bands(double px, double py, const EdgeBands& bands) {
  if (px < bands.min_x || px > bands.max_x || py < bands.min_y || py > bands.max_y) return false;
  const std::int64_t i = raw_band(py, bands);
  if (i < 0 || i >= static_cast<std::int64_t>(bands.count())) return false;
  // No edge of the band reaches right of the point: the ray crosses none.
  if (!bands.band_max_x.empty() && bands.band_max_x[static_cast<std::size_t>(i)] < px) return false;
  bool inside = false;
  for (const Edge& e : bands.band(static_cast<std::size_t>(i))) {
    const double x1 = e.from.x, y1 = e.from.y, x2 = e.to.x, y2 = e.to.y;
    if ((py < y1) != (py < y2)) {
      // Left of both ends the ray crosses the edge, right of both it does
      // not; only between them is the crossing computed (a division).
      if (px < x1 && px < x2) {
        inside = !inside;
      } else if (px < x1 || px < x2) {
        const double xc = x2 + (py - y2) * (x1 - x2) / (y1 - y2);
        if (px < xc) inside = !inside;
      }
    }
  }
  return inside;
}

bool point_in_bands(double px, double py, const EdgeBands& bands);

// How far the collision ring at (x, y) may move towards smaller x (along_x) or
// smaller y before it meets the obstacle's outline, or the ring of the hole
// that holds it: the least corner-to-edge distance either way along the slide
// (edges along the slide meet nothing; +inf when nothing is in the way, 0 when
// they touch). Exact up to rounding for a start that overlaps nothing, so
// callers confirm with the fit test. NaN where a hole holds the shape and the
// in-hole ring is not the collision ring.
double slide_gap(const PartShape& shape, double x, double y, const Obstacle& obstacle, bool along_x);

// How far the shape, where it fits at (x, y), may rise before it meets the
// obstacle: the least corner-to-edge distance upward between the collision
// ring and the outline, or, where one of the obstacle's holes holds the
// shape, between the in-hole ring and that hole's ring (+inf when nothing is
// in the way). Exact up to rounding, so callers keep short of it. NaN where a
// hole holds the shape and the in-hole ring is not the collision ring.
double rise_gap(const PartShape& shape, double x, double y, const Obstacle& obstacle);

// For a bare ring moved by (dx, dy): direction 0 towards smaller y, 1 larger
// y, 2 smaller x, 3 larger x. The outline alone counts, not its holes; +inf
// when nothing is in the way; NaN for another direction or a ring or outline
// without bands.
double ring_slide_gap(const Ring& ring, const EdgeBands& ring_bands, const EdgeBands& ring_columns, double dx,
                      double dy, const Obstacle& obstacle, int direction);

// Whether a box lies wholly inside the closed ring, as inner_box tries boxes:
// sides of positive length, corners inside (band test), no ring edge properly
// crossing its sides, no ring corner strictly inside. Bands and sorted corners
// are made once for the many boxes tried; the ring must outlive it.
class BoxInRing {
 public:
  explicit BoxInRing(const Ring& ring);
  // With the ring's EdgeBands::build and build_transposed already made; they
  // must outlive it too.
  BoxInRing(const Ring& ring, const EdgeBands& bands, const EdgeBands& columns);
  BoxInRing(const BoxInRing&) = delete;
  BoxInRing& operator=(const BoxInRing&) = delete;
  bool operator()(const Bounds& box) const;
  // For a box grown from `known`, one this test found inside: shared corners
  // and sides (to the bit) are not tested again; when one side alone moved,
  // only the ring's corners in the strip it swept are looked at.
  bool operator()(const Bounds& known, const Bounds& box) const;
  const EdgeBands& bands() const { return *bands_; }
  const EdgeBands& columns() const { return *columns_; }

 private:
  bool test(const Bounds& box, const Bounds* known) const;
  void sort_corners(const Ring& ring);

  EdgeBands own_bands_;    // made here where none were given
  EdgeBands own_columns_;
  const EdgeBands* bands_;
  const EdgeBands* columns_;  // the ring's bands built transposed
  std::vector<Point> by_x_;  // the ring's corners without NaN, by rising x
  std::vector<Point> by_y_;  // the same by rising y
};

}  // namespace kolvo::nest
