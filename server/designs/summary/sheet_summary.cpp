#include "server/designs/summary/sheet_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/memo_bounds.h"
#include "base/parallel_map.h"

#include "geometry/offset.h"
#include "job/layout_check.h"
#include "geometry/polygon_set.h"
#include "part/board_pieces.h"
#include "part/piece_placement.h"
#include "part/polygon_parts.h"

namespace kolvo::server {

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

std::int32_t capped(std::uint64_t count) { return static_cast<std::int32_t>(std::min(count, kMaxCount)); }
std::int32_t capped_sum(std::int32_t a, std::int32_t b) {
  return capped(static_cast<std::uint64_t>(std::max(a, 0)) + static_cast<std::uint64_t>(std::max(b, 0)));
}

bool same_bounds(const geometry::Rect& a, const geometry::Rect& b) {
  return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
}

// The absolute area of the polygon offset by `distance` (0 keeps its size).
Result<double> offset_area(const geometry::Polygon& polygon, double distance) {
  geometry::GeometryResult<geometry::PolygonSet> grown =
      geometry::offset_polygon_set_checked(geometry::PolygonSet({polygon}), distance, geometry::OffsetOptions{});
  if (!grown) return fail(grown.error().to_error());
  double sum = 0.0;
  for (const geometry::Polygon& ring : grown->polygons()) sum += ring.signed_area();
  return std::abs(sum);
}

bool carries_back_marks(const job::JobNest& nest, std::int32_t piece) {
  if (piece < 0 || static_cast<std::size_t>(piece) >= nest.parts.size()) return false;
  const auto& geometry = nest.parts[static_cast<std::size_t>(piece)].geometry;
  return geometry != nullptr && geometry->back != nullptr;
}

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

void mix(std::size_t& seed, std::uint64_t value) {
  seed ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// What one piece's cut counts on its board, turned as placed: its outline
// grown by half the gap, and each hole at full size (where it holds another
// piece) and shrunk by half the gap (where it is free). Areas do not change
// with the corner a piece stands at, so they are measured once, with the
// piece at the board's origin, and a layout that moves pieces about reads
// them back: the offsets are most of a board's measure.
struct CutUse {
  double outline = 0.0;
  std::vector<double> held;
  std::vector<double> free;
};

Result<CutUse> measure_cut_use(const part::JobPart& part, std::uint32_t turns, double half_gap) {
  const part::PiecePlacement origin{0.0, 0.0, 0, turns};
  KOLVO_TRY(const std::vector<part::PartGeometry> placed,
            part::place_piece_cuts(std::span<const part::JobPart>(&part, 1),
                                      std::span<const part::PiecePlacement>(&origin, 1)));
  CutUse use;
  KOLVO_TRY(use.outline, offset_area(placed.front().outline, half_gap));
  for (const geometry::Polygon& hole : placed.front().holes) {
    KOLVO_TRY(const double held, offset_area(hole, 0.0));
    KOLVO_TRY(const double free, offset_area(hole, -half_gap));
    use.held.push_back(held);
    use.free.push_back(free);
  }
  return use;
}

// The cut uses measured lately, by the cut's outline and holes (compared to
// the bit: a rebuild makes new pieces of the same cut), its turns and the
// gap. Bounded in entries and in the vertices of the copies each keeps.
class CutUseMemo {
 public:
  static constexpr std::size_t kEntries = kItemMemoEntries;
  static constexpr std::size_t kVertices = std::size_t{1} << 20;

  std::shared_ptr<const CutUse> find(const part::PartGeometry& cut, std::uint32_t turns, std::uint64_t gap) {
    const std::size_t hash = hash_of(cut, turns, gap);
    std::lock_guard lock(mutex_);
    const auto [first, last] = by_hash_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
      const auto entry = at->second;
      if (!matches(*entry, cut, turns, gap)) continue;
      kept_.splice(kept_.begin(), kept_, entry);
      return entry->use;
    }
    return nullptr;
  }

  void keep(const part::PartGeometry& cut, std::uint32_t turns, std::uint64_t gap,
            std::shared_ptr<const CutUse> use) {
    Entry entry{hash_of(cut, turns, gap), turns, gap, cut.outline.clone(), {}, std::move(use), 0};
    entry.holes.reserve(cut.holes.size());
    for (const geometry::Polygon& hole : cut.holes) entry.holes.push_back(hole.clone());
    entry.vertices = vertex_count(cut);
    std::lock_guard lock(mutex_);
    const auto [first, last] = by_hash_.equal_range(entry.hash);
    for (auto at = first; at != last; ++at)
      if (matches(*at->second, cut, turns, gap)) return;  // measured beside this one meanwhile
    vertices_ += entry.vertices;
    kept_.push_front(std::move(entry));
    by_hash_.emplace(kept_.front().hash, kept_.begin());
    while (!kept_.empty() && (kept_.size() > kEntries || vertices_ > kVertices)) drop_last();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    by_hash_.clear();
    vertices_ = 0;
  }

 private:
  struct Entry {
    std::size_t hash = 0;
    std::uint32_t turns = 0;
    std::uint64_t gap = 0;
    geometry::Polygon outline;
    std::vector<geometry::Polygon> holes;
    std::shared_ptr<const CutUse> use;
    std::size_t vertices = 0;
  };
  using Kept = std::list<Entry>;

  static std::size_t vertex_count(const part::PartGeometry& cut) {
    std::size_t n = cut.outline.vertices().size();
    for (const geometry::Polygon& hole : cut.holes) n += hole.vertices().size();
    return n;
  }

  static void mix_ring(std::size_t& seed, const geometry::Polygon& ring) {
    mix(seed, ring.vertices().size());
    for (const geometry::Point& v : ring.vertices()) {
      mix(seed, bits_of(v.x));
      mix(seed, bits_of(v.y));
    }
    mix(seed, ring.edge_arcs().size());
  }

  static std::size_t hash_of(const part::PartGeometry& cut, std::uint32_t turns, std::uint64_t gap) {
    std::size_t seed = gap;
    mix(seed, turns);
    mix_ring(seed, cut.outline);
    mix(seed, cut.holes.size());
    for (const geometry::Polygon& hole : cut.holes) mix_ring(seed, hole);
    return seed;
  }

  static bool matches(const Entry& entry, const part::PartGeometry& cut, std::uint32_t turns, std::uint64_t gap) {
    if (entry.turns != turns || entry.gap != gap || entry.holes.size() != cut.holes.size() ||
        !part::bit_equal(entry.outline, cut.outline))
      return false;
    for (std::size_t h = 0; h < entry.holes.size(); ++h)
      if (!part::bit_equal(entry.holes[h], cut.holes[h])) return false;
    return true;
  }

  void drop_last() {
    const auto last = std::prev(kept_.end());
    const auto [first, end] = by_hash_.equal_range(last->hash);
    for (auto at = first; at != end; ++at)
      if (at->second == last) {
        by_hash_.erase(at);
        break;
      }
    vertices_ -= last->vertices;
    kept_.erase(last);
  }

  std::mutex mutex_;
  Kept kept_;  // most recently used first
  std::unordered_multimap<std::size_t, Kept::iterator> by_hash_;
  std::size_t vertices_ = 0;
};

CutUseMemo& cut_use_memo() {
  static CutUseMemo* memo = new CutUseMemo();  // asked for by nest threads up to exit
  return *memo;
}

// The piece's cut use: read back, else measured and kept.
Result<std::shared_ptr<const CutUse>> cut_use(const part::JobPart& part, std::uint32_t turns, double half_gap) {
  const std::uint64_t gap = bits_of(half_gap);
  if (std::shared_ptr<const CutUse> kept = cut_use_memo().find(*part.geometry, turns, gap)) return kept;
  KOLVO_TRY(CutUse measured, measure_cut_use(part, turns, half_gap));
  auto use = std::make_shared<const CutUse>(std::move(measured));
  cut_use_memo().keep(*part.geometry, turns, gap, use);
  return use;
}

// The share of the sheet the board's pieces use. The pieces are placed for
// the one thing that depends on where they stand: which holes hold another
// piece.
Result<double> measure_board_use(const job::JobNest& nest, const nest::NestBoard& board) {
  std::vector<part::PiecePlacement> placements;
  placements.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements)
    placements.push_back({p.x, p.y, p.part, static_cast<std::uint32_t>(std::max(p.turns, 0))});
  KOLVO_TRY(const std::vector<part::PartGeometry> placed, part::place_piece_cuts(nest.parts, placements));
  const std::vector<std::vector<geometry::Polygon>> occupied = part::occupied_holes(placed);
  const double half_gap = nest.sheet.keep_stock / 2.0;

