#include "nest/search/pairs.h"

#include "nest/search/hull.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "nest/search/obstacle.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_tests.h"
#include "nest/search/two_generations.h"
#include "geometry/measures.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {
namespace {

constexpr std::uint64_t kCanonicalNaN = 0x7ff8000000000000ull;

// How far short of the first contact, in units of the shapes' size, a slide
// step must lie to be passed over untested: far above the rounding of the
// distance (a few units in the last place of the coordinates), far below a
// step (a fortieth of the size or less).
constexpr double kApartMargin = 1e-7;

// The maps' hash: a multiply-and-fold over the key's words. The maps compare
// keys bit for bit, need no protection from chosen collisions and are never
// iterated for a decision, so a cheap hash serves, and a fixed start keeps
// every run alike. Pieces are hashed once per pass and per nest, where a keyed
// hash was a visible share of a re-nest.
class MapHasher {
 public:
  void write_u64(std::uint64_t v) {
    h_ = (h_ ^ v) * 0x9e3779b97f4a7c15ull;
    h_ ^= h_ >> 29;
  }
  void write_u8(std::uint8_t v) { write_u64(v); }
  std::uint64_t finish() const {
    std::uint64_t h = h_ * 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 31);
  }

 private:
  std::uint64_t h_ = 0x0706050403020100ull;
};

void write_number(MapHasher& h, double v) {
  h.write_u64(std::isnan(v) ? kCanonicalNaN : std::bit_cast<std::uint64_t>(v));
}

// Every vertex has an edge entry in the key; one the polygon leaves out is straight.
void write_polygon(MapHasher& h, const geometry::Polygon& polygon) {
  const auto& vertices = polygon.vertices();
  h.write_u64(vertices.size());
  for (const Point& p : vertices) {
    write_number(h, p.x);
    write_number(h, p.y);
  }
  const auto& arcs = polygon.edge_arcs();
  h.write_u64(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const bool curved = i < arcs.size() && arcs[i].kind != geometry::EdgeArcKind::Straight;
    h.write_u64(curved ? 1 : 0);
    if (!curved) continue;
    write_number(h, arcs[i].centre.x);
    write_number(h, arcs[i].centre.y);
    h.write_u8(arcs[i].clockwise ? 1 : 0);
    h.write_u8(static_cast<std::uint8_t>(arcs[i].kind));
  }
}

bool same_holes(const std::shared_ptr<const std::vector<geometry::Polygon>>& a,
                const std::shared_ptr<const std::vector<geometry::Polygon>>& b) {
  const std::size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
  if (na != nb) return false;
  for (std::size_t i = 0; i < na; ++i)
    if (!part::bit_equal((*a)[i], (*b)[i])) return false;
  return true;
}

bool boxes_touch(const Bounds& a, const Bounds& b) {
  return !(a.max_x < b.min_x || a.min_x > b.max_x || a.max_y < b.min_y || a.min_y > b.max_y);
}

double pair_area(const PairCandidate& c, double s) { return (s + c.width) * (s + c.height); }

// The length inside a simple ring of each vertical line x = (k + 0.5) step,
// k < count: over the non-vertical edges that cross it, each taken over
// [its lower x, its upper x), the heights of those running back along x less
// those running on (either way round). A line through a corner reads the
// region just past it.
std::vector<double> column_lengths(const Ring& ring, double step, std::size_t count) {
  std::vector<double> lengths(count, 0.0);
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[i + 1 < n ? i + 1 : 0];
    if (p.x == q.x) continue;
    const double lo = std::fmin(p.x, q.x), hi = std::fmax(p.x, q.x), sign = q.x < p.x ? 1.0 : -1.0;
    const double first = std::ceil(lo / step - 0.5);
    for (auto k = static_cast<std::size_t>(std::fmax(first, 0.0)); k < count; ++k) {
      const double x = (static_cast<double>(k) + 0.5) * step;
      if (x < lo) continue;
      if (!(x < hi)) break;
      lengths[k] += sign * (p.y + (q.y - p.y) * ((x - p.x) / (q.x - p.x)));
    }
  }
  if (geometry::shoelace_area(ring) < 0)
    for (double& l : lengths) l = -l;
  return lengths;
}

