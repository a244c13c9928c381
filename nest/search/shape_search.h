// The candidate search for one orientation of the part being placed: the
// lowest free rows of a grid of columns (finer near the pile's end on a strip),
// places in placed shapes' holes and just right of and above their boxes, each
// dropped down and left until it nearly touches, duplicates on a 0.01 mm grid
// removed, the rest scored by how much of the part's hull would touch the
// area's edge or another part. Columns whose every row the placed cores refuse
// (most of a full board) are found by a sweep over the cores' boxes and not
// scanned.
//
// Every position tested costs a placement test, so a per-board, per-orientation
// cache keeps column candidates and rows, starts beside and in placed parts,
// settled positions and scores across searches; a placement forgets only what
// it may change. The thread's cancellation token is checked before each
// column, hole (and hole grid row) and settle; a cancelled search answers
// Cancelled, having stored only whole column lists and settled positions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

// A search's grids are no finer than the part's smaller side over this (nor
// than 1 mm in a hole, nor than the column step on the board).
inline constexpr double kStepsPerSide = 8;

// On a strip (at least kStripAspect times as long as wide, judged by used
// length), columns at the pile's end (the frontier) are kFrontierSplit times as
// fine: where the shape reaches into the last kFrontierReach of its own length
// of the pile, or stands just beyond it. Elsewhere they cost more than they gain.
inline constexpr double kStripAspect = 2.5;
inline constexpr int kFrontierSplit = 3;
inline constexpr double kFrontierReach = 0.5;

struct Candidate {
  double x = 0;
  double y = 0;
  double score = 0;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Bit patterns.
struct StartKey {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  friend bool operator==(const StartKey&, const StartKey&) = default;
};
struct StartKeyHash {
  std::size_t operator()(const StartKey& k) const noexcept {
    return std::hash<std::uint64_t>{}(k.x * 0x9e3779b97f4a7c15ull ^ k.y);
  }
};

struct SettledStart {
  Point position;
  Bounds swept;  // the collision box over the whole slide, one slide step beyond the settled place
  // Valid while no obstacle has been placed within `scored` since.
  bool score_known = false;
  double score = 0;
  Bounds scored{};
  // The settle's first slides: down to first_height, then along x by
  // first_gap, where the edges gave it (first_by_gap); kept apart from the
  // settled place, which a start whose way another start took never needs.
  bool first_known = false;
  double first_height = 0;
  double first_gap = 0;
  bool first_by_gap = false;
  bool settled = false;  // `position` is known
};

// What column scans know of their rows across placements: per column whether
// scanned, per row from the lowest 1 (fits), 0 (does not) or -1 (unknown since
// a placement); rows past a column's known ones fit.
//
// Rows lie in blocks of about kRowFitBytes, `width` per scanned column: a block
// per column cost more to make, copy and release than its rows, one growing
// block would leave up to as much again unused. A column's rows never move.
inline constexpr std::size_t kRowFitBytes = 4096;
class ColumnRowFits {
 public:
  ColumnRowFits() = default;
  ColumnRowFits(std::size_t columns, std::size_t width)
      : columns_(columns), width_(width), per_block_(width == 0 ? 1 : std::max<std::size_t>(1, kRowFitBytes / width)) {}

  std::size_t size() const { return columns_.size(); }
  std::size_t width() const { return width_; }
  bool scanned(std::size_t column) const { return columns_[column].scanned; }
  // The rows known, as long as the last known one.
  std::span<std::int8_t> fit(std::size_t column) {
    const Column& c = columns_[column];
    return c.at == kNone ? std::span<std::int8_t>() : std::span(rows_at(c.at), c.known);
  }
  std::span<const std::int8_t> fit(std::size_t column) const {
    const Column& c = columns_[column];
    return c.at == kNone ? std::span<const std::int8_t>() : std::span<const std::int8_t>(rows_at(c.at), c.known);
  }
  // Marks the column scanned with `known` rows (at most `width`) for the
  // caller to fill.
  std::span<std::int8_t> start(std::size_t column, std::size_t known);
  // Sets how many rows are known (at most `width`), rows newly known fitting.
  void set_known(std::size_t column, std::size_t known);
  void forget(std::size_t column) {
    columns_[column].scanned = false;
    columns_[column].known = 0;
  }
  void reserve_scanned(std::size_t columns) { blocks_.reserve((columns + per_block_ - 1) / per_block_); }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::int8_t* rows_at(std::size_t at) { return blocks_[at / per_block_].data() + at % per_block_ * width_; }
  const std::int8_t* rows_at(std::size_t at) const {
    return blocks_[at / per_block_].data() + at % per_block_ * width_;
  }
  std::int8_t* rows_of(std::size_t column);  // the column's rows, made at their first use

