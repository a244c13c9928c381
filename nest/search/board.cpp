#include "nest/search/board.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "nest/search/free_beside.h"
#include "nest/search/pairs.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "nest/search/worker_pool.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {
namespace {

std::atomic<bool> board_caches_on{true};

unsigned low_turns(std::int32_t turns) { return static_cast<unsigned>(turns) & 3u; }

Result<geometry::Polygon, NestError> turned(const geometry::Polygon& polygon, std::int32_t turns) {
  return nest_result(part::turned_quarters(polygon, low_turns(turns)));
}

Result<geometry::Polygon, NestError> moved(const geometry::Polygon& polygon, double dx, double dy) {
  return nest_result(part::translated_polygon(polygon, dx, dy));
}

// The move that brings the rectangle width x height, turned `turns`, to the
// placed shape's position.
Result<Point, NestError> rectangle_shift(double width, double height, const PlacedShape& placed) {
  auto rect = geometry::Polygon::rect(0, 0, width, height);
  if (!rect) return fail(error_from_display(rect.error()));
  auto turned_rect = turned(*rect, placed.turns);
  if (!turned_rect) return fail(turned_rect.error());
  const geometry::Rect& b = turned_rect->bounds();
  return Point{placed.position.x - b.min_x, placed.position.y - b.min_y};
}

bool is_misfit(const BoardWork& board, const NestPart& item) {
  return std::any_of(board.misfits.begin(), board.misfits.end(),
                     [&](const NestPart& misfit) { return same_shape(misfit, item); });
}

// The members of the block standing for the placed shape, each pair expanded.
Result<std::vector<PlacedShape>, NestError> expand_block(const PlacedShape& placed, const Block& block,
                                                        const PairTable& pairs) {
  auto shift = rectangle_shift(block.width, block.height, placed);
  if (!shift) return fail(shift.error());
  std::vector<PlacedShape> out;
  for (const BlockMember& member : block.members) {
    auto shape =
        remembered_place_through_transform(member.part, {{member.x, member.y}, *shift, member.turns, placed.turns});
    if (!shape) return fail(shape.error());
    auto parts = expand_pair(*shape, pairs);
    if (!parts) return fail(parts.error());
    for (PlacedShape& part : *parts) out.push_back(std::move(part));
  }
  return out;
}

}  // namespace

std::vector<PlacedShape> keep_out_shapes(const std::vector<KeepOut>& rectangles) {
  std::vector<PlacedShape> shapes;
  shapes.reserve(rectangles.size());
  for (const KeepOut& k : rectangles) {
    PlacedShape s;
    s.footprint = {{k.x, k.y}, {k.x + k.width, k.y}, {k.x + k.width, k.y + k.length}, {k.x, k.y + k.length}};
    s.outline = s.footprint;
    s.position = {k.x, k.y};
    s.part = kKeepOutId;
    s.turns = 0;
    shapes.push_back(std::move(s));
  }
  return shapes;
}

const ObstacleList& BoardWork::obstacles() {
  // Shapes are only ever added, so the addresses so far stay right; the list
  // is set again each time, as a copied or moved board's would point at the
  // other board's addresses.
  addresses_.reserve(shared_obstacles.size());
  for (std::size_t k = addresses_.size(); k < shared_obstacles.size(); ++k)
    addresses_.push_back(shared_obstacles[k].get());
  list_ = ObstacleList(addresses_);
  return list_;
}

BoardWork open_board(const std::vector<KeepOut>& keep_outs) {
  BoardWork board;
  board.placed = keep_out_shapes(keep_outs);
  board.shared_obstacles.reserve(board.placed.size());
  for (const PlacedShape& shape : board.placed) {
    board.shared_obstacles.push_back(std::make_shared<const Obstacle>(Obstacle::from_placed(shape)));
    const PlacementKey digest = shape_digest(shape);
    board.placed_key.add(digest);
    board.search_caches.obstacle_keys.push_back(digest);
  }
  return board;
}

void invalidate_search_caches(ShapeCacheMap& caches, const Bounds& bounds) { caches.placed.push_back(bounds); }