// Whether no place of the half-turned copy grown by r clear of the shape (a
// ring without arcs, its box [0, w] x [0, h]) gives a pair whose
// (s + W) x (s + H) is under `limit`, proven along columns. Along a column
// the shape and the grown copy lie apart within the pair's height and r
// beyond each end, so H is at least the two columns' lengths less 2r; and
// the grown copy's column holds the copy's own column from up to r either
// side. Sampled every `step` (at most 2r/3, less a margin for the corners'
// one-sided readings), the copy's offset taken a step at a time: the offsets
// within half a step of j steps read the copy's columns j steps back, or one
// either side of those. Offsets that make W alone too wide need no proof.
// False when some offset goes unproven, or the proof grows long.
bool columns_rule_out_pairs(const Ring& ring, double w, double h, double s, double r, double limit) {
  constexpr double kCornerMargin = 1e-4;
  constexpr std::size_t kMostSamples = 1 << 14;
  if (!(r > 3 * kCornerMargin) || !(w > 0) || !(h > 0)) return false;
  const double most_step = 2 * (r - 2 * kCornerMargin) / 3;
  const double columns = std::ceil(w / most_step);
  if (!(columns <= static_cast<double>(kMostSamples))) return false;
  const auto count = static_cast<std::size_t>(columns);
  const double step = w / columns;
  const std::vector<double> a = column_lengths(ring, step, count);
  // The copy turned half a turn reads column i where the shape reads count - 1 - i.
  auto turned = [&](std::ptrdiff_t i) {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(count) ? a[count - 1 - static_cast<std::size_t>(i)] : 0.0;
  };
  auto near_turned = [&](std::ptrdiff_t i) { return std::fmax(turned(i), std::fmax(turned(i - 1), turned(i + 1))); };
  const double top = count > 0 ? *std::max_element(a.begin(), a.end()) : 0;
  const double widest = limit / (s + h) - s - w;  // past it, W alone is too wide
  const double reach = std::ceil(widest / step - 0.5);
  if (!(reach < static_cast<double>(kMostSamples))) return false;
  const auto offsets = static_cast<std::ptrdiff_t>(std::fmax(reach, 0.0));
  std::size_t work = 64 * count;
  for (std::ptrdiff_t j = -offsets; j <= offsets; ++j) {
    const double least_w = w + std::fmax(0.0, static_cast<double>(j < 0 ? -j : j) * step - step / 2);
    const double need = (limit / (s + least_w) - s) * (1 + 1e-9) + 1e-9;
    if (need <= h) continue;
    // The columns where the copy meets the shape, from the first.
    bool proven = false;
    const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, j - 1));
    const auto to = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count) + j + 1, 0, static_cast<std::ptrdiff_t>(count)));
    for (std::size_t k = from; k < to && work > 0; ++k, --work) {
      if (a[k] + top - 2 * r < need) continue;
      if (a[k] + near_turned(static_cast<std::ptrdiff_t>(k) - j) - 2 * r >= need) {
        proven = true;
        break;
      }
    }
    if (!proven) return false;
  }
  return true;
}

struct PairCache {
  std::mutex mutex;
  using Map = std::unordered_map<PairKey, PairLayout, PairKeyHash>;
  TwoGenerations<Map> map{kPairCacheLimit};
};

PairCache& pair_cache() {
  static PairCache* instance = new PairCache;  // lives to the end of the process
  return *instance;
}

}  // namespace

ShapeKey ShapeKey::of(const NestPart& part) { return {part.outline, part.holes, part.may_quarter_turn}; }

namespace {

bool same_shape_of(const std::shared_ptr<const geometry::Polygon>& a_outline,
                   const std::shared_ptr<const std::vector<geometry::Polygon>>& a_holes, bool a_turns,
                   const std::shared_ptr<const geometry::Polygon>& b_outline,
                   const std::shared_ptr<const std::vector<geometry::Polygon>>& b_holes, bool b_turns) {
  return a_turns == b_turns && (a_outline == b_outline || part::bit_equal(*a_outline, *b_outline)) &&
         (a_holes == b_holes || same_holes(a_holes, b_holes));
}

}  // namespace

bool operator==(const ShapeKey& a, const ShapeKey& b) {
  return same_shape_of(a.outline, a.holes, a.may_quarter_turn, b.outline, b.holes, b.may_quarter_turn);
}

