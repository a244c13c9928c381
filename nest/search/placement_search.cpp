#include "nest/search/placement_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/search/carried_caches.h"
#include "nest/search/two_generations.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

struct WorkItem {
  const PartShape* shape = nullptr;
  std::size_t orientation = 0;  // the shape's index among the part's orientations
  ShapeSearchCache* cache = nullptr;  // none without a cache map
  std::mutex* lock = nullptr;
  bool make_cache = false;  // the cache is new: made by the item's search
};

Ring moved(const Ring& ring, double dx, double dy) {
  Ring out;
  out.reserve(ring.size());
  for (const Point& p : ring) out.push_back({p.x + dx, p.y + dy});
  return out;
}

// Prepared shapes by part and orientation: growing an outline runs the clip
// engine, and the same part is looked for on every open board of every pass.
// Keys hold the part's polygons, so an address is never reused while cached.
// Parts alike in value share one entry whether or not they share their
// polygons (callers often give each copy a hole list of its own): the shape is
// made from the values alone, so it is the same shape either way.
struct PreparedKey {
  std::shared_ptr<const geometry::Polygon> outline;
  std::shared_ptr<const std::vector<geometry::Polygon>> holes;
  std::int32_t turns = 0;
  std::array<std::uint64_t, 5> settings{};  // bit patterns of the settings build_part_shape reads
  std::uint64_t content = 0;                // a digest of the polygons' vertices, for the hash

  friend bool operator==(const PreparedKey& a, const PreparedKey& b) {
    if (a.turns != b.turns || a.settings != b.settings || a.content != b.content) return false;
    const bool same_outline = a.outline == b.outline || (a.outline && b.outline && *a.outline == *b.outline);
    const bool same_holes = a.holes == b.holes || (a.holes && b.holes && *a.holes == *b.holes);
    return same_outline && same_holes;
  }
};

struct PreparedKeyHash {
  std::size_t operator()(const PreparedKey& k) const noexcept {
    std::size_t h = static_cast<std::size_t>(k.content);
    h = h * 0x9e3779b97f4a7c15ull ^ static_cast<std::size_t>(k.turns);
    for (std::uint64_t v : k.settings) h = h * 0x9e3779b97f4a7c15ull ^ v;
    return h;
  }
};

constexpr std::size_t kPreparedLimit = 4096;  // entries, in two generations (two_generations.h)

struct PreparedShapes {
  std::mutex mutex;
  // A null shape: the part does not fit the area in that turn.
  using Map = std::unordered_map<PreparedKey, std::shared_ptr<const PartShape>, PreparedKeyHash>;
  TwoGenerations<Map> map{kPreparedLimit};
};

PreparedShapes& prepared_shapes() {
  static PreparedShapes shapes;
  return shapes;
}

// `content`: the part's part_digests().vertices.
PreparedKey prepared_key(const NestPart& part, std::int32_t turns, const SearchSettings& s, std::uint64_t content) {
  return {part.outline,
          part.holes,
          turns,
          {std::bit_cast<std::uint64_t>(s.area_width), std::bit_cast<std::uint64_t>(s.area_length),
           std::bit_cast<std::uint64_t>(s.spacing), std::bit_cast<std::uint64_t>(s.edge_clearance),
           std::bit_cast<std::uint64_t>(s.in_hole_clearance)},
          content};
}

// The shape kept under the key, if any (null: it does not fit the area).
std::optional<std::shared_ptr<const PartShape>> kept_shape(const PreparedKey& key) {
  PreparedShapes& cache = prepared_shapes();
  std::lock_guard lock(cache.mutex);
  return cache.map.find([&key](PreparedShapes::Map& map) { return map.find(key); });
}

// The part's shape in one orientation, built and kept under its key; null
// when it does not fit the area.
// `grown` is shared by the part's orientations.
Result<std::shared_ptr<const PartShape>, NestError> build_kept_shape(const NestPart& part, std::int32_t turns,
                                                                    const SearchSettings& settings,
                                                                    const PreparedKey& key,
                                                                    const GrownRingsOnce& grown) {
  PreparedShapes& cache = prepared_shapes();
  auto built = build_shared_part_shape(part, turns, settings, &grown);
  if (!built) return fail(built.error());
  std::shared_ptr<const PartShape> shape = std::move(*built);
  std::lock_guard lock(cache.mutex);
  // Built beside another thread's build of the same key, it is the same shape.
  if (!cache.map.find([&key](PreparedShapes::Map& map) { return map.find(key); })) cache.map.emplace(key, shape);
  return shape;
}

