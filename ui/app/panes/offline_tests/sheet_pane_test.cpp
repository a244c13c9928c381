// The sheet pane without a server: a fetched sheet installed and fitted,
// drawn per detail level from its cache, highlighted for a selection with
// the part's arrow, the fetch gate across faces and failures, and the
// summary and tab texts.
#include "ui/app/panes/sheet_pane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/testing/test_model.h"
#include "ui/core/cache_bounds.h"

namespace kolvo::ui {
namespace sheet_pane_test {

// Refuses every connection at once.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

struct Fixture {
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  int fetches_started = 0;

  Fixture() {
    t = std::make_unique<testing::TestModel>(kNowhere, folder.path());
    t->model->hooks = testing::recording_pane_hooks(t->log);
    t->context->replace_current_design_id("d1");
    sheet().start_fetch = [this] { ++fetches_started; };
  }
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
  SheetPane& sheet() { return *t->model->sheet; }
  testing::RecordingWindowView& window() { return *t->window; }
  template <class F>
  auto locked(F&& f) {
    std::lock_guard guard(sheet().lock);
    return f(sheet());
  }
  void boards(double width, double length) {
    locked([&](SheetPane& s) {
      s.sheet_w = width;
      s.sheet_l = length;
    });
  }
  // A fetch in flight that ends with `svg` and `sizing`.
  void install(std::string_view svg, client::SizingReport sizing = {}, bool back = false) {
    locked([](SheetPane& s) { s.fetch_in_flight = true; });
    FetchedSheet fetched;
    auto read = parse_svg_sheet(svg);
    ASSERT_TRUE(read) << read.error().message;
    fetched.sheet = std::move(*read);
    fetched.sizing = std::move(sizing);
    fetched.back = back;
    finish_fetch(sheet(), "d1", std::move(fetched));
  }
  // Runs what the flattening lane sends back until no level is pending.
  void drain_levels() {
    ASSERT_TRUE(t->ui.run_until([&] { return locked([](SheetPane& s) { return s.pending_levels.empty(); }); }));
  }
};

constexpr std::string_view kTwoBoards =
    "<svg viewBox='0 0 1210 300'>"
    "<path class='cut item-7 part-lid' d='M10 10 L110 10 L110 50 Z'/>"
    "<path class='cut item-70' d='M20 100 L30 100'/>"
    "<path class='cut item-7 part-base' d='M700 10 L720 10'/>"
    "</svg>";

TEST(SheetPane, SummaryNamesBoardsTwoSidedRunsAndMisfits) {
  client::SizingReport s;
  s.parts = 3;
  s.pieces = 12;
  s.board_use = {0.714, 0.2};
  s.back_boards = {1, 2, 3, 5};
  EXPECT_EQ(sheet_summary_text(s), "3 parts \u00B7 12 pieces \u00B7 boards 71% 20% \u00B7 two-sided 1\u20133, 5");
  struct Case {
    std::vector<std::int32_t> back;
    const char* runs;
  };
  const Case runs[] = {{{4, 5}, "4, 5"}, {{2, 3, 4, 7, 8}, "2\u20134, 7, 8"}, {{3, 1}, "3, 1"}, {{-1, 6}, "6"}};
  for (const Case& c : runs) {
    client::SizingReport r;
    r.back_boards = c.back;
    EXPECT_EQ(sheet_summary_text(r), std::string("0 parts \u00B7 0 pieces \u00B7 two-sided ") + c.runs);
  }
  client::SizingReport plain;
  plain.parts = -2;
  plain.pieces = 1;
  EXPECT_EQ(sheet_summary_text(plain), "0 parts \u00B7 1 pieces");
  plain.board_use = {1.0};
  plain.back_boards = {-3};
  plain.fits = false;
  plain.unplaced = 4;
  EXPECT_EQ(sheet_summary_text(plain), "0 parts \u00B7 1 pieces \u00B7 board 100% \u00B7 \u26A0 4 don't fit");
  // A manual layout's pieces on no board are still to place, not a nest that failed.
  EXPECT_EQ(sheet_summary_text(plain, true),
            "0 parts \u00B7 1 pieces \u00B7 board 100% \u00B7 \u26A0 4 pieces not placed");
  plain.unplaced = 1;
  EXPECT_EQ(sheet_summary_text(plain, true),
            "0 parts \u00B7 1 pieces \u00B7 board 100% \u00B7 \u26A0 1 piece not placed");
  plain.fits = true;
  EXPECT_EQ(sheet_summary_text(plain, true), "0 parts \u00B7 1 pieces \u00B7 board 100%");
  plain.fits = false;
  plain.board_use = {0.005, 0.015};
  plain.unplaced = -1;
  EXPECT_EQ(sheet_summary_text(plain), "0 parts \u00B7 1 pieces \u00B7 boards 1% 2% \u00B7 \u26A0 0 don't fit");
}

TEST(SheetPane, TabPointsReadBothFormsAndRefuseARepeatedMember) {
  auto points = decode_tab_points(R"([[1, 2], {"x": 3}, {"x": 4, "y": null, "r": [1, {"x": 9}]}, [], [null, 5.5]])");
  ASSERT_TRUE(points) << points.error().message;
  EXPECT_EQ(*points, (std::vector<SheetPoint>{{1, 2}, {3, 0}, {4, 0}, {0, 0}, {0, 5.5}}));
  EXPECT_EQ(decode_tab_points(R"([{"x": 1, "x": 2}])").error().message, "duplicate field `x` at line 1 column 11");
  EXPECT_FALSE(decode_tab_points("[[1, 2, 3]]"));
  EXPECT_FALSE(decode_tab_points(R"({"x": 1})"));
  EXPECT_FALSE(decode_tab_points(R"([["1", 2]])"));
}

TEST(SheetPane, ANewSheetIsFittedOnceBothSizesAreKnown) {
  Fixture f;
  f.boards(1200, 600);
  // A resize before any drawing stores the size and still sends the view.
  sheet_viewport_resized(f.sheet(), 600, 0);
  EXPECT_TRUE(f.window().drawings.empty());
  ASSERT_EQ(f.window().transforms.size(), 1u);
  f.install("<svg viewBox='0 0 1200 600'><path d='M0 0 L10 10'/></svg>");
  // A hidden view (height 0) keeps the fit pending.
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.fit_pending; }));
  sheet_viewport_resized(f.sheet(), 600, 600);
  EXPECT_EQ(f.window().transforms.back(), (SheetTransform{0.475, 15, 157.5}));
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.fit_pending; }));
  // A view the user moved is kept across the next sheet of the same design.
  f.locked([](SheetPane& s) {
    s.view_moved = true;
    s.zoom = 2;
    s.pan_x = s.pan_y = 7;
  });
  f.install("<svg viewBox='0 0 1200 600'><path d='M0 0 L10 10'/></svg>");
  EXPECT_EQ(f.window().transforms.back(), (SheetTransform{2, 7, 7}));
  // Another design clears the mark: its sheet is fitted again at once.
  f.t->context->replace_current_design_id("d2");
  start_sheet_fetch(f.sheet(), f.t->model->hooks);
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.view_moved; }));
  f.t->context->replace_current_design_id("d1");
  f.install("<svg viewBox='0 0 1200 600'><path d='M0 0 L10 10'/></svg>");
  EXPECT_EQ(f.window().transforms.back(), (SheetTransform{0.475, 15, 157.5}));
  // So does another stock of the same design, and only that.
  start_sheet_fetch(f.sheet(), f.t->model->hooks);
  const auto move_view = [&] {
    f.locked([](SheetPane& s) {
      s.view_moved = true;
      s.zoom = 2;
      s.pan_x = s.pan_y = 7;
    });
  };
  move_view();
  start_sheet_fetch(f.sheet(), f.t->model->hooks);
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.view_moved; })) << "the same design and stock";
  f.t->context->set_selected_stock_id("s2");
  start_sheet_fetch(f.sheet(), f.t->model->hooks);
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.view_moved; })) << "another stock";
  f.install("<svg viewBox='0 0 1200 600'><path d='M0 0 L10 10'/></svg>");
  EXPECT_EQ(f.window().transforms.back(), (SheetTransform{0.475, 15, 157.5}));
  f.drain_levels();
}

