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
#include "nest/search/obstacle_list.h"
#include "nest/search/placement_key.h"
#include "nest/search/shape_search.h"

namespace kolvo::nest {

// A board's search caches by (shape key, quarter turns), and the bounds of the
// obstacles placed on it, in order. A cache forgets near those placed since
// its last search only when taken for a search again (forget_placed), so
// caches of shapes not searched again cost nothing as the board fills. At most
// kShapeCachesPerBoard, the most recently searched, are kept: otherwise memory
// would grow with boards times distinct shapes. A dropped cache is made again;
// the search's results do not depend on its caches.
inline constexpr std::size_t kShapeCachesPerBoard = 16;
struct ShapeCacheMap {
  using Key = std::pair<std::uint64_t, std::uint32_t>;
  std::map<Key, ShapeSearchCache> caches;
  std::vector<Bounds> placed;
  // The key (shape_digest) of every obstacle of the board, keep-outs first, in
  // order, kept as shapes are added, so a shape's first search may start from a
  // cache a nest before left on a similar board (carried_caches.h).
  std::vector<PlacementKey> obstacle_keys;
  std::map<Key, std::uint64_t> last_searched;  // by the map's own count of searches
  std::uint64_t searches = 0;

  // Puts a cache back after its search, then drops the least recently
  // searched while more than kShapeCachesPerBoard are kept.
  void put_back(const Key& key, ShapeSearchCache cache);
};

// The column step of a search: spacing / 2, kept between 1 and 5 mm.
double column_step(double spacing);
// The grid step of one shape's search: the column step, or the shape's smaller
// side over kStepsPerSide when coarser, so the grid scales with the parts, not
// the board (a 4900 mm strip is not 4900 columns for parts a metre across).
double shape_step(double spacing, const PartShape& shape);

// The part's best place among the obstacles: none when no orientation fits or
// yields a candidate. An orientation congruent with an earlier one is not
// searched, as the earlier would win each tie. Cancelled when the thread's
// token is set before an orientation is prepared or a search saw it; a
// preparation's failure unchanged. With a cache map, the caches of
// (shape_key, turns) are taken out and put back either way; a search that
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

// One board of a search over several: its obstacles and, optionally, its
// search caches (as search_placement's cache map).
struct BoardSearch {
  const ObstacleList* obstacles = nullptr;
  ShapeCacheMap* cache_map = nullptr;
};
// The part's place on each board in turn, as search_placement (Contact) would
// give it, up to the first board with a place or a failure (and a few after it
// searched beside it). Boards are searched side by side only as far as the
// installed crew has threads for all their orientations at once, so each
// outcome is the search's own. Cancelled, a preparation's failure or a search
// that threw fails the call.
Result<std::vector<Result<std::optional<PlacedShape>, NestError>>, NestError> search_placement_on_boards(
    const NestPart& part, std::span<const BoardSearch> boards, const SearchSettings& settings,
    std::uint64_t shape_key);

// Whether two orientations of a part are one region (a half turn of a
// symmetric part, a square's quarter turn): the outline rings and every hole
// ring alike.
bool congruent(const PartShape& a, const PartShape& b);

// Empties the process-wide store of prepared shapes (one per part polygon,
// orientation and settings, at most 4096, shared by every board and pass).
void clear_prepared_shapes();
// How many prepared shapes (and known misfits) the store holds.
std::size_t prepared_shape_count();
// How much contact score one millimetre of growth of the pile along the
// area's longer side costs.
inline constexpr double kGrowthWeight = 4.0;
// How far along the area's longer side (x when the extents are equal) the
// obstacles reach; the edge clearance on an empty board.
double pile_end(const ObstacleList& obstacles, const SearchSettings& settings);
// The score a candidate loses for the length by which the shape standing
// there would reach past the pile's end: kGrowthWeight per millimetre.
double growth_penalty(const Candidate& c, const PartShape& shape, const SearchSettings& settings, double pile);
bool better_candidate(const Candidate& c, const Candidate& best);

}  // namespace kolvo::nest