namespace {

// The shapes committed, each copied into the board or (Shapes a non-const
// vector) moved there.
template <typename Shapes>
void commit_shapes(BoardWork& board, Shapes& shapes) {
  for (const PlacedShape& shape : shapes)
    if (!shape.holes.empty()) {
      board.misfits.clear();
      break;
    }
  for (auto& shape : shapes) {
    const PlacementKey digest = shape_digest(shape);
    std::shared_ptr<const Obstacle> obstacle = shared_remembered_obstacle(shape, digest);
    invalidate_search_caches(board.search_caches, obstacle->bounds);
    board.shared_obstacles.push_back(std::move(obstacle));
    board.placed.push_back(std::move(shape));
    board.placed_key.add(digest);
    board.search_caches.obstacle_keys.push_back(digest);
  }
}

}  // namespace

void commit_to_board(BoardWork& board, const std::vector<PlacedShape>& shapes) { commit_shapes(board, shapes); }

void commit_to_board(BoardWork& board, std::vector<PlacedShape>&& shapes) {
  commit_shapes(board, shapes);
  shapes.clear();
}

Result<geometry::Polygon, NestError> transform_part_polygon(const geometry::Polygon& polygon,
                                                            const geometry::Polygon& reference,
                                                            const PartTransform& transform) {
  auto reference_turned = turned(reference, transform.inner_turns);
  if (!reference_turned) return fail(reference_turned.error());
  const geometry::Rect& corner = reference_turned->bounds();
  auto p1 = turned(polygon, transform.inner_turns);
  if (!p1) return fail(p1.error());
  auto p2 = moved(*p1, transform.offset.x - corner.min_x, transform.offset.y - corner.min_y);
  if (!p2) return fail(p2.error());
  auto p3 = turned(*p2, transform.outer_turns);
  if (!p3) return fail(p3.error());
  return moved(*p3, transform.shift.x, transform.shift.y);
}

namespace {

std::optional<Bounds> carried_core(const NestPart& part, const PartTransform& transform, const Ring& placed);

}  // namespace

Result<PlacedShape, NestError> place_through_transform(const NestPart& part, const PartTransform& transform) {
  auto outline = transform_part_polygon(*part.outline, *part.outline, transform);
  if (!outline) return fail(outline.error());
  auto points = polygon_points(*outline);
  if (!points) return fail(points.error());
  PlacedShape placed;
  if (part.holes)
    for (const geometry::Polygon& hole : *part.holes) {
      auto moved_hole = transform_part_polygon(hole, *part.outline, transform);
      if (!moved_hole) return fail(moved_hole.error());
      auto hole_points = polygon_points_on_side(*moved_hole, RingSide::Enclosed);
      if (!hole_points) return fail(hole_points.error());
      placed.holes.push_back(std::move(*hole_points));
    }
  placed.footprint = *points;
  placed.outline = std::move(*points);
  const geometry::Rect& b = outline->bounds();
  placed.position = {b.min_x, b.min_y};
  placed.part = part.id;
  placed.turns = static_cast<std::int32_t>(low_turns(transform.inner_turns + transform.outer_turns));
  if (const std::optional<Bounds> core = carried_core(part, transform, placed.outline)) {
    placed.core_source = std::make_shared<const OutlineCore>(placed.outline, *core);
    placed.core_move = {0, 0};
  }
  return placed;
}

namespace {

// What decides a transformed shape: the part's polygons by identity (the key
// holds them, so their addresses are not reused while it lives) and the
// transform's bit patterns. The part's id is set on the copy.
struct TransformKey {
  std::shared_ptr<const geometry::Polygon> outline;
  std::shared_ptr<const std::vector<geometry::Polygon>> holes;
  std::array<std::uint64_t, 4> moves{};
  std::int32_t inner_turns = 0;
  std::int32_t outer_turns = 0;
  friend bool operator==(const TransformKey&, const TransformKey&) = default;
};

struct TransformKeyHash {
  std::size_t operator()(const TransformKey& k) const noexcept {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.outline.get());
    h = h * 0x9e3779b97f4a7c15ull ^ reinterpret_cast<std::uintptr_t>(k.holes.get());
    for (const std::uint64_t v : k.moves) h = (h ^ v) * 0x9e3779b97f4a7c15ull;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.inner_turns)) << 32 |
         static_cast<std::uint32_t>(k.outer_turns);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct TransformMemo {
  std::mutex mutex;
  std::unordered_map<TransformKey, std::shared_ptr<const PlacedShape>, TransformKeyHash> map;
  std::size_t bytes = 0;
};

