#include "nest/search/shape_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "base/cancellation.h"
#include "base/numeric.h"
#include "geometry/measures.h"
#include "nest/search/hull.h"
#include "nest/search/order_keys.h"
#include "nest/search/placement_tests.h"

namespace kolvo::nest {
namespace {

using ObstacleRefs = std::vector<std::reference_wrapper<const Obstacle>>;

constexpr double kSettleTolerance = 0.005;
// How far short of the exact contact a slide stops: kContactNudge plus
// kContactNudgePerMm of the area's longer side. Well above the rounding of the
// contact distance, the nanometre by which the grown ring falls short of the
// spacing, and what grid-snapping geometry tools resolve, so parts never end
// up touching; far below the settling tolerance (0.002 mm on a 4 m strip).
constexpr double kContactNudge = 1e-4;
constexpr double kContactNudgePerMm = 4e-7;

// The obstacles of a search by the low end of their boxes along one axis, so
// those a column or row meets are found without a walk over all: a board of
// hundreds of small parts is scanned in a thousand columns per search. Built
// only past kIndexedObstacles.
struct AxisIndex {
  std::vector<std::pair<double, std::uint32_t>> by_low;  // (low end, index in the list), in order of low end
  std::vector<std::uint32_t> always;  // obstacles with a NaN end, which every range meets
  // Obstacles far wider than most, tested one by one: a large part among
  // small ones would otherwise make every lookup walk the whole list.
  std::vector<std::uint32_t> wide;
  double widest = 0;                  // the greatest extent along the axis in by_low
  bool built = false;
};
constexpr std::size_t kIndexedObstacles = 48;
// Wider than this many times the extent three quarters of the obstacles keep
// within (and a millimetre) is wide.
constexpr double kWideExtents = 4;

// The search's fixed inputs, shared by its steps.
struct Search {
  const PartShape& shape;
  const ObstacleList& obstacles;
  const SearchSettings& settings;
  double grid_step;
  double slide_step;
  std::vector<double> rows;
  ContactSampling own_contact;  // when the shape's were made at another spacing
  double nudge = kContactNudge;  // how far short of a contact a slide stops
  AxisIndex along_x_index, along_y_index;