// The ring equals the other moved so that their bounds' lower corners meet,
// vertex by vertex from some start (within a nanometre).
bool same_ring_moved(const Ring& a, const Bounds& a_box, const Ring& b, const Bounds& b_box) {
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  if (n == 0) return true;
  auto same = [&](const Point& p, const Point& q) {
    return std::fabs((p.x - a_box.min_x) - (q.x - b_box.min_x)) <= 1e-9 &&
           std::fabs((p.y - a_box.min_y) - (q.y - b_box.min_y)) <= 1e-9;
  };
  for (std::size_t k = 0; k < n; ++k) {
    if (!same(a[0], b[k])) continue;
    bool all = true;
    for (std::size_t i = 1; i < n && all; ++i) all = same(a[i], b[(i + k) % n]);
    if (all) return true;
  }
  return false;
}

}  // namespace

// The search of the second of two congruent orientations would find the same
// places with the same scores, and the first orientation wins every tie, so
// it is not searched.
bool congruent(const PartShape& a, const PartShape& b) {
  if (a.holes.size() != b.holes.size()) return false;
  if (!same_ring_moved(a.points, a.bounds, b.points, b.bounds)) return false;
  for (std::size_t i = 0; i < a.holes.size(); ++i) {
    bool matched = false;
    for (std::size_t j = 0; j < b.holes.size() && !matched; ++j)
      matched = same_ring_moved(a.holes[i], a.bounds, b.holes[j], b.bounds);
    if (!matched) return false;
  }
  return true;
}

void clear_prepared_shapes() {
  PreparedShapes& cache = prepared_shapes();
  std::lock_guard lock(cache.mutex);
  cache.map.clear();
}

std::size_t prepared_shape_count() {
  PreparedShapes& cache = prepared_shapes();
  std::lock_guard lock(cache.mutex);
  return cache.map.size();
}

std::shared_ptr<void> settle_prepared_shapes(GenerationStep step) {
  PreparedShapes& cache = prepared_shapes();
  std::lock_guard lock(cache.mutex);
  return cache.map.step(step);
}

std::size_t prepared_shape_bytes() {
  PreparedShapes& cache = prepared_shapes();
  std::lock_guard lock(cache.mutex);
  std::size_t bytes = 0;
  cache.map.each([&bytes](const std::shared_ptr<const PartShape>& shape) {
    if (shape) bytes += part_shape_bytes(*shape);
  });
  return bytes;
}

void ShapeCacheMap::put_back(const Key& key, ShapeSearchCache cache) {
  caches.insert_or_assign(key, std::move(cache));
  last_searched.insert_or_assign(key, ++searches);
  while (caches.size() > kShapeCachesPerBoard && !last_searched.empty()) {
    auto oldest = last_searched.begin();
    for (auto it = last_searched.begin(); it != last_searched.end(); ++it)
      if (it->second < oldest->second) oldest = it;
    caches.erase(oldest->first);
    last_searched.erase(oldest);
  }
}

double column_step(double spacing) { return std::max(std::min(spacing * 0.5, 5.0), 1.0); }

double shape_step(double spacing, const PartShape& shape) {
  const double side = std::fmin(shape.bounds.max_x - shape.bounds.min_x, shape.bounds.max_y - shape.bounds.min_y);
  const double scaled = side / kStepsPerSide;
  return std::isfinite(scaled) ? std::fmax(column_step(spacing), scaled) : column_step(spacing);
}

double pile_end(const ObstacleList& obstacles, const SearchSettings& settings) {
  const bool along_x = !(settings.area_length > settings.area_width);
  double end = settings.edge_clearance;
  for (const Obstacle& o : obstacles) end = std::fmax(end, along_x ? o.bounds.max_x : o.bounds.max_y);
  return end;
}