TEST(SheetPane, InstallingDrawsBoardsSummaryAndFace) {
  Fixture f;
  f.boards(600, 300);
  sheet_viewport_resized(f.sheet(), 1000, 1000);
  client::SizingReport sizing;
  sizing.parts = 2;
  sizing.pieces = 3;
  sizing.board_use = {0.5, 0.25};
  sizing.fits = false;
  sizing.unplaced = 1;
  f.install(kTwoBoards, sizing);
  ASSERT_EQ(f.window().drawings.size(), 1u);
  const SheetModel& model = f.window().drawings[0];
  ASSERT_EQ(model.boards.size(), 2u);
  EXPECT_EQ(model.boards[1], (DrawnBoard{0, 305, 600, 300, false}));
  ASSERT_EQ(model.items.size(), 3u);
  // The second board's path moved onto the second drawn board.
  EXPECT_EQ(model.items[2].polylines, (std::vector<PathPolyline>{{90, 315, 110, 315}}));
  EXPECT_EQ(model.tab_marker, kTabMarker);
  EXPECT_EQ(f.t->log->starting_with("set_sheet_summary"),
            std::vector<std::string>{"set_sheet_summary 2 parts \u00B7 3 pieces \u00B7 boards 50% 25% \u00B7 \u26A0 1 "
                                     "don't fit (not ok)"});
  EXPECT_EQ(f.t->log->starting_with("set_sheet_face"), std::vector<std::string>{"set_sheet_face 0"});
  EXPECT_EQ(f.t->status.lines(), std::vector<std::string>{std::string(kPiecesDontFit)});
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.fetch_in_flight; }));
  f.drain_levels();
  sizing.fits = true;
  f.install(kTwoBoards, sizing);
  EXPECT_EQ(f.t->status.lines().back(), "");
  f.drain_levels();
}