TransformMemo& transform_memo() {
  static TransformMemo memo;
  return memo;
}

std::size_t shape_bytes(const PlacedShape& shape) {
  std::size_t points = shape.footprint.size() + shape.outline.size();
  for (const Ring& hole : shape.holes) points += hole.size();
  return sizeof(PlacedShape) + points * sizeof(Point);
}

// The placed ring's core: the outline's own core carried through the
// transform's quarter turns (exact) and moves, where the own ring carried the
// same way is the placed ring (equal coordinates): each move rounds the box
// and the ring alike (a sum never falls when an addend grows), by far less
// than a core's inset below kMostCoordinate. Nothing otherwise, and the
// obstacle finds its own.
std::optional<Bounds> carried_core(const NestPart& part, const PartTransform& transform, const Ring& placed) {
  constexpr double kMostCoordinate = 1e9;
  const std::shared_ptr<const OutlineCore> own = own_outline_core(part);
  if (!own || own->points().size() != placed.size()) return std::nullopt;
  auto reference_turned = turned(*part.outline, transform.inner_turns);
  if (!reference_turned) return std::nullopt;
  const geometry::Rect& corner = reference_turned->bounds();
  const Point first{transform.offset.x - corner.min_x, transform.offset.y - corner.min_y};
  const Point then = transform.shift;
  Bounds box = own->core();
  if (box == kNoBox) return std::nullopt;
  for (const double v : {box.min_x, box.min_y, box.max_x, box.max_y, first.x, first.y, then.x, then.y})
    if (!(std::fabs(v) < kMostCoordinate)) return std::nullopt;
  auto move_ring = [](Ring& ring, Point d) {
    for (Point& p : ring) p = {p.x + d.x, p.y + d.y};
  };
  auto move_box = [](Bounds& b, Point d) { b = {b.min_x + d.x, b.min_y + d.y, b.max_x + d.x, b.max_y + d.y}; };
  Ring ring = turned_ring(own->points(), low_turns(transform.inner_turns));
  box = turned_box(box, low_turns(transform.inner_turns));
  move_ring(ring, first);
  move_box(box, first);
  ring = turned_ring(std::move(ring), low_turns(transform.outer_turns));
  box = turned_box(box, low_turns(transform.outer_turns));
  move_ring(ring, then);
  move_box(box, then);
  // Plain comparison: a zero's sign does not move a corner, a NaN fails.
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (!(ring[i].x == placed[i].x && ring[i].y == placed[i].y)) return std::nullopt;
  return box;
}

}  // namespace

Result<PlacedShape, NestError> remembered_place_through_transform(const NestPart& part,
                                                                 const PartTransform& transform) {
  TransformKey key{part.outline,
                   part.holes,
                   {std::bit_cast<std::uint64_t>(transform.offset.x), std::bit_cast<std::uint64_t>(transform.offset.y),
                    std::bit_cast<std::uint64_t>(transform.shift.x), std::bit_cast<std::uint64_t>(transform.shift.y)},
                   transform.inner_turns,
                   transform.outer_turns};
  TransformMemo& memo = transform_memo();
  std::shared_ptr<const PlacedShape> kept;
  {
    std::lock_guard lock(memo.mutex);
    if (auto found = memo.map.find(key); found != memo.map.end()) kept = found->second;
  }
  if (kept) {
    PlacedShape copy = kept->clone();
    copy.part = part.id;
    return copy;
  }
  auto placed = place_through_transform(part, transform);
  if (!placed) return fail(placed.error());
  auto shared = std::make_shared<const PlacedShape>(placed->clone());
  const std::size_t bytes = shape_bytes(*shared);
  std::lock_guard lock(memo.mutex);
  if (memo.map.size() >= kTransformMemoEntries || memo.bytes + bytes > kTransformMemoBytes) {
    memo.map.clear();
    memo.bytes = 0;
  }
  if (memo.map.emplace(std::move(key), std::move(shared)).second) memo.bytes += bytes;
  return placed;
}