  double ref_x() const { return shape.bounds.min_x; }
  bool own_spacing() const {
    return shape.contact != nullptr &&
           std::bit_cast<std::uint64_t>(shape.contact_spacing) == std::bit_cast<std::uint64_t>(settings.spacing);
  }
  const ContactSampling& contact() const { return own_spacing() ? shape.contact->sampling() : own_contact; }
  double ref_y() const { return shape.bounds.min_y; }
};

// A column scan's obstacle with its box's extent along y beside it, read
// for every row the scan tests.
struct ColumnObstacle {
  double min_y;
  double max_y;
  const Obstacle* obstacle;
};

// The obstacle lists of the column scans and the slides, kept for the
// thread's next call, so that scanning a column or settling a start allocates
// nothing once the lists have grown (neither runs inside the other).
struct ScanLists {
  ObstacleRefs column;   // a column scan's obstacles
  std::vector<ColumnObstacle> column_spans;  // the same with their extents
  ObstacleRefs row;      // those of them a row of the scan may meet
  ObstacleRefs slide;    // a slide's obstacles, sorted
  ObstacleRefs meeting;  // those a slide's fit test passes on
};

ScanLists& scan_lists() {
  thread_local ScanLists lists;
  return lists;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

AxisIndex axis_index(const ObstacleList& obstacles, bool along_x) {
  AxisIndex index;
  if (obstacles.size() < kIndexedObstacles) return index;
  auto extent = [&](const Bounds& b) { return along_x ? b.max_x - b.min_x : b.max_y - b.min_y; };
  thread_local std::vector<double> extents;
  extents.clear();
  for (const Obstacle& o : obstacles)
    if (const double e = extent(o.bounds); !std::isnan(e)) extents.push_back(e);
  double wide_from = std::numeric_limits<double>::infinity();
  if (!extents.empty()) {
    const auto quarter = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() * 3 / 4);
    std::nth_element(extents.begin(), quarter, extents.end());
    wide_from = kWideExtents * *quarter + 1;
  }
  index.by_low.reserve(obstacles.size());
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    const Bounds& b = obstacles[i].bounds;
    const double low = along_x ? b.min_x : b.min_y, high = along_x ? b.max_x : b.max_y;
    if (std::isnan(low) || std::isnan(high)) {
      index.always.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    if (high - low > wide_from) {
      index.wide.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    index.by_low.emplace_back(low, static_cast<std::uint32_t>(i));
    if (high - low > index.widest) index.widest = high - low;
  }
  std::sort(index.by_low.begin(), index.by_low.end());
  index.built = true;
  return index;
}

// Obstacles whose extent along one axis meets [lo, hi] (touching counts),
// into out, in the list's order.
void obstacles_meeting(const Search& s, double lo, double hi, bool along_x, ObstacleRefs& out) {
  out.clear();
  auto meets = [&](const Obstacle& o) {
    const double o_min = along_x ? o.bounds.min_x : o.bounds.min_y;
    const double o_max = along_x ? o.bounds.max_x : o.bounds.max_y;
    return !(lo > o_max || hi < o_min);
  };
  const AxisIndex& index = along_x ? s.along_x_index : s.along_y_index;
  if (!index.built || !std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(index.widest)) {
    for (const Obstacle& o : s.obstacles)
      if (meets(o)) out.emplace_back(o);
    return;
  }
  // An obstacle meeting the range starts at most its widest extent before
  // it; a millimetre more covers the rounding of that difference.
  thread_local std::vector<std::uint32_t> found;
  found = index.always;
  for (const std::uint32_t i : index.wide)
    if (meets(s.obstacles[i])) found.push_back(i);
  const double from = lo - index.widest - 1.0;
  auto at = std::lower_bound(index.by_low.begin(), index.by_low.end(), from,
                             [](const std::pair<double, std::uint32_t>& e, double v) { return e.first < v; });
  for (; at != index.by_low.end() && !(at->first > hi); ++at)
    if (meets(s.obstacles[at->second])) found.push_back(at->second);
  std::sort(found.begin(), found.end());
  for (const std::uint32_t i : found) out.emplace_back(s.obstacles[i]);
}

// Obstacles whose x extent meets the shape's collision x extent at x.
void obstacles_in_column(const Search& s, double x, ObstacleRefs& out) {
  obstacles_meeting(s, x - s.ref_x() + s.shape.collision_bounds.min_x, x - s.ref_x() + s.shape.collision_bounds.max_x,
                    true, out);
}

// Obstacles whose y extent meets the shape's collision y extent at y.
void obstacles_in_row(const Search& s, double y, ObstacleRefs& out) {
  obstacles_meeting(s, y - s.ref_y() + s.shape.collision_bounds.min_y, y - s.ref_y() + s.shape.collision_bounds.max_y,
                    false, out);
}

bool within_range(const Bounds& r, double x, double y) {
  return x >= r.min_x - 1e-6 && x <= r.max_x + 1e-6 && y >= r.min_y - 1e-6 && y <= r.max_y + 1e-6;
}

// The height below which every row of the column at x is refused by cores
// alone: the highest top, as a position, of the cores of obstacles that the
// shape's core meets at (x, y) (the cores go on meeting while the shape
// rises less than that); -inf when none meets.
double cores_clear_at(const Search& s, double x, double y, const ObstacleRefs& near) {
  const Bounds& k = s.shape.collision_core;
  const double dx = x - s.ref_x(), dy = y - s.ref_y();
  double clear = -std::numeric_limits<double>::infinity();
  for (const Obstacle& o : near) {
    const Bounds& c = refusing_core(s.shape, o);
    if (k.min_x + dx < c.max_x && c.min_x < k.max_x + dx && k.min_y + dy < c.max_y && c.min_y < k.max_y + dy)
      clear = std::fmax(clear, c.max_y - k.min_y + s.ref_y());
  }
  return clear;
}

// The column's obstacles whose boxes the collision box at row y meets along
// y (touching counts), in the column's order, into out: the only ones the
// fit test at a place of the row does not pass over as apart, and the only
// ones whose cores the shape's core can meet there (a core lies in its box).
void row_obstacles(const Search& s, double y, const std::vector<ColumnObstacle>& column, ObstacleRefs& out) {
  const Bounds& cb = s.shape.collision_bounds;
  const double dy = y - s.ref_y();
  const double low = cb.min_y + dy, high = cb.max_y + dy;
  out.clear();
  for (const ColumnObstacle& o : column)
    if (!(low > o.max_y || high < o.min_y)) out.emplace_back(*o.obstacle);
}

// The column's obstacles with their extents along y, into out.
void column_spans(const ObstacleRefs& column, std::vector<ColumnObstacle>& out) {
  out.clear();
  for (const Obstacle& o : column) out.push_back({o.bounds.min_y, o.bounds.max_y, &o});
}

// The last row from i on, among the first `count`, that lies below `bound`
// (i itself when row i + 1 does not): the rows rise, so those below are one run.
std::size_t last_row_below(const std::vector<double>& rows, std::size_t i, std::size_t count, double bound) {
  const std::size_t end = std::min(count, rows.size());
  if (i + 1 >= end) return i;
  const auto first = rows.begin() + static_cast<std::ptrdiff_t>(i) + 1;
  const auto past = std::partition_point(first, rows.begin() + static_cast<std::ptrdiff_t>(end),
                                         [bound](double r) { return r < bound; });
  return static_cast<std::size_t>(past - rows.begin()) - 1;
}

// How far short of a measured rise the rows taken as fitting stop: far above
// the rounding of the gap, far below a row step.
constexpr double kRiseShort = 1e-6;

// The height below which every place of the column at x from y up fits, the
// shape fitting at y: y plus the least rise before it meets one of the
// column's obstacles (those whose x extent meets its own: no other can be met
// on the way up), a little short; y where a rise is not measured. A part among
// large concave ones fits along long runs of rows, each a whole fit test.
double free_rise_below(const Search& s, double x, double y, const ObstacleRefs& column) {
  const Bounds& cb = s.shape.collision_bounds;
  const double dy = y - s.ref_y();
  const double low = cb.min_y + dy, high = cb.max_y + dy;
  double best = std::numeric_limits<double>::infinity();
  for (const Obstacle& o : column) {
    // Written so that a NaN bound measures nothing.
    if (!(o.bounds.min_y <= o.bounds.max_y)) return y;
    if (o.bounds.max_y < low) continue;  // wholly below: a rise leaves it
    if (o.bounds.min_y - high >= best) continue;  // its box alone lies further
    const double gap = rise_gap(s.shape, x, y, o);
    if (!(gap >= 0)) return y;
    best = std::fmin(best, gap);
  }
  if (!(best > 2 * kRiseShort)) return y;
  return y + best - kRiseShort;
}

// The first row above `clear` (every row fits there), or +inf when none: a
// rise is taken up to it, not beyond, as the scans end there.
double clear_row(const std::vector<double>& rows, double clear) {
  const auto above = std::upper_bound(rows.begin(), rows.end(), clear);
  return above == rows.end() ? std::numeric_limits<double>::infinity() : std::nextafter(*above, *above + 1);
}

// The lowest row of each free run of the column at x, from row `first` up.
std::vector<Point> column_candidates(const Search& s, double x, std::size_t first = 0) {
  ObstacleRefs& near = scan_lists().column;
  obstacles_in_column(s, x, near);
  std::vector<Point> out;
  if (first >= s.rows.size()) return out;
  if (near.empty()) {
    if (within_range(s.shape.position_range, x, s.rows[first])) out.push_back({x, s.rows[first]});
    return out;
  }
  // Above `clear` the collision box meets none of the column's obstacles:
  // the first row there fits as every later one does, so none of them can
  // start another free run.
  double clear = -std::numeric_limits<double>::infinity();
  for (const Obstacle& o : near) clear = std::fmax(clear, o.bounds.max_y + s.ref_y() - s.shape.collision_bounds.min_y);
  bool previous_fit = false;
  FitHint hint;
  ObstacleRefs& row = scan_lists().row;
  std::vector<ColumnObstacle>& spans = scan_lists().column_spans;
  column_spans(near, spans);
  for (std::size_t i = first; i < s.rows.size(); ++i) {
    const double y = s.rows[i];
    row_obstacles(s, y, spans, row);
    // Rows where the cores meet are skipped at once.
    const double refused_below = cores_clear_at(s, x, y, row);
    if (refused_below > y) {
      i = last_row_below(s.rows, i, s.rows.size(), refused_below);
      previous_fit = false;
      continue;
    }
    const bool fit = fits_among(s.shape, x, y, row, hint);
    if (!fit) {
      // The rows the same corner refuses are skipped at once.
      const double hint_below = hint_refused_below(s.shape, x, y, hint);
      i = last_row_below(s.rows, i, s.rows.size(), hint_below);
      // Past the bound the corner the hint names has left the other outline,
      // so the next test would find it outside (the answers never depend on
      // the hint): the hint is dropped rather than tested again.
      if (hint_below > y) hint = {};
    }
    if (fit && !previous_fit) out.push_back({x, y});
    // The second fitting row of a run: the rows the shape may rise through
    // from it fit too, up to the first above every obstacle.
    if (fit && previous_fit && !(y > clear))
      i = last_row_below(s.rows, i, s.rows.size(), std::fmin(free_rise_below(s, x, y, near), clear_row(s.rows, clear)));
    previous_fit = fit;
    if (fit && s.rows[i] > clear) break;
  }
  return out;
}

// column_candidates from what the column's earlier scans knew: only rows never
// tested, or made unknown by a placement since, are tested; rows past the
// known ones fit, so the first starts a run when the row below does not. A
// first scan stops where the plain one does, at the first fitting row above
// every obstacle of the column, keeping the rows up to it. Same candidates.
ColumnStarts column_candidates_known(const Search& s, double x, ColumnRowFits& fits, std::size_t column) {
  ObstacleRefs& near = scan_lists().column;
  obstacles_in_column(s, x, near);
  ColumnStarts out;
  if (near.empty()) {
    fits.start(column, 0);
    if (!s.rows.empty() && within_range(s.shape.position_range, x, s.rows.front())) out.push_back({x, s.rows.front()});
    return out;
  }
  double clear = -std::numeric_limits<double>::infinity();
  for (const Obstacle& o : near) clear = std::fmax(clear, o.bounds.max_y + s.ref_y() - s.shape.collision_bounds.min_y);
  if (!fits.scanned(column)) std::ranges::fill(fits.start(column, s.rows.size()), std::int8_t{-1});
  const std::span<std::int8_t> fit = fits.fit(column);
  bool previous_fit = false;
  FitHint hint;
  ObstacleRefs& row = scan_lists().row;
  std::vector<ColumnObstacle>& spans = scan_lists().column_spans;
  column_spans(near, spans);
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const double y = s.rows[i];
    if (i >= fit.size()) {
      if (!previous_fit) out.push_back({x, y});
      break;
    }
    if (fit[i] < 0) {
      row_obstacles(s, y, spans, row);
      // Rows where the cores meet are refused at once.
      const double refused_below = cores_clear_at(s, x, y, row);
      if (refused_below > y) {
        const std::size_t last = last_row_below(s.rows, i, fit.size(), refused_below);
        std::fill(fit.begin() + static_cast<std::ptrdiff_t>(i), fit.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                  std::int8_t{0});
        i = last;
        previous_fit = false;
        continue;
      }
      fit[i] = fits_among(s.shape, x, y, row, hint) ? 1 : 0;
      if (fit[i] == 0) {
        // The unknown rows above that the same corner refuses are refused at once.
        const double hint_below = hint_refused_below(s.shape, x, y, hint);
        if (hint_below > y) hint = {};  // its corner has left by the next row tested, as above
        const auto from = fit.begin() + static_cast<std::ptrdiff_t>(i) + 1;
        const std::size_t last = last_row_below(s.rows, i, fit.size(), hint_below);
        const auto below = fit.begin() + static_cast<std::ptrdiff_t>(last) + 1;
        const auto known = std::find_if(from, below, [](std::int8_t f) { return f >= 0; });
        std::fill(from, known, std::int8_t{0});
        i = static_cast<std::size_t>(known - fit.begin()) - 1;
        previous_fit = false;
        continue;
      }
    }
    if (fit[i] == 0) {
      // A known run of refused rows starts nothing.
      const auto next = std::find_if(fit.begin() + static_cast<std::ptrdiff_t>(i) + 1, fit.end(),
                                     [](std::int8_t f) { return f != 0; });
      i = static_cast<std::size_t>(next - fit.begin()) - 1;
      previous_fit = false;
      continue;
    }
    if (!previous_fit) {
      out.push_back({x, y});
    } else if (!(y > clear)) {
      // As in column_candidates: the rows of the rise fit, those unknown
      // noted so (a refused one would end the run, though a rise that fits
      // never meets one).
      const std::size_t last =
          last_row_below(s.rows, i, fit.size(), std::fmin(free_rise_below(s, x, y, near), clear_row(s.rows, clear)));
      while (i < last && fit[i + 1] != 0) fit[++i] = 1;
    }
    previous_fit = true;
    if (s.rows[i] > clear) {
      fits.set_known(column, i + 1);  // every row above fits
      break;
    }
    // The known fitting rows after it start nothing, up to the first above `clear`.
    while (i + 1 < fit.size() && fit[i + 1] == 1 && !(s.rows[i + 1] > clear)) ++i;
  }
  return out;
}

// How many columns a search must have left to scan before it looks for the
// stretches where cores refuse every row: the look costs about as much as
// scanning a few dozen columns.
constexpr std::size_t kStretchColumns = 24;

// Whether x lies in one of the stretches, read in order of rising x: `at`
// is the first stretch not wholly below the last x asked.
bool in_stretches(const std::vector<std::pair<double, double>>& stretches, std::size_t& at, double x) {
  while (at < stretches.size() && stretches[at].second < x) ++at;
  return at < stretches.size() && stretches[at].first <= x;
}

// The starts beside an obstacle: where the collision box stands just right
// of its box (by the slides' nudge, so that nothing touches) with the bottoms
// aligned, and just above it with the left sides aligned.
std::array<Point, 2> corner_starts(const Search& s, const Obstacle& o) {
  const Bounds& cb = s.shape.collision_bounds;
  return {Point{o.bounds.max_x - cb.min_x + s.ref_x() + s.nudge, std::fmax(o.bounds.min_y, s.shape.position_range.min_y)},
          Point{std::fmax(o.bounds.min_x, s.shape.position_range.min_x), o.bounds.max_y - cb.min_y + s.ref_y() + s.nudge}};
}

// Appends the starts beside every obstacle where they fit, starts the column
// grid may step over; with a cache, a start's fit is tested only while
// unknown (the obstacles are the board's, added in order).
void append_corner_candidates(const Search& s, std::vector<Point>& out, ShapeSearchCache* cache) {
  for (std::size_t i = 0; i < s.obstacles.size(); ++i) {
    const std::array<Point, 2> starts = corner_starts(s, s.obstacles[i]);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const Point p = starts[k];
      if (cache == nullptr) {
        if (fits_at(s.shape, p.x, p.y, s.obstacles)) out.push_back(p);
        continue;
      }
      const std::size_t at = 2 * i + k;
      if (at >= cache->corner_fit.size()) {
        cache->corner_offsets.push_back({p.x - s.ref_x(), p.y - s.ref_y()});
        cache->corner_fit.push_back(-1);
      }
      if (cache->corner_fit[at] == kCornerStale) {
        cache->corner_offsets[at] = {p.x - s.ref_x(), p.y - s.ref_y()};
        cache->corner_fit[at] = -1;
      }
      if (cache->corner_fit[at] < 0) cache->corner_fit[at] = fits_at(s.shape, p.x, p.y, s.obstacles) ? 1 : 0;
      if (cache->corner_fit[at] == 1) out.push_back(p);
    }
  }
}

// The pile's frontier on a strip, where the used length is decided: the
// columns between grid columns (frontier_column_values) where the shape would
// reach into the last kFrontierReach of its own length of the pile or stand
// just beyond it, or, on an area taller than wide, every one, scanned from the
// rows reaching into the pile's top band. With a cache, along x, their
// candidates and rows are kept as the grid columns' are. Columns in the
// `refused` stretches are not scanned. Fails only when cancelled.
Result<void, NestError> append_frontier_candidates(const Search& s, const std::vector<double>& columns,
                                                   const std::vector<std::pair<double, double>>& refused,
                                                   std::vector<Point>& out, ShapeSearchCache* cache) {
  const bool along_x = !(s.settings.area_length > s.settings.area_width);
  const double long_side = along_x ? s.settings.area_width : s.settings.area_length;
  const double short_side = along_x ? s.settings.area_length : s.settings.area_width;
  if (!(long_side >= kStripAspect * short_side) || columns.size() < 2 || s.rows.empty()) return {};
  double pile = s.settings.edge_clearance;
  for (const Obstacle& o : s.obstacles) pile = std::fmax(pile, along_x ? o.bounds.max_x : o.bounds.max_y);
  const double length = along_x ? s.shape.bounds.max_x - s.shape.bounds.min_x : s.shape.bounds.max_y - s.shape.bounds.min_y;
  const double band_from = pile - (1 + kFrontierReach) * length;  // the least position reaching into the band
  std::size_t first_row = 0;
  if (!along_x) {
    first_row = static_cast<std::size_t>(std::lower_bound(s.rows.begin(), s.rows.end(), band_from) - s.rows.begin());
    if (first_row > 0) --first_row;  // the row below the band's start, as the coarse grid would step over it
    if (first_row >= s.rows.size()) return {};
  }
  const bool cached = along_x && cache != nullptr && cache->rows.size() == s.rows.size();
  const std::vector<double> fine = frontier_column_values(columns);
  if (cached && cache->frontier_columns.empty()) {
    // Made at the first search that has frontier columns: most caches never need them.
    cache->frontier_columns.reserve(fine.size());
    for (double x : fine) cache->frontier_columns.push_back(x - s.ref_x());
    cache->frontier_slots.resize(fine.size());
    cache->frontier_rows = ColumnRowFits(fine.size(), cache->rows.size());
  }
  constexpr std::size_t per_step = kFrontierSplit - 1;
  std::size_t stretch = 0;
  for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
    if (along_x && (columns[k + 1] < band_from || columns[k] > pile)) continue;
    for (std::size_t j = 0; j < per_step; ++j) {
      if (current_token_cancelled()) return fail(NestError::cancelled());
      const std::size_t at = k * per_step + j;
      const bool spared = in_stretches(refused, stretch, fine[at]);
      if (cached && at < cache->frontier_slots.size() && at < cache->frontier_rows.size()) {
        auto& slot = cache->frontier_slots[at];
        if (!slot && spared) slot.emplace();
        if (!slot) slot = column_candidates_known(s, fine[at], cache->frontier_rows, at);
        out.insert(out.end(), slot->begin(), slot->end());
        continue;
      }
      if (spared) continue;
      const std::vector<Point> found = column_candidates(s, fine[at], first_row);
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  return {};
}

// Appends the hole candidates of every obstacle; fails only when cancelled.
// Far above the rounding of a hole's range (lo and hi below), so that a hole
// the extents call too small is one the range finds empty.
constexpr double kHoleTooSmall = 1e-3;

Result<void, NestError> append_hole_candidates(const Search& s, std::vector<Point>& out, ShapeSearchCache* cache) {
  const double w = s.shape.bounds.max_x - s.shape.bounds.min_x;
  const double h = s.shape.bounds.max_y - s.shape.bounds.min_y;
  const double c = s.settings.in_hole_clearance;
  if (cache != nullptr && cache->hole_starts.size() < s.obstacles.size()) cache->hole_starts.resize(s.obstacles.size());
  for (std::size_t i = 0; i < s.obstacles.size(); ++i) {
    const Obstacle& o = s.obstacles[i];
    // No hole of it takes the shape (its widest or tallest is clearly too
    // small): a vented panel's thousand holes cost neither a walk nor a
    // kept entry each.
    if (o.widest_hole < w + 2 * c - kHoleTooSmall || o.tallest_hole < h + 2 * c - kHoleTooSmall) continue;
    std::vector<HoleStarts>* kept = cache != nullptr ? &cache->hole_starts[i] : nullptr;
    if (kept != nullptr && kept->size() < o.holes.size()) kept->resize(o.holes.size());
    for (std::size_t j = 0; j < o.holes.size(); ++j) {
      const ObstacleHole& hole = o.holes[j];
      if (current_token_cancelled()) return fail(NestError::cancelled());
      if (kept != nullptr && (*kept)[j].known) {
        out.insert(out.end(), (*kept)[j].starts.begin(), (*kept)[j].starts.end());
        continue;
      }
      const Point lo{hole.bounds.min_x + c, hole.bounds.min_y + c};
      const Point hi{hole.bounds.max_x - c - w, hole.bounds.max_y - c - h};
      if (hi.x < lo.x - 1e-6 || hi.y < lo.y - 1e-6) continue;
      // Only obstacles whose boxes meet the collision box somewhere in the
      // hole's range can refuse a position there.
      const Bounds& cb = s.shape.collision_bounds;
      const Bounds reach{lo.x - s.ref_x() + cb.min_x, lo.y - s.ref_y() + cb.min_y, hi.x - s.ref_x() + cb.max_x,
                         hi.y - s.ref_y() + cb.max_y};
      ObstacleRefs near;
      for (const Obstacle& other : s.obstacles)
        if (!(other.bounds.min_x > reach.max_x || other.bounds.max_x < reach.min_x ||
              other.bounds.min_y > reach.max_y || other.bounds.max_y < reach.min_y)) {
          near.emplace_back(other);
        }
      std::vector<Point> found_here;
      const Point centre = geometry::midpoint(lo, hi);
      if (fits_among(s.shape, centre.x, centre.y, near)) found_here.push_back(centre);
      const double step = std::fmax(1.0, std::fmin(w, h) / kStepsPerSide);
      const std::vector<double> ys = grid_values(lo.y, hi.y, step);
      const std::vector<double> xs = grid_values(lo.x, hi.x, step);
      bool found = false;
      FitHint hint;
      for (std::size_t r = 0; r < ys.size() && !found; ++r) {
        // A large hole's millimetre grid is long work of its own.
        if (current_token_cancelled()) return fail(NestError::cancelled());
        for (std::size_t k = 0; k < xs.size() && !found; ++k) {
          if (fits_among(s.shape, xs[k], ys[r], near, hint)) {
            found_here.push_back({xs[k], ys[r]});
            found = true;
          }
        }
      }
      out.insert(out.end(), found_here.begin(), found_here.end());
      if (kept != nullptr) {
        HoleStarts& entry = (*kept)[j];
        entry.known = true;
        cache->hole_starts_known = true;
        entry.reach = reach;
        entry.starts = found_here;
      }
    }
  }
  return {};
}

// Between a blocked value and a free one, the free value within the settling
// tolerance of the blocked side.
template <class Fits>
double bisect(double blocked, double free, Fits& fits) {
  for (;;) {
    if (free - blocked <= kSettleTolerance) return free;
    const double t = geometry::midpoint(blocked, free);
    if (fits(t)) {
      if (t - blocked > kSettleTolerance) {
        free = t;
        continue;
      }
      return t;
    }
    if (free - t > kSettleTolerance) {
      blocked = t;
      continue;
    }
    return free;
  }
}

// From the free value v towards the minimum m, in slide steps e, then bisected.
template <class Fits>
double slide(double v, double m, double e, Fits& fits) {
  auto try_minimum = [&](double free) { return fits(m) ? m : bisect(m, free, fits); };
  if (v - e < m - 1e-6) return try_minimum(v);
  double last_free = v;
  double g = v - e;
  for (;;) {
    if (fits(g)) {
      if (g - e < m - 1e-6) return try_minimum(g);
      const double next = g - e;
      if (!(next < g)) return g;  // the step no longer moves the value
      last_free = g;
      g = next;
      continue;
    }
    if (last_free - m < e && fits(m)) return m;
    return bisect(std::fmax(m, g), last_free, fits);
  }
}

// The last place a settle's fit tests found free: a slide ends where a test
// found the shape free, and the next slide mostly tests that place first. The
// test is pure and each slide's list gives the whole board's answer, so the
// answer kept is the one a test would give.
struct LastFree {
  bool known = false;
  double x = 0;
  double y = 0;
};

// The fit test of a slide along one axis from `start` towards smaller values.
// The obstacles that could matter on the way (those not wholly beyond the
// shape's far side at the start) are sorted by their near side, furthest
// first; each test passes on only those the collision box meets at v, by the
// placement test's own comparisons: the whole list's answers for a fraction.
class SlideFits {
 public:
  // Sorts `near` in place and keeps it, as its own list.
  SlideFits(const Search& s, ObstacleRefs& near, ObstacleRefs& meeting, LastFree& last_free, bool along_x,
            double start, double other)
      : s_(s), along_x_(along_x), other_(other), sorted_(near), meeting_(meeting), last_free_(last_free) {
    const Bounds& cb = s.shape.collision_bounds;
    lo_ = along_x ? cb.min_x : cb.min_y;
    hi_ = along_x ? cb.max_x : cb.max_y;
    ref_ = along_x ? s.ref_x() : s.ref_y();
    const double far_side = hi_ + (start - ref_);
    std::erase_if(near, [&](const Obstacle& o) { return far_side < low_of(o); });
    std::sort(near.begin(), near.end(),
              [&](const Obstacle& a, const Obstacle& b) { return high_of(a) > high_of(b); });
  }

  const Search& search() const { return s_; }

  bool operator()(double v) {
    const double x = along_x_ ? v : other_, y = along_x_ ? other_ : v;
    if (last_free_.known && same_bits(x, last_free_.x) && same_bits(y, last_free_.y)) return true;
    const double near_side = lo_ + (v - ref_), far_side = hi_ + (v - ref_);
    meeting_.clear();
    for (const Obstacle& o : sorted_) {
      if (near_side > high_of(o)) break;  // this one and all after it lie behind
      if (!(far_side < low_of(o))) meeting_.emplace_back(o);
    }
    const bool free = fits_among(s_.shape, x, y, meeting_);
    if (free) last_free_ = {true, x, y};
    return free;
  }

  // How far the shape at v may slide before it meets an obstacle (+inf when
  // none lies in the way), NaN where slide_gap is for one of them. The
  // obstacles are visited furthest first, so once one's far side lies further
  // back than the least gap so far, none after it can be nearer.
  double gap(double v) const {
    const double near_side = lo_ + (v - ref_);
    double best = std::numeric_limits<double>::infinity();
    for (const Obstacle& o : sorted_) {
      if (near_side - high_of(o) > best) break;
      const double d = along_x_ ? slide_gap(s_.shape, v, other_, o, true) : slide_gap(s_.shape, other_, v, o, false);
      if (std::isnan(d)) return d;
      if (d < best) best = d;
    }
    return best;
  }

 private:
  double low_of(const Obstacle& o) const { return along_x_ ? o.bounds.min_x : o.bounds.min_y; }
  double high_of(const Obstacle& o) const { return along_x_ ? o.bounds.max_x : o.bounds.max_y; }

  const Search& s_;
  bool along_x_;
  double other_;
  double lo_ = 0, hi_ = 0, ref_ = 0;
  ObstacleRefs& sorted_;
  ObstacleRefs& meeting_;
  LastFree& last_free_;
};

// From the free value v towards the minimum m: straight to the contact the
// edges give (the minimum within the settling tolerance of it), kept when the
// fit test finds it free; otherwise, or where the gap is not measured (NaN),
// in slide steps e and a bisection.
// With the gap at v already measured; `by_gap`, when given, says whether the
// slide ended by the gap (not by steps).
double slide_to_contact(double v, double m, double e, SlideFits& fits, double gap, bool* by_gap = nullptr) {
  if (by_gap != nullptr) *by_gap = true;
  if (!std::isnan(gap)) {
    const double t = v - gap;
    if (!(t > m)) {
      if (fits(m)) return m;
    } else {
      const double free = std::fmin(v, t + fits.search().nudge);
      if (fits(free)) return free - kSettleTolerance < m - 1e-6 && fits(m) ? m : free;
    }
  }
  if (by_gap != nullptr) *by_gap = false;
  return slide(v, m, e, fits);
}

double slide_to_contact(double v, double m, double e, SlideFits& fits) {
  return slide_to_contact(v, m, e, fits, fits.gap(v));
}

double slide_down(const Search& s, double x, double y, LastFree& last_free) {
  ScanLists& lists = scan_lists();
  obstacles_in_column(s, x, lists.slide);
  SlideFits fits(s, lists.slide, lists.meeting, last_free, false, y, x);
  return slide_to_contact(y, s.shape.position_range.min_y, s.slide_step, fits);
}

double slide_left(const Search& s, double x, double y, LastFree& last_free) {
  ScanLists& lists = scan_lists();
  obstacles_in_row(s, y, lists.slide);
  SlideFits fits(s, lists.slide, lists.meeting, last_free, true, x, y);
  return slide_to_contact(x, s.shape.position_range.min_x, s.slide_step, fits);
}

bool differs(double a, double b) { return !(a == b); }

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The first two slides of a settle from its start: down to `height`, then
// along x, where the edges give the contact (`by_gap`; not where the gap is
// not measured).
struct FirstSlide {
  double height = 0;
  double gap = 0;
  bool by_gap = false;
};

FirstSlide first_slide(const Search& s, Point start, LastFree& last_free) {
  FirstSlide first;
  first.height = slide_down(s, start.x, start.y, last_free);
  ScanLists& lists = scan_lists();
  obstacles_in_row(s, first.height, lists.slide);
  SlideFits fits(s, lists.slide, lists.meeting, last_free, true, start.x, first.height);
  first.gap = fits.gap(start.x);
  first.by_gap = !std::isnan(first.gap);
  return first;
}

// The settle from its first slide on: the slide along x to its end, then the
// rounds (at most three in all) of slides down and along x until nothing moves.
Point settle_after(const Search& s, Point start, const FirstSlide& first, LastFree& last_free) {
  Point p = start;
  for (int round = 0; round < 3; ++round) {
    const double y = round == 0 ? first.height : slide_down(s, p.x, p.y, last_free);
    double x;
    if (round == 0) {
      ScanLists& lists = scan_lists();
      obstacles_in_row(s, y, lists.slide);
      SlideFits fits(s, lists.slide, lists.meeting, last_free, true, p.x, y);
      x = slide_to_contact(p.x, s.shape.position_range.min_x, s.slide_step, fits, first.gap);
    } else {
      x = slide_left(s, p.x, y, last_free);
    }
    const bool changed = differs(x, p.x) || differs(y, p.y);
    p = {x, y};
    if (!changed) break;
  }
  return p;
}

// The first slides along x of a search's settles so far, by the height they
// run at (its bits), each from its start to the contact the edges gave. A
// start whose first slide starts on such a way before its contact, or passes
// through its start, meets the same contact and would settle where that one
// did but for rounding: it gives no place of its own. On a free stretch most
// starts of neighbouring columns come down to one height and slide to one
// contact. Kept by the thread, emptied per search.
struct FirstSlides {
  struct Slide {
    double from = 0;
    double contact = 0;  // -inf where nothing was in the way
  };
  // A start this far inside another's way (beyond rounding) is on it.
  static constexpr double kOnTheWay = 1e-6;
  // The most slides kept a height (the latest): a stretch of columns at one
  // height meets few contacts.
  static constexpr std::size_t kPerHeight = 8;
  std::unordered_map<std::uint64_t, std::vector<Slide>> by_height;

  bool taken(Point start, const FirstSlide& first) const {
    if (!first.by_gap) return false;
    const auto slides = by_height.find(bits(first.height));
    if (slides == by_height.end()) return false;
    const double contact = start.x - first.gap;
    for (const Slide& other : slides->second) {
      const bool on_its_way = start.x <= other.from && start.x > other.contact + kOnTheWay;
      const bool through_its_start = other.from <= start.x && contact < other.from - kOnTheWay;
      if (on_its_way || through_its_start) return true;
    }
    return false;
  }
  void note(Point start, const FirstSlide& first) {
    if (!first.by_gap) return;
    std::vector<Slide>& slides = by_height[bits(first.height)];
    if (slides.size() >= kPerHeight) slides.erase(slides.begin());
    slides.push_back({start.x, start.x - first.gap});
  }
};

FirstSlides& first_slides() {
  thread_local FirstSlides slides;
  return slides;
}

bool within_box(const Bounds& b, Point q) { return q.x >= b.min_x && q.x <= b.max_x && q.y >= b.min_y && q.y <= b.max_y; }

// Whether q lies in the obstacle's hull and in none of its holes, once q is
// known to lie in its bounds. The even-odd crossing rule over the edges of
// q's band alone: every edge a horizontal line through q crosses lies there.
bool in_hull_not_hole(const Obstacle& o, Point q) {
  if (!inside_bands(q.x, q.y, o.hull_bands)) return false;
  for (const ObstacleHole& hole : o.holes) {
    if (within_box(hole.bounds, q) && inside_bands(q.x, q.y, hole.bands())) return false;
  }
  return true;
}

std::int64_t hundredths(double v) { return saturating_cast<std::int64_t>(std::floor(100 * v + 0.5)); }

Bounds swept_box(const Search& s, Point start, Point settled, const Bounds& cb) {
  const double e = s.slide_step;
  return {settled.x - e - s.ref_x() + cb.min_x - 1e-6, settled.y - e - s.ref_y() + cb.min_y - 1e-6,
          start.x - s.ref_x() + cb.max_x + 1e-6, start.y - s.ref_y() + cb.max_y + 1e-6};
}

}  // namespace

// The boxes are swept by x: between two neighbouring ends of boxes, the
// boxes wholly spanning that slab (those begun at or before it and not yet
// ended, kept by their lower ends), must reach from the range's bottom to
// its top without a gap.
void core_refused_stretches(const PartShape& shape, const ObstacleList& obstacles,
                            std::vector<std::pair<double, double>>& out) {
  out.clear();
  const Bounds& k = shape.collision_core;
  const Bounds& r = shape.position_range;
  constexpr double kAround = 1e-3;
  const double x0 = r.min_x - kAround, x1 = r.max_x + kAround, y0 = r.min_y - kAround, y1 = r.max_y + kAround;
  // Written so that a NaN bound finds nothing.
  if (!(k.min_x < k.max_x && k.min_y < k.max_y && x0 <= x1 && y0 <= y1)) return;
  struct Box {
    double x0, x1, y0, y1;
  };
  thread_local std::vector<Box> boxes;
  thread_local std::vector<double> ends;
  thread_local std::vector<std::uint32_t> by_start, spanning;
  boxes.clear();
  const double rx = shape.bounds.min_x, ry = shape.bounds.min_y;
  const double own = std::fabs(k.min_x) + std::fabs(k.max_x) + std::fabs(k.min_y) + std::fabs(k.max_y) +
                     std::fabs(rx) + std::fabs(ry);
  bool reaches_bottom = false;
  for (const Obstacle& o : obstacles) {
    const Bounds& c = refusing_core(shape, o);
    const double scale = own + std::fabs(c.min_x) + std::fabs(c.max_x) + std::fabs(c.min_y) + std::fabs(c.max_y);
    const double e = 1e-6 + 1e-12 * scale;
    const Box b{c.min_x - k.max_x + rx + e, c.max_x - k.min_x + rx - e, c.min_y - k.max_y + ry + e,
                c.max_y - k.min_y + ry - e};
    // Written so that a NaN bound (kNoBox's infinities give one) drops the box.
    if (!(b.x0 < b.x1 && b.y0 < b.y1) || !(b.x1 >= x0 && b.x0 <= x1 && b.y1 >= y0 && b.y0 <= y1)) continue;
    boxes.push_back(b);
    reaches_bottom = reaches_bottom || b.y0 <= y0;
  }
  if (!reaches_bottom) return;
  // By lower end, so that the boxes spanning a slab, kept as indices in
  // order, are in that order too.
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.y0 < b.y0; });
  by_start.resize(boxes.size());
  for (std::uint32_t i = 0; i < by_start.size(); ++i) by_start[i] = i;
  std::sort(by_start.begin(), by_start.end(), [](std::uint32_t a, std::uint32_t b) { return boxes[a].x0 < boxes[b].x0; });
  ends.clear();
  ends.push_back(x0);
  ends.push_back(x1);
  for (const Box& b : boxes) {
    if (b.x0 > x0 && b.x0 < x1) ends.push_back(b.x0);
    if (b.x1 > x0 && b.x1 < x1) ends.push_back(b.x1);
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  spanning.clear();
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    const double a = ends[i], b = ends[i + 1];
    // A box spans [a, b] when it begins at or before a and ends after a: no
    // box ends between two neighbouring ends.
    std::erase_if(spanning, [&](std::uint32_t j) { return !(boxes[j].x1 > a); });
    for (; next < by_start.size() && !(boxes[by_start[next]].x0 > a); ++next) {
      const std::uint32_t j = by_start[next];
      if (boxes[j].x1 > a) spanning.insert(std::lower_bound(spanning.begin(), spanning.end(), j), j);
    }
    double reach = y0;
    bool covered = false;
    for (const std::uint32_t j : spanning) {
      if (boxes[j].y0 > reach) break;  // so are all after it: a gap
      reach = std::fmax(reach, boxes[j].y1);
      if (reach >= y1) {
        covered = true;
        break;
      }
    }
    if (!covered) continue;
    if (!out.empty() && out.back().second == a)
      out.back().second = b;
    else
      out.emplace_back(a, b);
  }
}