double growth_penalty(const Candidate& c, const PartShape& shape, const SearchSettings& settings, double pile) {
  const bool along_x = !(settings.area_length > settings.area_width);
  const double far = along_x ? c.x + (shape.bounds.max_x - shape.bounds.min_x)
                             : c.y + (shape.bounds.max_y - shape.bounds.min_y);
  const double growth = far - pile;
  return growth > 0 ? kGrowthWeight * growth : 0.0;
}

bool better_candidate(const Candidate& c, const Candidate& best) {
  const double ds = std::fabs(c.score - best.score);
  if (ds >= 0.5) return c.score > best.score;
  if (std::fabs(c.y - best.y) > 1e-6) return c.y < best.y;
  return c.x < best.x - 1e-6;
}

namespace {

using Found = Result<std::vector<Candidate>, NestError>;

// The part's orientations worth searching: none fitting the area gives an
// empty list; a failure of a preparation or a cancel before one is the call's.
Result<std::vector<std::shared_ptr<const PartShape>>, NestError> part_orientations(const NestPart& part,
                                                                                  const SearchSettings& settings) {
  const std::vector<std::int32_t> table =
      part.may_quarter_turn ? std::vector<std::int32_t>{0, 1, 2, 3} : std::vector<std::int32_t>{0, 2};
  // Each orientation is built once and then shared; those not built yet are
  // built side by side on the installed crew's threads where there are two
  // or more, as the first placement of each part waits for them.
  const std::uint64_t content = part_digests(part).vertices;
  std::vector<Result<std::shared_ptr<const PartShape>, NestError>> made;
  std::vector<PreparedKey> keys;
  std::vector<std::size_t> to_build;
  made.reserve(table.size());
  keys.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (current_token_cancelled()) return fail(NestError::cancelled());
    keys.push_back(prepared_key(part, table[i], settings, content));
    std::optional<std::shared_ptr<const PartShape>> kept = kept_shape(keys.back());
    if (!kept) to_build.push_back(i);
    made.emplace_back(kept ? std::move(*kept) : nullptr);
  }
  // One offset of the outline serves every orientation, turned.
  const GrownRingsOnce grown;
  auto build = [&](std::size_t k) {
    const std::size_t i = to_build[k];
    made[i] = build_kept_shape(part, table[i], settings, keys[i], grown);
  };
  PlacementCrew* crew = installed_placement_crew();
  if (crew != nullptr && to_build.size() >= 2) {
    if (!crew->run(to_build.size(), build)) return fail(NestError::from_message(std::string(kThreadPanickedText)));
  } else {
    for (std::size_t k = 0; k < to_build.size(); ++k) {
      if (k > 0 && current_token_cancelled()) return fail(NestError::cancelled());
      build(k);
    }
  }
  std::vector<std::shared_ptr<const PartShape>> shapes;
  for (Result<std::shared_ptr<const PartShape>, NestError>& shape : made) {
    if (!shape) return fail(shape.error());
    if (!*shape) continue;
    const bool repeated = std::any_of(shapes.begin(), shapes.end(), [&](const auto& kept) {
      if (const std::optional<bool> known = (*shape)->congruent_turns.find(kept->turns)) return *known;
      const bool found = congruent(*kept, **shape);
      (*shape)->congruent_turns.note(kept->turns, found);
      return found;
    });
    if (!repeated) shapes.push_back(std::move(*shape));
  }
  return shapes;
}

// The best place among one board's candidate lists (one per orientation).
std::optional<PlacedShape> best_place(const NestPart& part, const std::vector<std::shared_ptr<const PartShape>>& shapes,
                                      const std::vector<Found>& lists, const ObstacleList& obstacles,
                                      const SearchSettings& settings, PlacementRule rule) {
  const double pile = pile_end(obstacles, settings);
  const bool along_x = !(settings.area_length > settings.area_width);
  auto far_end = [&](const Candidate& c, const PartShape& shape) {
    return along_x ? c.x + (shape.bounds.max_x - shape.bounds.min_x) : c.y + (shape.bounds.max_y - shape.bounds.min_y);
  };
  const PartShape* best_shape = nullptr;
  Candidate best;
  double best_far = 0;
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (Candidate c : *lists[i]) {
      c.score -= growth_penalty(c, *shapes[i], settings, pile);
      const double far = far_end(c, *shapes[i]);
      const bool wins = best_shape == nullptr ||
                        (rule == PlacementRule::Reach && std::fabs(far - best_far) > 1e-6
                             ? far < best_far
                             : better_candidate(c, best));
      if (wins) {
        best = c;
        best_far = far;
        best_shape = shapes[i].get();
      }
    }
  if (best_shape == nullptr) return std::nullopt;

  const double dx = best.x - best_shape->bounds.min_x;
  const double dy = best.y - best_shape->bounds.min_y;
  PlacedShape placed;
  placed.footprint = moved(best_shape->points, dx, dy);
  placed.outline = placed.footprint;
  for (const Ring& hole : best_shape->holes) placed.holes.push_back(moved(hole, dx, dy));
  placed.position = {best.x, best.y};
  placed.part = part.id;
  placed.turns = best_shape->turns;
  placed.core_source = best_shape->outline_core;
  placed.core_move = {dx, dy};
  return placed;
}

