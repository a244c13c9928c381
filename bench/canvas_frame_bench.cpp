// The GL canvas's costs: uploading a large sheet (100,000 line pieces and
// 10,000 filled areas), a pan frame of that sheet (only the 48-byte view
// uniform changes), and a turning 3-D frame of a 200,000-triangle solid.
// Every iteration ends with glFinish, so the times include the GPU's work.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" canvas_frame_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_gl_qt.h"
#include "ui/canvas/canvas_widget_qt.h"
#include "ui/shell/application.h"

namespace {

using namespace kolvo::ui::canvas;

constexpr int kWidth = 1024, kHeight = 768;
constexpr ClearColor kClear{253.0 / 255, 253.0 / 255, 253.0 / 255, 1};

// One shown canvas for the whole run, its context current while a benchmark
// draws, with the canvas told it paints (as inside the widget's paint).
struct Stage {
  std::unique_ptr<CanvasWidget> widget;

  Stage() {
    if (!kolvo::ui::shell::create_application("Kolvo", "kolvo-bench", "", "xcb")) {
      std::fprintf(stderr, "the canvas benchmark needs a display\n");
      std::exit(1);
    }
    widget = std::make_unique<CanvasWidget>(CanvasCallbacks{});
    widget->resize(kWidth, kHeight);
    widget->show();
    QElapsedTimer waited;
    waited.start();
    while (widget->canvas() == nullptr && waited.elapsed() < 10000) QCoreApplication::processEvents();
    if (widget->canvas() == nullptr) {
      std::fprintf(stderr, "the canvas has no context: %s\n", widget->failure().c_str());
      std::exit(1);
    }
  }

  Canvas& begin() {
    widget->makeCurrent();
    gl::set_painting(*widget->canvas(), true);
    return *widget->canvas();
  }
  void end() {
    gl::set_painting(*widget->canvas(), false);
    widget->doneCurrent();
  }
  static void finish() { QOpenGLContext::currentContext()->functions()->glFinish(); }
};

Stage& stage() {
  static Stage s;
  return s;
}

struct Sheet {
  std::optional<VertexBatch> lines;
  FillsItem fills;
};

// A grid of parts: each a square area (two stencil triangles, a six-vertex
// cover) and ten outline pieces round about.
Sheet upload_sheet(Canvas& canvas) {
  std::vector<LinePiece> pieces;
  pieces.reserve(100000);
  std::vector<FillVertex> vertices;
  vertices.reserve(10000 * 12);
  Sheet sheet;
  sheet.fills.batch.ranges.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    const float x = float(i % 100) * 10, y = float(i / 100) * 10;
    const std::array<std::uint8_t, 4> color{120, 160, 220, 255};
    FillRange range;
    range.stencil_start = static_cast<std::uint32_t>(vertices.size());
    for (auto [px, py] : {std::pair{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y}, {x + 8, y + 8}, {x, y + 8}}) {
      vertices.push_back({px, py, color});
    }
    range.stencil_end = range.cover_start = static_cast<std::uint32_t>(vertices.size());
    for (auto [px, py] : {std::pair{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y}, {x + 8, y + 8}, {x, y + 8}}) {
      vertices.push_back({px, py, color});
    }
    range.cover_end = static_cast<std::uint32_t>(vertices.size());
    sheet.fills.batch.ranges.push_back(range);
    for (int k = 0; k < 10; ++k) {
      const float a = float(k) * 0.628f;
      pieces.push_back({x + 4 + 4 * std::cos(a), y + 4 + 4 * std::sin(a), x + 4 + 4 * std::cos(a + 0.628f),
                        y + 4 + 4 * std::sin(a + 0.628f), {40, 40, 40, 255}, 1.5f});
    }
  }
  sheet.lines = canvas.upload_vertices(line_piece_bytes(pieces), pieces.size());
  sheet.fills.batch.vertices = canvas.upload_vertices(fill_vertex_bytes(vertices), vertices.size());
  return sheet;
}

void BM_UploadSheet(benchmark::State& state) {
  Canvas& canvas = stage().begin();
  for (auto _ : state) {
    Sheet sheet = upload_sheet(canvas);
    Stage::finish();
    benchmark::DoNotOptimize(sheet.lines);
  }
  stage().end();
}
BENCHMARK(BM_UploadSheet)->Unit(benchmark::kMillisecond);

void BM_PanFrame(benchmark::State& state) {
  Canvas& canvas = stage().begin();
  const Sheet sheet = upload_sheet(canvas);
  DrawList list;
  list.width = kWidth;
  list.height = kHeight;
  list.surface_size = {kWidth, kHeight};
  list.zoom = 0.75;
  list.pan_y = kHeight;
  list.show_marked = true;
  list.items.push_back(sheet.fills);
  list.items.push_back(LinesItem{sheet.lines});
  int step = 0;
  for (auto _ : state) {
    list.pan_x = -double(step++ % 200);
    canvas.draw_frame(list, kClear);
    Stage::finish();
  }
  stage().end();
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

// A 200,000-triangle solid: a wavy sheet of 100,000 quads.
std::vector<float> large_mesh() {
  std::vector<float> values;
  values.reserve(200000 * 9);
  const int n = 316;  // 316 × 316 quads ≈ 100,000
  const auto z = [](int i, int j) { return 0.05f * std::sin(float(i) * 0.2f) * std::cos(float(j) * 0.2f); };
  for (int i = 0; i < n && values.size() < 200000 * 9; ++i) {
    for (int j = 0; j < n && values.size() < 200000 * 9; ++j) {
      const float x0 = float(i) / n - 0.5f, x1 = float(i + 1) / n - 0.5f;
      const float y0 = float(j) / n - 0.5f, y1 = float(j + 1) / n - 0.5f;
      for (float v : {x0, y0, z(i, j), x1, y0, z(i + 1, j), x1, y1, z(i + 1, j + 1), x0, y0, z(i, j), x1, y1,
                      z(i + 1, j + 1), x0, y1, z(i, j + 1)}) {
        values.push_back(v);
      }
    }
  }
  return values;
}

void BM_SolidFrame(benchmark::State& state) {
  Canvas& canvas = stage().begin();
  const auto mesh = canvas.upload_mesh(large_mesh());
  SceneParams params;
  params.ambient = 110.0f / 255;
  params.color = 215u | (185u << 8) | (140u << 16) | (255u << 24);
  params.lamp = {-1, 2, 1};
  // Perspective onto GL depth, the sheet 2.4 units in front of the eye.
  const float f = 3.7320508f, aspect = float(kWidth) / kHeight, n = 0.1f, far = 100000.0f;
  params.projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0, 2 * far * n / (n - far), 0};
  int step = 0;
  for (auto _ : state) {
    const float a = float(step++) * 0.01f, c = std::cos(a), s = std::sin(a);
    params.model_view = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, -2.4f, 1};
    canvas.draw_solid(&*mesh, params, kWidth, kHeight, kClear);
    Stage::finish();
  }
  state.counters["triangles"] = double(mesh->count() / 3);
  stage().end();
}
BENCHMARK(BM_SolidFrame)->Unit(benchmark::kMillisecond);

}  // namespace