std::size_t transform_memo_size() {
  TransformMemo& memo = transform_memo();
  std::lock_guard lock(memo.mutex);
  return memo.map.size();
}

void clear_transform_memo() {
  TransformMemo& memo = transform_memo();
  std::lock_guard lock(memo.mutex);
  memo.map.clear();
  memo.bytes = 0;
}

Result<std::vector<PlacedShape>, NestError> expand_pair(const PlacedShape& shape, const PairTable& pairs) {
  const auto found = pairs.find(shape.part);
  if (found == pairs.end()) return std::vector<PlacedShape>{shape.clone()};
  const PartPair& pair = found->second;
  auto shift = rectangle_shift(pair.width, pair.height, shape);
  if (!shift) return fail(shift.error());
  auto first = remembered_place_through_transform(pair.first, {pair.first_shift, *shift, 0, shape.turns});
  if (!first) return fail(first.error());
  auto second = remembered_place_through_transform(pair.second, {pair.partner_shift, *shift, 2, shape.turns});
  if (!second) return fail(second.error());
  std::vector<PlacedShape> out;
  out.push_back(std::move(*first));
  out.push_back(std::move(*second));
  return out;
}

namespace {

// The outcome of the item's search on the board put into effect: a place
// commits the parts it stands for; none makes the item a misfit there.
Result<bool, NestError> take_outcome(const NestPart& item, std::optional<PlacedShape> place, BoardWork& board,
                                     const PairTable& pairs, const BlockMap& blocks) {
  if (!place) {
    board.misfits.push_back(item);
    return false;
  }
  Result<std::vector<PlacedShape>, NestError> parts = std::vector<PlacedShape>{};
  const auto block = blocks.empty() ? blocks.end() : blocks.find(place->part);
  if (block != blocks.end())
    parts = expand_block(*place, block->second, pairs);
  else if (pairs.contains(place->part))
    parts = expand_pair(*place, pairs);
  else
    parts->push_back(std::move(*place));  // the part itself: the place is this outcome's own, so it moves
  if (!parts) return fail(parts.error());
  commit_to_board(board, std::move(*parts));
  return true;
}

}  // namespace

Result<bool, NestError> place_on_board(const NestPart& item, std::uint64_t shape_index, BoardWork& board,
                                       const SearchSettings& settings, const PairTable& pairs,
                                       const BlockMap& blocks) {
  if (is_misfit(board, item)) return false;

  const PlacementKey key = stream_placement_key(item, board.placed_key, settings);
  auto found = remembered_or_searched(key, [&] {
    ShapeCacheMap* caches = board_search_caches_enabled() ? &board.search_caches : nullptr;
    return search_placement(item, board.obstacles(), settings, caches, shape_index);
  });
  if (!found) return fail(found.error());
  std::optional<PlacedShape> place = std::move(*found);
  if (place) place->part = item.id;
  return take_outcome(item, std::move(place), board, pairs, blocks);
}

