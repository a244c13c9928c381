// The sheet pane against the whole route table: a design's sheet fetched on
// the client lane and installed as a strip of its boards, the requests made
// during a fetch folding into one more, the back face of a job without
// two-sided boards, and a design the server does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "service/deferred_join.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui {
namespace sheet_pane_server_test {

struct Scene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::string id;
  client::DesignView design;
  int repeats = 0;

  // A design of several trays on small boards, so that the job spans boards.
  Scene() {
    if (!served.server) return;
    const client::Client client = served.client();
    id = test_server::new_design_id(client);
    EXPECT_TRUE(client::set_stock(client, id, {{"SHEET_W", 400}, {"SHEET_L", 300}}));
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    client::ItemChange change;
    change.quantity = 6;
    client::ClientResult<client::DesignView> patched = client::patch_item(client, id, added->items.at(0).id, change);
    EXPECT_TRUE(patched) << patched.error().text();
    if (!patched) return;
    design = *patched;
    t = std::make_unique<testing::TestModel>(client, folder.path());
    std::function<void()> start = sheet().start_fetch;
    sheet().start_fetch = [this, start] {
      ++repeats;
      start();
    };
    sheet_viewport_resized(sheet(), 800, 600);
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  SheetPane& sheet() { return *t->model->sheet; }
  bool fetching() {
    std::lock_guard guard(sheet().lock);
    return sheet().fetch_in_flight;
  }
  // Runs the Qt side until the fetch and the flattenings it started ended.
  bool settle() {
    return t->ui.run_until([&] {
      std::lock_guard guard(sheet().lock);
      return !sheet().fetch_in_flight && sheet().pending_levels.empty();
    });
  }
};

TEST(SheetPaneServer, TheJobsBoardsShowAsAStripWithEveryPathOnItsBoard) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  const client::ClientResult<client::SizingReport> sizing = client::sizing(s.served.client(), s.id);
  ASSERT_TRUE(sizing) << sizing.error().text();
  ASSERT_GE(sizing->board_use.size(), 2u) << "the job should span boards";

  ASSERT_FALSE(s.t->window->drawings.empty());
  const SheetModel& model = s.t->window->drawings.back();
  EXPECT_EQ(model.boards.size(), sizing->board_use.size());
  for (std::size_t i = 1; i < model.boards.size(); ++i) {
    EXPECT_EQ(model.boards[i].x, 0);
    EXPECT_EQ(model.boards[i].y, static_cast<double>(i) * (300 + kBoardSpacing));
  }
  std::shared_ptr<const SheetDrawing> drawing;
  {
    std::lock_guard guard(s.sheet().lock);
    drawing = s.sheet().drawing;
  }
  ASSERT_TRUE(drawing);
  ASSERT_FALSE(drawing->paths.empty());
  const auto on_a_board = [&](double x, double y) {
    for (const DrawnBoard& b : drawing->boards)
      if (b.x - 1e-6 <= x && x <= b.x + b.width + 1e-6 && b.y - 1e-6 <= y && y <= b.y + b.length + 1e-6) return true;
    return false;
  };
  for (const DrawnPath& path : drawing->paths) {
    const auto x = next_path_number(path.d, 0);
    ASSERT_TRUE(x) << path.d;
    const auto y = next_path_number(path.d, x->second);
    ASSERT_TRUE(y) << path.d;
    EXPECT_TRUE(on_a_board(x->first + path.dx, y->first + path.dy)) << path.class_text << ": " << path.d;
  }
  EXPECT_EQ(s.t->log->starting_with("set_sheet_summary"),
            (std::vector<std::string>{"set_sheet_summary Nesting parts\u2026",
                                      "set_sheet_summary " + sheet_summary_text(*sizing) +
                                          (sizing->fits ? "" : " (not ok)")}));
  EXPECT_EQ(s.t->log->starting_with("set_sheet_face"), std::vector<std::string>{"set_sheet_face 0"});
  // Fitted into the 800 by 600 viewport.
  const SheetTransform& view = s.t->window->transforms.back();
  EXPECT_NEAR(view.scale, 0.95 * std::min(800 / drawing->total_width, 600 / drawing->total_length), 1e-12);
  EXPECT_EQ(s.repeats, 0);

