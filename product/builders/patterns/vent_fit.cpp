/*
 * Scores each pairing of 41 scales with up to 22 shifts by the area of the cells whose openings
 * stay whole inside the rectangle and off the keep-outs, then picks the first record that is good
 * enough. For each scale, score_scale derives the shifts from cells near the centre, fetches the
 * lattice again over a wider rectangle, and separates cells that count under every shift from
 * those to be tested shift by shift. GuardGrid and the tile cache serve one scale and are rebuilt
 * for the next.
 */
#include "product/builders/patterns/vent_fit.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "product/builders/patterns/lattice.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Rect;

namespace {

// Records are appended scale by scale and shift by shift, and the final choice reads that order as
// a preference.
struct FitRecord {
  double scale;
  double half_size;
  Point offset;
  double score;
};

// What one tile index of the lattice gives at one scale.
struct TileEntry {
  std::uint64_t tile;
  bool has_opening;
  Rect box;     // the opening's box about the cell centre
  double area;  // the whole cell's area
};

// A cell whose count depends on the offset, with the keep-outs that can reach it.
struct OffsetCell {
  Rect box;
  double area;
  // Start of a range in the shared cell_guards list, held as an index because that list can
  // reallocate while cells are still being added.
  std::size_t first_keep_out;
  std::size_t keep_out_count;
};

Result<Rect> grown_rect(const Rect& r, double by) {
  auto grown = Rect::create(r.min_x - by, r.min_y - by, r.max_x + by, r.max_y + by);
  if (!grown) return fail(grown.error().text());
  return *grown;
}

bool box_inside(const Rect& b, const Rect& r) {
  return r.min_x <= b.min_x && r.min_y <= b.min_y && b.max_x <= r.max_x && b.max_y <= r.max_y;
}

// A shared edge counts as touching, so against a keep-out grown by the web a gap of exactly
// min_web is refused.
bool boxes_touch(const Rect& k, const Rect& b) {
  return k.min_x <= b.max_x && b.min_x <= k.max_x && k.min_y <= b.max_y && b.min_y <= k.max_y;
}

Rect moved(const Rect& b, Point by) { return {b.min_x + by.x, b.min_y + by.y, b.max_x + by.x, b.max_y + by.y}; }

// The grown keep-outs in a uniform grid of buckets over their joint box, so
// that a cell meets only the keep-outs near it (a rack shelf's top has
// hundreds of slots under thousands of cells).
class GuardGrid {
 public:
  // Keeps a reference to guards, so the vector must outlive the grid and stay unchanged.
  explicit GuardGrid(const std::vector<Rect>& guards) : guards_(guards), stamp_(guards.size(), 0) {
    if (guards.empty()) return;
    box_ = guards.front();
    for (const Rect& g : guards) {
      box_ = {std::min(box_.min_x, g.min_x), std::min(box_.min_y, g.min_y), std::max(box_.max_x, g.max_x),
              std::max(box_.max_y, g.max_y)};
    }
    // Aims at about one bucket per keep-out: 300 of them give a side of ceil(17.32) = 18, so 324
    // buckets.
    side_ = static_cast<std::size_t>(std::clamp(std::ceil(std::sqrt(static_cast<double>(guards.size()))), 1.0, 64.0));
    // The lower bound keeps index from dividing by zero when the joint box has no width.
    cell_w_ = std::max((box_.max_x - box_.min_x) / static_cast<double>(side_), 1e-9);
    cell_h_ = std::max((box_.max_y - box_.min_y) / static_cast<double>(side_), 1e-9);
    buckets_.resize(side_ * side_);
    for (std::size_t g = 0; g < guards.size(); ++g) {
      const auto [c0, c1, r0, r1] = span(guards[g]);
      for (std::size_t r = r0; r <= r1; ++r) {
        for (std::size_t c = c0; c <= c1; ++c) buckets_[r * side_ + c].push_back(g);
      }
    }
  }

