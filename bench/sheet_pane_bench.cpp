// The sheet pane with a job of 10,000 paths on 20 boards: the fetched SVG
// read, laid out as a strip and its current level flattened (`finish_fetch`,
// goal under 30 ms), and a redraw at a zoom whose level is cached but not
// shown (`redraw_sheet`, goal under 8 ms). The window and the lanes are
// stand-ins that keep nothing, so only the pane's own work is timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/app/panes/sheet_pane.h"

namespace {

using namespace kolvo;

class NullView final : public ui::SheetPaneView {
 public:
  void set_sheet_drawing(ui::SheetModel model) override { benchmark::DoNotOptimize(model.items.data()); }
  void set_sheet_transform(const ui::SheetTransform&) override {}
  void set_sheet_summary(const std::string&, bool) override {}
  void set_sheet_face(std::uint8_t, bool) override {}
  void set_sheet_stocks(const std::vector<std::string>&, std::size_t) override {}
};

// Lanes and the Qt thread drop what they are given.
class NullAccess final : public ui::ClientAccess {
 public:
  service::Executor lane(ui::LaneKind) const override { return [](service::Task) {}; }
  std::shared_ptr<const service::Executor> ui_executor() const override { return executor_; }
  std::optional<std::string> current_design_id() const override { return "bench"; }
  std::uint32_t opens_in_flight() const override { return 0; }
  std::optional<std::string> selected_stock_id() const override { return std::nullopt; }
  void show_status(const std::string&) const override {}

 private:
  std::shared_ptr<const service::Executor> executor_ =
      std::make_shared<const service::Executor>([](service::Task) {});
};

// 20 boards of 600 by 400 in a 5 by 4 grid with 10 mm gaps; on each, 500
// parts with a rounded corner, their engravings and the board's skeleton.
std::string big_sheet() {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 3040 1630'>";
  for (int board = 0; board < 20; ++board) {
    const double bx = (board % 5) * 610.0, by = (board / 5) * 410.0;
    svg += "<path class='skeleton' d='M" + std::to_string(bx) + " " + std::to_string(by) + " h600 v400 h-600 Z'/>";
    for (int part = 0; part < 499; ++part) {
      const double x = bx + 2 + (part % 25) * 23.9, y = by + 2 + (part / 25) * 19.9;
      const std::string at = std::to_string(x) + " " + std::to_string(y);
      svg += "<path class='cut item-" + std::to_string(part % 7) + " part-side' d='M" + at +
             " h18 a3 3 0 0 1 3 3 v12 h-21 Z'/>";
    }
  }
  return svg + "</svg>";
}

std::shared_ptr<ui::SheetPane> pane() {
  auto sheet = std::make_shared<ui::SheetPane>(client::Client::create("http://127.0.0.1:9"),
                                               std::make_shared<NullAccess>(), std::make_shared<NullView>());
  sheet->self = sheet;
  sheet->sheet_w = 600;
  sheet->sheet_l = 400;
  ui::sheet_viewport_resized(*sheet, 1200, 900);
  return sheet;
}

ui::FetchedSheet fetched(const ui::SvgSheet& read) {
  ui::FetchedSheet out;
  out.sheet = read;
  out.sizing.parts = 7;
  out.sizing.pieces = 9980;
  out.sizing.board_use.assign(20, 0.8);
  return out;
}

void BM_FinishFetch(benchmark::State& state) {
  const std::string svg = big_sheet();
  auto sheet = pane();
  for (auto _ : state) {
    auto read = ui::parse_svg_sheet(svg);
    if (!read) state.SkipWithError(read.error().message.c_str());
    {
      std::lock_guard guard(sheet->lock);
      sheet->fetch_in_flight = true;
    }
    ui::finish_fetch(*sheet, "bench", fetched(*read));
  }
  state.counters["paths"] = static_cast<double>(sheet->drawing ? sheet->drawing->paths.size() : 0);
}
BENCHMARK(BM_FinishFetch)->Unit(benchmark::kMillisecond);

// The read alone, the largest share of the install.
void BM_ReadSheet(benchmark::State& state) {
  const std::string svg = big_sheet();
  for (auto _ : state) {
    auto read = ui::parse_svg_sheet(svg);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadSheet)->Unit(benchmark::kMillisecond);

void BM_RedrawAtANewLevel(benchmark::State& state) {
  auto sheet = pane();
  {
    std::lock_guard guard(sheet->lock);
    sheet->fetch_in_flight = true;
  }
  ui::finish_fetch(*sheet, "bench", fetched(ui::parse_svg_sheet(big_sheet()).value()));
  {
    std::lock_guard guard(sheet->lock);
    sheet->level_cache.insert_or_assign(0, ui::flatten_sheet_paths(*sheet->geometry, 0));
    sheet->level_cache.insert_or_assign(1, ui::flatten_sheet_paths(*sheet->geometry, 1));
  }
  bool finer = false;
  for (auto _ : state) {
    {
      // Between two cached levels, so every redraw builds the model afresh.
      std::lock_guard guard(sheet->lock);
      finer = !finer;
      sheet->zoom = finer ? 2.5 : 1.5;
    }
    ui::redraw_sheet(*sheet);
  }
}
BENCHMARK(BM_RedrawAtANewLevel)->Unit(benchmark::kMillisecond);

}  // namespace
