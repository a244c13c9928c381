// The place of one part on one board: one shape per allowed orientation, the
// candidate search of every orientation on a few worker threads, and the best
// candidate over all of them by a fixed rule (higher score by 0.5 or more,
// then lower y, then lower x; earlier wins ties), so the answer does not
// depend on timing or the number of workers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/two_generations.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/placement_key.h"
#include "nest/search/shape_search.h"

namespace kolvo::nest {

// A board's search caches by (shape key, quarter turns), and the bounds of its
// placed obstacles in order. A cache catches up (forget_placed) only when taken
// for a search again, so unsearched shapes cost nothing as the board fills.
// The kShapeCachesPerBoard most recently searched are kept, else memory grows
// with boards times shapes; a dropped cache is made again, results unchanged.
inline constexpr std::size_t kShapeCachesPerBoard = 16;
struct ShapeCacheMap {
  using Key = std::pair<std::uint64_t, std::uint32_t>;
  std::map<Key, ShapeSearchCache> caches;
  std::vector<Bounds> placed;
  // shape_digest of every obstacle, keep-outs first, so a shape's first search
  // may start from a cache an earlier nest left on a similar board
  // (carried_caches.h).
  std::vector<PlacementKey> obstacle_keys;
  std::map<Key, std::uint64_t> last_searched;  // by the map's own count of searches
  std::uint64_t searches = 0;

  // Then drops the least recently searched past kShapeCachesPerBoard.
  void put_back(const Key& key, ShapeSearchCache cache);
};

// The column step of a search: spacing / 2, kept between 1 and 5 mm.
double column_step(double spacing);
// The column step, or the shape's smaller side over kStepsPerSide when
// coarser, so the grid scales with the parts, not the board (a 4900 mm strip is
// not 4900 columns for parts a metre across).
double shape_step(double spacing, const PartShape& shape);

// None when no orientation fits or yields a candidate. An orientation
// congruent with an earlier one is not searched (the earlier wins each tie).
// Cancelled when the thread's token is set before an orientation is prepared
// or a search saw it; a preparation's failure unchanged. A cache map's caches
// of (shape_key, turns) are taken out and put back either way; a search that
// throws fails the call with the worker loop's sentence once every worker has
// ended, its caches dropped.
//
// The rule: Contact by better_candidate, the score less the growth penalty;
// Reach the one reaching least far along the area's longer side (by more than
// 1e-6), then Contact's rule, as a part put back to shorten a pile wants.
enum class PlacementRule { Contact, Reach };
Result<std::optional<PlacedShape>, NestError> search_placement(const NestPart& part,
                                                               const ObstacleList& obstacles,
                                                               const SearchSettings& settings,
                                                               ShapeCacheMap* cache_map, std::uint64_t shape_key,
                                                               PlacementRule rule = PlacementRule::Contact);

// cache_map is optional, as search_placement's.
struct BoardSearch {
  const ObstacleList* obstacles = nullptr;
  ShapeCacheMap* cache_map = nullptr;
};
// search_placement (Contact) on each board in turn, up to the first with a
// place or a failure (and a few searched beside it). Boards are searched side
// by side only as far as the installed crew has threads for all their
// orientations at once, so each outcome is the search's own. Cancelled, a
// preparation's failure or a search that threw fails the call.
Result<std::vector<Result<std::optional<PlacedShape>, NestError>>, NestError> search_placement_on_boards(
    const NestPart& part, std::span<const BoardSearch> boards, const SearchSettings& settings,
    std::uint64_t shape_key);

// Whether two orientations are one region (a symmetric part's half turn, a
// square's quarter turn): outline and every hole ring alike.
bool congruent(const PartShape& a, const PartShape& b);

// Empties the process-wide store of prepared shapes (one per part polygon,
// orientation and settings, at most 4096, shared by every board and pass).
void clear_prepared_shapes();
// Known misfits included.
std::size_t prepared_shape_count();
// What the prepared shapes hold (part_shape_bytes of each).
std::size_t prepared_shape_bytes();
// Between nests (settle_kept_shapes): `age` makes every shape count as not
// asked for again, until a search asks for it; `take_older` takes the shapes
// not asked for since, `take_all` every one, out of the store and held by the
// pointer for the caller to free where it chooses.
std::shared_ptr<void> settle_prepared_shapes(GenerationStep step);
// Contact score per millimetre the pile grows along the area's longer side.
inline constexpr double kGrowthWeight = 4.0;
// How far along the area's longer side (x when the extents are equal) the
// obstacles reach; the edge clearance on an empty board.
double pile_end(const ObstacleList& obstacles, const SearchSettings& settings);
// kGrowthWeight per millimetre the shape there would reach past the pile's end.
double growth_penalty(const Candidate& c, const PartShape& shape, const SearchSettings& settings, double pile);
bool better_candidate(const Candidate& c, const Candidate& best);

}  // namespace kolvo::nest