// The lane builds the drawing with the settings the fetch began with; the
// install takes it only while the pane's settings are still those, and
// builds afresh otherwise (a board size changed meanwhile).
TEST(SheetPane, ADrawingPreparedOnTheLaneIsInstalledOnlyWithTheSettingsItWasBuiltWith) {
  struct Case {
    const char* what;
    double prepared_length;  // the board length the lane built with; the pane's is 300
    std::size_t boards;     // drawn: one when the marked lane drawing is taken
  };
  const Case cases[] = {{"the same settings: the lane's drawing", 300, 1},
                        {"another board size: built afresh", 250, 2}};
  for (const Case& c : cases) {
    Fixture f;
    f.boards(600, 300);
    sheet_viewport_resized(f.sheet(), 1000, 1000);
    FetchedSheet fetched;
    auto read = parse_svg_sheet(kTwoBoards);
    ASSERT_TRUE(read) << read.error().message;
    fetched.sheet = std::move(*read);
    PreparedSheet prepared;
    f.locked([&](SheetPane& s) {
      prepared.options = fetched_drawing_options(sheet_drawing_settings(s), fetched);
      prepared.level = detail_level(s.zoom);
    });
    prepared.options.board_length = c.prepared_length;
    prepared.drawing = build_sheet_drawing(fetched.sheet, prepared.options);
    ASSERT_EQ(prepared.drawing.boards.size(), 2u);
    // Marked: the lane's drawing shows one board.
    prepared.drawing.boards.pop_back();
    prepared.flat = flatten_sheet_paths(prepared.drawing.paths, prepared.level);
    fetched.prepared = std::move(prepared);
    f.locked([](SheetPane& s) { s.fetch_in_flight = true; });
    finish_fetch(f.sheet(), "d1", std::move(fetched));
    ASSERT_EQ(f.window().drawings.size(), 1u) << c.what;
    const SheetModel& model = f.window().drawings[0];
    EXPECT_EQ(model.boards.size(), c.boards) << c.what;
    EXPECT_EQ(model.boards.at(0).length, 300) << c.what;
    f.drain_levels();
  }
}

