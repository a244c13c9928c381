#include "nest/strip_compact.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "base/parallel_map.h"
#include "nest/compact_rounds.h"
#include "nest/compactor.h"
#include "nest/pass.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/depth_field.h"
#include "nest/search/no_fit.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_search.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

// The cost bound; negative: kStripCompactWork.
std::atomic<double> strip_compact_work_override{-1.0};
std::atomic<std::uint64_t> kept_uses{0};

using PartsById = std::unordered_map<std::int32_t, const NestPart*>;
// One list of turns per part outline and the turns it may take.
using TurnLists = std::map<std::pair<const geometry::Polygon*, bool>, std::unique_ptr<std::vector<Orientation>>>;

// The part in turn `t` with what the compaction tests it by; none where the
// turn gives no shape.
Result<std::optional<Orientation>, NestError> orientation_of(const NestPart& part, std::int32_t t,
                                                             const SearchSettings& settings) {
  KOLVO_TRY(std::optional<PartShape> shape, build_part_shape(part, t, settings));
  if (!shape) return std::optional<Orientation>{};
  Orientation o;
  PlacedShape at_origin;
  for (const Point& q : shape->points)
    at_origin.footprint.push_back({q.x - shape->bounds.min_x, q.y - shape->bounds.min_y});
  at_origin.outline = at_origin.footprint;
  o.at_origin = Obstacle::from_placed(at_origin);
  o.size = std::fmin(shape->bounds.max_x - shape->bounds.min_x, shape->bounds.max_y - shape->bounds.min_y);
  o.outline_depth = DepthField::build(o.at_origin.outline, kDepthCellsAcross, kDepthCellsMost);
  o.collision_depth = DepthField::build(shape->collision_points, kDepthCellsAcross, kDepthCellsMost);
  const double spacing =
      (o.at_origin.outline.size() < kFewCorners ? kFewCornerSpacing : kSampleSpacing) * o.size;
  o.collision_samples = sampled_ring(shape->collision_points, spacing);
  // A little longer than they are, so that a ring proven clear keeps clear by some margin.
  const Ring& ring = o.collision_samples;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point& a = ring[(k + ring.size() - 1) % ring.size()];
    const double length = std::hypot(ring[k].x - a.x, ring[k].y - a.y);
    o.collision_edges.push_back(length * (1 + 1e-9) + 1e-9 * o.size);
  }
  o.outline_samples = sampled_ring(o.at_origin.outline, spacing);
  o.collision_runs = corner_runs(ring, kRunCorners);
  o.outline_runs = corner_runs(o.outline_samples, kRunCorners);
  o.shape = std::make_shared<const PartShape>(std::move(*shape));
  return std::optional<Orientation>{std::move(o)};
}

// The keep-outs as the fixed obstacles the pile is compacted against.
void add_keep_outs(Compactor& c, const std::vector<KeepOut>& keep_outs) {
  for (const PlacedShape& k : keep_out_shapes(keep_outs)) {
    c.fixed.push_back(Obstacle::from_placed(k));
    c.fixed_depth.push_back(DepthField::build(c.fixed.back().outline, kDepthCellsAcross, kDepthCellsMost));
    const Bounds& b = c.fixed.back().bounds;
    c.fixed_samples.push_back(
        sampled_ring(c.fixed.back().outline, kSampleSpacing * std::fmin(b.max_x - b.min_x, b.max_y - b.min_y)));
    c.fixed_runs.push_back(corner_runs(c.fixed_samples.back(), kRunCorners));
  }
}