  // Appends, in ascending order, every keep-out whose box comes within d of b.
  void near(const Rect& b, double d, std::vector<std::size_t>& out) {
    if (guards_.empty()) return;
    const Rect q{b.min_x - d, b.min_y - d, b.max_x + d, b.max_y + d};
    if (q.max_x < box_.min_x || q.max_y < box_.min_y || box_.max_x < q.min_x || box_.max_y < q.min_y) return;
    // Incremented before use, so the initial stamp 0 matches no round. A keep-out spread over
    // several buckets is then appended once per call.
    ++round_;
    const std::size_t first = out.size();
    const auto [c0, c1, r0, r1] = span(q);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) {
        for (std::size_t g : buckets_[r * side_ + c]) {
          if (stamp_[g] == round_) continue;
          stamp_[g] = round_;
          const Rect& k = guards_[g];
          // Buckets are coarse, so each candidate is measured again here; a keep-out exactly d
          // away still counts as near.
          const bool far = k.max_x + d < b.min_x || k.max_y + d < b.min_y || b.max_x < k.min_x - d || b.max_y < k.min_y - d;
          if (!far) out.push_back(g);
        }
      }
    }
    // Sorts just the tail added by this call, leaving the ranges of earlier cells as they were.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }

 private:
  std::size_t index(double v, double lo, double step) const {
    const double at = std::floor((v - lo) / step);
    // Catches positions before the grid's start, and NaN, ahead of the cast: converting a negative
    // double to an unsigned type is undefined.
    if (!(at > 0)) return 0;
    return std::min(static_cast<std::size_t>(at), side_ - 1);
  }
  std::array<std::size_t, 4> span(const Rect& r) const {
    return {index(r.min_x, box_.min_x, cell_w_), index(r.max_x, box_.min_x, cell_w_), index(r.min_y, box_.min_y, cell_h_),
            index(r.max_y, box_.min_y, cell_h_)};
  }

  const std::vector<Rect>& guards_;
  Rect box_{};
  std::size_t side_ = 1;
  double cell_w_ = 1;
  double cell_h_ = 1;
  std::vector<std::vector<std::size_t>> buckets_;
  std::vector<std::uint64_t> stamp_;
  std::uint64_t round_ = 0;
};

// The tile's entry, computed on first use within this scale.
Result<const TileEntry*> tile_entry(std::vector<TileEntry>& cache, TilePattern pattern, std::uint64_t tile, double s,
                                    double h, double corner) {
  // The returned pointer refers into cache and holds only until a later call adds an entry.
  for (const TileEntry& e : cache) {
    if (e.tile == tile) return &e;
  }
  const LatticeCell origin{0, 0, tile};
  // Computed for the cell at the origin; other cells with the same tile index reuse it by moving
  // the box.
  KOLVO_TRY(auto opening, pattern_cell_opening(pattern, origin, s, h, corner));
  TileEntry entry{tile, opening.has_value(), {}, 0.0};
  if (opening) {
    entry.box = opening->bounds();
    // Scored by the cell at full half pitch with no corner, so a scale is rated by how much of the
    // rectangle its cells cover, not by the size of its holes.
    KOLVO_TRY(auto whole, pattern_cell_opening(pattern, origin, s, s, 0));
    entry.area = std::fabs(whole ? whole->signed_area() : opening->signed_area());
  }
  cache.push_back(entry);
  return &cache.back();
}

