// The GL canvas's costs: uploading a large sheet (100,000 line pieces and
// 10,000 filled areas), a pan frame of that sheet (only the 48-byte view
// uniform changes), and a turning 3-D frame of a 200,000-triangle solid.
// Every iteration ends with glFinish, so the times include the GPU's work.
//
// Then a sheet of about 200 real pieces (the landed twenty-item design's
// boards drawn side by side until they hold 200 pieces, through the sheet
// window's own draw list and meshes): its pan frame in the canvas alone, the
// same zoomed in four times (the fitted level's meshes, as a wheel shows them
// until the finer level is ready), and its pan frame as the user sees it, in
// a window of the program's size with a column of ordinary widgets beside the
// canvas, from the frame asked for to the window's composition swapped onto
// the screen.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" canvas_frame_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/landed_design.h"
#include "export/panel_svg/panel_svg.h"
#include "server/designs/rebuild/rebuild.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_gl_qt.h"
#include "ui/canvas/canvas_widget_qt.h"
#include "ui/core/sheet_drawing.h"
#include "ui/core/sheet_levels.h"
#include "ui/core/sheet_svg.h"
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


// ---- A sheet of 200 pieces ------------------------------------------------

constexpr int kWantedPieces = 200;

// The landed design's sheet as the sheet pane hands it to the window, its
// boards repeated side by side until they hold `kWantedPieces` pieces, at the
// level the fitted view draws.
struct PieceSheet {
  kolvo::ui::SheetModel model;
  std::size_t pieces = 0;
  std::string failure;
};

const PieceSheet& piece_sheet() {
  static const PieceSheet made = [] {
    PieceSheet out;
    auto landed = kolvo::bench_support::land_twenty_item_design(600.0, 400.0);
    if (!landed) {
      out.failure = landed.error().message;
      return out;
    }
    auto job = kolvo::server::await_stock_job(*(*landed)->session, std::nullopt);
    if (!job) {
      out.failure = job.error().text();
      return out;
    }
    auto svg = kolvo::exporting::write_panel_svg(**job, (*job)->sheet.keep_stock, (*job)->sheet.cut_width, nullptr);
    if (!svg) {
      out.failure = "the sheet was not drawn";
      return out;
    }
    auto sheet = kolvo::ui::parse_svg_sheet(*svg);
    if (!sheet) {
      out.failure = sheet.error().message;
      return out;
    }
    kolvo::ui::SheetDrawingOptions options;
    options.board_width = 600.0;
    options.board_length = 400.0;
    const kolvo::ui::SheetDrawing drawing = kolvo::ui::build_sheet_drawing(*sheet, options);
    const std::size_t per_copy = (*job)->parts.size();
    const std::size_t copies = per_copy == 0 ? 1 : (kWantedPieces + per_copy - 1) / per_copy;
    out.pieces = per_copy * copies;
    const double fitted = 0.95 * std::min(kWidth / (double(copies) * (drawing.total_width + 5.0)),
                                          kHeight / std::max(drawing.total_length, 1.0));
    const kolvo::ui::FlattenedSheet flat =
        kolvo::ui::flatten_sheet_paths(drawing.paths, kolvo::ui::detail_level(fitted));
    for (std::size_t copy = 0; copy < copies; ++copy) {
      const double shift = double(copy) * (drawing.total_width + 5.0);
      for (kolvo::ui::DrawnBoard board : drawing.boards) {
        board.x += shift;
        out.model.boards.push_back(board);
      }
      for (std::size_t i = 0; i < drawing.paths.size() && i < flat.polylines.size(); ++i) {
        const kolvo::ui::DrawnPath& path = drawing.paths[i];
        kolvo::ui::SheetItem item{flat.polylines[i], path.colour, path.filled};
        for (kolvo::ui::PathPolyline& line : item.polylines) {
          for (std::size_t k = 0; k + 1 < line.size(); k += 2) {
            line[k] += path.dx + shift;
            line[k + 1] += path.dy;
          }
        }
        out.model.items.push_back(std::move(item));
      }
      for (auto [x, y] : drawing.tab_points) out.model.tabs.emplace_back(x + shift, y);
    }
    return out;
  }();
  return made;
}

// The view that fits the whole strip into a window of this size.
void fit_view(DrawList& list, const kolvo::ui::SheetModel& model, double width, double height) {
  double max_x = 1, max_y = 1;
  for (const kolvo::ui::DrawnBoard& b : model.boards) {
    max_x = std::max(max_x, b.x + b.width);
    max_y = std::max(max_y, b.y + b.length);
  }
  list.zoom = 0.95 * std::min(width / max_x, height / max_y);
  list.pan_x = 0.025 * width;
  list.pan_y = 0.025 * height;
}

std::uint64_t segment_count(const std::vector<DrawItem>& meshes) {
  std::uint64_t segments = 0;
  for (const DrawItem& mesh : meshes) {
    if (const auto* lines = std::get_if<LinesItem>(&mesh); lines != nullptr && lines->pieces) {
      segments += lines->pieces->count();
    }
  }
  return segments;
}