TEST(SheetPane, RedrawPicksTheNearestCachedLevelAndPreparesTheRest) {
  Fixture f;
  // No sheet: no model, no flattening, the view still sent.
  redraw_sheet(f.sheet());
  EXPECT_TRUE(f.window().drawings.empty());
  EXPECT_EQ(f.window().transforms.size(), 1u);
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.pending_levels.empty(); }));

  f.boards(600, 300);
  f.install(kTwoBoards);  // zoom 1: level 0 flattened at once
  EXPECT_EQ(f.locked([](SheetPane& s) { return s.pending_levels; }), (std::set<std::int32_t>{-1, 1}));
  f.drain_levels();
  const std::size_t drawn = f.window().drawings.size();
  // The same zoom again: the view moves, nothing is rebuilt or flattened.
  redraw_sheet(f.sheet());
  EXPECT_EQ(f.window().drawings.size(), drawn);
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.pending_levels.empty(); }));

  // Only level 2 cached at level 0: level 2 is drawn, 0, 1 and -1 prepared.
  const std::vector<DrawnPath> paths = f.locked([](SheetPane& s) { return s.drawing->paths; });
  f.locked([&](SheetPane& s) {
    s.level_cache.clear();
    s.level_cache.insert_or_assign(2, flatten_sheet_paths(paths, 2));
    s.shown_level.reset();
  });
  redraw_sheet(f.sheet());
  EXPECT_EQ(f.locked([](SheetPane& s) { return s.shown_level; }), 2);
  EXPECT_EQ(f.locked([](SheetPane& s) { return s.pending_levels; }), (std::set<std::int32_t>{-1, 0, 1}));
  EXPECT_EQ(f.window().drawings.size(), drawn + 1);
  f.drain_levels();
  // With 1 and -1 cached at level 0, the finer one wins.
  f.locked([&](SheetPane& s) {
    s.level_cache.clear();
    s.level_cache.insert_or_assign(1, flatten_sheet_paths(paths, 1));
    s.level_cache.insert_or_assign(-1, flatten_sheet_paths(paths, -1));
    s.pending_levels = {0};  // as if under way
    s.shown_level.reset();
  });
  redraw_sheet(f.sheet());
  EXPECT_EQ(f.locked([](SheetPane& s) { return s.shown_level; }), 1);
  // A level of an older sheet arrives late: dropped, no redraw.
  const std::uint64_t old = f.locked([](SheetPane& s) { return s.generation; });
  f.install(kTwoBoards);
  f.drain_levels();
  const std::size_t transforms = f.window().transforms.size();
  store_level(f.sheet(), old, 5, flatten_sheet_paths(paths, 5));
  EXPECT_EQ(f.window().transforms.size(), transforms);
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.level_cache.contains(5); }));
}

TEST(SheetPane, ZoomingThroughManyLevelsKeepsTheLevelCacheWithinItsBound) {
  Fixture f;
  f.boards(600, 300);
  f.install(kTwoBoards);
  f.drain_levels();
  // Out to 1/4096 and in to 4096, each level drawn and its neighbours
  // prepared, and back to 2 at the end.
  for (int k = -12; k <= 12; ++k) {
    f.locked([k](SheetPane& s) { s.zoom = std::ldexp(1.0, k); });
    redraw_sheet(f.sheet());
    f.drain_levels();
  }
  f.locked([](SheetPane& s) { s.zoom = 2.0; });
  redraw_sheet(f.sheet());
  f.drain_levels();
  f.locked([](SheetPane& s) {
    EXPECT_LE(s.level_cache.size(), kSheetLevelCacheBound.entries);
    EXPECT_LE(s.level_cache.bytes(), kSheetLevelCacheBound.bytes);
    for (std::int32_t level : {0, 1, 2}) EXPECT_TRUE(s.level_cache.contains(level)) << level;
    EXPECT_EQ(s.shown_level, 1);
  });
}

