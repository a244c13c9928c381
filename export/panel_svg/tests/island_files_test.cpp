// A router job's road to its board files: the design's items assembled and
// nested, every board made into a tabbed panel, the panel's island marks
// after the board's own marks handed to the per-board export and written by
// the board-mark writer into a board file; every file accepted by xmllint and
// rendered by rsvg-convert (skipped when either is absent), each island a
// closed path of the pocketing classes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/boards/board_files.h"
#include "export/boards/board_layers.h"
#include "formats/svg_writer.h"
#include "export/panels/island_marks.h"
#include "export/panels/tabbed_panels.h"
#include "export/panels/tests/panel_boards.h"
#include "job/assemble_job.h"
#include "job/nest_job.h"
#include "job/tests/fixture_product.h"
#include "mark_base/settings.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"

namespace kolvo::exporting {
namespace island_files_test {

namespace fs = std::filesystem;

using test_support::have_tool;

// The board's marks of the given roles in a board document, stamped.
std::string marks_file(std::span<const document::BoardMark> marks, double w, double l) {
  formats::SvgWriter writer(w, l);
  writer.begin_group("marks", "marks");
  auto written = write_board_marks(writer, marks, 0, l, mark_role_set("island", "datum"));
  EXPECT_TRUE(written) << (written ? "" : written.error().text());
  EXPECT_TRUE(writer.end_group());
  auto svg = writer.finish();
  EXPECT_TRUE(svg);
  return svg ? stamp_svg_desc(*svg) : std::string();
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

class Checker {
 public:
  void check(const std::string& name, const std::string& svg) {
    const fs::path in = dir_ / name, out = dir_ / (name + ".png");
    std::ofstream(in) << svg;
    const test_support::CommandRun lint = test_support::xmllint_check(in);
    EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
    const test_support::CommandRun render = test_support::rsvg_to_png(in, out);
    EXPECT_EQ(render.status, 0) << name << ": " << render.output;
    EXPECT_GT(fs::file_size(out), 0u) << name;
  }

 private:
  test_support::TempFolder temp_;
  const fs::path dir_{temp_.path()};
};

// Every board's panel, island marks and files; the number of islands written.
std::size_t export_boards(const job::JobNest& nested, const mark_base::Settings& settings, double tool, Checker* checker,
                          const std::string& what) {
  const auto panels = build_tabbed_panels(nested, tool);
  EXPECT_TRUE(panels) << what << ": " << (panels ? "" : panels.error().text());
  if (!panels) return 0;
  auto context = board_export_context(settings, nested.sheet.width, nested.sheet.length);
  EXPECT_TRUE(context) << what << ": " << (context ? "" : context.error().text());
  if (!context) return 0;
  std::size_t islands = 0;
  for (std::size_t b = 0; b < panels->size(); ++b) {
    const std::span<const document::BoardMark> own =
        b < nested.board_marks.size() ? std::span<const document::BoardMark>(nested.board_marks[b])
                                      : std::span<const document::BoardMark>();
    const auto marks = island_marks(own, b + 1, (*panels)[b].web_cuts);
    const auto files = export_board_files(*context, b, nested.parts, nested.boards[b].placements, marks);
    EXPECT_TRUE(files) << what << ": " << (files ? "" : files.error().text());
    const std::string board = marks_file(marks, nested.sheet.width, nested.sheet.length);
    const std::size_t written = count(board, "class=\"cut contour_inside blk-island pocket-fully\"");
    EXPECT_EQ(written, (*panels)[b].web_cuts.size()) << what;
    islands += written;
    for (std::size_t i = 0; i < (*panels)[b].web_cuts.size(); ++i)
      EXPECT_EQ(count(board, "id=\"panel-" + std::to_string(b + 1) + "-island-" + std::to_string(i) + "\""), 1u);
    if (checker == nullptr) continue;
    checker->check(what + "-panel-" + std::to_string(b + 1) + "-marks.svg", board);
    if (files)
      for (const BoardFile& f : *files) checker->check(what + "-" + f.first, f.second);
  }
  return islands;
}

design::JobItem fixture_item(std::string order, std::uint32_t quantity) {
  design::JobItem item;
  item.product = std::make_shared<job::testing::FixtureProduct>();
  item.order = std::move(order);
  item.quantity = quantity;
  return item;
}

TEST(IslandFiles, DesignsToBoardFilesWithTheirIslands) {
  const bool tools = have_tool("xmllint") && have_tool("rsvg-convert");
  Checker checker;
  Checker* check = tools ? &checker : nullptr;

  // The fixture design, scored on both faces: back-veneer and back files.
  const mark_base::Settings settings(mark_base::Settings::Map{{"SHEET_W", 600.0},
                                                    {"SHEET_L", 400.0},
                                                    {"MACHINING", "router"},
                                                    {"TOOL", 3.175},
                                                    {"SCORE_EDGES", "front_back"},
                                                    {"WEB_REMOVAL", "arrays"}});
  auto built = job::assemble_job(settings, {fixture_item("7", 4), fixture_item("8", 2)}, {}, nullptr);
  ASSERT_TRUE(built) << built.error().text();
  auto nested = job::nest_job(*built, nullptr, nullptr);
  ASSERT_TRUE(nested) << nested.error().text();
  export_boards(*nested, settings, 3.175, check, "fixture");

  // Boards of hosts with crowded windows and frames of array copies: islands and bridged web.
  const job::JobNest seeded = test_boards::seeded_job({4, 3, 6.0, true}, 2, 2);
  const mark_base::Settings router(mark_base::Settings::Map{{"SHEET_W", seeded.sheet.width},
                                                  {"SHEET_L", seeded.sheet.length},
                                                  {"MACHINING", "router"},
                                                  {"TOOL", 6.0}});
  EXPECT_GT(export_boards(seeded, router, 6.0, check, "seeded"), 0u);
  if (!tools) GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
}

}  // namespace
}  // namespace kolvo::exporting