bool same_shape(const NestPart& a, const NestPart& b) {
  return same_shape_of(a.outline, a.holes, a.may_quarter_turn, b.outline, b.holes, b.may_quarter_turn);
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const noexcept {
  // Equal keys have equal polygons and flag, so equal part digests.
  return static_cast<std::size_t>(part_digests(key.outline, key.holes, key.may_quarter_turn).part.first);
}

bool operator==(const PairKey& a, const PairKey& b) {
  return std::bit_cast<std::uint64_t>(a.spacing) == std::bit_cast<std::uint64_t>(b.spacing) &&
         part::bit_equal(*a.outline, *b.outline);
}

std::size_t PairKeyHash::operator()(const PairKey& key) const noexcept {
  MapHasher h;
  write_polygon(h, *key.outline);
  h.write_u64(std::bit_cast<std::uint64_t>(key.spacing));
  return static_cast<std::size_t>(h.finish());
}

Result<geometry::Polygon, NestError> turned_to_origin(const geometry::Polygon& polygon, unsigned turns) {
  auto turned = part::turned_quarters(polygon, turns);
  if (!turned) return fail(error_from_display(turned.error()));
  const geometry::Rect box = turned->bounds();
  auto moved = part::translated_polygon(*turned, -box.min_x, -box.min_y);
  if (!moved) return fail(error_from_display(moved.error()));
  return std::move(*moved);
}

std::optional<PairCandidate> slide_partner(const PairSearch& search, double first, double last, double step,
                                           int direction) {
  const double w = search.width, h = search.height, s = search.spacing;
  const double limit = 2 * std::fmax(w, h) + 2 * s;
  const double scale = 1 + std::fmax(w, h) + std::fabs(s);
  std::optional<PairCandidate> best;
  if (first > last || direction < 0 || direction > 3 || step > limit) return best;
  if (!(step > 0)) return best;  // a slide that does not move never ends
  for (double a = first; a <= last; a += step) {
    Point start, dir;
    switch (direction) {
      case 0: start = {a, h + s}, dir = {0, -1}; break;
      case 1: start = {a, -h - s}, dir = {0, 1}; break;
      case 2: start = {w + s, a * h / w}, dir = {-1, 0}; break;
      default: start = {-w - s, a * h / w}, dir = {1, 0}; break;
    }
    // Steps below this lie short of the first contact by more than the
    // rounding of the distance to it: they overlap nothing.
    double apart_below = -std::numeric_limits<double>::infinity();
    bool gap_known = search.partner_columns.count() == 0;
    for (double t = step; t <= limit; t += step) {
      if (t < apart_below) continue;
      const Point p{start.x + dir.x * t, start.y + dir.y * t};
      const Bounds moved{search.partner_bounds.min_x + p.x, search.partner_bounds.min_y + p.y,
                         search.partner_bounds.max_x + p.x, search.partner_bounds.max_y + p.y};
      if (!boxes_touch(moved, search.shape_obstacle.bounds)) continue;
      if (!overlaps(search.partner, search.partner_bands, p.x, p.y, search.shape_obstacle)) {
        // The first step found apart: how far on the partner meets the shape.
        if (!gap_known) {
          gap_known = true;
          const double gap = ring_slide_gap(search.partner, search.partner_bands, search.partner_columns, p.x, p.y,
                                            search.shape_obstacle, direction);
          if (std::isfinite(gap)) apart_below = t + gap - kApartMargin * scale;
        }
        continue;
      }
      const Point free{start.x + dir.x * (t - step), start.y + dir.y * (t - step)};
      PairCandidate c{free, std::fmax(w, w + free.x) - std::fmin(free.x, 0), std::fmax(h, h + free.y) - std::fmin(free.y, 0),
                      a, direction};
      if (!best || pair_area(c, s) < pair_area(*best, s)) best = c;
      break;
    }
    if (a + step == a) break;  // the offsets no longer move
  }
  return best;
}

bool pairs_ruled_out(const Ring& ring, double w, double h, double spacing) {
  const double s = spacing, r = s / 2 - 1e-3;
  const double limit = 0.8 * 2 * (s + w) * (s + h);
  if (columns_rule_out_pairs(ring, w, h, s, r, limit)) return true;
  Ring across;
  across.reserve(ring.size());
  for (const Point& p : ring) across.push_back({p.y, p.x});
  return columns_rule_out_pairs(across, h, w, s, r, limit);
}

Result<PairLayout, NestError> find_pair_layout(const geometry::Polygon& outline, double spacing) {
  const double s = spacing;
  KOLVO_TRY(const geometry::Polygon shape, turned_to_origin(outline, 0));
  const geometry::Rect box = shape.bounds();
  const double w = box.max_x - box.min_x, h = box.max_y - box.min_y;
  if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && std::isfinite(s))) return PairLayout{};
  if (std::fabs(shape.signed_area()) > 0.75 * w * h) return PairLayout{};
  // The pair's box, grown by half the spacing, holds both copies grown by as
  // much without overlap: where each claims so much that two fill the share
  // of it a pair must beat, no slide can find one (a comb whose notches no
  // tooth can enter), and none is tried.
  KOLVO_TRY(const Ring inside, polygon_points_on_side(shape, RingSide::Enclosed));
  if (2 * grown_area_bound(inside, s / 2 - 1e-3) >= 0.8 * 2 * (s + w) * (s + h)) return PairLayout{};
  if (!shape.has_arcs() && pairs_ruled_out(inside, w, h, s)) return PairLayout{};
  KOLVO_TRY(const geometry::Polygon turned, turned_to_origin(outline, 2));
  KOLVO_TRY(const geometry::Polygon grown, grow_outline(turned, s));

  PairSearch search;
  KOLVO_TRY(search.shape, polygon_points(shape));
  KOLVO_TRY(search.partner, polygon_points(grown));
  search.shape_obstacle = Obstacle::outline_only(search.shape);
  search.partner_bands = EdgeBands::build(search.partner);
  search.partner_columns = EdgeBands::build_transposed(search.partner);
  search.partner_bounds = ring_bounds(search.partner);
  search.width = w;
  search.height = h;
  search.spacing = s;
  const double d = std::fmax(w, h) / 200;

  std::optional<PairCandidate> kept;
  for (int direction = 0; direction < 4; ++direction) {
    auto c = slide_partner(search, -w, w, 5 * d, direction);
    if (c && (!kept || pair_area(*c, s) < pair_area(*kept, s))) kept = c;
  }
  if (!kept) return PairLayout{};
  if (auto fine = slide_partner(search, kept->offset - 5 * d, kept->offset + 5 * d, d, kept->direction);
      fine && pair_area(*fine, s) < pair_area(*kept, s))
    kept = fine;
  if (pair_area(*kept, s) >= 0.8 * 2 * (s + w) * (s + h)) return PairLayout{};
  const double mx = std::fmin(kept->position.x, 0), my = std::fmin(kept->position.y, 0);
  return PairLayout{true, {-mx, -my}, {kept->position.x - mx, kept->position.y - my}, kept->width, kept->height};
}