  // Copies of a part share its geometry: its use is looked up once a call.
  std::vector<std::pair<std::pair<const part::PartGeometry*, std::uint32_t>, std::shared_ptr<const CutUse>>> seen;
  double used = 0.0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const part::JobPart& part = nest.parts[static_cast<std::size_t>(placements[i].part_index)];
    const std::pair<const part::PartGeometry*, std::uint32_t> which{part.geometry.get(),
                                                                         placements[i].quarter_turns};
    auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == which; });
    if (known == seen.end()) {
      KOLVO_TRY(std::shared_ptr<const CutUse> use, cut_use(part, which.second, half_gap));
      seen.emplace_back(which, std::move(use));
      known = std::prev(seen.end());
    }
    const CutUse& use = *known->second;
    if (use.held.size() != placed[i].holes.size())
      return fail("a placed piece has " + std::to_string(placed[i].holes.size()) + " holes where its cut has " +
                  std::to_string(use.held.size()));
    used += use.outline;
    for (std::size_t h = 0; h < placed[i].holes.size(); ++h) {
      const geometry::Polygon& hole = placed[i].holes[h];
      const bool holds_a_piece = std::any_of(occupied[i].begin(), occupied[i].end(), [&](const geometry::Polygon& o) {
        return same_bounds(o.bounds(), hole.bounds());
      });
      used -= holds_a_piece ? use.held[h] : use.free[h];
    }
  }
  return used / (nest.sheet.width * nest.sheet.length);
}