// Pan frames of the 200-piece sheet, `magnified` times the fitted zoom about
// the middle of the window.
void pan_frames_of_200_pieces(benchmark::State& state, double magnified) {
  const PieceSheet& sheet = piece_sheet();
  if (!sheet.failure.empty()) {
    state.SkipWithError(sheet.failure.c_str());
    return;
  }
  Canvas& canvas = stage().begin();
  DrawList list;
  list.width = kWidth;
  list.height = kHeight;
  list.surface_size = {kWidth, kHeight};
  list.show_marked = true;
  list.items = kolvo::ui::bridge::build_sheet_meshes(kolvo::ui::bridge::build_sheet_draw_list(sheet.model, {}), canvas);
  fit_view(list, sheet.model, kWidth, kHeight);
  list.zoom *= magnified;
  list.pan_x = kWidth / 2.0 - (kWidth / 2.0 - list.pan_x) * magnified;
  list.pan_y = kHeight / 2.0 - (kHeight / 2.0 - list.pan_y) * magnified;
  const double pan_x = list.pan_x;
  int step = 0;
  for (auto _ : state) {
    list.pan_x = pan_x - double(step++ % 50);
    canvas.draw_frame(list, kClear);
    Stage::finish();
  }
  state.counters["pieces"] = double(sheet.pieces);
  state.counters["segments"] = double(segment_count(list.items));
  stage().end();
}

void BM_PanFrameOf200Pieces(benchmark::State& state) { pan_frames_of_200_pieces(state, 1); }
BENCHMARK(BM_PanFrameOf200Pieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four times closer: most of the sheet off screen.
void BM_ZoomedPanFrameOf200Pieces(benchmark::State& state) { pan_frames_of_200_pieces(state, 4); }
BENCHMARK(BM_ZoomedPanFrameOf200Pieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// A window of the program's size: a column of fields and labels beside the
// sheet's canvas, which draws `list` on every paint.
struct SheetWindowStage {
  std::unique_ptr<QWidget> window;
  CanvasWidget* canvas_widget = nullptr;
  DrawList list;
  bool meshes_made = false;

  SheetWindowStage() {
    stage();  // the application
    window = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(window.get());
    auto* column = new QVBoxLayout();
    for (int i = 0; i < 12; ++i) {
      column->addWidget(new QLabel(QStringLiteral("Field %1").arg(i), window.get()));
      auto* field = new QDoubleSpinBox(window.get());
      field->setRange(0, 10000);
      field->setValue(100 + i);
      column->addWidget(field);
    }
    column->addStretch(1);
    row->addLayout(column, 0);
    CanvasCallbacks callbacks;
    callbacks.on_paint = [this](Canvas& canvas) {
      const PieceSheet& sheet = piece_sheet();
      if (!meshes_made) {
        list.items =
            kolvo::ui::bridge::build_sheet_meshes(kolvo::ui::bridge::build_sheet_draw_list(sheet.model, {}), canvas);
        meshes_made = true;
      }
      const double ratio = canvas_widget->devicePixelRatioF();
      list.width = canvas_widget->width();
      list.height = canvas_widget->height();
      list.surface_size = {physical_pixels(list.width, ratio), physical_pixels(list.height, ratio)};
      canvas.draw_frame(list, kClear);
    };
    canvas_widget = new CanvasWidget(std::move(callbacks), window.get());
    canvas_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(canvas_widget, 1);
    
    window->resize(1280, 960);
    window->show();
    wait_for([this] { return canvas_widget->canvas() != nullptr && canvas_widget->frames_presented() > 0; });
    list.show_marked = true;
    fit_view(list, piece_sheet().model, canvas_widget->width(), canvas_widget->height());
  }

  static bool wait_for(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }

  // One frame asked for and waited for until the window swapped it.
  bool frame() {
    const int before = canvas_widget->frames_presented();
    canvas_widget->request_frame();
    return wait_for([&] { return canvas_widget->frames_presented() > before; });
  }
};

void BM_WindowPanFrameOf200Pieces(benchmark::State& state) {
  const PieceSheet& sheet = piece_sheet();
  if (!sheet.failure.empty()) {
    state.SkipWithError(sheet.failure.c_str());
    return;
  }
  static SheetWindowStage window;
  window.frame();
  const double pan_x = window.list.pan_x;
  int step = 0;
  for (auto _ : state) {
    window.list.pan_x = pan_x - double(step++ % 50);
    if (!window.frame()) {
      state.SkipWithError("the window swapped no frame within 10 s");
      return;
    }
  }
  state.counters["pieces"] = double(sheet.pieces);
  state.counters["segments"] = double(segment_count(window.list.items));
  state.counters["canvas_width"] = double(window.canvas_widget->width());
  // The picture, to compare builds by eye.
  if (const char* picture = std::getenv("KOLVO_BENCH_PICTURE"); picture != nullptr && *picture != '\0') {
    // At the fitted view, whatever the number of frames run.
    window.list.pan_x = pan_x;
    window.frame();
    window.canvas_widget->grabFramebuffer().save(QString::fromUtf8(picture));
  }
}
BENCHMARK(BM_WindowPanFrameOf200Pieces)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
