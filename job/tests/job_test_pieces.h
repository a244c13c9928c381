// Small job pieces for the job nest tests: rectangles and discs as job parts
// named as the job pipeline names them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "job/job_nest_records.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"
#include "part/part_geometry.h"

namespace kolvo::job::testing {

inline geometry::Polygon rect(double x, double y, double w, double h) { return geometry::Polygon::rect(x, y, w, h).value(); }

inline product::PartGeometry piece(std::string name, geometry::Polygon outline) {
  return product::PartGeometry(std::move(name), std::move(outline), 6.0);
}

// The copies of each item's parts, items numbered from 0 in list order.
inline std::vector<product::JobPart> job_pieces(
    const std::vector<std::vector<std::pair<product::PartGeometry, std::uint32_t>>>& items) {
  std::vector<product::JobPart> out;
  product::CopyCounters counters;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<product::CutListEntry> entries;
    for (const auto& [geometry, copies] : items[i]) entries.push_back({geometry, copies});
    product::expand_part_copies(out, entries, {"item", i, std::make_shared<const JobItemRecord>()}, counters);
  }
  return out;
}

}  // namespace kolvo::job::testing