  // Selecting a part of the item fetches the placements and arrows every
  // copy of it on its drawn board.
  const auto placements = client::placements(s.served.client(), s.id);
  ASSERT_TRUE(placements) << placements.error().text();
  ASSERT_FALSE(placements->empty());
  const client::PartPlacement& first = placements->front();
  const std::optional<std::uint64_t> item = item_number_in_classes(first.scope);
  ASSERT_TRUE(item) << first.scope;
  std::size_t copies = 0;
  for (const client::PartPlacement& p : *placements) copies += p.name == first.name && p.scope == first.scope;
  select_on_sheet(s.sheet(), {*item, first.name});
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.sheet().lock);
    return !s.sheet().placements.empty() && s.sheet().shown_level;
  }));
  const SheetItem& arrows = s.t->window->drawings.back().items.back();
  EXPECT_EQ(arrows.colour, kHighlightColour);
  EXPECT_EQ(arrows.polylines.size(), 2 * copies);
  for (const PathPolyline& line : arrows.polylines)
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) EXPECT_TRUE(on_a_board(line[i], line[i + 1]));
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;
}

TEST(SheetPaneServer, RequestsDuringAFetchFoldIntoOneRepeat) {
  Scene s;
  ASSERT_TRUE(s.t);
  for (int i = 0; i < 3; ++i) apply_design_answer(*s.t->model, s.design);
  EXPECT_TRUE(s.fetching());
  ASSERT_TRUE(s.settle());
  EXPECT_EQ(s.repeats, 1);
  // Nothing of the design was shown yet, so the first fetch's boards were
  // drawn as they landed: after the open's "Nesting parts…", its summary and
  // the repeat's.
  std::vector<std::string> summaries = s.t->log->starting_with("set_sheet_summary");
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0], "set_sheet_summary Nesting parts\u2026");
  EXPECT_EQ(summaries[1], summaries[2]);
  // With the design's sheet shown, a fetch overtaken by requests is dropped
  // unseen: one summary more, from the repeat.
  s.t->log->clear();
  for (int i = 0; i < 3; ++i) apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  EXPECT_EQ(s.repeats, 2);
  summaries = s.t->log->starting_with("set_sheet_summary");
  EXPECT_EQ(summaries.size(), 1u);
}

// A newly opened design is nested for seconds before its sizing can answer:
// meanwhile the summary says it is being nested, never the counts of the
// design shown before, and then its own counts.
TEST(SheetPaneServer, AnOpenedDesignIsSaidToBeNestedUntilItsOwnCountsLand) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  const std::vector<std::string> before = s.t->log->starting_with("set_sheet_summary");
  ASSERT_FALSE(before.empty());
  const std::string previous = before.back();
  s.t->log->clear();

  const std::filesystem::path copy = std::filesystem::path(s.folder.path()) / "workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", copy);
  client::ClientResult<client::DesignView> loaded =
      client::load_design(s.served.client(), copy.string(), client::UnsavedChanges::Discarded);
  ASSERT_TRUE(loaded) << loaded.error().text();
  apply_design_answer(*s.t->model, *loaded);
  // Nothing has reached the Qt side yet: the sheet's fetch is still on its lane.
  EXPECT_EQ(s.t->log->starting_with("set_sheet_summary"),
            std::vector<std::string>{"set_sheet_summary Nesting parts\u2026"});

  ASSERT_TRUE(s.settle());
  const client::ClientResult<client::SizingReport> sizing = client::sizing(s.served.client(), loaded->id);
  ASSERT_TRUE(sizing) << sizing.error().text();
  EXPECT_GT(sizing->parts, 0);
  const std::vector<std::string> after = s.t->log->starting_with("set_sheet_summary");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "set_sheet_summary " + sheet_summary_text(*sizing) + (sizing->fits ? "" : " (not ok)"));
  for (const std::string& line : after) EXPECT_NE(line, previous);
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;
}

TEST(SheetPaneServer, TheBackOfAJobWithoutTwoSidedBoardsIsTheFront) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  s.t->log->clear();
  show_sheet_face(s.sheet(), true);
  ASSERT_TRUE(s.settle());
  EXPECT_EQ(s.t->log->starting_with("set_sheet_face"), std::vector<std::string>{"set_sheet_face 0"});
  std::lock_guard guard(s.sheet().lock);
  EXPECT_FALSE(s.sheet().back_shown);
  EXPECT_TRUE(s.sheet().back_face);
}

TEST(SheetPaneServer, ADesignTheServerDoesNotKnowFailsSilently) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  const std::size_t drawn = s.t->window->drawings.size();
  s.t->context->replace_current_design_id("no-such-design");
  show_sheet_face(s.sheet(), false);
  ASSERT_TRUE(s.settle());
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;
  // The sheet held stays; the summary no longer says a nest is coming.
  EXPECT_EQ(s.t->window->drawings.size(), drawn);
  const std::vector<std::string> summaries = s.t->log->starting_with("set_sheet_summary");
  ASSERT_FALSE(summaries.empty());
  EXPECT_EQ(summaries.back(), "set_sheet_summary ");
  std::lock_guard guard(s.sheet().lock);
  EXPECT_TRUE(s.sheet().drawing);
}

}  // namespace sheet_pane_server_test
}  // namespace kolvo::ui