// What a board's use is measured from, and nothing else: the sheet's size and
// gap, and per placement its corner, its turns and its part's outline and
// holes, compared to the bit. A probe points into the nest it is made from; a
// kept key owns copies of the outlines and holes it points at.
struct BoardUseKey {
  struct Piece {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::int32_t turns = 0;
    const geometry::Polygon* outline = nullptr;
    const std::vector<geometry::Polygon>* holes = nullptr;
  };
  std::uint64_t width = 0;
  std::uint64_t length = 0;
  std::uint64_t gap = 0;
  std::vector<Piece> pieces;
  std::size_t hash = 0;
  // The built parts the pieces point into, held (never copied: a kept key
  // would otherwise hold a second copy of every placed part's outline and
  // holes, a vented design's largest data beside the parts themselves).
  std::vector<std::shared_ptr<const part::PartGeometry>> held;
};

bool same_cut(const BoardUseKey::Piece& a, const BoardUseKey::Piece& b) {
  if (a.holes->size() != b.holes->size() || !part::bit_equal(*a.outline, *b.outline)) return false;
  for (std::size_t h = 0; h < a.holes->size(); ++h)
    if (!part::bit_equal((*a.holes)[h], (*b.holes)[h])) return false;
  return true;
}

bool same_key(const BoardUseKey& a, const BoardUseKey& b) {
  if (a.hash != b.hash || a.width != b.width || a.length != b.length || a.gap != b.gap ||
      a.pieces.size() != b.pieces.size())
    return false;
  for (std::size_t i = 0; i < a.pieces.size(); ++i) {
    const BoardUseKey::Piece& p = a.pieces[i];
    const BoardUseKey::Piece& q = b.pieces[i];
    if (p.x != q.x || p.y != q.y || p.turns != q.turns || !same_cut(p, q)) return false;
  }
  return true;
}

// None when a placement names no part: the measure then meets the failure.
std::optional<BoardUseKey> board_use_key(const job::JobNest& nest, const nest::NestBoard& board) {
  BoardUseKey key;
  key.width = bits_of(nest.sheet.width);
  key.length = bits_of(nest.sheet.length);
  key.gap = bits_of(nest.sheet.keep_stock);
  std::size_t seed = key.width;
  mix(seed, key.length);
  mix(seed, key.gap);
  key.pieces.reserve(board.placements.size());
  key.held.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= nest.parts.size()) return std::nullopt;
    const std::shared_ptr<const part::PartGeometry>& geometry = nest.parts[static_cast<std::size_t>(p.part)].geometry;
    if (geometry == nullptr) return std::nullopt;
    key.pieces.push_back({bits_of(p.x), bits_of(p.y), p.turns, &geometry->outline, &geometry->holes});
    if (key.held.empty() || key.held.back() != geometry) key.held.push_back(geometry);
    mix(seed, bits_of(p.x));
    mix(seed, bits_of(p.y));
    mix(seed, static_cast<std::uint64_t>(p.turns));
    const auto& vertices = geometry->outline.vertices();
    mix(seed, vertices.size());
    if (!vertices.empty()) {
      mix(seed, bits_of(vertices.front().x));
      mix(seed, bits_of(vertices.front().y));
    }
    mix(seed, geometry->holes.size());
  }
  key.hash = seed;
  return key;
}

// The boards measured lately: after an edit most boards of the re-nest are
// those of a nest before it (all of them when a value goes back), and their
// use is the same to the bit. Bounded in boards; each entry holds its
// pieces' built parts.
class BoardUseMemo {
 public:
  static constexpr std::size_t kBoards = 48;

  std::optional<double> find(const BoardUseKey& key) {
    std::lock_guard lock(mutex_);
    for (auto at = kept_.begin(); at != kept_.end(); ++at) {
      if (!same_key(at->first, key)) continue;
      const double use = at->second;
      kept_.splice(kept_.begin(), kept_, at);
      return use;
    }
    return std::nullopt;
  }

  void keep(BoardUseKey key, double use) {
    std::lock_guard lock(mutex_);
    kept_.emplace_front(std::move(key), use);
    if (kept_.size() > kBoards) kept_.pop_back();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
  }

 private:
  std::mutex mutex_;
  std::list<std::pair<BoardUseKey, double>> kept_;  // most recently used first
};

