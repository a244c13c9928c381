// Board-level piece operations that the nest run and the export call per
// board or per part: the skeleton of a nested board (20, 100 and 300 pieces of
// rectangles, discs and holed frames with pieces nested in their holes), and
// the side-by-side contact test of one piece with its copy on both axes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/polygon.h"
#include "part/board_pieces.h"
#include "part/job_part.h"
#include "part/tab_edges.h"

namespace {

using kolvo::geometry::Point;
using kolvo::geometry::Polygon;
using kolvo::geometry::PolygonSet;
using namespace kolvo::part;

PartGeometry piece(Polygon outline, std::vector<Polygon> holes = {}) {
  PartGeometry part("p", std::move(outline), 3.0);
  for (Polygon& hole : holes) {
    part.holes.push_back(std::move(hole));
    part.holes_groups.emplace_back();
    part.block_tokens.push_back(0);
    part.glyph_tokens.push_back(0);
  }
  return part;
}

struct Board {
  std::vector<Polygon> outlines;
  std::vector<PolygonSet> regions;
  double width = 0;
  double height = 0;
};

// n pieces in 80 mm cells; every fourth a frame with a disc or small
// rectangle in its hole (the nested piece counts towards n).
Board board_of(int n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const int cols = static_cast<int>(std::ceil(std::sqrt(n * 1.5)));
  const double cell = 80;
  std::vector<JobPart> parts;
  std::vector<PiecePlacement> placements;
  auto add = [&](PartGeometry geometry, double x, double y, std::uint32_t turns) {
    parts.push_back(JobPart{"", "", std::make_shared<const PartGeometry>(std::move(geometry)), nullptr});
    placements.push_back(PiecePlacement{x, y, static_cast<std::int32_t>(parts.size() - 1), turns});
  };
  int made = 0;
  for (int k = 0; made < n; ++k) {
    const double x = (k % cols) * cell + uniform(0, 10);
    const double y = (k / cols) * cell + uniform(0, 10);
    const double w = uniform(35, 68);
    const double h = uniform(35, 68);
    const std::uint32_t turns = static_cast<std::uint32_t>(rng() % 4);
    switch (k % 4) {
      case 0:
      case 2:
        add(piece(*Polygon::rect(0, 0, w, h)), x, y, turns);
        ++made;
        break;
      case 1:
        add(piece(*Polygon::circle(0, 0, std::min(w, h) / 2)), x, y, 0);
        ++made;
        break;
      default:
        add(piece(*Polygon::rect(0, 0, 68, 68), {*Polygon::rect(8, 8, 52, 52)}), x, y, 0);
        ++made;
        if (made < n) {
          add(piece(k % 8 == 3 ? *Polygon::circle(0, 0, 15) : *Polygon::rect(0, 0, 30, 40)), x + 15, y + 12, 0);
          ++made;
        }
        break;
    }
  }
  Board board;
  board.outlines = *board_piece_outlines(parts, placements);
  board.regions = *board_cut_regions(parts, placements);
  board.width = cols * cell + 10;
  board.height = ((n + cols - 1) / cols + 1) * cell + 10;
  return board;
}

void BM_BoardSkeleton(benchmark::State& state) {
  const Board board = board_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto skeleton = board_skeleton(board.outlines, board.regions, board.width, board.height, 3.0);
    if (!skeleton) {
      state.SkipWithError(skeleton.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(skeleton);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoardSkeleton)->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// A 300 x 200 panel with finger combs of 10 mm along both long sides.
Polygon comb_panel() {
  std::vector<Point> v;
  for (double x = 0; x < 300; x += 20) {
    v.push_back({x, 0});
    v.push_back({x + 10, 0});
    v.push_back({x + 10, 3});
    v.push_back({x + 20, 3});
  }
  for (double x = 300; x > 0; x -= 20) {
    v.push_back({x, 200});
    v.push_back({x - 10, 200});
    v.push_back({x - 10, 197});
    v.push_back({x - 20, 197});
  }
  return *Polygon::create(std::move(v));
}

// 0: a 100 mm square; 1: a finger-combed panel; 2: a disc (no tab edges);
// 3: an L-shaped bracket.
PartGeometry repeat_piece(int kind) {
  switch (kind) {
    case 0:
      return piece(*Polygon::rect(0, 0, 100, 100));
    case 1:
      return piece(comb_panel());
    case 2:
      return piece(*Polygon::circle(0, 0, 60));
    default:
      return piece(*Polygon::create({{0, 0}, {200, 0}, {200, 40}, {40, 40}, {40, 150}, {0, 150}}));
  }
}

void BM_RepeatContacts(benchmark::State& state) {
  const PartGeometry part = repeat_piece(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto x = repeat_contacts(part, 6.0, 5.0, RepeatAxis::X);
    auto y = repeat_contacts(part, 6.0, 5.0, RepeatAxis::Y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_RepeatContacts)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
