// Small job pieces for the job nest tests: rectangles and discs as job parts
// named as the job pipeline names them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "job/job_nest_records.h"
#include "job/nest_parts.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"
#include "part/part_geometry.h"

namespace kolvo::job::testing {

inline geometry::Polygon rect(double x, double y, double w, double h) { return geometry::Polygon::rect(x, y, w, h).value(); }

inline part::PartGeometry piece(std::string name, geometry::Polygon outline) {
  return part::PartGeometry(std::move(name), std::move(outline), 6.0);
}

// The copies of each item's parts, items numbered from 0 in list order.
inline std::vector<part::JobPart> job_pieces(
    const std::vector<std::vector<std::pair<part::PartGeometry, std::uint32_t>>>& items) {
  std::vector<part::JobPart> out;
  part::CopyCounters counters;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<part::CutListEntry> entries;
    for (const auto& [geometry, copies] : items[i]) entries.push_back({geometry, copies});
    part::expand_part_copies(out, entries, {"item", i, std::make_shared<const JobItemRecord>()}, counters);
  }
  return out;
}

// A 600 x 400 mm laser board (by default) with the datum label's keep-outs
// and the spacings of a 0.2 mm cut.
inline SheetLayout laser_sheet(double W = 600, double L = 400) {
  SheetLayout sheet;
  sheet.keep_outs = datum_label_keep_outs(true, 4, "");
  sheet.width = W;
  sheet.length = L;
  sheet.keep_stock = 3.4;
  sheet.cut_width = 0.2;
  sheet.edge_stock = 5;
  sheet.cut_plus_edge = 5.2;
  sheet.part_gap = 3.4;
  sheet.array_gap = 3.4;
  return sheet;
}

// Every progress report, in order, each optionally seen as it comes.
struct Recorder final : ProgressSink {
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> reports;
  std::function<void()> on_report;
  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override {
    reports.emplace_back(std::string(stage), done, total);
    if (on_report) on_report();
  }
};

}  // namespace kolvo::job::testing