BoardUseMemo& board_use_memo() {
  static BoardUseMemo* memo = new BoardUseMemo();  // asked for by nest threads up to exit
  return *memo;
}

// A board's use, measured and kept, or (with no key) measured only.
Result<double> measured_board_use(const job::JobNest& nest, const nest::NestBoard& board,
                                  std::optional<BoardUseKey> key) {
  KOLVO_TRY(const double use, measure_board_use(nest, board));
  if (key) board_use_memo().keep(std::move(*key), use);
  return use;
}

// Every board's use in board order: the kept ones read on this thread, the
// others measured apart on the program's one worker budget (a single one on
// this thread, without a worker to start and join).
Result<std::vector<Result<double>>> boards_use(const job::JobNest& nest) {
  const std::size_t count = nest.boards.size();
  std::vector<Result<double>> uses(count, Result<double>(0.0));
  std::vector<std::optional<BoardUseKey>> keys(count);
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < count; ++i) {
    keys[i] = board_use_key(nest, nest.boards[i]);
    const std::optional<double> kept = keys[i] ? board_use_memo().find(*keys[i]) : std::nullopt;
    if (kept)
      uses[i] = *kept;
    else
      missing.push_back(i);
  }
  if (!missing.empty()) {
    KOLVO_TRY(std::vector<Result<double>> measured,
              parallel_map(std::span<const std::size_t>(missing), [&nest, &keys](std::size_t i) {
                return measured_board_use(nest, nest.boards[i], std::move(keys[i]));
              }));
    for (std::size_t k = 0; k < missing.size(); ++k) uses[missing[k]] = std::move(measured[k]);
  }
  return uses;
}

}  // namespace

PartCounts part_counts(const PartList& parts) {
  PartCounts counts;
  counts.parts = capped(parts.size());
  std::uint64_t pieces = 0;
  for (const part::SharedCutListEntry& entry : parts) pieces = std::min(pieces + entry.quantity, kMaxCount);
  counts.pieces = capped(pieces);
  return counts;
}

api_model::SheetSummary with_part_counts(api_model::SheetSummary nested, PartCounts counts) {
  nested.parts = counts.parts;
  nested.pieces = counts.pieces;
  return nested;
}

Result<api_model::SheetSummary> stock_sizing_summary(const PartList& parts, const job::JobNest& nest) {
  KOLVO_TRY(api_model::SheetSummary nested, nest_sheet_summary(nest));
  return with_part_counts(std::move(nested), part_counts(parts));
}

Result<api_model::SheetSummary> nest_sheet_summary(const job::JobNest& nest) {
  api_model::SheetSummary summary;
  // A manual layout nests nothing: its pieces on no board wait in the Layout
  // tab's palette.
  const std::uint64_t unplaced = nest.unplaced.size() + job::manual_pieces_not_placed(nest);
  summary.unplaced = capped(unplaced);
  summary.fits = unplaced == 0;
  for (std::size_t i = 0; i < nest.boards.size(); ++i) {
    const auto& placements = nest.boards[i].placements;
    if (std::any_of(placements.begin(), placements.end(),
                    [&](const nest::Placement& p) { return carries_back_marks(nest, p.part); }))
      summary.back_boards.push_back(capped(i + 1));
  }
  KOLVO_TRY(const std::vector<Result<double>> uses, boards_use(nest));
  for (const Result<double>& use : uses) {
    if (!use) return fail(use.error());
    summary.board_use.push_back(*use);
  }
  return summary;
}

void clear_board_use_memo() {
  board_use_memo().clear();
  cut_use_memo().clear();
}

std::optional<api_model::SheetSummary> design_sheet_summary(const definition::OrderedMap<NestSlot>& slots) {
  std::optional<api_model::SheetSummary> merged;
  for (const auto& [stock_id, slot] : slots) {
    if (slot.last_good == nullptr) continue;
    Result<api_model::SheetSummary> stock =
        slot.last_good_summary != nullptr ? with_part_counts(*slot.last_good_summary, part_counts(slot.parts))
                                          : stock_sizing_summary(slot.parts, *slot.last_good);
    if (!stock) continue;
    if (!merged) merged = api_model::SheetSummary{};
    const std::int32_t boards_before = capped(merged->board_use.size());
    merged->parts = capped_sum(merged->parts, stock->parts);
    merged->pieces = capped_sum(merged->pieces, stock->pieces);
    merged->unplaced = capped_sum(merged->unplaced, stock->unplaced);
    merged->fits = merged->fits && stock->fits;
    for (const std::int32_t board : stock->back_boards) merged->back_boards.push_back(capped_sum(board, boards_before));
    merged->board_use.insert(merged->board_use.end(), stock->board_use.begin(), stock->board_use.end());
  }
  return merged;
}

}  // namespace kolvo::server
