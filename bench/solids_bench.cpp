// The 3-D model and STEP model of a 40-copy item: eight kinds of panel (vent
// slots, a round cut-out, a groove pocket, an engraved label of short strokes
// and a ring) five times each. Goals: build_solid_model under 300 ms cold and
// under 10 ms with the panel meshes cached; write_step_model under 50 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "assembly/solids/item_step.h"
#include "assembly/solids/solid_model.h"

namespace {

using namespace kolvo;
using geometry::Polygon;

// The kind sets only the width, from 200 for kind 0 to 340 for kind 7. The slots, groove and label
// stay put, and the round features move with the right edge.
std::shared_ptr<const part::PartGeometry> panel(int kind) {
  const double w = 200 + 20 * kind, h = 120;
  part::PartGeometry part("panel " + std::to_string(kind), Polygon::rect(0, 0, w, h).value(), 6);
  for (int i = 0; i < 6; ++i) part.holes.push_back(Polygon::rect(20 + 12.0 * i, 20, 6, 40).value());
  part.holes.push_back(Polygon::circle(w - 40, 60, 15).value());
  // The groove goes half way into the 6 mm panel and spans y 90 to 96, so it ends short of the
  // label strokes, which start at y 100.
  part.pockets.push_back(part::Pocket{std::nullopt, Polygon::rect(0, 90, w, 6).value(), 3, true, false});
  for (int letter = 0; letter < 12; ++letter) {
    const double x = 20 + 6.0 * letter;
    part.score_paths.push_back(part::path_from_points({{x, 100}, {x + 2, 108}, {x + 4, 100}}));
  }
  // The ring shares the cut-out's centre but has radius 20 against 15, so it is engraved on
  // material, 5 mm outside the hole's edge.
  part.engrave_contours.push_back(Polygon::circle(w - 40, 60, 20).value());
  return std::make_shared<const part::PartGeometry>(std::move(part));
}

std::vector<part::PlacedPart> forty_copies() {
  std::vector<part::PlacedPart> parts;
  for (int kind = 0; kind < 8; ++kind) {
    // Made once for each kind: its five copies point to the same geometry, so 40 parts hold only
    // eight shapes.
    auto piece = panel(kind);
    for (int copy = 0; copy < 5; ++copy) {
      part::Frame3 frame;
      // A running number keeps the copies apart: copy 3 of kind 2 is number 13 and sits at 130.
      frame.origin = {0, 0, 10.0 * (kind * 5 + copy)};
      if (copy % 2 == 1) frame.u = {-1, 0, 0};  // every other copy mirrored
      parts.push_back({"shelf " + std::to_string(kind * 5 + copy), piece, frame});
    }
  }
  return parts;
}

void BM_SolidModelCold(benchmark::State& state) {
  const auto parts = forty_copies();
  std::size_t triangles = 0;
  for (auto _ : state) {
    // Cleared in every pass, since the build below would otherwise leave its meshes for the next
    // one. The clearing itself is timed too.
    assembly::clear_solid_cache();
    assembly::clear_triangulation_cache();
    auto model = assembly::build_solid_model(parts);
    if (!model) state.SkipWithError(model.error().message.c_str());
    // SkipWithError does not leave the loop body, so a failed model still reaches this line and
    // must not be read.
    triangles = model ? model->size() : 0;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_SolidModelCold)->Unit(benchmark::kMillisecond);

void BM_SolidModelCached(benchmark::State& state) {
  const auto parts = forty_copies();
  (void)assembly::build_solid_model(parts);
  // The untimed build above has filled the caches, and nothing here empties them, so the first
  // timed pass is already a cached one.
  for (auto _ : state) {
    auto model = assembly::build_solid_model(parts);
    if (!model) state.SkipWithError(model.error().message.c_str());
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_SolidModelCached)->Unit(benchmark::kMillisecond);

void BM_WriteStepModel(benchmark::State& state) {
  const auto parts = forty_copies();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = assembly::write_step_model("shelving", parts);
    if (!text) state.SkipWithError(text.error().message.c_str());
    bytes = text ? text->size() : 0;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteStepModel)->Unit(benchmark::kMillisecond);

}  // namespace
