// One open board of a nest pass and the placing of an item on it. The board
// remembers what it refused (the misfit memo), asks the process-wide placement
// cache before a search, turns a placed block or pair rectangle back into its
// parts, and commits them with their obstacle records, discarding only the
// search memos a new shape can touch.
//
// Conventions: millimetres, y up; a quarter turn maps (x, y) to (-y, x) about
// the origin (counter-clockwise). A board holds a few hundred shapes at most;
// every item of a pass meets every open board, so the misfit memo and the
// per-board search caches carry the cost of a large nest.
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

// One open board. It owns everything in it but the obstacles, which it
// shares with the placement memory (never written through): the search reads
// them where the memory keeps them, through a list of their addresses, so a
// board copies no obstacle, searched or not.
struct BoardWork {
  std::vector<PlacedShape> placed;  // in the order added; keep-outs first (part id -1)
  std::vector<std::shared_ptr<const Obstacle>> shared_obstacles;  // one per entry of `placed`, same order, built once
  ShapeCacheMap search_caches;      // filled by the placement search; never iterated for a decision
  std::vector<NestPart> misfits;    // shapes a search on this board found no place for (polygons shared)
  PlacedKeyStream placed_key;       // the placement key's stream over `placed`, kept as shapes are added

  // The obstacles as the search reads them, one per entry of `placed`: the
  // list of addresses is brought up to date first. Valid until the board next
  // changes; not to be called while a search on the board runs.
  const ObstacleList& obstacles();

 private:
  std::vector<const Obstacle*> addresses_;  // of the first addresses_.size() shared obstacles
  ObstacleList list_;                       // over addresses_
};

// A new board holding the keep-outs, with their obstacles, empty caches and memo.
BoardWork open_board(const std::vector<KeepOut>& keep_outs);

// Adds the shapes and their obstacles, discarding the column candidates and
// settled positions their bounds can touch; a shape with holes first empties
// the misfit memo (a part refused before may fit in the new holes).
void commit_to_board(BoardWork& board, const std::vector<PlacedShape>& shapes);
// The same, the shapes moved into the board (the vector is left empty).
void commit_to_board(BoardWork& board, std::vector<PlacedShape>&& shapes);

// The column slots and settled positions of every search cache of the board
// that a shape within the bounds can touch are discarded; touching extents
// count, and a NaN comparison discards. Each cache does so when it is next
// taken for a search (ShapeCacheMap).
void invalidate_search_caches(ShapeCacheMap& caches, const Bounds& bounds);

// The polygon moved by the transform; `reference` (the part's outline) gives
// the corner every ring of the part is moved by, so holes keep their place.
Result<geometry::Polygon, NestError> transform_part_polygon(const geometry::Polygon& polygon,
                                                            const geometry::Polygon& reference,
                                                            const PartTransform& transform);

// place_through_transform through a process-wide memory: a part whose outline
// and holes are the very polygons of an earlier call (held by the memory, so
// no other polygon takes their address), moved by the same transform to the
// bit, gets a copy of that call's shape with its own id: a nest places the same
// pair or block at the same spot pass after pass. Failures are not kept. At
// most kTransformMemoEntries shapes and kTransformMemoBytes of rings; emptied
// when either would be passed.
Result<PlacedShape, NestError> remembered_place_through_transform(const NestPart& part,
                                                                 const PartTransform& transform);
inline constexpr std::size_t kTransformMemoEntries = 8192;
inline constexpr std::size_t kTransformMemoBytes = std::size_t{16} << 20;
// The shapes the memory holds, and its emptying (clear_nest_caches does it too).
std::size_t transform_memo_size();
void clear_transform_memo();

// A placed pair rectangle as its two parts (the partner half-turned inside the
// rectangle), or a copy of the shape when its id is no pair of the table.
Result<std::vector<PlacedShape>, NestError> expand_pair(const PlacedShape& shape, const PairTable& pairs);

// Places the item on the board when it finds a place there: true with the
// item's parts committed; false with the item remembered as a misfit; or the
// search's failure (Cancelled included) or an expansion's failure with the
// board's shapes, obstacles and misfits unchanged. `shape_index` is the
// caller's number for the item's shape: equal shapes get equal numbers.
Result<bool, NestError> place_on_board(const NestPart& item, std::uint64_t shape_index, BoardWork& board,
                                       const SearchSettings& settings, const PairTable& pairs,
                                       const BlockMap& blocks);

// The item placed on the first of the open boards that takes it, as
// place_on_board on each in turn would place it: the board's index, or none
// with the item a misfit on every board that searched it; a failure as
// place_on_board's for the first board that failed. The boards memory does
// not answer are searched side by side where the installed crew has threads
// to spare (search_placement_on_boards); boards after the one taking the
// item are never changed.
Result<std::optional<std::size_t>, NestError> place_on_open_boards(const NestPart& item, std::uint64_t shape_index,
                                                                  std::vector<BoardWork>& open,
                                                                  const SearchSettings& settings,
                                                                  const PairTable& pairs, const BlockMap& blocks);

// Boards a pass is done with. Their caches and obstacle copies are many small
// blocks, and freeing them would hold up the pass's answer, so a process
// thread frees them beside the nests (the caller itself on one processor, or
// when that thread is far behind or cannot start). It ends soon after the last
// release and is joined at the next release or at the process's end.
void release_boards(std::vector<BoardWork> boards);

// Tests and benchmarks: whether place_on_board hands the board's search caches
// to the search (on by default). Results must not depend on it. Returns the
// setting it replaced.
bool set_board_search_caches_enabled(bool enabled);
bool board_search_caches_enabled();

}  // namespace kolvo::nest
