// slab_contact for the three kinds of slab pairs, each in a pair that meets
// (argument 1) and one that only touches (0), as the planner asks both, with
// a through hole and a pocket so that the projections clip. Goals: parallel under 20 µs,
// perpendicular under 50 µs, oblique under 200 µs per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "assembly/slab_contact.h"
#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "part/part_geometry.h"
#include "part/placed_part.h"

namespace {

using kolvo::geometry::Polygon;
using kolvo::part::Frame3;
using kolvo::part::PartGeometry;
using kolvo::part::PlacedPart;

PartGeometry panel(double w, double h, double t, bool cut = true) {
  PartGeometry p("panel", Polygon::rect(0, 0, w, h).value(), t);
  if (!cut) return p;
  p = kolvo::part::add_polygons(std::move(p), {Polygon::rect(w * 0.1, h * 0.3, w * 0.1, h * 0.3).value()},
                                   "window", 0, 0);
  p.pockets.push_back(kolvo::part::Pocket{std::nullopt, Polygon::rect(w * 0.6, h * 0.2, w * 0.3, h * 0.5).value(),
                                             t / 2, true, false});
  return p;
}

Frame3 frame(kolvo::part::Vec3 origin, kolvo::part::Vec3 u, kolvo::part::Vec3 v, kolvo::part::Vec3 w) {
  return Frame3{origin, u, v, w};
}

void run(benchmark::State& state, const PlacedPart& a, const PlacedPart& b, bool expected) {
  for (auto _ : state) {
    auto met = kolvo::assembly::slab_contact(a, b, 0.1);
    if (!met || *met != expected) {
      state.SkipWithError("unexpected answer");
      break;
    }
    benchmark::DoNotOptimize(met);
  }
}

void BM_Parallel(benchmark::State& state) {
  const bool meets = state.range(0) != 0;
  const PlacedPart a = PlacedPart::make("a", panel(300, 200, 6), Frame3{});
  const PlacedPart b = PlacedPart::make("b", panel(300, 200, 6), frame({50, 40, meets ? 5.0 : 6.0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  run(state, a, b, meets);
}
BENCHMARK(BM_Parallel)->Arg(1)->Arg(0);

// The same pair as plain panels, without the hole and the pocket.
void BM_ParallelPlain(benchmark::State& state) {
  const bool meets = state.range(0) != 0;
  const PlacedPart a = PlacedPart::make("a", panel(300, 200, 6, false), Frame3{});
  const PlacedPart b = PlacedPart::make("b", panel(300, 200, 6, false),
                                        frame({50, 40, meets ? 5.0 : 6.0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  run(state, a, b, meets);
}
BENCHMARK(BM_ParallelPlain)->Arg(1)->Arg(0);

void BM_Perpendicular(benchmark::State& state) {
  const bool meets = state.range(0) != 0;
  const PlacedPart a = PlacedPart::make("a", panel(300, 200, 6), Frame3{});
  const PlacedPart b = PlacedPart::make("b", panel(300, 200, 6),
                                        frame({10, 0, meets ? 4.0 : 6.0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}));
  run(state, a, b, meets);
}
BENCHMARK(BM_Perpendicular)->Arg(1)->Arg(0);

void BM_Oblique(benchmark::State& state) {
  const bool meets = state.range(0) != 0;
  const double c = std::cos(0.5);
  const double s = std::sin(0.5);
  const PlacedPart a = PlacedPart::make("a", panel(300, 200, 6), Frame3{});
  const PlacedPart b = PlacedPart::make("b", panel(300, 200, 6),
                                        frame({0, 100, meets ? 5.0 : 6.0}, {1, 0, 0}, {0, c, s}, {0, -s, c}));
  run(state, a, b, meets);
}
BENCHMARK(BM_Oblique)->Arg(1)->Arg(0);

}  // namespace