Result<std::optional<std::size_t>, NestError> place_on_open_boards(const NestPart& item, std::uint64_t shape_index,
                                                                  std::vector<BoardWork>& open,
                                                                  const SearchSettings& settings,
                                                                  const PairTable& pairs, const BlockMap& blocks) {
  // Each board's outcome from memory while there is one, up to the first
  // remembered place; the boards memory does not answer are searched
  // together, in order, those another thread is searching now excepted: their
  // outcomes are waited for once this thread's own are stored.
  using Outcome = Result<std::optional<PlacedShape>, NestError>;
  struct Look {
    std::size_t board = 0;
    PlacementKey key;
    std::optional<Outcome> outcome;  // remembered, searched here or by another thread
    std::optional<PlacementSearchClaim> claim;
    bool elsewhere = false;  // another thread held the key's claim
    bool awaited = false;    // its outcome is wanted from that thread
  };
  std::vector<Look> looks;
  std::optional<PlacementKey> item_digest;  // made once, at the first board that asks
  const auto remembered = [](Look& look) {
    std::optional<std::optional<PlacedShape>> stored = lookup_placement(look.key);
    if (stored) look.outcome.emplace(std::move(*stored));
    return stored.has_value();
  };
  for (std::size_t b = 0; b < open.size(); ++b) {
    if (is_misfit(open[b], item)) continue;
    if (!item_digest) item_digest = part_digests(item).part;
    Look& look = looks.emplace_back();
    look.board = b;
    look.key = stream_placement_key(*item_digest, open[b].placed_key, settings);
    if (!remembered(look)) {
      PlacementSearchClaim claim = claim_placement_search(look.key);
      if (!claim.held())
        look.elsewhere = true;
      else if (!remembered(look))  // else stored between the look and the claim
        look.claim.emplace(std::move(claim));
    }
    if (look.outcome && **look.outcome) break;
  }
  const bool caches_on = board_search_caches_enabled();
  // Searches the looks `pick` names, in order, up to the first place or
  // failure (and a few beside it); every outcome searched is the search's own
  // for its board and is remembered, those past the board that takes the
  // item too.
  const auto search_looks = [&](auto pick) -> Result<void, NestError> {
    std::vector<BoardSearch> searches;
    std::vector<Look*> searched;
    for (Look& look : looks)
      if (pick(look)) {
        searches.push_back({&open[look.board].obstacles(), caches_on ? &open[look.board].search_caches : nullptr});
        searched.push_back(&look);
      }
    if (searches.empty()) return {};
    KOLVO_TRY(std::vector<Outcome> found, search_placement_on_boards(item, searches, settings, shape_index));
    for (std::size_t s = 0; s < found.size() && s < searched.size(); ++s) {
      if (found[s]) store_placement(searched[s]->key, *found[s]);
      searched[s]->outcome.emplace(std::move(found[s]));
    }
    return {};
  };
  auto own = search_looks([](const Look& look) { return look.claim.has_value(); });
  // Released whatever the search did: the waiters search where nothing was stored.
  for (Look& look : looks) look.claim.reset();
  if (!own) return fail(own.error());
  // Another thread's outcomes, as far as the boards are taken in order: up to
  // this thread's first place or failure, or its first board left unsearched.
  bool awaited = false;
  for (Look& look : looks) {
    if (look.elsewhere) {
      look.awaited = awaited = true;
      if (std::optional<std::optional<PlacedShape>> stored = await_placement(look.key))
        look.outcome.emplace(std::move(*stored));
      else
        continue;
    }
    if (!look.outcome || !*look.outcome || **look.outcome) break;
  }
  // Those the other thread stored nothing for (its search failed, or the wait
  // ran out) are searched here.
  if (awaited) KOLVO_TRY_STATUS(search_looks([](const Look& look) { return look.awaited && !look.outcome; }));

  for (Look& look : looks) {
    if (!look.outcome) break;  // never reached: an earlier board took the item or failed
    Outcome& outcome = *look.outcome;
    if (!outcome) return fail(outcome.error());
    std::optional<PlacedShape> place = std::move(*outcome);
    if (place) place->part = item.id;
    auto taken = take_outcome(item, std::move(place), open[look.board], pairs, blocks);
    if (!taken) return fail(taken.error());
    if (*taken) return std::optional<std::size_t>{look.board};
  }
  return std::optional<std::size_t>{};
}

void release_boards(std::vector<BoardWork> boards) {
  if (boards.empty()) return;
  free_beside(std::make_shared<std::vector<BoardWork>>(std::move(boards)));
}

bool set_board_search_caches_enabled(bool enabled) {
  return board_caches_on.exchange(enabled, std::memory_order_relaxed);
}
bool board_search_caches_enabled() { return board_caches_on.load(std::memory_order_relaxed); }

}  // namespace kolvo::nest
