// The per-board export of a two-sided job: 5 pinned boards of 60 pieces, each
// piece with a hole, its corners rounded, and an engraved back face, scored
// front and back, so every board writes its pins file and a back file with the
// veneer scoring and back engraving of every part. Goal: under 200 ms for the
// five boards.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "export/boards/board_files.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace {

using namespace kolvo;

std::vector<part::JobPart> pieces() {
  std::vector<part::JobPart> out;
  for (int i = 0; i < 60; ++i) {
    part::PartGeometry g("plate", geometry::Polygon::rect(0, 0, 60, 40).value(), 6);
    g.holes.push_back(geometry::Polygon::circle(15, 20, 6)->reversed());
    g.holes.push_back(geometry::Polygon::rect(35, 10, 15, 20)->reversed());
    for (int h = 0; h < 2; ++h) {
      g.holes_groups.emplace_back();
      g.block_tokens.push_back(0);
      g.glyph_tokens.push_back(0);
    }
    g.back = std::make_unique<part::PartGeometry>("plate", geometry::Polygon::rect(0, 0, 60, 40).value(), 6);
    for (int k = 0; k < 8; ++k) {
      g.back->fill_areas.push_back(geometry::Polygon::rect(5 + 6 * k, 32, 4, 5).value());
      g.back->fill_groups.push_back("text");
      g.back->fill_tokens.push_back(static_cast<std::uint32_t>(k));
    }
    g.back->engrave_contours.push_back(geometry::Polygon::rect(3, 3, 54, 34).value());
    out.push_back({"item-0 product-plate", "0/plate#" + std::to_string(i),
                   std::make_shared<const part::PartGeometry>(std::move(g)), nullptr});
  }
  return out;
}

std::vector<nest::Placement> placements() {
  std::vector<nest::Placement> out;
  for (int i = 0; i < 60; ++i) out.push_back({20.0 + 75 * (i % 10), 40.0 + 55 * (i / 10), i, i % 2});
  return out;
}

std::vector<document::BoardMark> pin_marks() {
  std::vector<document::BoardMark> marks;
  for (const double x : {100.0, 700.0}) {
    const geometry::Polygon c = *geometry::Polygon::circle(x, 20, 4);
    marks.push_back(document::BoardMark::create(document::close_path({c.vertices(), c.edge_arcs()}), 1, "pin", "pin", "pin"));
  }
  return marks;
}

void BM_ExportBoardFiles(benchmark::State& state) {
  const mark_base::Settings settings(mark_base::Settings::Map{{"SCORE_EDGES", "front_back"}, {"TRIM_CORNER", "yes"}});
  const auto parts = pieces();
  const auto placed = placements();
  const auto marks = pin_marks();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto context = exporting::board_export_context(settings, 800, 400);
    if (!context) {
      state.SkipWithError(context.error().text().c_str());
      return;
    }
    bytes = 0;
    for (std::uint64_t board = 0; board < 5; ++board) {
      auto files = exporting::export_board_files(*context, board, parts, placed, marks);
      if (!files) {
        state.SkipWithError(files.error().text().c_str());
        return;
      }
      for (const auto& f : *files) bytes += f.second.size();
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportBoardFiles)->Unit(benchmark::kMillisecond);

}  // namespace
