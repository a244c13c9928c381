// The engrave layer of one part whose filled rings are many: 100,000 small
// squares on a grid inside one frame (an artwork of dots), and the modules of
// a version-40 QR code (2,900 bytes). Goal: the QR code's layer under 0.2 s.
// Counter: ring-in-ring tests per ring (about one: each ring against the rings
// whose boxes hold its first vertex, not against every other ring).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "export/boards/board_layers.h"
#include "product/decals_mounts.h"

namespace kolvo::exporting {
namespace {

geometry::Polygon square(double x, double y, double side) { return geometry::Polygon::rect(x, y, side, side).value(); }

void time_layer(benchmark::State& state, const part::PartGeometry& part) {
  const LayerContext context{"plate.0", "", nullptr, 1000};
  const std::uint64_t before = fill_ring_containment_tests();
  for (auto _ : state) {
    formats::SvgWriter writer(1000, 1000);
    auto written = write_engrave_layer(writer, part, context, nullptr);
    if (!written) return state.SkipWithError(written.error().text().c_str());
    benchmark::DoNotOptimize(writer.body().size());
  }
  const double rings = static_cast<double>(part.fill_areas.size()) * static_cast<double>(state.iterations());
  state.counters["rings"] = static_cast<double>(part.fill_areas.size());
  state.counters["tests_per_ring"] = static_cast<double>(fill_ring_containment_tests() - before) / rings;
}

void BM_EngraveLayerOfManyRings(benchmark::State& state) {
  const auto side = static_cast<int>(state.range(0));
  part::PartGeometry part("plate", square(-2, -2, 1004), 6);
  part.fill_areas.push_back(square(-1, -1, 1002));
  for (int row = 0; row < side; ++row)
    for (int col = 0; col < side; ++col) part.fill_areas.push_back(square(col * 3.0, row * 3.0, 2.0).reversed());
  time_layer(state, part);
}
BENCHMARK(BM_EngraveLayerOfManyRings)->Arg(100)->Arg(317)->Unit(benchmark::kMillisecond);

void BM_EngraveLayerOfQrVersion40(benchmark::State& state) {
  const std::string unit = "https://example.org/000000/";
  std::string payload;
  while (payload.size() < 2900) payload += unit;
  payload.resize(2900);
  part::PartGeometry plate("plate", square(0, 0, 300), 6);
  const std::vector<document::Decal> decals = {
      document::Decal::create("plate", "qr", payload, 150, 150, 180, 180, 0, "qr")};
  auto drawn = product::apply_decals({part::CutListEntry{std::move(plate), 1}}, decals, product::CurveFit{});
  if (!drawn) return state.SkipWithError(drawn.error().message.c_str());
  time_layer(state, drawn->front().geometry);
}
BENCHMARK(BM_EngraveLayerOfQrVersion40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvo::exporting