// The no-fit fields of every pair of turns, on the workers, where the turns
// are few enough for them to pay.
Result<void, NestError> add_no_fits(Compactor& c, TurnLists& turns_of) {
  std::vector<const Orientation*> all;
  for (auto& [key, list] : turns_of)
    for (Orientation& o : *list) {
      o.id = all.size();
      all.push_back(&o);
    }
  if (all.size() > kNoFitMostTurns) return {};
  // Each turn's rings cut into convex pieces once, not once per pair.
  std::vector<std::optional<std::vector<Ring>>> outline_pieces, collision_pieces;
  for (const Orientation* o : all) {
    outline_pieces.push_back(convex_pieces(o->at_origin.outline));
    collision_pieces.push_back(convex_pieces(o->shape->collision_points));
  }
  std::vector<std::size_t> pairs(all.size() * all.size());
  std::iota(pairs.begin(), pairs.end(), std::size_t{0});
  auto fields = parallel_map(std::span<std::size_t>(pairs), nest_processor_count(), [&](std::size_t& k) {
    const std::size_t m = k / all.size(), x = k % all.size();
    const Orientation& moving = *all[m];
    const Orientation& fixed = *all[x];
    std::optional<NoFit> f;
    if (moving.shape->collision_points.size() * fixed.at_origin.outline.size() > kNoFitMostCornerPairs) return f;
    if (!outline_pieces[x] || !collision_pieces[m]) return f;
    const std::optional<std::vector<Ring>> rings = no_fit_polygon_of_pieces(*outline_pieces[x], *collision_pieces[m]);
    if (rings) f = NoFit{DepthField::build(*rings, kDepthCellsAcross, kDepthCellsMost), NoFitBands(*rings)};
    return f;
  });
  if (!fields) return fail(NestError::from_message(fields.error().message));
  c.no_fit = std::make_shared<const std::vector<std::optional<NoFit>>>(std::move(*fields));
  c.turn_count = all.size();
  return {};
}

// The part's shape `s` with its bounding box's corner at (x, y).
PlacedShape placed_piece(const PartShape& s, double x, double y, std::int32_t part) {
  const double dx = x - s.bounds.min_x, dy = y - s.bounds.min_y;
  PlacedShape placed;
  for (const Point& q : s.points) placed.footprint.push_back({q.x + dx, q.y + dy});
  placed.outline = placed.footprint;
  for (const Ring& hole : s.holes) {
    Ring moved;
    for (const Point& q : hole) moved.push_back({q.x + dx, q.y + dy});
    placed.holes.push_back(std::move(moved));
  }
  placed.position = {x, y};
  placed.part = part;
  placed.turns = s.turns;
  return placed;
}

// The shapes of the board that are no piece (keep-outs and the like), as they were.
std::vector<PlacedShape> shapes_of_no_piece(const std::vector<PlacedShape>& before, const PartsById& part_of) {
  std::vector<PlacedShape> board;
  for (const PlacedShape& s : before)
    if (s.part < 0 || !part_of.contains(s.part)) board.push_back(s.clone());
  return board;
}

// The board with the pile's pieces where the compaction left them.
std::vector<PlacedShape> board_of(const CleanPile& found, const std::vector<PlacedShape>& before,
                                  const PartsById& part_of) {
  std::vector<PlacedShape> board = shapes_of_no_piece(before, part_of);
  for (const Piece& p : found.pieces) board.push_back(placed_piece(*p.at().shape, p.x, p.y, p.part));
  return board;
}

// The key of everything a compaction's answer depends on: the pile as its
// parts' shapes (not their ids: an edit renumbers the pieces) at their corners
// and turns in pile order, the settings, the keep-outs, the bound and the
// seed. The pile's shapes are the board's in order, so a board laid out the
// same gives the same key.
PlacementKey compaction_key(const std::vector<PlacedShape>& board, const PartsById& part_of,
                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs, bool along_x,
                            double set_work, double work_bound) {
  SipHasher13 first, second;
  first.write_u8(0);
  second.write_u8(1);
  const auto u64 = [&](std::uint64_t v) {
    first.write_u64(v);
    second.write_u64(v);
  };
  const auto f64 = [&](double v) { u64(std::bit_cast<std::uint64_t>(v)); };
  u64(along_x ? 1 : 0);
  f64(set_work);
  f64(work_bound);
  u64(compaction_seed());
  for (double v : {settings.area_width, settings.area_length, settings.spacing, settings.edge_clearance,
                   settings.in_hole_clearance, settings.spacing_b})
    f64(v);
  u64(keep_outs.size());
  for (const KeepOut& k : keep_outs)
    for (double v : {k.x, k.y, k.width, k.length}) f64(v);
  for (const PlacedShape& s : board) {
    const auto part = part_of.find(s.part);
    if (s.part < 0 || part == part_of.end()) continue;
    const PlacementKey digest = part_digests(*part->second).part;
    u64(digest.first);
    u64(digest.second);
    u64(static_cast<std::uint64_t>(s.turns & 3));
    f64(s.position.x);
    f64(s.position.y);
  }
  return {first.finish(), second.finish()};
}

