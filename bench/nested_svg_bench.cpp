// The CAM export's reading of a large panel SVG: 5,000 cut paths in about
// 5 MB of text (500 plates with an outline and seven cutouts, 500 small
// parts each standing in a plate's first cutout with a hole of their own, and
// one long engrave path per plate that the reading skips). The goal: reading
// the shapes, finding the enclosing cutouts and ordering the parts together
// under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "server/cam/nested/cutting_order.h"
#include "server/cam/nested/nested_shapes.h"

namespace {

void polygon(std::string& out, double cx, double cy, double rx, double ry, int vertices) {
  char buffer[64];
  for (int k = 0; k < vertices; ++k) {
    const double a = 2 * M_PI * k / vertices;
    std::snprintf(buffer, sizeof buffer, "%s %.3f %.3f", k == 0 ? "M" : " L", cx + rx * std::cos(a), cy + ry * std::sin(a));
    out += buffer;
  }
  out += " Z";
}

void cut_path(std::string& out, const std::string& class_text, const std::string& id, double cx, double cy, double rx,
              double ry, int vertices) {
  out += "    <path class=\"" + class_text + "\" id=\"" + id + "\" d=\"";
  polygon(out, cx, cy, rx, ry, vertices);
  out += "\"/>\n";
}

std::string large_panel() {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 5000 2000\" width=\"5000mm\" height=\"2000mm\">\n";
  for (int i = 0; i < 500; ++i) {
    const double x = 100.0 * (i % 50) + 50, y = 200.0 * (i / 50) + 100;
    const std::string plate = "a" + std::to_string(i), small = "b" + std::to_string(i);
    svg += "  <g class=\"cut\">\n";
    cut_path(svg, "cut contour_outside plate part-" + plate, plate + "-outline", x, y, 45, 95, 64);
    for (int h = 0; h < 7; ++h) {
      const std::string cls = "cut contour_inside plate part-" + plate + (h % 2 ? " holdtabs-auto hta-small" : " pocket-fully");
      cut_path(svg, cls, plate + "-cut-" + std::to_string(h), x, y - 80 + 25 * h, 12, 10, 24);
    }
    cut_path(svg, "cut contour_outside small part-" + small, small + "-outline", x, y - 80, 6, 5, 16);
    cut_path(svg, "cut contour_inside small part-" + small + " pocket-fully", small + "-cut-0", x, y - 80, 2, 2, 8);
    svg += "  </g>\n  <path class=\"engrave part-" + plate + " blk-label\" id=\"" + plate + "-engrave-0\" d=\"";
    polygon(svg, x, y, 30, 60, 250);
    svg += "\"/>\n";
  }
  return svg + "</svg>\n";
}

const std::string& panel() {
  static const std::string text = large_panel();
  return text;
}

void BM_ReadNestedShapes(benchmark::State& state) {
  const std::string& text = panel();
  for (auto _ : state) benchmark::DoNotOptimize(kolvo::server::read_nested_shapes(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_EnclosingCutoutIds(benchmark::State& state) {
  const auto shapes = kolvo::server::read_nested_shapes(panel());
  for (auto _ : state) benchmark::DoNotOptimize(kolvo::server::enclosing_cutout_ids(shapes));
}

void BM_PartCuttingOrder(benchmark::State& state) {
  const auto shapes = kolvo::server::read_nested_shapes(panel());
  for (auto _ : state) benchmark::DoNotOptimize(kolvo::server::part_cutting_order(shapes));
}

// What the operation tree asks of one panel: the goal is under 100 ms.
void BM_WholePanel(benchmark::State& state) {
  const std::string& text = panel();
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["cut_paths"] = static_cast<double>(kolvo::server::read_nested_shapes(text).size());
  for (auto _ : state) {
    const auto shapes = kolvo::server::read_nested_shapes(text);
    benchmark::DoNotOptimize(kolvo::server::enclosing_cutout_ids(shapes));
    benchmark::DoNotOptimize(kolvo::server::part_cutting_order(text));
  }
}

BENCHMARK(BM_ReadNestedShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnclosingCutoutIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartCuttingOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePanel)->Unit(benchmark::kMillisecond);

}  // namespace
