// The board use of a layout whose pieces all stand at corners never measured
// before, as a nest from scratch or of a new board size gives: no board is one
// measured lately, and each piece's cut is. Families of cuts: plain
// rectangles, rings of many corners with a hole, and long thin bands, few and
// many to a board. `cold` measures with every memory emptied first, as the
// first nest of a design does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "job/job_nest_records.h"
#include "server/designs/summary/sheet_summary.h"

namespace {

using namespace kolvo;

geometry::Polygon ring(double cx, double cy, double r, int corners) {
  std::vector<geometry::Point> points;
  for (int i = 0; i < corners; ++i) {
    const double a = 2 * std::numbers::pi * i / corners;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return geometry::Polygon::create(std::move(points)).value();
}

// A thin curved band: an arc 4 mm wide, `corners` corners along each side.
geometry::Polygon band(double r, int corners) {
  std::vector<geometry::Point> points;
  for (int i = 0; i <= corners; ++i) {
    const double a = std::numbers::pi * 0.8 * i / corners;
    points.push_back({r + r * std::cos(a), r * std::sin(a)});
  }
  for (int i = corners; i >= 0; --i) {
    const double a = std::numbers::pi * 0.8 * i / corners;
    points.push_back({r + (r - 4) * std::cos(a), (r - 4) * std::sin(a)});
  }
  return geometry::Polygon::create(std::move(points)).value();
}

// distinct: every piece a holed ring of a radius of its own, so no cut is met twice.
enum class Cut { rectangle, holed_ring, band, distinct };

// A ring of radius r about (20, 20) with a hole of radius 6.
std::shared_ptr<const part::PartGeometry> holed_ring(double r, int corners) {
  part::PartGeometry part("tag", ring(20, 20, r, corners), 5.0);
  part.holes = {ring(20, 20, 6, corners / 2)};
  part.holes_groups = {""};
  part.block_tokens = {0};
  part.glyph_tokens = {0};
  return std::make_shared<const part::PartGeometry>(std::move(part));
}

std::shared_ptr<const part::PartGeometry> cut_of(Cut cut, int corners, int k = 0) {
  switch (cut) {
    case Cut::rectangle:
      return std::make_shared<const part::PartGeometry>("plate", geometry::Polygon::rect(0, 0, 60, 40).value(), 5.0);
    case Cut::holed_ring:
      return holed_ring(20, corners);
    case Cut::band:
      return std::make_shared<const part::PartGeometry>("band", band(120, corners), 5.0);
    case Cut::distinct:
      return holed_ring(15 + 0.01 * k, corners);
  }
  return nullptr;
}

// Args: the cut, its corners, pieces to a board, boards; whether cold.
void BM_SheetSummaryOfMovedPieces(benchmark::State& state) {
  const auto cut = static_cast<Cut>(state.range(0));
  const int corners = static_cast<int>(state.range(1));
  const int per_board = static_cast<int>(state.range(2));
  const int boards = static_cast<int>(state.range(3));
  const bool cold = state.range(4) != 0;
  job::JobNest nest;
  // Four parts of the one cut, as a design's copies of a product are, or
  // one part for each piece.
  const int parts = cut == Cut::distinct ? per_board * boards : 4;
  for (int k = 0; k < parts; ++k)
    nest.parts.push_back(
        {std::to_string(k + 1), std::to_string(k + 1) + "/piece#0", cut_of(cut, corners, k), nullptr});
  nest.sheet.width = 2440;
  nest.sheet.length = 1220;
  nest.sheet.keep_stock = 6;
  server::clear_board_use_memo();
  double shift = 0;
  for (auto _ : state) {
    if (cold) server::clear_board_use_memo();
    shift += 0.125;  // every corner new: no board is one measured before
    nest.boards.clear();
    for (int b = 0; b < boards; ++b) {
      nest::NestBoard board;
      for (int i = 0; i < per_board; ++i)
        board.placements.push_back(
            {10 + shift + 250.0 * (i % 9), 10 + 130.0 * (i / 9), (b * per_board + i) % parts, i % 2});
      nest.boards.push_back(std::move(board));
    }
    auto summary = server::nest_sheet_summary(nest);
    if (!summary) return state.SkipWithError(summary.error().message.c_str());
    benchmark::DoNotOptimize(summary->board_use);
  }
  state.counters["pieces"] = static_cast<double>(per_board * boards);
}
BENCHMARK(BM_SheetSummaryOfMovedPieces)
    ->ArgNames({"cut", "corners", "per_board", "boards", "cold"})
    ->Args({0, 4, 40, 5, 0})
    ->Args({1, 64, 40, 5, 0})
    ->Args({1, 256, 40, 5, 0})
    ->Args({1, 256, 9, 2, 0})
    ->Args({2, 232, 36, 5, 0})
    ->Args({1, 64, 40, 5, 1})
    ->Args({2, 232, 36, 5, 1})
    ->Args({3, 64, 40, 5, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