client::PartPlacement placed_lid() {
  client::PartPlacement p;
  p.name = "lid";
  p.scope = "item-7 product-box";
  p.local_width = 100;
  p.local_height = 40;
  p.affine = {1, 0, 0, 1, 0, 0};
  return p;
}

TEST(SheetPane, ASelectionHighlightsWholeWordsAndArrowsItsPart) {
  Fixture f;
  f.boards(600, 300);
  f.install(kTwoBoards);
  f.drain_levels();
  select_on_sheet(f.sheet(), {7, std::nullopt});
  const auto colours = [&] {
    std::vector<std::uint32_t> out;
    for (const SheetItem& item : f.window().drawings.back().items) out.push_back(item.colour);
    return out;
  };
  EXPECT_EQ(colours(), (std::vector<std::uint32_t>{kHighlightColour, kWorkColour, kHighlightColour}));
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.placements.empty(); }));

  select_on_sheet(f.sheet(), {7, "lid"});  // posts a placements fetch that fails
  EXPECT_EQ(colours(), (std::vector<std::uint32_t>{kHighlightColour, kWorkColour, kWorkColour}));
  // The placements of another design are dropped; the current one's draw the arrow last.
  ASSERT_TRUE(f.t->ui.run_until([&] { return !f.t->status.lines().empty(); }));
  apply_placements(f.sheet(), "d0", std::vector<client::PartPlacement>{placed_lid()});
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.placements.empty(); }));
  apply_placements(f.sheet(), "d1", std::vector<client::PartPlacement>{placed_lid()});
  const SheetModel& model = f.window().drawings.back();
  ASSERT_EQ(model.items.size(), 4u);
  EXPECT_EQ(model.items[3].colour, kHighlightColour);
  EXPECT_FALSE(model.items[3].filled);
  ASSERT_EQ(model.items[3].polylines.size(), 2u);
  EXPECT_EQ(model.items[3].polylines[0], (PathPolyline{50, 20, 50, 32}));
  // On the back face the arrow is mirrored across its board.
  f.locked([](SheetPane& s) {
    s.back_shown = true;
    s.shown_level.reset();
  });
  redraw_sheet(f.sheet());
  EXPECT_EQ(f.window().drawings.back().items[3].polylines[0], (PathPolyline{550, 20, 550, 32}));
  // A 404 answer empties the list without a word.
  const std::size_t lines = f.t->status.lines().size();
  apply_placements(f.sheet(), "d1", client::client_failure(client::ClientError{"not_found", "gone", 404}));
  EXPECT_EQ(f.t->status.lines().size(), lines);
  EXPECT_EQ(f.window().drawings.back().items.size(), 3u);
  f.drain_levels();
}

TEST(SheetPane, TheSameSelectionOrPlacementsAgainKeepTheModelShown) {
  Fixture f;
  f.boards(600, 300);
  f.install(kTwoBoards);
  f.drain_levels();
  const auto drawn = [&] { return f.window().drawings.size(); };
  select_on_sheet(f.sheet(), {7, std::nullopt});
  const std::size_t selected = drawn();
  select_on_sheet(f.sheet(), {7, std::nullopt});
  EXPECT_EQ(drawn(), selected);
  select_on_sheet(f.sheet(), {std::nullopt, std::nullopt});
  EXPECT_EQ(drawn(), selected + 1);

  apply_placements(f.sheet(), "d1", std::vector<client::PartPlacement>{placed_lid()});
  EXPECT_EQ(drawn(), selected + 2);
  apply_placements(f.sheet(), "d1", std::vector<client::PartPlacement>{placed_lid()});
  EXPECT_EQ(drawn(), selected + 2);
  apply_placements(f.sheet(), "d1", std::vector<client::PartPlacement>{});
  EXPECT_EQ(drawn(), selected + 3);
  f.drain_levels();
}

