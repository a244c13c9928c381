#include "ui/core/sheet_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kolvo::ui {

std::int32_t detail_level(double zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom)) return 0;
  std::int32_t level = 0;
  while (std::ldexp(1.0, level + 1) <= zoom) ++level;
  while (std::ldexp(1.0, level) > zoom) --level;
  return level;
}

double level_tolerance(std::int32_t level) {
  return 0.2 / std::ldexp(1.0, level + 1);
}

FlattenedSheet flatten_sheet_paths(const std::vector<DrawnPath>& paths, std::int32_t level) {
  const double t = level_tolerance(level);
  constexpr double kLargest = std::numeric_limits<double>::max();
  FlattenedSheet out;
  out.polylines.reserve(paths.size());
  out.boxes.reserve(paths.size());
  for (const DrawnPath& path : paths) {
    auto read = parse_path_data(path.d, t);
    std::vector<PathPolyline> polylines = read ? std::move(*read) : std::vector<PathPolyline>{};
    double min_x = kLargest, min_y = kLargest, max_x = -kLargest, max_y = -kLargest;
    for (const PathPolyline& line : polylines) {
      for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
        if (!std::isnan(line[i])) min_x = std::min(min_x, line[i]), max_x = std::max(max_x, line[i]);
        if (!std::isnan(line[i + 1])) min_y = std::min(min_y, line[i + 1]), max_y = std::max(max_y, line[i + 1]);
      }
    }
    out.boxes.push_back({min_x + path.dx - t, min_y + path.dy - t, max_x + path.dx + t, max_y + path.dy + t});
    out.polylines.push_back(std::move(polylines));
  }
  return out;
}

std::vector<std::int32_t> levels_to_prepare(const std::vector<std::int32_t>& candidates,
                                            const SheetLevelCache& cache,
                                            std::set<std::int32_t>& pending) {
  std::vector<std::int32_t> out;
  for (std::int32_t level : candidates) {
    if (cache.contains(level) || pending.contains(level)) continue;
    pending.insert(level);
    out.push_back(level);
  }
  return out;
}

std::size_t flattened_sheet_bytes(const FlattenedSheet& flat) {
  std::size_t bytes = sizeof(FlattenedSheet) + flat.boxes.size() * sizeof(flat.boxes[0]);
  for (const std::vector<PathPolyline>& path : flat.polylines) {
    bytes += sizeof(path);
    for (const PathPolyline& line : path) bytes += sizeof(line) + line.size() * sizeof(double);
  }
  return bytes;
}

SheetLevelCache new_sheet_level_cache() {
  return SheetLevelCache(kSheetLevelCacheBound,
                         [](std::int32_t, const FlattenedSheet& flat) { return flattened_sheet_bytes(flat); });
}

}  // namespace kolvo::ui
