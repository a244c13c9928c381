/*
 * Flattens a sheet's paths to just the detail a zoom level can show, and keeps the results per
 * level. A level from detail_level sets both the tolerance and the smallest stroke;
 * flatten_sheet_paths applies them to runs of paths in parallel, where each path is parsed,
 * simplified, boxed and, if stroked, reduced to specks. Results stay in the order of the drawn
 * paths, so an index means the same path in the input, the polylines and the boxes.
 * levels_to_prepare picks the levels still to be flattened, and the cache weighs each by its
 * bytes.
 */
#include "ui/core/sheet_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "base/parallel_map.h"

namespace kolvo::ui {

std::int32_t detail_level(double zoom) {
  // An infinite zoom must not reach the loops: no power of two would ever exceed it.
  if (!(zoom > 0) || !std::isfinite(zoom)) return 0;
  // At most one of the two loops moves the level: zoom 5 climbs to 2 (4 <= 5 < 8), zoom 0.3 drops
  // to -2 (0.25 <= 0.3 < 0.5).
  std::int32_t level = 0;
  while (std::ldexp(1.0, level + 1) <= zoom) ++level;
  while (std::ldexp(1.0, level) > zoom) --level;
  return level;
}

double level_tolerance(std::int32_t level) {
  // Level 2 gives 0.2 / 8 = 0.025, which is 0.1 pixels at zoom 4 and nears 0.2 towards zoom 8.
  return 0.2 / std::ldexp(1.0, level + 1);
}

PathPolyline simplified_polyline(const PathPolyline& line, double tolerance) {
  const std::size_t n = line.size() / 2;
  // Too short to have a point to drop; copying 2 * n numbers leaves out an odd last one.
  if (n < 3) return PathPolyline(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(2 * n));
  std::vector<bool> keep(n, false);
  keep[0] = keep[n - 1] = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(line[2 * i]) || std::isnan(line[2 * i + 1])) keep[i] = true;
  }
  // Distances are compared squared, which saves a square root per point.
  const double limit = tolerance * tolerance;
  // Spans [first, last] between kept points, worked through without recursion.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t first = 0, i = 1; i < n; ++i) {
    if (!keep[i]) continue;
    // Neighbouring kept points have nothing between them, so every span on the stack has at least
    // one inner point.
    if (i > first + 1) spans.emplace_back(first, i);
    first = i;
  }
  // The order of the spans does not matter: each depends only on its two ends, and the result is
  // read from `keep` in line order afterwards.
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    const double ax = line[2 * first], ay = line[2 * first + 1];
    const double dx = line[2 * last] - ax, dy = line[2 * last + 1] - ay;
    const double length2 = dx * dx + dy * dy;
    double worst = -1;
    std::size_t worst_at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double px = line[2 * i] - ax, py = line[2 * i + 1] - ay;
      // Squared distance to the segment (to the end itself where the chord
      // has no length or the point lies beyond an end).
      const double along = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double ex = px - along * dx, ey = py - along * dy;
      const double d2 = ex * ex + ey * ey;
      if (d2 > worst) worst = d2, worst_at = i;
    }
    // If the farthest point is within the tolerance, all inner points go; otherwise it is kept and
    // splits the span. For (0,0), (5,3), (10,0) the squared distance is 9: tolerance 1 keeps the
    // middle point, tolerance 4 drops it.
    if (worst > limit) {
      keep[worst_at] = true;
      if (worst_at > first + 1) spans.emplace_back(first, worst_at);
      if (last > worst_at + 1) spans.emplace_back(worst_at, last);
    }
  }
  PathPolyline out;
  out.reserve(2 * static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true)));
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    out.push_back(line[2 * i]);
    out.push_back(line[2 * i + 1]);
  }
  return out;
}

// Level 2 gives 2 / 8 = 0.25, which reaches two pixels only at zoom 8, where the next level
// begins.
double level_smallest_stroke(std::int32_t level) { return 2.0 / std::ldexp(1.0, level + 1); }