std::vector<double> grid_values(double min, double max, double step) {
  std::vector<double> out;
  if (max < min - 1e-6) return out;
  double v = min;
  while (v < max - 1e-6) {
    out.push_back(v);
    const double next = v + step;
    if (!(next > v)) break;  // a step that does not move the value ends the list
    v = next;
  }
  out.push_back(std::isnan(max) ? min : std::fmax(min, max));
  return out;
}

std::vector<double> frontier_column_values(const std::vector<double>& columns) {
  std::vector<double> out;
  if (columns.size() < 2) return out;
  out.reserve((columns.size() - 1) * (kFrontierSplit - 1));
  for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
    const double step = (columns[k + 1] - columns[k]) / kFrontierSplit;
    for (int j = 1; j < kFrontierSplit; ++j) out.push_back(columns[k] + j * step);
  }
  return out;
}

Bounds contact_reach(const PartShape& shape, const SearchSettings& settings, Point at) {
  const double reach = std::fabs(settings.spacing + 0.5) + 1;
  const double dx = at.x - shape.bounds.min_x, dy = at.y - shape.bounds.min_y;
  return {shape.bounds.min_x + dx - reach, shape.bounds.min_y + dy - reach, shape.bounds.max_x + dx + reach,
          shape.bounds.max_y + dy + reach};
}

