// The placement engine as the layers above the nest reach it: the placed
// shape record, one-off placements through the placement memory, the memory a
// stock keeps for its nests, the nest's processor count, and an open board to
// place parts on one by one. The rest of the engine stays in nest/search/,
// which only nest/ includes.
//
// Conventions: millimetres, y up; a quarter turn maps (x, y) to (-y, x) about
// the origin (counter-clockwise); point lists are closed rings, the last point
// joined to the first without repeating it. A board's extent along x is its
// width and along y its length; a rectangle on a board (a keep-out, a
// placement area) is measured the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::nest {

using geometry::Point;
using Ring = std::vector<Point>;

struct Bounds {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Min and max over the points, NaN coordinates skipped (std::fmin, std::fmax).
Bounds ring_bounds(const Ring& points);

// The ring of a region's outline: the polygon's vertex ring with each arc
// replaced by straight pieces outside it, each standing at most 0.1 mm off
// the arc (polygon_points_on_side, Enclosing, in nest/search/part_shape.h).
Result<Ring, NestError> polygon_points(const geometry::Polygon& polygon);

class OutlineCore;  // nest/search/part_shape.h

// One part placed on a board in one orientation: its rings moved so that the
// reference corner lands on `position`.
struct PlacedShape {
  Ring footprint;           // the turned outline, moved
  Ring outline;             // a second copy; obstacles and placement keys are built from it
  std::vector<Ring> holes;  // the turned hole rings, moved
  Point position;
  std::int32_t part = 0;
  std::int32_t turns = 0;
  // Set by the search that placed it: where `outline` is this ring moved by
  // core_move to the bit, the obstacle's core is its core moved, not found again.
  std::shared_ptr<const OutlineCore> core_source;
  Point core_move;

  PlacedShape clone() const { return *this; }
};

// One shape per rectangle, in order: corners (x, y), (x + w, y), (x + w, y + h),
// (x, y + h) as footprint and outline, position (x, y), part -1, turns 0. The
// rectangles are taken as they are, negative sizes included.
std::vector<PlacedShape> keep_out_shapes(const std::vector<KeepOut>& rectangles);

// How a part is put in place through an enclosing rectangle (a block or pair):
// turned inner_turns, its turned bounds' corner moved to `offset` inside the
// rectangle, the rectangle turned outer_turns and moved by `shift`.
struct PartTransform {
  Point offset;
  Point shift;
  std::int32_t inner_turns = 0;
  std::int32_t outer_turns = 0;
};

// The part placed through the transform: flattened rings, position the moved
// outline's bounds corner, turns the sum of both turns modulo 4.
Result<PlacedShape, NestError> place_through_transform(const NestPart& part, const PartTransform& transform);

// From the memory (a stored place carries this part's id), or a search without
// per-board caches whose outcome is then stored.
Result<std::optional<PlacedShape>, NestError> place_with_cache(const NestPart& part,
                                                               const std::vector<PlacedShape>& placed,
                                                               const SearchSettings& settings);

// The search's own fit test, against obstacles from the calling thread's
// placement memory: false where the turned outline does not fit the area at
// all; a failure when turning or flattening the part fails.
// Two 64-bit digests of the part's shape as the nest's stores key it (outline
// and holes with their arcs, the quarter-turn flag; nest/search's
// part_digest): the same on every machine and in every run.
std::pair<std::uint64_t, std::uint64_t> part_shape_digest(const NestPart& part);

Result<bool, NestError> fits_among_placed(const NestPart& part, std::int32_t turns, double x, double y,
                                          const std::vector<PlacedShape>& placed, const SearchSettings& settings);

// The memory of placement searches (nest/search/placement_cache.h): a stock
// keeps one for its nests, so that the next nest after an edit finds every
// placement whose board and part did not change.
class PlacementMemory;

std::shared_ptr<PlacementMemory> make_placement_memory();

// Whether nests under the memory keep their search caches for the next nest
// and start from those kept (PlacementMemory::set_carrying). Off until set.
void set_placement_carrying(PlacementMemory& memory, bool carrying);
bool placement_carrying(const PlacementMemory& memory);

// The memory installed on the calling thread, or none.
std::shared_ptr<PlacementMemory> installed_placement_memory();

// For the calling thread and the scope (null: the process-wide one); the one
// before comes back after.
class ScopedPlacementMemory {
 public:
  explicit ScopedPlacementMemory(std::shared_ptr<PlacementMemory> memory);
  ~ScopedPlacementMemory();
  ScopedPlacementMemory(const ScopedPlacementMemory&) = delete;
  ScopedPlacementMemory& operator=(const ScopedPlacementMemory&) = delete;

 private:
  std::shared_ptr<PlacementMemory> previous_;
};

// Of the calling thread's memory: the installed one, else the process-wide one.
std::size_t placement_cache_size();
void clear_placement_cache();

// Kept for the next nest; uses since the process began.
std::size_t carried_cache_count();
std::uint64_t carried_cache_uses();

// Empties the placement result cache, the pair cache, the prepared shapes, the
// transformed shapes of pairs and blocks, and the search caches carried from
// one nest to the next.
void clear_nest_caches();

// processor_count(); one on a thread within a ScopedNestAlone.
unsigned nest_processor_count();
// set_processor_count_override: none restores the system's count. Returns the
// override it replaced.
std::optional<unsigned> set_nest_processor_count_override(std::optional<unsigned> count);

struct BoardWork;  // nest/search/board.h

// One open board behind one pointer: shapes fixed on it, parts placed since,
// search caches and misfit memo. A copy copies all (obstacles shared); a
// moved-from board may only be assigned or destroyed.
class OpenBoard {
 public:
  explicit OpenBoard(const std::vector<KeepOut>& keep_outs);
  ~OpenBoard();
  OpenBoard(const OpenBoard& other);
  OpenBoard& operator=(const OpenBoard& other);
  OpenBoard(OpenBoard&&) noexcept;
  OpenBoard& operator=(OpenBoard&&) noexcept;

  // commit_to_board.
  void commit(const std::vector<PlacedShape>& shapes);
  // place_on_board with no pairs and no blocks: true with the item committed,
  // false with it a misfit, or the search's failure with the board unchanged.
  // Equal shapes get equal `shape_index`es.
  Result<bool, NestError> place(const NestPart& item, std::uint64_t shape_index, const SearchSettings& settings);
  // In the order added, keep-outs first (part id -1).
  const std::vector<PlacedShape>& placed() const;

 private:
  std::unique_ptr<BoardWork> work_;
};

}  // namespace kolvo::nest