// The candidate shifts: none, then each of up to six central cells and each
// midpoint between two of them brought onto the centre c.
std::vector<Point> candidate_offsets(const std::vector<LatticeCell>& cells, Point c) {
  std::vector<std::size_t> order(cells.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (cells.size() >= 2) {
    std::vector<double> distance(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) distance[i] = std::hypot(cells[i].x - c.x, cells[i].y - c.y);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
  }
  const std::size_t kept = std::min<std::size_t>(6, order.size());
  std::vector<Point> offsets{{0, 0}};
  for (std::size_t i = 0; i < kept; ++i) {
    const Point p{cells[order[i]].x, cells[order[i]].y};
    offsets.push_back(c - p);
    // In one dimension, cells at 0 and 10 with c at 4 give shifts of 4, -6 and, for their
    // midpoint, -1. Six cells make 1 + 6 + 15 = 22 shifts.
    for (std::size_t j = i + 1; j < kept; ++j) {
      const Point q{cells[order[j]].x, cells[order[j]].y};
      offsets.push_back(c - (p + (q - p) * 0.5));
    }
  }
  return offsets;
}

// Appends one record per offset for scale s.
Status score_scale(TilePattern pattern, const Rect& rect, double s, double h, double corner, double min_web,
                   std::span<const Rect> keep_outs, std::vector<FitRecord>& records) {
  const Point c{midpoint(rect.min_x, rect.max_x), midpoint(rect.min_y, rect.max_y)};
  KOLVO_TRY(std::vector<LatticeCell> cells, lattice_cells(pattern, rect, s));
  const std::vector<Point> offsets = candidate_offsets(cells, c);
  double reach = 0.0;
  for (const Point& o : offsets) reach = std::max(reach, std::hypot(o.x, o.y));
  // A shift can bring in cells from outside rect, so the lattice is fetched again over rect grown
  // by the longest shift.
  if (reach > 0) {
    KOLVO_TRY(Rect wider, grown_rect(rect, reach));
    KOLVO_TRY(cells, lattice_cells(pattern, wider, s));
  }
  std::vector<Rect> guards;
  guards.reserve(keep_outs.size());
  for (const Rect& k : keep_outs) {
    KOLVO_TRY(Rect g, grown_rect(k, min_web));
    guards.push_back(g);
  }

  const double d = reach;
  GuardGrid grid(guards);
  std::vector<TileEntry> cache;
  double base = 0.0;
  std::vector<OffsetCell> scored;
  std::vector<std::size_t> cell_guards;  // indices into guards, by OffsetCell range
  for (const LatticeCell& cell : cells) {
    KOLVO_TRY(const TileEntry* entry, tile_entry(cache, pattern, cell.tile, s, h, corner));
    if (!entry->has_opening) continue;
    const Rect b = moved(entry->box, {cell.x, cell.y});
    if (b.min_x + d < rect.min_x || b.min_y + d < rect.min_y || b.max_x - d > rect.max_x || b.max_y - d > rect.max_y) {
      continue;  // no offset brings it inside
    }
    const std::size_t first = cell_guards.size();
    grid.near(b, d, cell_guards);
    const std::size_t count = cell_guards.size() - first;
    const bool always_inside = rect.min_x <= b.min_x - d && rect.min_y <= b.min_y - d && b.max_x + d <= rect.max_x &&
                               b.max_y + d <= rect.max_y;
    // Such a cell counts the same under all shifts, so its area is added once here and not once
    // per shift below.
    if (always_inside && count == 0) {
      base += entry->area;
    } else {
      scored.push_back({b, entry->area, first, count});
    }
  }

  for (const Point& o : offsets) {
    double score = base;
    for (const OffsetCell& cell : scored) {
      const Rect b = moved(cell.box, o);
      if (!box_inside(b, rect)) continue;
      bool clear = true;
      for (std::size_t i = 0; i < cell.keep_out_count && clear; ++i) {
        clear = !boxes_touch(guards[cell_guards[cell.first_keep_out + i]], b);
      }
      if (clear) score += cell.area;
    }
    records.push_back({s, h, o, score});
  }
  return {};
}

}  // namespace

Result<VentFit> fit_vent_lattice(TilePattern pattern, const Rect& rect, double s0, double h0, double corner,
                                 double min_web, std::span<const Rect> keep_outs) {
  std::vector<FitRecord> records;
  for (int k = 0; k <= 40; ++k) {
    const double s = s0 * (1 + 0.5 * k / 40);
    // The web stays fixed as the pitch grows: with s0 = 4 and h0 = 3, k = 20 gives s = 5 and h =
    // 4.
    const double h = s - (s0 - h0);
    KOLVO_TRY_STATUS(score_scale(pattern, rect, s, h, corner, min_web, keep_outs, records));
  }
  double best = std::numeric_limits<double>::quiet_NaN();
  for (const FitRecord& r : records) best = max_ignoring_nan(best, r.score);
  // records is never empty, since each scale adds at least the zero shift, and its front is the
  // base scale unshifted. If the front scores 970 against a best of 1000, the threshold is 980; if
  // it scores 990, the threshold is 990 and the front itself is chosen.
  const double threshold = max_ignoring_nan(0.98 * best, records.front().score);
  const FitRecord* chosen = &records.front();
  for (const FitRecord& r : records) {
    if (r.score >= threshold) {
      chosen = &r;
      break;
    }
  }
  return VentFit{chosen->scale, chosen->half_size, chosen->offset};
}

}  // namespace kolvo::product