namespace {

// The obstacles contact_score may find a sample in at `at` and their bounds
// side by side, tested first for every sample.
struct NearObstacles {
  std::vector<const Obstacle*> obstacles;
  std::vector<Bounds> bounds;
};

// Kept for the thread's next call, as a search scores many places.
NearObstacles& near_for_contact(const PartShape& shape, const ObstacleList& obstacles,
                                const SearchSettings& settings, Point at) {
  thread_local NearObstacles near;
  near.obstacles.clear();
  near.bounds.clear();
  // Only obstacles whose boxes meet the shape's box grown by the samples'
  // reach (and a millimetre for rounding) can hold a sample point.
  const Bounds around = contact_reach(shape, settings, at);
  for (const Obstacle& o : obstacles) {
    // Written to keep an obstacle whenever a bound is NaN. One without a
    // hull holds no sample.
    if (!o.hull.empty() && !(o.bounds.max_x < around.min_x || o.bounds.min_x > around.max_x ||
                             o.bounds.max_y < around.min_y || o.bounds.min_y > around.max_y)) {
      near.obstacles.push_back(&o);
      near.bounds.push_back(o.bounds);
    }
  }
  return near;
}

// Whether every place in the box lies in the obstacle's bounds, in its hull and
// in none of its holes, as in_hull_not_hole finds: the box within the bounds,
// apart from the holes' boxes, and its corners grown by a margin inside the
// convex hull. The band test errs only within rounding of the hull's edges,
// far below the margin, so every place in the box lies where it cannot err.
bool box_in_hull_not_hole(const Bounds& box, const Bounds& bounds, const Obstacle& o) {
  if (!o.hull_convex) return false;
  // Written so that a NaN bound fails.
  if (!(box.min_x >= bounds.min_x && box.min_y >= bounds.min_y && box.max_x <= bounds.max_x &&
        box.max_y <= bounds.max_y)) {
    return false;
  }
  for (const ObstacleHole& hole : o.holes) {
    const Bounds& h = hole.bounds;
    if (!(box.max_x < h.min_x || box.min_x > h.max_x || box.max_y < h.min_y || box.min_y > h.max_y)) return false;
  }
  const double scale = std::fmax(std::fmax(std::fabs(bounds.min_x), std::fabs(bounds.max_x)),
                                 std::fmax(std::fabs(bounds.min_y), std::fabs(bounds.max_y)));
  const double m = 1e-6 + 1e-9 * scale;
  return inside_bands(box.min_x - m, box.min_y - m, o.hull_bands) &&
         inside_bands(box.max_x + m, box.min_y - m, o.hull_bands) &&
         inside_bands(box.max_x + m, box.max_y + m, o.hull_bands) &&
         inside_bands(box.min_x - m, box.max_y + m, o.hull_bands);
}

// Whether the box lies wholly beyond one of the sides, so that no place in it
// is in the hull (nor in the core inside it): the box's corner least far
// along the side lies beyond its reach. Written so that a NaN keeps the box.
bool beyond_a_side(const Bounds& box, const std::vector<HalfPlane>& sides) {
  for (const HalfPlane& h : sides) {
    const double x = h.nx >= 0 ? box.min_x : box.max_x;
    const double y = h.ny >= 0 ? box.min_y : box.max_y;
    if (h.nx * x + h.ny * y > h.reach) return true;
  }
  return false;
}

// The places a search has scored, by their hundredths (the search's own
// rule for places alike): an open-addressing set kept by the thread for its
// next search, so that a search makes no allocation per place.
class SeenPlaces {
 public:
  // Empties the set, sized for `expected` places.
  void reset(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    keys_.resize(size);
    used_.assign(size, 0);
    count_ = 0;
  }
  // Whether (a, b) was not in the set; it is afterwards.
  bool insert(std::int64_t a, std::int64_t b) {
    if (2 * (count_ + 1) > used_.size()) grow();
    const std::size_t mask = used_.size() - 1;
    for (std::size_t i = slot(a, b) & mask;; i = (i + 1) & mask) {
      if (!used_[i]) {
        used_[i] = 1;
        keys_[i] = {a, b};
        ++count_;
        return true;
      }
      if (keys_[i].first == a && keys_[i].second == b) return false;
    }
  }

