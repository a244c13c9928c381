// One open board of a nest pass and the placing of an item on it: the misfit
// memo, the process-wide placement cache asked before a search, block and pair
// rectangles turned back into parts, committed with their obstacles, only the
// search memos a new shape can touch discarded.
//
// Conventions as in nest/nest_engine.h. A board holds a few hundred shapes at
// most; every item of a pass meets every open board, so the misfit memo and
// the per-board search caches carry the cost of a large nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/arrays.h"
#include "nest/nest_engine.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/pairs.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_search.h"

namespace kolvo::nest {

// Owns everything in it but the obstacles, shared with the placement memory
// (never written through) and read there through a list of their addresses,
// so a board copies no obstacle.
struct BoardWork {
  std::vector<PlacedShape> placed;  // in the order added; keep-outs first (part id -1)
  std::vector<std::shared_ptr<const Obstacle>> shared_obstacles;  // one per entry of `placed`, same order, built once
  ShapeCacheMap search_caches;      // filled by the placement search; never iterated for a decision
  std::vector<NestPart> misfits;    // shapes a search on this board found no place for (polygons shared)
  PlacedKeyStream placed_key;       // the placement key's stream over `placed`, kept as shapes are added

  // One per entry of `placed`. Valid until the board next changes; not to be
  // called while a search on the board runs.
  const ObstacleList& obstacles();

 private:
  std::vector<const Obstacle*> addresses_;  // of the first addresses_.size() shared obstacles
  ObstacleList list_;                       // over addresses_
};

// A new board holding the keep-outs, with their obstacles, empty caches and memo.
BoardWork open_board(const std::vector<KeepOut>& keep_outs);

// Discards the column candidates and settled positions the shapes' bounds can
// touch; a shape with holes empties the misfit memo (a part refused before may
// fit in the new holes).
void commit_to_board(BoardWork& board, const std::vector<PlacedShape>& shapes);
// The vector is left empty.
void commit_to_board(BoardWork& board, std::vector<PlacedShape>&& shapes);

// Discards the column slots and settled positions a shape within the bounds
// can touch (touching counts; a NaN comparison discards), in each cache when it
// is next taken for a search (ShapeCacheMap).
void invalidate_search_caches(ShapeCacheMap& caches, const Bounds& bounds);

// The polygon moved by the transform; `reference` (the part's outline) gives
// the corner every ring of the part is moved by, so holes keep their place.
Result<geometry::Polygon, NestError> transform_part_polygon(const geometry::Polygon& polygon,
                                                            const geometry::Polygon& reference,
                                                            const PartTransform& transform);

// place_through_transform through a process-wide memory: the very polygons of
// an earlier call (held by the memory, so no other takes their address) moved
// by the same transform to the bit get a copy of its shape with their own id,
// as a nest places the same pair or block at the same spot pass after pass.
// Failures are not kept. At most kTransformMemoEntries shapes and
// kTransformMemoBytes of rings; emptied when either would be passed.
Result<PlacedShape, NestError> remembered_place_through_transform(const NestPart& part,
                                                                 const PartTransform& transform);
inline constexpr std::size_t kTransformMemoEntries = 8192;
inline constexpr std::size_t kTransformMemoBytes = std::size_t{16} << 20;
// clear_nest_caches empties it too.
std::size_t transform_memo_size();
void clear_transform_memo();

// A placed pair rectangle as its two parts (the partner half-turned inside the
// rectangle), or a copy of the shape when its id is no pair of the table.
Result<std::vector<PlacedShape>, NestError> expand_pair(const PlacedShape& shape, const PairTable& pairs);

// True with the item's parts committed; false with the item a misfit; or the
// search's (Cancelled included) or expansion's failure, the board's shapes,
// obstacles and misfits unchanged. `shape_index`: equal shapes get equal
// numbers.
Result<bool, NestError> place_on_board(const NestPart& item, std::uint64_t shape_index, BoardWork& board,
                                       const SearchSettings& settings, const PairTable& pairs,
                                       const BlockMap& blocks);

// As place_on_board on each board in turn: the index of the first that takes
// it, or none with the item a misfit on every board searched; a failure as
// place_on_board's for the first that failed. Boards the memory does not
// answer are searched side by side where the installed crew has threads to
// spare (search_placement_on_boards); boards after the taker never change.
Result<std::optional<std::size_t>, NestError> place_on_open_boards(const NestPart& item, std::uint64_t shape_index,
                                                                  std::vector<BoardWork>& open,
                                                                  const SearchSettings& settings,
                                                                  const PairTable& pairs, const BlockMap& blocks);

// Boards a pass is done with: their many small blocks would hold up the pass's
// answer, so they are freed beside it (free_beside.h).
void release_boards(std::vector<BoardWork> boards);

// Tests and benchmarks: whether place_on_board hands the board's search caches
// to the search (on by default; results must not depend on it). Returns the
// setting it replaced.
bool set_board_search_caches_enabled(bool enabled);
bool board_search_caches_enabled();

}  // namespace kolvo::nest