// The searches of every orientation on every board given, side by side on
// the installed crew (or the worker loop without one), each board's outcome
// in order. A search that threw fails the call, every board's caches
// dropped; otherwise each board's caches go back to its map.
Result<std::vector<Result<std::optional<PlacedShape>, NestError>>, NestError> search_on_boards(
    const NestPart& part, const std::vector<std::shared_ptr<const PartShape>>& shapes,
    std::span<const BoardSearch> boards, const SearchSettings& settings, std::uint64_t shape_key, PlacementRule rule) {
  const std::size_t per = shapes.size();
  // The caches taken out of the maps, and those to make: each is made, or
  // forgets near the obstacles placed since it was last searched, with its
  // search, beside the others.
  std::vector<ShapeSearchCache> caches;
  std::vector<bool> to_make;
  caches.reserve(per * boards.size());
  for (const BoardSearch& board : boards) {
    if (board.cache_map == nullptr) continue;
    auto& map = board.cache_map->caches;
    for (const auto& shape : shapes) {
      auto found = map.find({shape_key, static_cast<std::uint32_t>(shape->turns)});
      to_make.push_back(found == map.end());
      if (found == map.end()) {
        caches.emplace_back();
        continue;
      }
      caches.push_back(std::move(found->second));
      map.erase(found);
    }
  }
  const std::unique_ptr<std::mutex[]> locks(new std::mutex[per * boards.size()]);
  std::vector<WorkItem> items;
  std::vector<std::size_t> board_of;
  items.reserve(per * boards.size());
  for (std::size_t b = 0, cached = 0; b < boards.size(); ++b)
    for (std::size_t i = 0; i < per; ++i) {
      const bool with_cache = boards[b].cache_map != nullptr;
      items.push_back({shapes[i].get(), i, with_cache ? &caches[cached] : nullptr, &locks[items.size()],
                       with_cache && to_make[cached]});
      if (with_cache) ++cached;
      board_of.push_back(b);
    }

  const bool carry = cache_carrying_wanted();
  auto search = [&](std::size_t k) {
    WorkItem& item = items[k];
    std::lock_guard lock(*item.lock);
    const BoardSearch& board = boards[board_of[k]];
    const double step = shape_step(settings.spacing, *item.shape);
    if (!item.make_cache) {
      if (item.cache != nullptr) forget_placed(*item.cache, board.cache_map->placed);
      return search_shape(*item.shape, *board.obstacles, settings, step, item.cache);
    }
    // A first search here: from the cache a nest before left on a board
    // like this one where there is one, and its cache kept for the next.
    const CarriedCacheKey key{shapes[item.orientation], settings, step};
    const std::vector<PlacementKey>& keys = board.cache_map->obstacle_keys;
    std::optional<CarriedCache> carried = carry ? carried_search_cache(key, keys, *board.obstacles) : std::nullopt;
    *item.cache = carried ? std::move(carried->cache) : make_search_cache(*item.shape, step);
    item.cache->placed_forgotten = board.cache_map->placed.size();
    Found found = search_shape(*item.shape, *board.obstacles, settings, step, item.cache);
    // One carried from this very board is the one kept already.
    if (found && carry && !(carried && carried->changes == 0))
      keep_search_cache(key, keys, *board.obstacles, *item.cache);
    return found;
  };
  Result<std::vector<Found>> lists = std::vector<Found>{};
  if (PlacementCrew* crew = installed_placement_crew()) {
    // The pass's waiting workers: no thread starts for one placement.
    std::vector<std::optional<Found>> found(items.size());
    const std::function<void(std::size_t)> one = [&](std::size_t k) { found[k].emplace(search(k)); };
    if (crew->run_shared(items.size(), one)) {
      lists->reserve(found.size());
      for (auto& f : found) lists->push_back(std::move(*f));
    } else {
      return fail(NestError::from_message(std::string(kThreadPanickedText)));
    }
  } else {
    std::vector<std::size_t> indices(items.size());
    for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = k;
    lists = parallel_map(std::span<std::size_t>(indices), nest_processor_count(),
                         [&](std::size_t& k) { return search(k); });
  }
  // A search that threw may have left its cache half filled: the caches are
  // dropped, and later calls make new ones.
  if (!lists) return fail(NestError::from_message(lists.error().message));

  for (std::size_t b = 0, cached = 0; b < boards.size(); ++b) {
    if (boards[b].cache_map == nullptr) continue;
    for (std::size_t i = 0; i < per; ++i)
      boards[b].cache_map->put_back({shape_key, static_cast<std::uint32_t>(shapes[i]->turns)},
                                    std::move(caches[cached++]));
  }

  std::vector<Result<std::optional<PlacedShape>, NestError>> out;
  out.reserve(boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    std::vector<Found> board_lists;
    board_lists.reserve(per);
    for (std::size_t i = 0; i < per; ++i) board_lists.push_back(std::move((*lists)[b * per + i]));
    const auto failed = std::find_if(board_lists.begin(), board_lists.end(), [](const Found& f) { return !f; });
    if (failed != board_lists.end()) {
      out.push_back(fail(failed->error()));
      continue;
    }
    out.push_back(best_place(part, shapes, board_lists, *boards[b].obstacles, settings, rule));
  }
  return out;
}

}  // namespace