 private:
  static std::size_t slot(std::int64_t a, std::int64_t b) {
    std::uint64_t h = static_cast<std::uint64_t>(a) * 0x9e3779b97f4a7c15ull;
    h ^= static_cast<std::uint64_t>(b) + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
  void grow() {
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;
    std::vector<std::uint8_t> used;
    keys.swap(keys_);
    used.swap(used_);
    const std::size_t size = std::max<std::size_t>(16, 2 * used.size());
    keys_.resize(size);
    used_.assign(size, 0);
    count_ = 0;
    for (std::size_t i = 0; i < used.size(); ++i)
      if (used[i]) insert(keys[i].first, keys[i].second);
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> keys_;
  std::vector<std::uint8_t> used_;
  std::size_t count_ = 0;
};

SeenPlaces& seen_places(std::size_t expected) {
  thread_local SeenPlaces seen;
  seen.reset(expected);
  return seen;
}

}  // namespace

double contact_score(const PartShape& shape, const std::vector<ContactSample>& samples,
                     const ObstacleList& obstacles, const SearchSettings& settings, Point at) {
  const double low = settings.edge_clearance - settings.spacing;
  const double high_x = settings.area_width - settings.edge_clearance + settings.spacing;
  const double high_y = settings.area_length - settings.edge_clearance + settings.spacing;
  const NearObstacles& near = near_for_contact(shape, obstacles, settings, at);
  const std::size_t count = near.obstacles.size();
  double score = 0;
  for (const ContactSample& sample : samples) {
    const Point q{sample.point.x + (at.x - shape.bounds.min_x) + sample.offset.x,
                  sample.point.y + (at.y - shape.bounds.min_y) + sample.offset.y};
    bool touches = q.x < low || q.y < low || q.x > high_x || q.y > high_y;
    for (std::size_t i = 0; !touches && i < count; ++i)
      touches = within_box(near.bounds[i], q) && in_hull_not_hole(*near.obstacles[i], q);
    if (touches) score += sample.weight;
  }
  return score;
}

double contact_score(const PartShape& shape, const ContactSampling& sampling, const ObstacleList& obstacles,
                     const SearchSettings& settings, Point at) {
  const double low = settings.edge_clearance - settings.spacing;
  const double high_x = settings.area_width - settings.edge_clearance + settings.spacing;
  const double high_y = settings.area_length - settings.edge_clearance + settings.spacing;
  const NearObstacles& near = near_for_contact(shape, obstacles, settings, at);
  const std::size_t count = near.obstacles.size();
  const double dx = at.x - shape.bounds.min_x, dy = at.y - shape.bounds.min_y;
  const std::vector<ContactSample>& samples = sampling.samples;
  thread_local std::vector<std::size_t> meeting;
  double score = 0;
  auto box_of = [&](const ContactGroup& g) {
    return Bounds{g.points.min_x + dx + g.offsets.min_x, g.points.min_y + dy + g.offsets.min_y,
                  g.points.max_x + dx + g.offsets.max_x, g.points.max_y + dy + g.offsets.max_y};
  };
  // The obstacles whose box the box meets and beyond none of whose sides it
  // lies, into `out` in the list's order: the only ones a sample in the box
  // may touch (a box within another meets, and lies beyond a side of, no
  // more than the other, as the sums bounding them are rounded alike).
  auto meeting_of = [&](const Bounds& box, const std::vector<std::size_t>& from, std::vector<std::size_t>& out) {
    out.clear();
    for (std::size_t i : from) {
      const Bounds& b = near.bounds[i];
      // Written to keep an obstacle whenever a bound is NaN.
      if (!(b.max_x < box.min_x || b.min_x > box.max_x || b.max_y < box.min_y || b.min_y > box.max_y) &&
          !beyond_a_side(box, near.obstacles[i]->hull_sides)) {
        out.push_back(i);
      }
    }
  };
  auto within_lines = [&](const Bounds& box) {
    return box.min_x >= low && box.min_y >= low && box.max_x <= high_x && box.max_y <= high_y;
  };
  thread_local std::vector<std::size_t> all, block_meeting;
  all.resize(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  const std::vector<ContactGroup>& groups = sampling.groups;
  for (const ContactGroup& block : sampling.blocks) {
    // A block within the edge band's lines none of whose places may touch an
    // obstacle holds no group that scores.
    const Bounds block_box = box_of(block);
    meeting_of(block_box, all, block_meeting);
    if (block_meeting.empty() && within_lines(block_box)) continue;
    for (std::size_t at = block.first; at < block.last && at < groups.size(); ++at) {
      const ContactGroup& g = groups[at];
      // Every sample of the group lies in this box (see ContactGroup).
      const Bounds box = box_of(g);
      meeting_of(box, block_meeting, meeting);
      // A group within the edge band's lines that meets no obstacle's box
      // (or lies beyond a side of the hull of each it meets) has no sample
      // that touches; one whose box lies inside an obstacle's hull has every
      // sample touching.
      if (meeting.empty() && within_lines(box)) continue;
      bool all_touch = false;
      for (std::size_t j = 0; !all_touch && j < meeting.size(); ++j)
        all_touch = box_in_hull_not_hole(box, near.bounds[meeting[j]], *near.obstacles[meeting[j]]);
      if (all_touch) {
        for (std::size_t k = g.first; k < g.last; ++k) score += samples[k].weight;
        continue;
      }
      for (std::size_t k = g.first; k < g.last; ++k) {
        const ContactSample& sample = samples[k];
        const Point q{sample.point.x + dx + sample.offset.x, sample.point.y + dy + sample.offset.y};
        bool touches = q.x < low || q.y < low || q.x > high_x || q.y > high_y;
        for (std::size_t j = 0; !touches && j < meeting.size(); ++j) {
          const Obstacle& o = *near.obstacles[meeting[j]];
          touches = within_box(near.bounds[meeting[j]], q) && (within_box(o.core, q) || in_hull_not_hole(o, q));
        }
        if (touches) score += sample.weight;
      }
    }
  }
  return score;
}

void forget_placed(ShapeSearchCache& cache, const std::vector<Bounds>& placed) {
  for (std::size_t k = cache.placed_forgotten; k < placed.size(); ++k) forget_near(cache, placed[k]);
  cache.placed_forgotten = std::max(cache.placed_forgotten, placed.size());
}

std::int8_t* ColumnRowFits::rows_of(std::size_t column) {
  Column& c = columns_[column];
  if (c.at == kNone) {
    c.at = used_++;
    if (c.at / per_block_ >= blocks_.size()) blocks_.emplace_back(per_block_ * width_);
  }
  return rows_at(c.at);
}

std::span<std::int8_t> ColumnRowFits::start(std::size_t column, std::size_t known) {
  assert(known <= width_);
  // A column known to fit everywhere takes no block until a row is known.
  std::int8_t* rows = known > 0 ? rows_of(column) : nullptr;
  Column& c = columns_[column];
  c.scanned = true;
  c.known = static_cast<std::uint32_t>(known);
  return {rows, known};
}

void ColumnRowFits::set_known(std::size_t column, std::size_t known) {
  assert(known <= width_);
  Column& c = columns_[column];
  if (known > c.known) {
    std::int8_t* rows = rows_of(column);
    std::fill(rows + c.known, rows + known, std::int8_t{1});
  }
  c.known = static_cast<std::uint32_t>(known);
}

ShapeSearchCache make_search_cache(const PartShape& shape, double step) {
  ShapeSearchCache cache;
  for (double x : grid_values(shape.position_range.min_x, shape.position_range.max_x, step)) {
    cache.columns.push_back(x - shape.bounds.min_x);
  }
  for (double y : grid_values(shape.position_range.min_y, shape.position_range.max_y, step)) {
    cache.rows.push_back(y - shape.bounds.min_y);
  }
  cache.column_slots.resize(cache.columns.size());
  cache.column_rows = ColumnRowFits(cache.columns.size(), cache.rows.size());
  cache.collision_bounds = shape.collision_bounds;
  return cache;
}

void forget_near(ShapeSearchCache& cache, const Bounds& bounds) {
  const Bounds& cb = cache.collision_bounds;
  // The rows whose collision box meets the bounds' y extent: [first, last).
  const auto first = std::partition_point(cache.rows.begin(), cache.rows.end(),
                                          [&](double r) { return cb.max_y + r < bounds.min_y; });
  const auto last = std::partition_point(first, cache.rows.end(), [&](double r) { return !(cb.min_y + r > bounds.max_y); });
  const bool rows_known = !std::isnan(bounds.min_y) && !std::isnan(bounds.max_y);
  const std::size_t from = static_cast<std::size_t>(first - cache.rows.begin());
  const std::size_t to = static_cast<std::size_t>(last - cache.rows.begin());
  auto forget_columns = [&](const std::vector<double>& columns, std::vector<std::optional<ColumnStarts>>& slots,
                            ColumnRowFits& known) {
    // The columns rise, so those whose collision box meets the bounds' x
    // extent are one run: [begin, end), every column when a bound is NaN.
    const std::size_t n = std::min(columns.size(), slots.size());
    const auto meets_from = std::partition_point(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(n),
                                                 [&](double m) { return cb.max_x + m < bounds.min_x; });
    const auto meets_to = std::partition_point(meets_from, columns.begin() + static_cast<std::ptrdiff_t>(n),
                                               [&](double m) { return !(cb.min_x + m > bounds.max_x); });
    const auto begin = static_cast<std::size_t>(meets_from - columns.begin());
    const auto end = static_cast<std::size_t>(meets_to - columns.begin());
    for (std::size_t i = begin; i < end; ++i) {
      slots[i].reset();
      if (i >= known.size() || !known.scanned(i)) continue;
      if (!rows_known) {
        known.forget(i);
        continue;
      }
      if (from >= to) continue;
      if (known.fit(i).size() < to) known.set_known(i, to);  // the rows past the end fitted
      const std::span<std::int8_t> fit = known.fit(i);
      std::fill(fit.begin() + static_cast<std::ptrdiff_t>(from), fit.begin() + static_cast<std::ptrdiff_t>(to),
                std::int8_t{-1});
    }
  };
  forget_columns(cache.columns, cache.column_slots, cache.column_rows);
  forget_columns(cache.frontier_columns, cache.frontier_slots, cache.frontier_rows);
  if (cache.hole_starts_known) {
    bool still_known = false;
    for (std::vector<HoleStarts>& holes : cache.hole_starts)
      for (HoleStarts& entry : holes) {
        if (!entry.known) continue;
        const Bounds& r = entry.reach;
        // Written so that a NaN comparison forgets the starts.
        const bool apart =
            r.min_x > bounds.max_x || r.max_x < bounds.min_x || r.min_y > bounds.max_y || r.max_y < bounds.min_y;
        if (apart) {
          still_known = true;
        } else {
          entry = {};
        }
      }
    cache.hole_starts_known = still_known;
  }
  for (std::size_t i = 0; i < cache.corner_fit.size() && i < cache.corner_offsets.size(); ++i) {
    if (cache.corner_fit[i] == kCornerStale) continue;  // unknown until its start is made again
    const Point m = cache.corner_offsets[i];
    // Written so that a NaN comparison forgets the fit.
    const bool apart = cb.min_x + m.x > bounds.max_x || cb.max_x + m.x < bounds.min_x || cb.min_y + m.y > bounds.max_y ||
                       cb.max_y + m.y < bounds.min_y;
    if (!apart) cache.corner_fit[i] = -1;
  }
  auto apart_from = [&](const Bounds& box) {
    // Written so that a NaN comparison forgets.
    return box.min_x > bounds.max_x || box.max_x < bounds.min_x || box.min_y > bounds.max_y || box.max_y < bounds.min_y;
  };
  for (auto it = cache.settled.begin(); it != cache.settled.end();) {
    SettledStart& entry = it->second;
    if (!apart_from(entry.swept)) {
      it = cache.settled.erase(it);
      continue;
    }
    if (entry.score_known && !apart_from(entry.scored)) entry.score_known = false;
    ++it;
  }
}

void carry_search_cache(ShapeSearchCache& cache, std::span<const Bounds> before, std::span<const Bounds> now,
                        std::span<const std::size_t> changed) {
  const std::size_t common = std::min(before.size(), now.size());
  for (const std::size_t i : changed) {
    if (i >= common) continue;
    forget_near(cache, before[i]);
    forget_near(cache, now[i]);
    for (std::size_t at = 2 * i; at < 2 * i + 2 && at < cache.corner_fit.size(); ++at)
      cache.corner_fit[at] = kCornerStale;
    if (i < cache.hole_starts.size()) cache.hole_starts[i].clear();
  }
  for (std::size_t i = common; i < before.size(); ++i) forget_near(cache, before[i]);
  for (std::size_t i = common; i < now.size(); ++i) forget_near(cache, now[i]);
  // The starts of obstacles the board no longer holds go; those of
  // obstacles it holds beyond the kept ones are made by the next search.
  const std::size_t corners = std::min({cache.corner_fit.size(), cache.corner_offsets.size(), 2 * now.size()});
  cache.corner_fit.resize(corners);
  cache.corner_offsets.resize(corners);
  if (cache.hole_starts.size() > now.size()) cache.hole_starts.resize(now.size());
}

Result<std::vector<Candidate>, NestError> search_shape(const PartShape& shape, const ObstacleList& obstacles,
                                                       const SearchSettings& settings, double grid_step,
                                                       ShapeSearchCache* cache) {
  assert(grid_step > 0 && "the grid step of a search must be positive");
  const double spacing = settings.spacing;
  Search s{shape,
           obstacles,
           settings,
           grid_step,
           spacing > 0 ? std::fmin(grid_step, spacing) : grid_step,
           {},
           {},
           kContactNudge,
           axis_index(obstacles, true),
           axis_index(obstacles, false)};
  s.rows = grid_values(shape.position_range.min_y, shape.position_range.max_y, grid_step);
  const double extent = std::fmax(settings.area_width, settings.area_length);
  if (std::isfinite(extent) && extent > 0) s.nudge = kContactNudge + kContactNudgePerMm * extent;
  if (!s.own_spacing()) s.own_contact = contact_sampling(shape.points, spacing);

  std::vector<Point> starts;
  const std::vector<double> columns = grid_values(shape.position_range.min_x, shape.position_range.max_x, grid_step);
  // The columns whose every row cores refuse give no start and are not
  // scanned; the stretches are looked for only where many columns are left.
  thread_local std::vector<std::pair<double, double>> refused;
  refused.clear();
  std::size_t to_scan = columns.size();
  if (cache != nullptr) {
    to_scan = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) to_scan += k >= cache->column_slots.size() || !cache->column_slots[k];
  }
  if (to_scan >= kStretchColumns) core_refused_stretches(shape, obstacles, refused);
  std::size_t stretch = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (current_token_cancelled()) return fail(NestError::cancelled());
    if (cache != nullptr && k < cache->column_slots.size()) {
      auto& slot = cache->column_slots[k];
      if (!slot && in_stretches(refused, stretch, columns[k])) slot.emplace();
      if (!slot) {
        if (k < cache->column_rows.size() && cache->rows.size() == s.rows.size()) {
          slot = column_candidates_known(s, columns[k], cache->column_rows, k);
        } else {
          const std::vector<Point> found = column_candidates(s, columns[k]);
          slot.emplace(found.begin(), found.end());
        }
      }
      starts.insert(starts.end(), slot->begin(), slot->end());
    } else if (!in_stretches(refused, stretch, columns[k])) {
      const std::vector<Point> found = column_candidates(s, columns[k]);
      starts.insert(starts.end(), found.begin(), found.end());
    }
  }
  KOLVO_TRY_STATUS(append_frontier_candidates(s, columns, refused, starts, cache));
  const bool holes_cached = cache != nullptr && cache->hole_starts.size() <= obstacles.size();
  KOLVO_TRY_STATUS(append_hole_candidates(s, starts, holes_cached ? cache : nullptr));
  const bool corners_cached = cache != nullptr && cache->corner_fit.size() == cache->corner_offsets.size() &&
                              cache->corner_fit.size() <= 2 * obstacles.size();
  append_corner_candidates(s, starts, corners_cached ? cache : nullptr);