  struct Column {
    std::size_t at = kNone;  // its rows' place among all columns' rows
    std::uint32_t known = 0;
    bool scanned = false;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::int8_t>> blocks_;
  std::size_t used_ = 0;  // the columns given rows
  std::size_t width_ = 0;
  std::size_t per_block_ = 1;
};

// One hole's starts as found (one made again from an offset could differ in
// its last bit and settle elsewhere, unlike a fresh search), and the box their
// collision boxes lie in (a placement meeting it forgets them).
struct HoleStarts {
  bool known = false;
  Bounds reach;
  std::vector<Point> starts;
};

// Mostly one or two, held inline: a cache holds hundreds of columns, each
// scanned again after a placement near it.
using ColumnStarts = boost::container::small_vector<Point, 2>;

// One per board, distinct shape and orientation; filled by the searches.
struct ShapeSearchCache {
  std::vector<double> columns;  // column values less the reference min x
  std::vector<std::optional<ColumnStarts>> column_slots;
  std::vector<double> rows;  // row values less the reference min y
  ColumnRowFits column_rows;  // one per column, for rows as in `rows`
  // The frontier's columns (frontier_column_values) less the reference min x;
  // empty until a search along x first has frontier columns.
  std::vector<double> frontier_columns;
  std::vector<std::optional<ColumnStarts>> frontier_slots;
  ColumnRowFits frontier_rows;
  // Two starts per obstacle, in the board's order, less the reference corner;
  // fit 1, 0, -1 unknown, or kCornerStale where the obstacle changed since
  // (carry_search_cache) and the start is to be made again.
  std::vector<Point> corner_offsets;
  std::vector<std::int8_t> corner_fit;
  std::vector<std::vector<HoleStarts>> hole_starts;  // per obstacle, per hole
  // Whether any hole start may be known: holes too small for the shape are
  // never known, and without this every placement would walk all of them.
  bool hole_starts_known = false;
  std::unordered_map<StartKey, SettledStart, StartKeyHash> settled;
  Bounds collision_bounds;
  // How many of the board's placed obstacles it has caught up with (forget_placed).
  std::size_t placed_forgotten = 0;
};

// Forgets what a newly placed obstacle with these bounds may change: columns
// (frontier's too) whose collision box meets its x extent, their rows meeting
// its y extent (a NaN bound forgets all), fits of starts beside obstacles,
// hole starts, settled starts and contact scores whose boxes meet it.
void forget_near(ShapeSearchCache& cache, const Bounds& bounds);

inline constexpr std::int8_t kCornerStale = -2;

// Turns a cache for a board with obstacle bounds `before` into one for `now`:
// indices in `changed` (below both counts) differ, the others below both are
// the same, those past the shorter list are on the longer board only. What a
// differing obstacle may change, as it was and is, is forgotten, its starts
// made again, and what only `before` had goes; placed_forgotten is left to
// the caller. A search through the cache then finds what one without finds.
void carry_search_cache(ShapeSearchCache& cache, std::span<const Bounds> before, std::span<const Bounds> now,
                        std::span<const std::size_t> changed);

// forget_near for each obstacle placed since the cache last caught up
// (`placed`: every placed obstacle's bounds, in order).
void forget_placed(ShapeSearchCache& cache, const std::vector<Bounds>& placed);

// Columns (range min x, + step, ... below the range max x - 1e-6, then the
// max) and rows alike, nothing scanned or settled.
ShapeSearchCache make_search_cache(const PartShape& shape, double step);

// min, by repeated addition of step while below max - 1e-6, then max(min, max)
// (min when max is NaN); empty when max < min - 1e-6; only the two ends for a
// step that is not positive.
std::vector<double> grid_values(double min, double max, double step);

// The kFrontierSplit - 1 values splitting each step between two neighbouring
// columns evenly, in order: (k, j) at (kFrontierSplit - 1) * k + j - 1.
std::vector<double> frontier_column_values(const std::vector<double>& columns);

// The box every obstacle contact_score counts at `at` meets: the shape's
// bounds grown by the samples' reach and a millimetre for rounding.
Bounds contact_reach(const PartShape& shape, const SearchSettings& settings, Point at);

// The weight of samples that touch at `at`: pushed beyond the area's edge band
// (strict comparisons), or into an obstacle's hull (bounds inclusive,
// even-odd) and none of its holes. Each sample counts once.
double contact_score(const PartShape& shape, const std::vector<ContactSample>& samples,
                     const ObstacleList& obstacles, const SearchSettings& settings, Point at);
// Bit for bit the same, faster: a group apart from an obstacle's box tests
// none of its samples, and a sample inside an obstacle's core touches without
// the hull test (the core lies a micrometre inside the outline, which the
// hull holds).
double contact_score(const PartShape& shape, const ContactSampling& sampling, const ObstacleList& obstacles,
                     const SearchSettings& settings, Point at);

// The closed stretches of x, in order and apart, where every place in the
// position range (and a micrometre around) is refused by cores alone: every y
// lies strictly inside the box of places where the collision core meets some
// obstacle's refusing core. search_shape spares those columns (on a full board
// most). Boxes are taken a little smaller (well above the fit test's rounding)
// and NaN ones not at all, so a column is spared only where the fit test
// refuses every row.
void core_refused_stretches(const PartShape& shape, const ObstacleList& obstacles,
                            std::vector<std::pair<double, double>>& out);

// In generation order: columns, frontier columns, holes, places beside
// obstacles; settled, de-duplicated and scored. A slide goes straight to the
// edges' contact, stopping 0.1 µm plus 0.4 µm a metre of the area's longer
// side short, where the fit test confirms it; else it steps by min(grid step,
// spacing), the grid step when the spacing is not positive (or NaN), so slides
// end. With a cache, obstacles are the board's in the order added. Fails only
// with Cancelled.
Result<std::vector<Candidate>, NestError> search_shape(const PartShape& shape, const ObstacleList& obstacles,
                                                       const SearchSettings& settings, double grid_step,
                                                       ShapeSearchCache* cache);

}  // namespace kolvo::nest
