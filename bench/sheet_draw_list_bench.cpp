// The sheet window's work after a re-nest lands: the landed twenty-item
// design's sheet (front, as the server draws it) read, laid out as a strip
// and flattened once before timing; each iteration builds the draw list from
// the drawn model and packs every batch's mesh bytes, as the paint does
// before its upload. Counters: batches and mesh bytes. Here (Release, a
// 15-core machine under a load of about 10): 0.33 ms for 4 boards, 2533
// items, 10 batches and 454 kB of mesh bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/landed_design.h"
#include "export/panel_svg/panel_svg.h"
#include "server/designs/rebuild/rebuild.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/core/sheet_drawing.h"
#include "ui/core/sheet_levels.h"
#include "ui/core/sheet_svg.h"

namespace {

using namespace kolvo;

void BM_SheetDrawListOfTheLandedDesign(benchmark::State& bench) {
  auto made = bench_support::land_twenty_item_design(600.0, 400.0);
  if (!made) {
    bench.SkipWithError(made.error().message.c_str());
    return;
  }
  auto job = server::await_stock_job(*(*made)->session, std::nullopt);
  if (!job) {
    bench.SkipWithError(job.error().text().c_str());
    return;
  }
  auto svg = exporting::write_panel_svg(**job, (*job)->sheet.keep_stock, (*job)->sheet.cut_width, nullptr);
  if (!svg) {
    bench.SkipWithError("the sheet was not drawn");
    return;
  }
  auto sheet = ui::parse_svg_sheet(*svg);
  if (!sheet) {
    bench.SkipWithError(sheet.error().message.c_str());
    return;
  }
  ui::SheetDrawingOptions options;
  options.board_width = 600.0;
  options.board_length = 400.0;
  const ui::SheetDrawing drawing = ui::build_sheet_drawing(*sheet, options);
  const ui::FlattenedSheet flat = ui::flatten_sheet_paths(drawing.paths, 0);
  // The model as the sheet pane hands it over: each path moved onto its board.
  ui::SheetModel model;
  model.boards = drawing.boards;
  model.tabs = drawing.tab_points;
  for (std::size_t i = 0; i < drawing.paths.size() && i < flat.polylines.size(); ++i) {
    const ui::DrawnPath& path = drawing.paths[i];
    ui::SheetItem item{flat.polylines[i], path.colour, path.filled};
    for (ui::PathPolyline& line : item.polylines) {
      for (std::size_t k = 0; k + 1 < line.size(); k += 2) {
        line[k] += path.dx;
        line[k + 1] += path.dy;
      }
    }
    model.items.push_back(std::move(item));
  }

  std::size_t batches = 0;
  std::uint64_t bytes = 0;
  for (auto _ : bench) {
    const ui::bridge::SheetDrawList list = ui::bridge::build_sheet_draw_list(model, {});
    batches = list.batches.size();
    bytes = 0;
    for (const ui::bridge::SheetBatch& batch : list.batches) {
      if (const auto* fills = std::get_if<ui::bridge::FillItems>(&batch)) {
        bytes += ui::canvas::fill_vertex_bytes(ui::bridge::fill_mesh_data(*fills).vertices).size();
      } else {
        bytes += ui::canvas::line_piece_bytes(std::get<ui::bridge::StrokeSegments>(batch).segments).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  bench.counters["boards"] = static_cast<double>(model.boards.size());
  bench.counters["items"] = static_cast<double>(model.items.size());
  bench.counters["batches"] = static_cast<double>(batches);
  bench.counters["mesh_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SheetDrawListOfTheLandedDesign)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
