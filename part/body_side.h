// On which side of a line drawn on a part its material lies (the line's body
// side), and how deep the notch a line closes runs, for folding parts across
// their joints. An assembly build asks this for every pair of copies it tries,
// so the answers are cached by the shared piece's identity, not its contents.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "part/part_geometry.h"

namespace kolvo::part {

// A directed line in a part's own coordinates.
using Line2 = std::array<geometry::Point, 2>;

// A 2-D unit vector: the line's left normal or its negation.
using SideVector = geometry::Point;

class BodySideCache {
 public:
  struct Key {
    const PartGeometry* piece = nullptr;
    std::array<std::uint64_t, 4> line{};  // the four numbers' bit patterns
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    std::shared_ptr<const PartGeometry> piece;  // keeps the key's identity alive
    SideVector side;
  };

  static Key key(const PartGeometry& piece, const Line2& line) {
    return Key{&piece,
               {std::bit_cast<std::uint64_t>(line[0].x), std::bit_cast<std::uint64_t>(line[0].y),
                std::bit_cast<std::uint64_t>(line[1].x), std::bit_cast<std::uint64_t>(line[1].y)}};
  }
  const Entry* find(const Key& key) const;
  void store(const Key& key, Entry entry) { entries_.insert_or_assign(key, std::move(entry)); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

// From the cache, else computed and stored; a failure stores nothing.
Result<SideVector> body_side(BodySideCache& cache, const std::shared_ptr<const PartGeometry>& piece,
                             const Line2& line);

// The body side without a cache: the normal pointing into the side with more
// material alongside the line (between the perpendiculars through its ends).
// Even material, or none, gives the left normal. When the holes could tip the
// balance the part is measured again with its holes cut out; a part the holes
// leave nothing of fails with "{name} has no material beside its line".
Result<SideVector> compute_body_side(const PartGeometry& piece, const Line2& line);

// The distance from the line's middle to the outline's material on its body
// side (for a line across a notch's mouth, its depth); 0 when the material
// starts at the line or none lies in the probe.
Result<double> notch_depth(BodySideCache& cache, const std::shared_ptr<const PartGeometry>& piece,
                           const Line2& line);

// The polygon moved into the frame where the line starts at the origin and runs
// along +x (its left side +y).
Result<geometry::PolygonSet> polygon_in_line_frame(const geometry::Polygon& polygon, const Line2& line);

// The material of the set in the strips 0 <= x <= length left (y > 0) and right
// (y < 0) of the x axis: (left area, right area).
Result<std::pair<double, double>> areas_beside_line(const geometry::PolygonSet& polygons, double length);

// The rectangle (x0, y0), (x1, y0), (x1, y1), (x0, y1), edges straight. Fails
// only for a coordinate that is not finite.
Result<geometry::Polygon> rect_polygon(double x0, double y0, double x1, double y1);

}  // namespace kolvo::part