// The board the kept compaction gives, its pieces in pile order; none where a
// piece's shape can no longer be made.
Result<std::optional<std::vector<PlacedShape>>, NestError> kept_board(const CompactedPile& kept,
                                                                      const std::vector<PlacedShape>& before,
                                                                      const PartsById& part_of,
                                                                      const SearchSettings& settings) {
  std::vector<const PlacedShape*> pile;
  for (const PlacedShape& s : before)
    if (s.part >= 0 && part_of.contains(s.part)) pile.push_back(&s);
  std::vector<PlacedShape> board = shapes_of_no_piece(before, part_of);
  for (const Placement& p : kept.pieces) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= pile.size()) return std::optional<std::vector<PlacedShape>>{};
    const std::int32_t id = pile[static_cast<std::size_t>(p.part)]->part;
    KOLVO_TRY(std::shared_ptr<const PartShape> shape, build_shared_part_shape(*part_of.at(id), p.turns, settings));
    if (shape == nullptr) return std::optional<std::vector<PlacedShape>>{};
    board.push_back(placed_piece(*shape, p.x, p.y, id));
  }
  return std::optional<std::vector<PlacedShape>>{std::move(board)};
}

// What the compaction found, to keep: every piece by its index in the pile.
std::shared_ptr<const CompactedPile> compacted_pile(const CleanPile& found, const std::vector<Piece>& pile) {
  auto kept = std::make_shared<CompactedPile>();
  for (const Piece& p : found.pieces) {
    const auto at = std::find_if(pile.begin(), pile.end(), [&](const Piece& q) { return q.part == p.part; });
    kept->pieces.push_back({p.x, p.y, static_cast<std::int32_t>(at - pile.begin()), p.at().shape->turns});
  }
  return kept;
}

}  // namespace

