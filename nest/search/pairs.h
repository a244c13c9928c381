// Shapes that interlock with a half-turned copy (a trapezoid and its turned
// copy make a near-rectangle) are nested as pairs, one rectangle for both. Also
// the identity of a part's shape and the process-wide memory of pair analyses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

// The shape of a part: outline, holes and quarter-turn flag, not its id or
// spacing flags. Equal when the polygons are bit-equal (every NaN one value).
struct ShapeKey {
  std::shared_ptr<const geometry::Polygon> outline;
  std::shared_ptr<const std::vector<geometry::Polygon>> holes;
  bool may_quarter_turn = false;

  static ShapeKey of(const NestPart& part);
  friend bool operator==(const ShapeKey& a, const ShapeKey& b);
};
// Whether the two parts' ShapeKeys are equal, made without either key: a key
// holds the part's polygons by shared handle, and threads side by side that
// copy the same parts' handles thousands of times a pass all write to their
// counts, each write taking the count's cache line from the others.
bool same_shape(const NestPart& a, const NestPart& b);
struct ShapeKeyHash {
  std::size_t operator()(const ShapeKey& key) const noexcept;
};

// The key of a pair analysis: the outline and the spacing's bit pattern.
struct PairKey {
  std::shared_ptr<const geometry::Polygon> outline;
  double spacing = 0;
  friend bool operator==(const PairKey& a, const PairKey& b);
};
struct PairKeyHash {
  std::size_t operator()(const PairKey& key) const noexcept;
};

// Where the unturned copy and the half-turned copy go, each first moved so
// that its own bounding box starts at (0, 0), in the pair rectangle.
struct PairLayout {
  bool paired = false;
  Point first_shift;
  Point partner_shift;
  double width = 0;
  double height = 0;
  friend bool operator==(const PairLayout&, const PairLayout&) = default;
};

struct PartPair {
  Point first_shift;
  Point partner_shift;
  double width = 0;
  double height = 0;
  NestPart first;   // unturned
  NestPart second;  // turned half a turn
};

// The pairs of one nest by their ids (-2, -3, ... in the order they are made).
using PairTable = std::map<std::int32_t, PartPair>;

inline constexpr std::size_t kPairCacheLimit = 256;

// The polygon turned `turns` quarter turns and moved so that its bounding box
// starts at (0, 0).
Result<geometry::Polygon, NestError> turned_to_origin(const geometry::Polygon& polygon, unsigned turns);

// The shape at the origin and its half-turned copy grown by the spacing,
// flattened, with their bands and boxes.
struct PairSearch {
  Ring shape;  // A, flattened
  Obstacle shape_obstacle;
  Ring partner;  // G, flattened
  EdgeBands partner_bands;
  // G's transposed bands: with them a slide passes over the steps that lie
  // short of the first contact; without, it tests every step.
  EdgeBands partner_columns;
  Bounds partner_bounds;
  double width = 0;  // of A's bounding box
  double height = 0;
  double spacing = 0;
};

struct PairCandidate {
  Point position;  // of the partner
  double width = 0;
  double height = 0;
  double offset = 0;  // the side offset it was found at
  int direction = 0;
};

// The best contact position of the partner slid towards the shape from one
// side (0 above, 1 below, 2 right, 3 left) over the side offsets first,
// first + step, ... up to last: the one of smallest (s + W) x (s + H).
std::optional<PairCandidate> slide_partner(const PairSearch& search, double first, double last, double step,
                                           int direction);

// Whether no place of the half-turned copy kept `spacing` clear of the shape
// (a ring without arcs, its box [0, w] x [0, h]) makes a pair small enough to
// keep (under four fifths of two boxes grown by the spacing), proven along
// the columns or along the rows alone: there the two columns' (rows')
// lengths, the copy's read up to half the spacing either side, add up to
// more than the pair's height (width) may be. A comb whose teeth are too
// wide for its notches once grown is proven so; false where unproven.
bool pairs_ruled_out(const Ring& ring, double w, double h, double spacing);

// A shape without a finite, positive width and height, or a spacing not
// finite, gets no pair at once (its slides would not end).
Result<PairLayout, NestError> find_pair_layout(const geometry::Polygon& outline, double spacing);

// Through the process-wide cache (at most kPairCacheLimit entries in two
// generations, two_generations.h; failures not stored).
Result<PairLayout, NestError> cached_pair_layout(const std::shared_ptr<const geometry::Polygon>& outline,
                                                 double spacing);
std::optional<PairLayout> lookup_pair_layout(const PairKey& key);
void store_pair_layout(const PairKey& key, const PairLayout& layout);
std::size_t pair_cache_size();
void clear_pair_cache();

}  // namespace kolvo::nest
