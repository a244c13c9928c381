// Throughput of the exchange-file writers: the two number texts, SVG path data
// of a long outline and the STEP text of a perforated panel.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "formats/number_formats.h"
#include "formats/step_model.h"
#include "formats/svg_writer.h"

namespace kolvo::formats {
namespace {

// Measures how fast numbers, outlines and solids become text, with the inputs built before each
// timed loop. The three number benchmarks share the 4096 values made here; the fixed seed gives
// them the same sequence on each call, so their rates can be set side by side. The first formats
// into a stack buffer and the other two append to one reused string. The remaining two write a
// closed outline mixing straight edges with arcs, and a square panel with a grid of round holes.
std::vector<double> drawing_numbers() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mm(-1500.0, 1500.0);
  std::vector<double> values(4096);
  for (double& v : values) v = mm(rng);
  return values;
}

// The raw shortest decomposition, the floor under both number texts.
void BM_ToCharsShortest(benchmark::State& state) {
  const std::vector<double> values = drawing_numbers();
  // The longest shortest-form double in scientific notation takes 24 characters, such as
  // -1.2345678901234567e-308, so the conversion cannot run out of room.
  char buf[32];
  for (auto _ : state) {
    for (double v : values) {
      auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
      benchmark::DoNotOptimize(written.ptr);
    }
  }
  // Reports numbers per second rather than passes: each iteration counts as 4096 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ToCharsShortest);

void BM_SvgNumber(benchmark::State& state) {
  const std::vector<double> values = drawing_numbers();
  std::string out;
  // Room for 24 characters a number, 98304 in all, set aside before timing; clear() keeps it, so
  // the loop times formatting rather than string growth.
  out.reserve(values.size() * 24);
  for (auto _ : state) {
    out.clear();
    for (double v : values) write_svg_number(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_SvgNumber);

// Same values, buffer and loop as the SVG number benchmark, so a difference in rate comes from the
// writer.
void BM_StepReal(benchmark::State& state) {
  const std::vector<double> values = drawing_numbers();
  std::string out;
  out.reserve(values.size() * 24);
  for (auto _ : state) {
    out.clear();
    for (double v : values) write_step_real(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_StepReal);

void BM_SvgPathData(benchmark::State& state) {
  geometry::Path path;
  const int n = static_cast<int>(state.range(0));
  // Vertices lie on a circle of radius 250 about (300, 300), so that centre fits whichever edge is
  // an arc. Odd edges are arcs and even ones straight: 1000 vertices give 500 of each. `arcs`
  // needs one entry per vertex.
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    path.vertices.push_back({300 + 250 * std::cos(a), 300 + 250 * std::sin(a)});
    path.arcs.push_back(i % 2 ? geometry::EdgeArc::arc({300, 300}, false) : geometry::EdgeArc::straight());
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(write_path_data(out, path, true));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SvgPathData)->Arg(1000);

void BM_StepPerforatedPanel(benchmark::State& state) {
  const int holes_per_side = static_cast<int>(state.range(0));
  std::vector<geometry::Polygon> holes;
  for (int i = 0; i < holes_per_side; ++i) {
    // Centres sit 20 apart and 10 in from the border with radius 4, leaving 12 between
    // neighbouring holes and 6 to the edge. An argument of 10 gives 100 holes on a 200 x 200
    // panel.
    for (int j = 0; j < holes_per_side; ++j) holes.push_back(*geometry::Polygon::circle(10 + 20 * i, 10 + 20 * j, 4));
  }
  const double side = 20.0 * holes_per_side;
  auto solid = Solid::extrude(*Profile::create(*geometry::Polygon::rect(0, 0, side, side), std::move(holes)), {0, 0, 0},
                              {1, 0, 0}, {0, 0, 1}, 6);
  std::vector<Solid> solids;
  solids.push_back(std::move(solid).value());
  auto model = StepModel::create("panel", std::move(solids));
  // The model is built once above, so only the writing of its text is timed.
  for (auto _ : state) {
    auto text = model->to_step();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_StepPerforatedPanel)->Arg(10);

}  // namespace
}  // namespace kolvo::formats