Result<std::optional<PlacedShape>, NestError> search_placement(const NestPart& part,
                                                               const ObstacleList& obstacles,
                                                               const SearchSettings& settings,
                                                               ShapeCacheMap* cache_map, std::uint64_t shape_key,
                                                               PlacementRule rule) {
  KOLVO_TRY(const std::vector<std::shared_ptr<const PartShape>> shapes, part_orientations(part, settings));
  if (shapes.empty()) return std::optional<PlacedShape>{};
  const BoardSearch board{&obstacles, cache_map};
  KOLVO_TRY(auto outcomes, search_on_boards(part, shapes, std::span<const BoardSearch>(&board, 1), settings, shape_key,
                                            rule));
  return std::move(outcomes.front());
}

Result<std::vector<Result<std::optional<PlacedShape>, NestError>>, NestError> search_placement_on_boards(
    const NestPart& part, std::span<const BoardSearch> boards, const SearchSettings& settings,
    std::uint64_t shape_key) {
  std::vector<Result<std::optional<PlacedShape>, NestError>> out;
  if (boards.empty()) return out;
  KOLVO_TRY(const std::vector<std::shared_ptr<const PartShape>> shapes, part_orientations(part, settings));
  if (shapes.empty()) {
    // No orientation fits the area: no place on any board.
    for (std::size_t b = 0; b < boards.size(); ++b) out.push_back(std::optional<PlacedShape>{});
    return out;
  }
  // As many boards at once as the crew has threads for all their
  // orientations, so the boards searched ahead take only threads that
  // would wait; at least one.
  PlacementCrew* crew = installed_placement_crew();
  // None ahead while the crew's items run on this thread alone.
  const std::size_t threads = crew != nullptr && crew->shares() ? crew->workers() + 1 : 1;
  const std::size_t at_once = std::max<std::size_t>(1, threads / shapes.size());
  for (std::size_t first = 0; first < boards.size(); first += at_once) {
    const std::size_t n = std::min(at_once, boards.size() - first);
    KOLVO_TRY(auto outcomes, search_on_boards(part, shapes, boards.subspan(first, n), settings, shape_key,
                                              PlacementRule::Contact));
    bool ends = false;
    for (auto& outcome : outcomes) {
      ends = ends || !outcome || outcome->has_value();
      out.push_back(std::move(outcome));
    }
    if (ends) break;
  }
  return out;
}

}  // namespace kolvo::nest