TEST(SheetPane, FaceRequestsDuringAFetchFoldIntoOneMore) {
  Fixture f;
  f.boards(600, 300);
  // A sheet of the design is shown already.
  f.install(kTwoBoards);
  f.drain_levels();
  f.t->log->clear();
  f.window().drawings.clear();
  const SheetTransform before = f.locked([](SheetPane& s) { return SheetTransform{s.zoom, s.pan_x, s.pan_y}; });
  show_sheet_face(f.sheet(), true);
  EXPECT_EQ(f.fetches_started, 1);
  show_sheet_face(f.sheet(), true);
  show_sheet_face(f.sheet(), false);
  EXPECT_EQ(f.fetches_started, 1);
  EXPECT_EQ(f.locked([](SheetPane& s) { return SheetTransform{s.zoom, s.pan_x, s.pan_y}; }), before);
  // The running fetch ends: its sheet is dropped unseen, one more starts.
  FetchedSheet fetched;
  fetched.sheet = parse_svg_sheet(kTwoBoards).value();
  finish_fetch(f.sheet(), "d1", std::move(fetched));
  EXPECT_EQ(f.fetches_started, 2);
  EXPECT_TRUE(f.window().drawings.empty());
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.fetch_in_flight && !s.fetch_again && !s.back_face; }));
  // It ends with the front (no two-sided boards): the face says so.
  f.install(kTwoBoards);
  EXPECT_EQ(f.t->log->starting_with("set_sheet_face"), std::vector<std::string>{"set_sheet_face 0"});
  EXPECT_EQ(f.fetches_started, 2);
  f.drain_levels();
}

// The first sheet of a design is drawn as it lands even when a newer state
// is already wanted (an answer came while the first nest ran): the user sees
// the boards now, not after the next fetch. Once a sheet of the design is
// shown, a result overtaken by a request is dropped unseen again, and so is
// one of a design no longer shown.
TEST(SheetPane, TheFirstSheetOfADesignIsDrawnThoughANewerOneIsWanted) {
  Fixture f;
  f.boards(600, 300);
  sheet_viewport_resized(f.sheet(), 1000, 1000);
  client::SizingReport sizing;
  sizing.parts = 2;
  sizing.pieces = 3;
  sizing.board_use = {0.5, 0.25};
  const auto land = [&](std::string design) {
    FetchedSheet fetched;
    fetched.sheet = parse_svg_sheet(kTwoBoards).value();
    fetched.sizing = sizing;
    finish_fetch(f.sheet(), design, std::move(fetched));
  };
  const auto wanted_again = [&] {
    f.locked([](SheetPane& s) {
      s.fetch_in_flight = true;
      s.fetch_again = true;
    });
  };

  // An edit's line says work is under way; the newest state settles it.
  f.t->context->show_status("Adding tray \u2026");
  sizing.fits = false;
  wanted_again();
  land("d1");
  ASSERT_EQ(f.window().drawings.size(), 1u);
  EXPECT_EQ(f.window().drawings[0].boards.size(), 2u);
  EXPECT_EQ(f.t->log->starting_with("set_sheet_summary"),
            std::vector<std::string>{"set_sheet_summary 2 parts \u00B7 3 pieces \u00B7 boards 50% 25% \u00B7 \u26A0 0 "
                                     "don't fit (not ok)"});
  EXPECT_EQ(f.t->status.lines(), std::vector<std::string>{"Adding tray \u2026"});
  EXPECT_EQ(f.fetches_started, 1);
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.fetch_in_flight && !s.fetch_again && s.content_current; }));
  f.drain_levels();

  // The newest state lands: it settles the line.
  sizing.fits = true;
  land("d1");
  EXPECT_EQ(f.t->status.lines().back(), "");
  EXPECT_EQ(f.t->log->starting_with("set_sheet_summary").size(), 2u);
  f.drain_levels();

  wanted_again();
  const std::size_t drawn = f.window().drawings.size();
  land("d1");
  EXPECT_EQ(f.window().drawings.size(), drawn);
  EXPECT_EQ(f.t->log->starting_with("set_sheet_summary").size(), 2u);
  EXPECT_EQ(f.fetches_started, 2);

  // A design left for another before its first sheet showed: that sheet
  // never draws.
  f.locked([](SheetPane& s) { s.content_current = false; });
  f.t->context->replace_current_design_id("d2");
  wanted_again();
  land("d1");
  EXPECT_EQ(f.window().drawings.size(), drawn);
  EXPECT_EQ(f.t->log->starting_with("set_sheet_summary").size(), 2u);
  EXPECT_EQ(f.fetches_started, 3);
}

