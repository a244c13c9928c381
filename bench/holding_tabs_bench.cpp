// The holding-tab planner on one board of 300 mixed pieces (arrays of copies
// nested a cutter width apart, discs, L shapes, holed frames and rounded
// rectangles), with `arrays` off and on; the goal is 500 ms a board. The
// board's stock (the board less every piece grown by the cutter) is made
// once, outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "export/panels/bridges.h"
#include "export/panels/holding_tabs.h"
#include "geometry/boolean_ops.h"
#include "geometry/edge_arc.h"
#include "geometry/offset.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "part/part_geometry.h"

namespace {

using kolvo::geometry::EdgeArc;
using kolvo::geometry::Polygon;
using kolvo::geometry::PolygonSet;
using kolvo::exporting::PanelContext;
using kolvo::part::PartGeometry;

constexpr double kD = 6.0;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }

Polygon rounded(double x, double y, double w, double h, double r) {
  const EdgeArc s = EdgeArc::straight();
  return Polygon::with_arcs({{x + r, y}, {x + w - r, y}, {x + w, y + r}, {x + w, y + h - r}, {x + w - r, y + h},
                             {x + r, y + h}, {x, y + h - r}, {x, y + r}},
                            {s, EdgeArc::arc({x + w - r, y + r}, false), s, EdgeArc::arc({x + w - r, y + h - r}, false),
                             s, EdgeArc::arc({x + r, y + h - r}, false), s, EdgeArc::arc({x + r, y + r}, false)})
      .value();
}

struct Board {
  std::vector<PartGeometry> pieces;
  PanelContext panel;
};

// 20 x 15 cells of 100 x 80 mm; the left half holds arrays of rectangle copies
// 6 mm apart, the right half single pieces 20 mm apart.
Board mixed_board() {
  Board b;
  const double cw = 100, ch = 80;
  for (int row = 0; row < 15; ++row) {
    for (int col = 0; col < 20; ++col) {
      const bool array = col < 10;
      const double pad = array ? kD / 2 : 10;
      const double x = col * cw + pad, y = row * ch + pad, w = cw - 2 * pad, h = ch - 2 * pad;
      PartGeometry p("p", rect(x, y, w, h), 6);
      if (!array) {
        switch ((row + col) % 4) {
          case 0:
            p.outline = Polygon::circle(x + h / 2, y + h / 2, h / 2).value();
            break;
          case 1:
            p.outline = Polygon::create({{x, y}, {x + w, y}, {x + w, y + 25}, {x + 30, y + 25}, {x + 30, y + h}, {x, y + h}})
                            .value();
            break;
          case 2:
            p.holes.push_back(rect(x + 15, y + 15, 40, 20).reversed());
            p.holes_groups.push_back("handle");
            p.block_tokens.push_back(0);
            p.glyph_tokens.push_back(0);
            break;
          default:
            p.outline = rounded(x, y, w, h, 8);
            break;
        }
      }
      b.pieces.push_back(std::move(p));
    }
  }
  std::vector<Polygon> cut;
  for (const PartGeometry& p : b.pieces) {
    const PolygonSet grown = kolvo::geometry::offset_polygon_set(PolygonSet({p.outline}), kD, {}).value();
    cut.insert(cut.end(), grown.polygons().begin(), grown.polygons().end());
  }
  b.panel.stock = kolvo::geometry::polygon_difference(PolygonSet({rect(0, 0, 2000, 1200)}), cut).value();
  b.panel.board_w = 2000;
  b.panel.board_l = 1200;
  b.panel.twice_cutter = 2 * kD;
  return b;
}

const Board& board() {
  static const Board b = mixed_board();
  return b;
}

void BM_PlanHoldingTabs(benchmark::State& state) {
  const Board& b = board();
  const bool arrays = state.range(0) != 0;
  std::size_t held = 0, tabs = 0;
  for (auto _ : state) {
    const auto plan = kolvo::exporting::plan_holding_tabs(b.pieces, b.panel, kD, arrays);
    held = tabs = 0;
    for (const auto& p : plan) {
      held += p.held;
      tabs += p.tabs.size();
    }
    benchmark::DoNotOptimize(plan);
  }
  state.counters["held"] = static_cast<double>(held);
  state.counters["tabs"] = static_cast<double>(tabs);
  state.SetLabel(arrays ? "300 pieces, arrays" : "300 pieces");
}
BENCHMARK(BM_PlanHoldingTabs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bridge search alone, with the box pre-test and without it (every pair).
void BM_BoardBridges(benchmark::State& state) {
  const Board& b = board();
  const bool pretest = state.range(0) != 0;
  std::size_t count = 0;
  for (auto _ : state) {
    const auto bridges = kolvo::exporting::board_bridges(b.pieces, kD, false, pretest);
    count = bridges.size();
    benchmark::DoNotOptimize(bridges);
  }
  state.counters["bridges"] = static_cast<double>(count);
  state.SetLabel(pretest ? "box pre-test" : "every pair");
}
BENCHMARK(BM_BoardBridges)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