std::optional<PairLayout> lookup_pair_layout(const PairKey& key) {
  PairCache& c = pair_cache();
  std::lock_guard lock(c.mutex);
  return c.map.find([&key](PairCache::Map& map) { return map.find(key); });
}

void store_pair_layout(const PairKey& key, const PairLayout& layout) {
  PairCache& c = pair_cache();
  std::lock_guard lock(c.mutex);
  // A layout found beside another caller's of the same key is the same one.
  if (!c.map.find([&key](PairCache::Map& map) { return map.find(key); })) c.map.emplace(key, layout);
}

std::size_t pair_cache_size() {
  PairCache& c = pair_cache();
  std::lock_guard lock(c.mutex);
  return c.map.size();
}

void clear_pair_cache() {
  PairCache& c = pair_cache();
  std::lock_guard lock(c.mutex);
  c.map.clear();
}

Result<PairLayout, NestError> cached_pair_layout(const std::shared_ptr<const geometry::Polygon>& outline,
                                                 double spacing) {
  const PairKey key{outline, spacing};
  if (auto stored = lookup_pair_layout(key)) return *stored;
  KOLVO_TRY(const PairLayout layout, find_pair_layout(*outline, spacing));
  store_pair_layout(key, layout);
  return layout;
}

}  // namespace kolvo::nest
