// The pattern work on every edit of a vented or fretted panel, against the
// 100 ms edit-to-sheet budget: the vent fit over a 2U 19-inch faceplate field
// (up to 41 scales × 22 lattice placements) and the fretwork outline's
// cleaning and web selection over 500 candidates, and every fretwork style
// traced and cleaned on a 200 × 120 field and on a 600 × 400 panel face.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/builders/patterns/vent_openings.h"

namespace {

using kolvo::geometry::Polygon;
using kolvo::geometry::Rect;
using namespace kolvo::product;

// A 2U faceplate is 482.6 × 88.1 mm; its vent field leaves the rack ears and a
// margin, and two keep-outs stand for a power switch and a display window.
void BM_VentOpeningsFit(benchmark::State& state) {
  VentSpec vent;
  vent.pattern = static_cast<TilePattern>(state.range(0));
  vent.sizing = VentSizing::size(6);
  vent.min_web = 2;
  vent.corner = 1.05;
  vent.fit = true;
  vent.clip_edges = false;
  vent.keep_outs = {Rect{60, 20, 95, 60}, Rect{300, 25, 380, 55}};
  const Rect field{25, 8, 457, 80};
  std::size_t count = 0;
  for (auto _ : state) {
    auto openings = vent_openings(field, vent);
    if (!openings) state.SkipWithError(openings.error().message.c_str());
    count = openings ? openings->size() : 0;
    benchmark::DoNotOptimize(openings);
  }
  state.counters["openings"] = static_cast<double>(count);
  state.SetLabel(vent.pattern == tile_pattern::kHexagons ? "hexagons" : "octagons");
}
BENCHMARK(BM_VentOpeningsFit)->Arg(tile_pattern::kHexagons)->Arg(tile_pattern::kOctagons)->Unit(benchmark::kMillisecond);

// 500 candidates of mixed size on a 25 × 20 grid, close enough that many pairs
// meet the web test.
std::vector<Polygon> candidates() {
  std::vector<Polygon> shapes;
  for (int i = 0; i < 25; ++i) {
    for (int j = 0; j < 20; ++j) {
      const double x = i * 11.0 + (j % 3), y = j * 10.5;
      const double size = 5 + (i * 7 + j * 5) % 6;
      if ((i + j) % 3 == 0) {
        shapes.push_back(Polygon::circle(x + size / 2, y + size / 2, size / 2).value());
      } else {
        shapes.push_back(Polygon::rect(x, y, size, size * 0.8).value());
      }
    }
  }
  return shapes;
}

void BM_FretworkOutline500(benchmark::State& state) {
  const std::vector<Polygon> shapes = candidates();
  std::size_t kept = 0;
  for (auto _ : state) {
    auto result = fretwork_outline(shapes, 3, 3, 1.55);
    if (!result) state.SkipWithError(result.error().message.c_str());
    kept = result ? result->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FretworkOutline500)->Unit(benchmark::kMillisecond);

// One style (first argument) traced and cleaned on a field of the second
// argument's width (200 × 120 or 600 × 400), web 3, a 6 mm tool.
void BM_FretworkPattern(benchmark::State& state) {
  const auto style = static_cast<FretworkStyle>(state.range(0));
  const double w = static_cast<double>(state.range(1));
  const double h = w > 300 ? 400 : 120;
  std::size_t kept = 0;
  for (auto _ : state) {
    auto result = fretwork_pattern(style, 0, 0, w, h, 3, 6, 3.05, true);
    if (!result) state.SkipWithError(result.error().message.c_str());
    kept = result ? result->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["shapes"] = static_cast<double>(kept);
}
BENCHMARK(BM_FretworkPattern)
    ->ArgsProduct({benchmark::CreateDenseRange(0, fretwork_style::kLast, 1), {200, 600}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
