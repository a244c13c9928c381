// The no-fit polygon of two rings: the offsets at which a moving ring overlaps
// a fixed one, fixed ⊕ (−moving). Both are cut into convex pieces (triangles
// merged while convex); the union of the pieces' pairwise sums (hulls of corner
// differences) is the region, holes possible. An offset's depth inside it is
// how far the moving ring must at least go to come clear: an overlap measure
// that is continuous, grows with the overlap and reads one point per pair.
// Millimetres, y up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nest/search/part_shape.h"

namespace kolvo::nest {

// Convex pieces whose union is the ring (either way round), each
// counter-clockwise; nothing when the ring cannot be cut whole (a ring that
// crosses itself, or one without area).
std::optional<std::vector<Ring>> convex_pieces(const Ring& ring);

// The rings of the no-fit polygon, outer ones counter-clockwise and holes
// clockwise; nothing when either ring cannot be cut into convex pieces or
// the clip engine fails on the union.
std::optional<std::vector<Ring>> no_fit_polygon(const Ring& fixed, const Ring& moving);
// From the rings' convex pieces, for a caller that pairs each ring with many
// others and cuts it once.
std::optional<std::vector<Ring>> no_fit_polygon_of_pieces(const std::vector<Ring>& fixed,
                                                          const std::vector<Ring>& moving);


// A no-fit polygon in horizontal bands of edges: whether an offset overlaps at
// the cost of one band's edges, where the exact test pays for every corner of
// both rings. The rings stand off the true region by the clip engine's
// rounding, so an offset within kNoFitSure of an edge is Near, left to the
// exact test.
inline constexpr double kNoFitSure = 1e-7;

class NoFitBands {
 public:
  enum class Verdict : std::uint8_t { Inside, Outside, Near };

  explicit NoFitBands(const std::vector<Ring>& rings);
  // Where the offset (x, y) lies; Near within the margin of an edge, and
  // always for a polygon without height or width.
  Verdict at(double x, double y) const;

 private:
  static constexpr std::size_t kBands = 64;
  std::size_t band_of(double y) const;

  Bounds box_ = kNoBox;
  double margin_ = 0;
  double per_unit_ = 0;
  std::vector<std::vector<Edge>> bands_;
};

}  // namespace kolvo::nest
