// One drag step over a hand-made layout of 500 placed pieces on ten boards:
// the pointer moves, and the Layout tab's panel and the overlay of every
// placed piece (each outline turned onto its board) are rebuilt and handed
// to the (recording) window. Goal: under 8 ms per step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "service/deferred_join.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/testing/test_model.h"

namespace {

using namespace kolvo;

// A 60 by 40 outline with notches, 24 corners.
std::string notched_outline() {
  std::string d = "M0 0";
  for (int i = 1; i <= 5; ++i) d += " L" + std::to_string(i * 10) + " " + std::to_string(i % 2 ? 0 : 3);
  d += " L60 0 L60 40";
  for (int i = 5; i >= 1; --i) d += " L" + std::to_string(i * 10) + " " + std::to_string(i % 2 ? 40 : 37);
  return d + " L0 40 Z";
}

void BM_DragStepOver500Pieces(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kolvo-bench-layout-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    ui::testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder);
    ui::LayoutPane& pane = *t.model->layout;
    {
      std::lock_guard guard(pane.lock);
      client::LayoutView layout;
      layout.mode = "manual";
      layout.gap = 3;
      const std::string path = notched_outline();
      for (int b = 0; b < 10; ++b) {
        layout.boards.push_back({b, 600, 400});
        pane.board_origins.emplace_back(0.0, b * 405.0);
      }
      for (int i = 0; i < 500; ++i) {
        client::LayoutPlacement p;
        p.piece_id = client::PieceKey(std::to_string(i / 4) + "/side#" + std::to_string(i % 4));
        p.board = i / 50;
        p.x = (i % 50 % 8) * 70.0;
        p.y = (i % 50 / 8) * 60.0;
        p.rotation_deg = (i % 4) * 90;
        p.valid = i % 7 != 0;
        layout.placements.push_back(p);
        pane.outline_cache.insert_or_assign(p.piece_id.text(), ui::PieceOutline{p.piece_id.text(), 60, 40, path});
      }
      pane.board_width = 600;
      pane.board_length = 400;
      pane.layout = std::move(layout);
    }
    pane.set_zoom(2);
    if (!pane.press({5.0, 395.0})) state.SkipWithError("the first piece was not hit");
    double x = 5.0;
    for (auto _ : state) {
      x += 0.5;
      pane.drag_to({x, 390.0});
      t.window->sheet_pieces.clear();
      t.window->layout_tabs.clear();
      t.log->clear();
    }
  }
  kolvo::service::join_deferred_threads();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DragStepOver500Pieces)->Unit(benchmark::kMillisecond);

}  // namespace
