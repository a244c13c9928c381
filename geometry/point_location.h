// Where a point lies with respect to a ring or a region, and the split of a
// region into its outer rings with their holes. y up; outer rings
// counter-clockwise, holes clockwise. A point within 1e-9 of an edge (arcs:
// within 2e-9·r of the circle in squared terms) is on the boundary. A ring
// answers by the non-zero rule with its true arcs; a set by the even-odd rule
// over the rings whose padded boxes hold the point, arcs by their chords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/point.h"

namespace kolvo::geometry {

class Polygon;
class PolygonSet;

enum class Location : std::uint8_t { Inside = 0, Outside = 1, OnBoundary = 2 };

// How many times the ring winds counter-clockwise around p, arc edges by their arcs.
std::int32_t winding_number(const Polygon& polygon, Point p);

Location locate_point(const Polygon& polygon, double x, double y);

// The same answers for many points of one ring, faster: straight edges sorted
// once into height bands, a point meeting only its band's (and the arcs and
// edges under about a micrometre). The ring must outlive the locator.
class PointLocator {
 public:
  explicit PointLocator(const Polygon& polygon);
  Location locate(double x, double y) const;

 private:
  std::size_t band_of(double y) const;

  const Polygon* polygon_;
  std::size_t bands_ = 0;  // none: every point goes to locate_point
  double min_y_ = 0;
  double band_height_ = 0;
  std::vector<std::uint32_t> starts_;      // band k's edges: band_edges_[starts_[k], starts_[k + 1])
  std::vector<std::uint32_t> band_edges_;
  std::vector<std::uint32_t> everywhere_;  // edges every point meets
};

// Builds the set's grid on first use; each query then touches one grid cell.
Location locate_point(const PolygonSet& set, double x, double y);

// One set per outer ring, holding that ring and the holes whose first vertex it
// contains (the smallest containing outer ring wins); holes inside no outer ring
// and rings of zero or NaN area are left out. A set with fewer than two outer
// rings comes back whole, as a single copy; a set without rings as no sets.
std::vector<PolygonSet> regions(const PolygonSet& set);

}  // namespace kolvo::geometry