std::optional<double> set_strip_compact_work_override(std::optional<double> work) {
  const double before =
      strip_compact_work_override.exchange(work && *work >= 0 ? *work : -1.0, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<double>(before);
}

Result<PassResult, NestError> compact_strip(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps) {
  if (best.boards.size() != 1) return best;
  const double set_work = strip_compact_work_override.load(std::memory_order_relaxed);
  const double work_bound = set_work < 0 ? kStripCompactWork : set_work;
  if (work_bound <= 0) return best;
  PartsById part_of;
  for (const NestPart& p : request_parts) part_of.emplace(p.id, &p);
  const bool along_x = !(settings.area_length > settings.area_width);
  const PlacementKey key =
      compaction_key(best.boards.front(), part_of, settings, keep_outs, along_x, set_work, work_bound);
  if (const std::shared_ptr<const CompactedPile> kept = lookup_compaction(key)) {
    // The rounds' steps, counted at once: the answer is the one they gave.
    {
      const ScopedProgressShare share(steps, 1);
      KOLVO_TRY_STATUS(count_progress(1));
    }
    if (kept->pieces.empty()) {
      kept_uses.fetch_add(1, std::memory_order_relaxed);
      return best;
    }
    KOLVO_TRY(std::optional<std::vector<PlacedShape>> board, kept_board(*kept, best.boards.front(), part_of, settings));
    if (board) {
      kept_uses.fetch_add(1, std::memory_order_relaxed);
      best.boards.front() = std::move(*board);
      return best;
    }
  }

  Compactor c;
  c.along_x = along_x;
  c.work_bound = work_bound;
  // One list of turns per part outline and the turns it may take: copies of
  // an outline may differ in those, and a copy placed in a turn its list
  // lacks would leave the pile uncompacted.
  TurnLists turns_of;
  for (const PlacedShape& s : best.boards.front()) {
    if (s.part < 0 || !part_of.contains(s.part)) continue;
    const NestPart& part = *part_of.at(s.part);
    if (part.holes && !part.holes->empty()) return best;
    auto& list = turns_of[{part.outline.get(), part.may_quarter_turn}];
    if (!list) {
      list = std::make_unique<std::vector<Orientation>>();
      // A turn congruent with one before it (a symmetric part's half turn, a
      // square's quarter turn) is not tried again: its moves would find the
      // same places at the same prices, and a pile of such parts would waste
      // half or a quarter of its moves' work on them.
      for (std::int32_t t : part.may_quarter_turn ? std::vector<std::int32_t>{0, 1, 2, 3} : std::vector<std::int32_t>{0, 2}) {
        KOLVO_TRY(std::optional<Orientation> o, orientation_of(part, t, settings));
        if (!o) continue;
        const auto same = std::find_if(list->begin(), list->end(),
                                       [&](const Orientation& kept) { return congruent(*kept.shape, *o->shape); });
        if (same != list->end()) {
          same->covers |= 1u << t;
          continue;
        }
        o->covers = 1u << t;
        list->push_back(std::move(*o));
      }
    }
    Piece p;
    p.turns = list.get();
    p.part = s.part;
    p.x = s.position.x;
    p.y = s.position.y;
    bool found = false;
    for (std::size_t t = 0; t < list->size(); ++t)
      if ((*list)[t].covers >> (s.turns & 3) & 1u) {
        p.turn = t;
        found = true;
      }
    if (!found) return best;
    c.pieces.push_back(p);
  }
  if (c.pieces.size() < 2 || c.pieces.size() > kMostParts) return best;
  // A round's cost grows with the square of the pile's size and the moves a
  // pile needs with its size, so the default bound, made for piles of
  // kFullWorkParts or more, shrinks with a power of the size below it
  // (kSmallPilePower, between the square and the cube): a
  // small pile gets the search its size needs, not as much time (a few boxes
  // in an order's strip would otherwise spend seconds on attempts that cannot
  // succeed). A bound set by a test is taken as it is.
  if (set_work < 0) {
    const double share = std::fmin(1.0, static_cast<double>(c.pieces.size()) / static_cast<double>(kFullWorkParts));
    c.work_bound = work_bound * std::pow(share, kSmallPilePower);
  }
  c.attempt_unit = c.work_bound;
  add_keep_outs(c, keep_outs);
  c.weights.assign(c.n() * (c.n() + c.fixed.size()), 1.0);

  c.length = std::numeric_limits<double>::infinity();
  if (!c.clean()) return best;
  const double first_reach = c.reach();
  KOLVO_TRY_STATUS(add_no_fits(c, turns_of));
  // The second compaction (see kGoOnParts) only under the shipped bound: a
  // bound set by a test is the whole compaction's.
  const bool twice = set_work < 0 && c.pieces.size() < kGoOnParts;
  KOLVO_TRY(CleanPile found, compact_in_rounds(c, {c.pieces, first_reach}, twice ? steps / 2 : steps));
  if (twice) {
    // The rounds leave `c` as it was (each chain works on a copy), so the
    // second compaction starts from it, the search's pile and all.
    c.first_round = kSecondFirstRound;
    if (c.pieces.size() < kFullWorkParts) {
      KOLVO_TRY(CleanPile other, compact_in_rounds(c, {c.pieces, first_reach}, steps / 2));
      if (other.reach < found.reach - 0.001) found = std::move(other);
    } else {
      c.work_bound *= kGoOnShare;
      KOLVO_TRY(found, compact_in_rounds(c, std::move(found), steps / 2));
    }
  }
  if (!(found.reach < first_reach - 0.001)) {
    store_compaction(key, std::make_shared<const CompactedPile>());
    return best;
  }
  store_compaction(key, compacted_pile(found, c.pieces));
  best.boards.front() = board_of(found, best.boards.front(), part_of);
  return best;
}

std::uint64_t kept_compaction_uses() { return kept_uses.load(std::memory_order_relaxed); }

std::optional<std::uint64_t> set_strip_compact_seed_override(std::optional<std::uint64_t> seed) {
  return swap_compaction_seed(seed);
}

}  // namespace kolvo::nest