// While an open of this window is in flight the design shown is being left:
// a sheet landing then draws nothing and leaves the summary alone (it says
// the next design is being nested), and the design still shown is owed it
// should the open fail. A fetch that starts meanwhile pays the debt.
TEST(SheetPane, ASheetLandingDuringAnOpenIsPassedOverAndOwedToAFailedOpen) {
  Fixture f;
  f.boards(600, 300);
  // The open of a file that is not there fails (its answer waits on the UI
  // executor until the test drains it).
  open_design_path(*f.t->model, std::filesystem::path(f.folder.path()) / "missing.kolvo");
  f.install(kTwoBoards, client::SizingReport{});
  EXPECT_TRUE(f.window().drawings.empty());
  EXPECT_TRUE(f.t->log->starting_with("set_sheet_summary").empty());
  EXPECT_TRUE(f.locked([](SheetPane& s) { return !s.fetch_in_flight && s.sheet_owed && !s.drawing; }));
  // Still in flight: nothing is fetched yet.
  fetch_owed_sheet(f.sheet());
  EXPECT_EQ(f.fetches_started, 0);
  ASSERT_TRUE(f.t->ui.run_until([&] { return f.fetches_started == 1; }));
  EXPECT_TRUE(f.t->status.lines().back().starts_with("Couldn't open missing.kolvo")) << f.t->status.lines().back();
  EXPECT_TRUE(f.locked([](SheetPane& s) { return s.fetch_in_flight && !s.sheet_owed; }));
  // Paid once: a second failure owes nothing more.
  fetch_owed_sheet(f.sheet());
  EXPECT_EQ(f.fetches_started, 1);
  f.install(kTwoBoards);
  EXPECT_EQ(f.window().drawings.size(), 1u);
  f.drain_levels();
}

TEST(SheetPane, FailuresShowOnlyForTheCurrentDesignAndNot404) {
  Fixture f;
  const auto fail_with = [&](std::string design, std::uint16_t status) {
    f.locked([](SheetPane& s) { s.fetch_in_flight = true; });
    finish_fetch(f.sheet(), design, client::client_failure(client::ClientError{"error", "broken", status}));
  };
  fail_with("d1", 404);
  fail_with("d0", 500);
  EXPECT_TRUE(f.t->status.lines().empty());
  fail_with("d1", 500);
  EXPECT_EQ(f.t->status.lines(), std::vector<std::string>{"Error: broken"});
  EXPECT_TRUE(f.window().drawings.empty());
  EXPECT_FALSE(f.locked([](SheetPane& s) { return s.fetch_in_flight; }));
}

struct RecordingPointer final : PointerHandler {
  std::vector<std::string> calls;
  bool press(SheetPoint) override { return false; }
  void drag_to(SheetPoint) override {}
  void release(SheetPoint) override {}
  void set_board_frames(const BoardFrames& frames) override {
    calls.push_back("frames " + std::to_string(frames.board_origins.size()));
  }
  void set_zoom(double zoom) override { calls.push_back("zoom " + std::to_string(zoom)); }
};

TEST(SheetPane, ThePointerHandlerLearnsBoardsAndZoomButNotOnTheBack) {
  Fixture f;
  auto pointer = std::make_shared<RecordingPointer>();
  f.locked([&](SheetPane& s) { s.pointer_target = pointer; });
  f.boards(600, 300);
  f.install(kTwoBoards);
  EXPECT_EQ(pointer->calls, (std::vector<std::string>{"zoom 1.000000", "frames 2"}));
  f.drain_levels();
  pointer->calls.clear();
  f.install(kTwoBoards, {}, true);
  EXPECT_TRUE(pointer->calls.empty());
  EXPECT_EQ(pointer_handler(f.sheet()), nullptr);
  f.drain_levels();
}

}  // namespace sheet_pane_test
}  // namespace kolvo::ui