std::vector<PathPolyline> speck_polylines(const PathPolyline& line, double size) {
  const std::size_t n = line.size() / 2;
  std::vector<PathPolyline> whole{PathPolyline(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(2 * n))};
  if (n < 3) return whole;
  double min_x = line[0], max_x = line[0], min_y = line[1], max_y = line[1];
  for (std::size_t i = 0; i < n; ++i) {
    const double x = line[2 * i], y = line[2 * i + 1];
    if (std::isnan(x) || std::isnan(y)) return whole;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  const double width = max_x - min_x, height = max_y - min_y;
  // Negated so that a difference that is not a number, as between infinities, also returns the
  // line whole. A box exactly `size` wide is not a speck.
  if (!(width < size) || !(height < size)) return whole;
  const double mid_x = (min_x + max_x) / 2, mid_y = (min_y + max_y) / 2;
  PathPolyline across{min_x, mid_y, max_x, mid_y};
  PathPolyline down{mid_x, min_y, mid_x, max_y};
  // About square: the short side at least half the long one.
  if (std::min(width, height) * 2 >= std::max(width, height)) return {std::move(across), std::move(down)};
  return {width >= height ? std::move(across) : std::move(down)};
}

namespace {

struct FlattenedPath {
  std::vector<PathPolyline> polylines;
  std::array<double, 4> box{};
};

FlattenedPath flatten_path(const DrawnPath& path, double t, double speck) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  // Half the tolerance for the arcs' chords and half for dropping points.
  auto read = parse_path_data(path.d, t / 2);
  // Data that cannot be read gives no polylines, but the path still gets its entry, so later paths
  // keep their index.
  std::vector<PathPolyline> polylines = read ? std::move(*read) : std::vector<PathPolyline>{};
  for (PathPolyline& line : polylines) line = simplified_polyline(line, t / 2);
  // Starting from the wrong ends lets the first real coordinate set both bounds, and leaves min
  // above max when there is none.
  double min_x = kLargest, min_y = kLargest, max_x = -kLargest, max_y = -kLargest;
  for (const PathPolyline& line : polylines) {
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
      if (!std::isnan(line[i])) min_x = std::min(min_x, line[i]), max_x = std::max(max_x, line[i]);
      if (!std::isnan(line[i + 1])) min_y = std::min(min_y, line[i + 1]), max_y = std::max(max_y, line[i + 1]);
    }
  }
  FlattenedPath out;
  // Growing by t covers what cutting and simplifying may have taken off the true outline.
  out.box = {min_x + path.dx - t, min_y + path.dy - t, max_x + path.dx + t, max_y + path.dy + t};
  // The box above is the path's own; specks only change what is drawn.
  if (!path.filled) {
    // Filled paths keep their outline, as a speck's bare segments enclose no area to fill.
    std::vector<PathPolyline> drawn;
    drawn.reserve(polylines.size());
    for (const PathPolyline& line : polylines) {
      for (PathPolyline& part : speck_polylines(line, speck)) drawn.push_back(std::move(part));
    }
    polylines = std::move(drawn);
  }
  out.polylines = std::move(polylines);
  return out;
}

// Paths flattened per task: enough that a task outweighs handing it over.
constexpr std::size_t kPathsPerTask = 64;

}  // namespace

// Each path is read and simplified on its own, a sheet's thousands of them
// are cut into runs flattened beside each other: on the way from a new sheet
// to its first frame this is the longest step the window takes itself.
FlattenedSheet flatten_sheet_paths(const std::vector<DrawnPath>& paths, std::int32_t level) {
  const double t = level_tolerance(level);
  const double speck = level_smallest_stroke(level);
  // Holds the first index of each run: 150 paths give 0, 64 and 128, the last run having 22.
  std::vector<std::size_t> runs;
  for (std::size_t at = 0; at < paths.size(); at += kPathsPerTask) runs.push_back(at);
  // Runs may go side by side because each reads only shared constant input and fills a vector of
  // its own.
  auto flatten_run = [&](const std::size_t& first) {
    std::vector<FlattenedPath> run;
    const std::size_t last = std::min(paths.size(), first + kPathsPerTask);
    run.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) run.push_back(flatten_path(paths[i], t, speck));
    return run;
  };
  std::vector<std::vector<FlattenedPath>> flattened;
  if (Result<std::vector<std::vector<FlattenedPath>>> parallel = parallel_map(std::span(runs), 0, flatten_run)) {
    flattened = std::move(*parallel);
  } else {
    // Only a throwing run fails the map; the paths are flattened here then.
    flattened.clear();
    for (const std::size_t& first : runs) flattened.push_back(flatten_run(first));
  }
  FlattenedSheet out;
  out.polylines.reserve(paths.size());
  out.boxes.reserve(paths.size());
  // Joining the runs one after another restores the order of `paths`; this relies on parallel_map
  // giving its results in the order of `runs`.
  for (std::vector<FlattenedPath>& run : flattened) {
    for (FlattenedPath& path : run) {
      out.polylines.push_back(std::move(path.polylines));
      out.boxes.push_back(path.box);
    }
  }
  return out;
}

std::vector<std::int32_t> levels_to_prepare(const std::vector<std::int32_t>& candidates,
                                            const SheetLevelCache& cache,
                                            std::set<std::int32_t>& pending) {
  std::vector<std::int32_t> out;
  for (std::int32_t level : candidates) {
    if (cache.contains(level) || pending.contains(level)) continue;
    // Marked at once, so a level listed twice among the candidates is returned only once. Nothing
    // here unmarks it.
    pending.insert(level);
    out.push_back(level);
  }
  return out;
}

std::size_t flattened_sheet_bytes(const FlattenedSheet& flat) {
  // sizeof does not evaluate its operand, so boxes[0] is fine on an empty sheet. Sizes are
  // counted, not reserved capacity.
  std::size_t bytes = sizeof(FlattenedSheet) + flat.boxes.size() * sizeof(flat.boxes[0]);
  for (const std::vector<PathPolyline>& path : flat.polylines) {
    bytes += sizeof(path);
    for (const PathPolyline& line : path) bytes += sizeof(line) + line.size() * sizeof(double);
  }
  return bytes;
}

SheetLevelCache new_sheet_level_cache() {
  // The level itself plays no part in the weight: a finer level counts for more only because it
  // holds more points.
  return SheetLevelCache(kSheetLevelCacheBound,
                         [](std::int32_t, const FlattenedSheet& flat) { return flattened_sheet_bytes(flat); });
}

}  // namespace kolvo::ui