  std::vector<Candidate> out;
  SeenPlaces& seen = seen_places(starts.size());
  FirstSlides& slides = first_slides();
  slides.by_height.clear();
  for (const Point& start : starts) {
    if (current_token_cancelled()) return fail(NestError::cancelled());
    // A start's first slide, and its settle unless another start's first
    // slide took its way: through the cache where there is one (each kept
    // while no obstacle is placed within its sweep), made here otherwise.
    SettledStart own;
    SettledStart* entry = &own;
    if (cache != nullptr) entry = &cache->settled.try_emplace(StartKey{bits(start.x), bits(start.y)}).first->second;
    LastFree last_free;
    if (!entry->first_known) {
      const FirstSlide first = first_slide(s, start, last_free);
      entry->first_known = true;
      entry->first_height = first.height;
      entry->first_gap = first.gap;
      entry->first_by_gap = first.by_gap;
      const double reach = first.by_gap ? start.x - first.gap : s.shape.position_range.min_x;
      entry->swept = swept_box(s, start, {std::fmin(reach, start.x), first.height}, s.shape.collision_bounds);
    }
    const FirstSlide first{entry->first_height, entry->first_gap, entry->first_by_gap};
    if (slides.taken(start, first)) continue;
    slides.note(start, first);
    if (!entry->settled) {
      entry->position = settle_after(s, start, first, last_free);
      entry->settled = true;
      const Bounds swept = swept_box(s, start, entry->position, s.shape.collision_bounds);
      entry->swept = {std::fmin(entry->swept.min_x, swept.min_x), std::fmin(entry->swept.min_y, swept.min_y),
                      std::fmax(entry->swept.max_x, swept.max_x), std::fmax(entry->swept.max_y, swept.max_y)};
    }
    const Point at = entry->position;
    if (!seen.insert(hundredths(at.x), hundredths(at.y))) continue;
    if (!entry->score_known) {
      entry->score = contact_score(shape, s.contact(), obstacles, settings, at);
      entry->scored = contact_reach(shape, settings, at);
      entry->score_known = true;
    }
    out.push_back({at.x, at.y, entry->score});
  }
  return out;
}

}  // namespace kolvo::nest
