// The layout pane against the whole route table: a design in manual mode
// fetched with every piece's outline, shown as the Layout tab and the sheet's
// overlay; refreshes during a fetch folding into one repeat; an outline batch
// taken whole or not at all; failures shown only for the current design.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "client/calls_layout.h"
#include "client/calls_stock.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/pane_requests.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/core/cache_bounds.h"

namespace kolvo::ui {
namespace layout_pane_server_test {

struct Scene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::string id;
  client::DesignView design;
  client::LayoutView layout;  // as the server answered after the set-up

  // A design of trays in manual mode, with its first `unplaced` pieces taken
  // off the boards into the palette.
  explicit Scene(std::size_t unplaced = 2) {
    if (!served.server) return;
    const client::Client client = served.client();
    id = test_server::new_design_id(client);
    EXPECT_TRUE(client::set_stock(client, id, {{"SHEET_W", 400}, {"SHEET_L", 300}}));
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    client::ItemChange change;
    change.quantity = 3;
    client::ClientResult<client::DesignView> patched = client::patch_item(client, id, added->items.at(0).id, change);
    EXPECT_TRUE(patched) << patched.error().text();
    if (!patched) return;
    design = *patched;
    client::ClientResult<client::LayoutView> manual = client::set_layout_mode(client, id, "manual");
    EXPECT_TRUE(manual) << manual.error().text();
    if (!manual) return;
    layout = *manual;
    for (std::size_t i = 0; i < unplaced && i < manual->placements.size(); ++i) {
      nlohmann::ordered_json body{{"piece_id", manual->placements[i].piece_id.text()}};
      client::ClientResult<client::LayoutView> answer =
          client::post_for_layout(client, client::stock_scoped_path(client, id, "/layout/unplace"), body);
      EXPECT_TRUE(answer) << answer.error().text();
      if (!answer) return;
      layout = *answer;
    }
    // The design as it stands after every change above: a model shown an
    // older revision would fetch the design again on its first update event,
    // and that fetch would land among the requests a test counts.
    client::ClientResult<client::DesignView> latest = client::get_design(client, id);
    EXPECT_TRUE(latest) << latest.error().text();
    if (!latest) return;
    design = *latest;
    t = std::make_unique<testing::TestModel>(client, folder.path());
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  LayoutPane& pane() { return *t->model->layout; }
  std::size_t pieces() const { return layout.placements.size() + layout.unplaced.size(); }
  std::size_t cached() {
    std::lock_guard guard(pane().lock);
    return pane().outline_cache.size();
  }
  bool idle() {
    std::lock_guard guard(pane().lock);
    return !pane().fetch_in_flight && !pane().fetch_again;
  }
  // Runs the Qt side until the fetch ended and every outline arrived.
  bool settle() {
    return t->ui.run_until([&] { return idle() && cached() == pieces(); });
  }
  void frames(std::vector<SheetPoint> origins) {
    std::lock_guard guard(pane().lock);
    pane().board_origins = std::move(origins);
    pane().board_width = 400;
    pane().board_length = 300;
  }
};

TEST(LayoutPaneServer, ARefreshShowsTheManualLayoutWithEveryOutline) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_EQ(s.layout.mode, "manual");
  ASSERT_EQ(s.layout.unplaced.size(), 2u);
  s.frames({{0, 0}, {0, 305}, {0, 610}, {0, 915}});
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());

  {
    std::lock_guard guard(s.pane().lock);
    ASSERT_TRUE(s.pane().layout);
    EXPECT_EQ(*s.pane().layout, s.layout);
    for (const client::LayoutPlacement& p : s.layout.placements) EXPECT_TRUE(s.pane().outline_cache.contains(p.piece_id.text()));
    for (const client::LayoutPiece& p : s.layout.unplaced) EXPECT_TRUE(s.pane().outline_cache.contains(p.piece_id.text()));
  }
  ASSERT_FALSE(s.t->window->layout_tabs.empty());
  const LayoutPanelModel& panel = s.t->window->layout_tabs.back();
  EXPECT_TRUE(panel.manual);
  EXPECT_TRUE(panel.snap);
  std::vector<std::string> labels;
  for (const PaletteGroup& group : palette_groups(s.layout.unplaced)) labels.push_back(palette_label(group));
  EXPECT_EQ(panel.palette_labels, labels);
  EXPECT_EQ(panel.status, layout_status_text(s.layout));
  EXPECT_TRUE(panel.status.starts_with("2 to place \u00B7 ")) << panel.status;
  EXPECT_TRUE(panel.preview.empty());

  // Every placed piece is drawn on its board, within the board's frame.
  ASSERT_FALSE(s.t->window->sheet_pieces.empty());
  const std::vector<PlacedOverlay>& overlay = s.t->window->sheet_pieces.back();
  ASSERT_EQ(overlay.size(), s.layout.placements.size());
  for (std::size_t i = 0; i < overlay.size(); ++i) {
    const client::LayoutPlacement& p = s.layout.placements[i];
    EXPECT_EQ(overlay[i].piece_id, p.piece_id.text());
    EXPECT_EQ(overlay[i].valid, p.valid);
    ASSERT_FALSE(overlay[i].polylines.empty()) << p.piece_id;
    const double top = 305.0 * p.board;
    for (const PathPolyline& line : overlay[i].polylines)
      for (std::size_t k = 0; k + 1 < line.size(); k += 2) {
        EXPECT_GE(line[k], -1e-6);
        EXPECT_LE(line[k], 400 + 1e-6);
        EXPECT_GE(line[k + 1], top - 1e-6);
        EXPECT_LE(line[k + 1], top + 300 + 1e-6);
      }
  }
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Layout")) << line;

  // Arming the palette's first row previews its first piece and clears the
  // selection; an index past the rows disarms.
  {
    std::lock_guard guard(s.pane().lock);
    s.pane().selected_piece = s.layout.placements.front().piece_id.text();
    s.pane().armed_rotation = 90;
  }
  arm_palette_row(s.pane(), 0);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().armed_piece, palette_groups(s.layout.unplaced).front().piece_ids.front());
    EXPECT_EQ(s.pane().armed_rotation, 0);
    EXPECT_FALSE(s.pane().selected_piece);
  }
  EXPECT_FALSE(s.t->window->layout_tabs.back().preview.empty());
  arm_palette_row(s.pane(), 7);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().armed_piece);
  }
  EXPECT_TRUE(s.t->window->layout_tabs.back().preview.empty());
}

TEST(LayoutPaneServer, RefreshesDuringAFetchGiveOneRepeatThatFetchesOutlinesAgain) {
  Scene s;
  ASSERT_TRUE(s.t);
  {
    // Only the layout's own answers push views here, not the sheet's frames.
    std::lock_guard guard(s.t->model->sheet->lock);
    s.t->model->sheet->pointer_target.reset();
  }
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  // An update event from the set-up arriving late would ask for a refresh of
  // its own: only the refreshes asked for below are counted.
  s.t->stop_design_events();
  ASSERT_TRUE(s.settle());
  s.t->log->clear();
  s.served.requests->clear();

  request_layout_refresh(s.pane(), s.t->model->hooks);
  // The answer waits on the Qt side; three requests meanwhile only mark a repeat.
  for (int i = 0; i < 3000 && s.t->ui.queued() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(s.t->ui.queued(), 0u);
  for (int i = 0; i < 3; ++i) request_layout_refresh(s.pane(), s.t->model->hooks);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().fetch_in_flight);
    EXPECT_TRUE(s.pane().fetch_again);
  }
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(s.idle());
  // The server saw exactly the first fetch and its one repeat; a repeat per
  // request would be four, no repeat one.
  EXPECT_EQ(s.served.requests->count("GET", "/layout"), 2u) << "the first fetch and one repeat";
  // The two answers push a view each, and so does each outline batch: the
  // first answer refetches every outline (stale); the repeat's answer asks
  // again for those not landed yet. How the batches fall between the two
  // answers is the client lane's timing, so the views are 3 to 5.
  const std::size_t views = s.t->log->starting_with("set_layout_tab").size();
  EXPECT_GE(views, 3u) << "two layouts and their outline batches";
  EXPECT_LE(views, 5u) << "two layouts and their outline batches";
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().fetch_in_flight);
    EXPECT_FALSE(s.pane().fetch_again);
  }
  EXPECT_EQ(s.cached(), s.pieces());
}

// Outlines serve the manual layout alone: an automatic layout refreshed after
// an edit asks for none and lets the old ones go, and the switch back to
// manual brings every outline as the edited design has it.
TEST(LayoutPaneServer, AnAutomaticLayoutFetchesNoOutlinesAndManualAgainFetchesTheEditedOnes) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  s.t->stop_design_events();
  ASSERT_TRUE(s.settle());
  const client::Client client = s.served.client();
  std::vector<PieceOutline> before;
  for (const client::LayoutPlacement& p : s.layout.placements) {
    std::lock_guard guard(s.pane().lock);
    before.push_back(s.pane().outline_cache.at(p.piece_id.text()));
  }

  // Automatic, and the trays made wider.
  ASSERT_TRUE(client::set_layout_mode(client, s.id, "auto"));
  client::ItemChange wider;
  wider.params = nlohmann::ordered_json{{"SIZE", "custom"}, {"W", 190}};
  client::ClientResult<client::DesignView> widened = client::patch_item(client, s.id, s.design.items.at(0).id, wider);
  ASSERT_TRUE(widened) << widened.error().text();
  s.served.requests->clear();
  request_layout_refresh(s.pane(), s.t->model->hooks);
  const auto held_mode = [&](std::string_view mode) {
    std::lock_guard guard(s.pane().lock);
    return s.pane().layout && s.pane().layout->mode == mode && !s.pane().fetch_in_flight;
  };
  ASSERT_TRUE(s.t->ui.run_until([&] { return held_mode("auto"); }));
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.served.requests->count("GET", "/outline"), 0u);
  EXPECT_EQ(s.cached(), 0u) << "outlines the edit made old are let go";

  // Manual again: every piece's outline, the edited ones as they are now.
  client::ClientResult<client::LayoutView> manual = client::set_layout_mode(client, s.id, "manual");
  ASSERT_TRUE(manual) << manual.error().text();
  s.layout = *manual;
  request_layout_refresh(s.pane(), s.t->model->hooks);
  ASSERT_TRUE(s.t->ui.run_until([&] { return held_mode("manual") && s.cached() == s.pieces(); }));
  EXPECT_GE(s.served.requests->count("GET", "/outline"), s.pieces());
  std::size_t changed = 0;
  for (const client::LayoutPlacement& p : s.layout.placements) {
    client::ClientResult<PieceOutline> now = get_piece_outline(client, s.id, p.piece_id.text());
    ASSERT_TRUE(now) << now.error().text();
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().outline_cache.at(p.piece_id.text()), *now) << p.piece_id.text();
    changed += std::ranges::find(before, *now) == before.end();
  }
  EXPECT_GT(changed, 0u) << "the wider trays changed some outline";
}

TEST(LayoutPaneServer, AFailingOutlineKeepsTheWholeBatchOut) {
  Scene s;
  ASSERT_TRUE(s.t);
  const client::Client client = s.served.client();
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 4 && i < s.layout.placements.size(); ++i) ids.push_back(s.layout.placements[i].piece_id.text());
  ASSERT_EQ(ids.size(), 4u);
  ids.push_back("99/none#0");  // the fifth is not a piece of this design

  const client::ClientResult<std::vector<PieceOutline>> four =
      fetch_piece_outlines(client, s.id, {ids.begin(), ids.begin() + 4});
  ASSERT_TRUE(four) << four.error().text();
  ASSERT_EQ(four->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*four)[i].piece_id, ids[i]);
    EXPECT_GT((*four)[i].width, 0);
    EXPECT_FALSE((*four)[i].path.empty());
  }
  client::ClientResult<std::vector<PieceOutline>> five = fetch_piece_outlines(client, s.id, ids);
  ASSERT_FALSE(five);

  s.t->context->replace_current_design_id(s.id);
  apply_outlines(s.pane(), s.id, std::move(five));
  EXPECT_EQ(s.cached(), 0u);
  // A batch of a design no longer shown is dropped, since ids repeat across designs.
  apply_outlines(s.pane(), "another-design", four);
  EXPECT_EQ(s.cached(), 0u);
  apply_outlines(s.pane(), s.id, four);
  EXPECT_EQ(s.cached(), 4u);
}

TEST(LayoutPaneServer, OutlinesOfOtherLayoutsLeaveOnceTheCacheIsFullWhileTheShownOnesStay) {
  Scene s;
  ASSERT_TRUE(s.t);
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.settle());
  s.t->context->replace_current_design_id(s.id);
  // Outlines answered for pieces the shown layout no longer has (earlier
  // edits' and designs' ids), three times what the cache may hold.
  const std::size_t bound = kPieceOutlineCacheBound.entries;
  for (std::size_t batch = 0; batch < 3; ++batch) {
    std::vector<PieceOutline> old;
    for (std::size_t i = 0; i < bound; ++i)
      old.push_back({"old-" + std::to_string(batch) + "-" + std::to_string(i) + "/side#0", 10, 10, "M0 0 L10 0 L10 10 Z"});
    apply_outlines(s.pane(), s.id, std::move(old));
  }
  std::lock_guard guard(s.pane().lock);
  EXPECT_LE(s.pane().outline_cache.size(), bound);
  EXPECT_LE(s.pane().outline_cache.bytes(), kPieceOutlineCacheBound.bytes);
  EXPECT_TRUE(s.pane().outline_cache.contains("old-2-" + std::to_string(bound - 1) + "/side#0"));
  for (const client::LayoutPlacement& p : s.layout.placements) EXPECT_TRUE(s.pane().outline_cache.contains(p.piece_id.text()));
  for (const client::LayoutPiece& p : s.layout.unplaced) EXPECT_TRUE(s.pane().outline_cache.contains(p.piece_id.text()));
}

TEST(LayoutPaneServer, FailuresShowOnlyForTheCurrentDesignAndNeverFor404) {
  Scene s(0);
  ASSERT_TRUE(s.t);
  s.t->context->replace_current_design_id("no-such-design");
  request_layout_refresh(s.pane(), s.t->model->hooks);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  s.t->ui.run_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(s.t->status.lines().empty());

  s.t->context->replace_current_design_id(s.id);
  report_error(s.pane(), s.id, client::ClientError{"invalid_request", "no board 9", 400});
  report_error(s.pane(), "another", client::ClientError{"invalid_request", "not shown", 400});
  report_error(s.pane(), s.id, client::ClientError{"not_found", "gone", 404});
  EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{"Layout: no board 9"});

  // With no design open nothing is sent and the pane is ready for the next request.
  s.t->context->replace_current_design_id(std::nullopt);
  request_layout_refresh(s.pane(), s.t->model->hooks);
  EXPECT_TRUE(s.idle());
}

// The rectangle a placement covers on its board (board-local mm).
struct Rect {
  double x, y, w, h;
};

Rect rect_of(LayoutPane& pane, const client::LayoutPlacement& p) {
  std::lock_guard guard(pane.lock);
  const PieceOutline& o = pane.outline_cache.at(p.piece_id.text());
  const bool odd = ((p.rotation_deg % 360 + 360) % 360 / 90) % 2 == 1;
  return odd ? Rect{p.x, p.y, o.height, o.width} : Rect{p.x, p.y, o.width, o.height};
}

// A board-local corner on `board` where a w by h piece keeps 5 mm from
// every placed piece of that board; none when the board is full.
std::optional<SheetPoint> free_spot(LayoutPane& pane, const client::LayoutView& layout, std::int32_t board, double w,
                                    double h) {
  // Clear of the band the cut and the clamps keep along the edges, and 5 mm
  // from every other piece (more than any cut's width).
  const double edge = std::ceil(layout.edge);
  for (double y = edge; y + h <= 300 - edge; y += 5)
    for (double x = edge; x + w <= 400 - edge; x += 5) {
      bool clear = true;
      for (const client::LayoutPlacement& p : layout.placements) {
        if (p.board != board) continue;
        const Rect r = rect_of(pane, p);
        if (r.x < x + w + 5 && x < r.x + r.w + 5 && r.y < y + h + 5 && y < r.y + r.h + 5) clear = false;
      }
      if (clear) return SheetPoint{x, y};
    }
  return std::nullopt;
}

struct Shown : Scene {
  explicit Shown(std::size_t unplaced = 2) : Scene(unplaced) {
    if (!t) return;
    {
      std::lock_guard guard(t->model->sheet->lock);
      t->model->sheet->pointer_target.reset();  // the frames are the test's
    }
    apply_design_answer(*t->model, design);
    EXPECT_TRUE(settle());
    // The sheet fetches on a lane of its own: its status line comes before
    // the test's own.
    EXPECT_TRUE(t->ui.run_until([&] {
      std::lock_guard guard(t->model->sheet->lock);
      return !t->model->sheet->fetch_in_flight;
    }));
    pane().set_board_frames({{{0, 0}, {0, 305}, {0, 610}, {0, 915}, {0, 1220}}, 400, 300});
    pane().set_zoom(1);
    set_layout_snap(pane(), false);
  }
  client::LayoutView held() {
    std::lock_guard guard(pane().lock);
    return pane().layout.value_or(client::LayoutView{});
  }
  // Runs the Qt side until the held layout differs from `before`.
  bool answered(const client::LayoutView& before) {
    return t->ui.run_until([&] { return held() != before && idle(); });
  }
  static SheetPoint drawn(std::int32_t board, SheetPoint local) {
    return {local.first, 305.0 * board + 300 - local.second};
  }
};

TEST(LayoutPaneServer, AnArmedPieceClickedOnABoardIsPlacedThereAndTheDesignMarkedChanged) {
  Shown s;
  ASSERT_TRUE(s.t);
  const client::LayoutView before = s.held();
  ASSERT_FALSE(before.unplaced.empty());
  // The boards are full: a board after them is empty.
  const auto board = static_cast<std::int32_t>(before.boards.size());
  arm_palette_row(s.pane(), 0);
  std::string armed;
  double w = 0, h = 0;
  {
    std::lock_guard guard(s.pane().lock);
    armed = s.pane().armed_piece.value_or("");
    w = s.pane().outline_cache.at(armed).width;
    h = s.pane().outline_cache.at(armed).height;
  }
  const std::optional<SheetPoint> spot = free_spot(s.pane(), before, board, w, h);
  ASSERT_TRUE(spot);
  EXPECT_FALSE(s.pane().press(Shown::drawn(board, *spot)));
  s.pane().release(Shown::drawn(board, *spot));
  ASSERT_TRUE(s.answered(before));
  const client::LayoutView after = s.held();
  const auto placed = std::ranges::find(after.placements, client::PieceKey(armed), &client::LayoutPlacement::piece_id);
  ASSERT_NE(placed, after.placements.end());
  EXPECT_EQ(placed->board, board);
  EXPECT_NEAR(placed->x, spot->first, 1e-9);
  EXPECT_NEAR(placed->y, spot->second, 1e-9);
  EXPECT_TRUE(placed->valid) << placed->invalid_reason;
  EXPECT_EQ(after.unplaced.size(), before.unplaced.size() - 1);
  {
    std::lock_guard guard(s.t->model->state_lock);
    EXPECT_TRUE(s.t->model->state.dirty);
  }
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Layout")) << line;

  // Outside every board the armed piece stays armed and nothing is sent.
  s.pane().release({-50, -50});
  s.t->ui.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(s.held(), after);
}

TEST(LayoutPaneServer, PressesSelectWithinThreePixelsAndMoveBeyondEvenOntoAnotherBoard) {
  Shown s;
  ASSERT_TRUE(s.t);
  const client::LayoutView before = s.held();
  ASSERT_GE(before.boards.size(), 2u) << "the trays should span two boards";
  const client::LayoutPlacement first = before.placements.front();
  ASSERT_EQ(first.board, 0);
  const SheetPoint corner = Shown::drawn(0, {first.x, first.y});

  // 2.9 px at zoom 1 selects the piece and disarms the armed one.
  arm_palette_row(s.pane(), 0);
  ASSERT_TRUE(s.pane().press(corner));
  s.pane().release({corner.first + 2.9, corner.second});
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().selected_piece, first.piece_id.text());
    EXPECT_FALSE(s.pane().armed_piece);
    EXPECT_FALSE(s.pane().drag);
  }
  s.t->ui.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(s.held(), before);

  // 3.0 px moves it, drawn displaced while it is dragged.
  const Rect r = rect_of(s.pane(), first);
  const double dx = r.x + r.w + 3 <= 400 ? 3.0 : -3.0;
  ASSERT_TRUE(s.pane().press(corner));
  s.pane().drag_to({corner.first + dx, corner.second});
  ASSERT_FALSE(s.t->window->sheet_pieces.empty());
  const PathPolyline moved_line = s.t->window->sheet_pieces.back().front().polylines.front();
  s.pane().release({corner.first + dx, corner.second});
  ASSERT_TRUE(s.answered(before));
  client::LayoutView after = s.held();
  const auto by_id = [&](const client::LayoutView& layout) {
    return *std::ranges::find(layout.placements, first.piece_id, &client::LayoutPlacement::piece_id);
  };
  EXPECT_NEAR(by_id(after).x, first.x + dx, 1e-9);
  EXPECT_EQ(by_id(after).board, 0);
  const std::vector<PlacedOverlay>& drawn_after = s.t->window->sheet_pieces.back();
  const auto shown = std::ranges::find(drawn_after, first.piece_id.text(), &PlacedOverlay::piece_id);
  ASSERT_NE(shown, drawn_after.end());
  ASSERT_FALSE(shown->polylines.empty());
  EXPECT_EQ(shown->polylines.front(), moved_line) << "drawn where the drag left it";

  // A corner landing on another board sends that board with its own pose.
  const client::LayoutPlacement now = by_id(after);
  const auto last = static_cast<std::int32_t>(after.boards.size());
  const std::optional<SheetPoint> spot = free_spot(s.pane(), after, last, r.w, r.h);
  ASSERT_TRUE(spot);
  const SheetPoint from = Shown::drawn(0, {now.x, now.y});
  const SheetPoint to = Shown::drawn(last, *spot);
  ASSERT_TRUE(s.pane().press(from));
  s.pane().release(to);
  ASSERT_TRUE(s.answered(after));
  after = s.held();
  const auto moved = std::ranges::find(after.placements, first.piece_id, &client::LayoutPlacement::piece_id);
  ASSERT_NE(moved, after.placements.end());
  EXPECT_EQ(moved->board, last);
  EXPECT_NEAR(moved->x, spot->first, 1e-9);
  EXPECT_NEAR(moved->y, spot->second, 1e-9);
  EXPECT_TRUE(moved->valid) << moved->invalid_reason;

  // In auto mode a press takes nothing.
  switch_layout_mode(s.pane(), "auto");
  ASSERT_TRUE(s.answered(after));
  EXPECT_EQ(s.held().mode, "auto");
  EXPECT_FALSE(s.pane().press(Shown::drawn(0, {s.held().placements.front().x, s.held().placements.front().y})));
  EXPECT_FALSE(s.t->window->layout_tabs.back().manual);
  EXPECT_TRUE(s.t->window->sheet_pieces.back().empty());
}

TEST(LayoutPaneServer, SnappingPullsWithinTheToleranceAndRefusesTooCloseOnTheTargetBoardOnly) {
  Scene s(0);
  ASSERT_TRUE(s.t);
  LayoutPane& pane = s.pane();
  client::LayoutView layout;
  layout.mode = "manual";
  layout.gap = 3;
  layout.boards = {{0, 400, 300}, {1, 400, 300}, {2, 40, 300}, {3, 400, 300}};
  client::LayoutPlacement obstacle;
  obstacle.piece_id = client::PieceKey("o");
  obstacle.board = 0;
  obstacle.x = 100;
  obstacle.y = 100;
  obstacle.valid = true;
  client::LayoutPlacement elsewhere = obstacle;
  elsewhere.piece_id = client::PieceKey("e");
  elsewhere.board = 1;
  layout.placements = {obstacle, elsewhere};
  {
    std::lock_guard guard(pane.lock);
    pane.layout = layout;
    pane.outline_cache.clear();
    for (const PieceOutline& outline : {PieceOutline{"o", 50, 40, ""}, PieceOutline{"e", 50, 40, ""}, PieceOutline{"p", 20, 20, ""}})
      pane.outline_cache.insert_or_assign(outline.piece_id, outline);
  }
  struct Case {
    double zoom;
    std::int32_t board;
    double x;
    std::optional<double> sent_x;  // none: refused
  };
  for (const Case& c : {Case{1, 0, 155, 153}, Case{20, 0, 152, std::nullopt}, Case{20, 0, 153, 153},
                        Case{20, 1, 152, std::nullopt}, Case{20, 3, 152, 152}, Case{1, 2, 10, 17}}) {
    pane.set_zoom(c.zoom);
    std::lock_guard guard(pane.lock);
    const std::optional<PlacePieceRequest> request = compute_placement(pane, "p", c.board, c.x, 110, 0);
    ASSERT_EQ(request.has_value(), c.sent_x.has_value()) << c.zoom << " " << c.board << " " << c.x;
    if (request) {
      EXPECT_DOUBLE_EQ(request->x, *c.sent_x) << c.zoom << " " << c.board << " " << c.x;
      EXPECT_DOUBLE_EQ(request->y, 110);
    }
  }
  // The board's ends pull to the band the cut and the clamps keep when the
  // server says it, not to the gap between pieces.
  pane.set_zoom(1);
  std::lock_guard guard(pane.lock);
  pane.layout->edge = 8;
  EXPECT_DOUBLE_EQ(compute_placement(pane, "p", 3, 10, 110, 0)->x, 8);
  EXPECT_DOUBLE_EQ(compute_placement(pane, "p", 2, 10, 110, 0)->x, 12);
  EXPECT_DOUBLE_EQ(compute_placement(pane, "p", 0, 155, 110, 0)->x, 153) << "beside a piece, the gap";
  pane.layout->edge = 0;
  // A piece wider than its board goes to 0; tolerance from the zoom.
  pane.snap = false;
  EXPECT_EQ(compute_placement(pane, "o", 2, 25, 110, 0)->x, 0);
  EXPECT_EQ(compute_placement(pane, "o", 2, 25, 110, 90)->x, 0);  // 40 wide turned: still no room
  pane.snap = true;
}

TEST(LayoutPaneServer, TurnsReseedAndUnplaceAnswerWithTheNewLayout) {
  Shown s;
  ASSERT_TRUE(s.t);
  // An armed piece turns in the pane only.
  arm_palette_row(s.pane(), 0);
  layout_action(s.pane(), "rotate_right");
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().armed_rotation, 270);
  }
  layout_action(s.pane(), "rotate_left");
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().armed_rotation, 0);
    s.pane().armed_piece.reset();
  }
  EXPECT_FALSE(layout_action(s.pane(), "spin"));

  // A selected piece turns in place on the server.
  client::LayoutView before = s.held();
  const client::LayoutPlacement first = before.placements.front();
  {
    std::lock_guard guard(s.pane().lock);
    s.pane().selected_piece = first.piece_id.text();
  }
  layout_action(s.pane(), "rotate_left");
  ASSERT_TRUE(s.answered(before));
  before = s.held();
  const auto turned = std::ranges::find(before.placements, first.piece_id, &client::LayoutPlacement::piece_id);
  ASSERT_NE(turned, before.placements.end());
  EXPECT_EQ(turned->rotation_deg, (first.rotation_deg + 90) % 360);

  // Unplacing clears the selection and brings the piece back to the palette.
  layout_action(s.pane(), "unplace");
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().selected_piece);
  }
  ASSERT_TRUE(s.answered(before));
  before = s.held();
  EXPECT_TRUE(std::ranges::any_of(before.unplaced,
                                  [&](const client::LayoutPiece& p) { return p.piece_id == first.piece_id; }));

  // Reseeding from auto mode gives a fresh manual layout with an empty palette.
  switch_layout_mode(s.pane(), "auto");
  ASSERT_TRUE(s.answered(before));
  before = s.held();
  EXPECT_EQ(before.mode, "auto");
  layout_action(s.pane(), "reseed");
  ASSERT_TRUE(s.answered(before));
  EXPECT_EQ(s.held().mode, "manual");
  EXPECT_TRUE(s.held().unplaced.empty());
  EXPECT_EQ(s.held().placements.size(), s.pieces());

  // A refused write shows "Layout: " and the server's message.
  send_place(s.pane(), PlacePieceRequest{"99/none#0", 0, 1, 1, 0});
  const std::size_t shown_before = s.t->status.lines().size();
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->status.lines().size() > shown_before; }));
  EXPECT_TRUE(s.t->status.lines().back().starts_with("Layout: ")) << s.t->status.lines().back();

  // With no design open nothing is sent.
  s.t->context->replace_current_design_id(std::nullopt);
  EXPECT_FALSE(start_layout_write(s.pane(), auto_fill_task));
}

TEST(LayoutPaneServer, TheTabsArmingTurnsSnapAndTakeOffChangeThePaneOnly) {
  Shown s;
  ASSERT_TRUE(s.t);
  const client::LayoutView before = s.held();
  ASSERT_GE(before.placements.size(), 1u);
  const std::string placed = before.placements.front().piece_id.text();
  {
    std::lock_guard guard(s.pane().lock);
    s.pane().selected_piece = placed;
  }
  // −1 (the list lost its row) disarms and keeps the selected placed piece.
  arm_palette_row(s.pane(), -1);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().armed_piece);
    EXPECT_EQ(s.pane().selected_piece, std::optional<std::string>(placed));
  }
  // A row arms, clears the selection; left, left, right is a quarter turn;
  // the same row again starts the turn at 0.
  arm_palette_row(s.pane(), 0);
  for (const char* turn : {"rotate_left", "rotate_left", "rotate_right"}) EXPECT_TRUE(layout_action(s.pane(), turn));
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().armed_piece);
    EXPECT_FALSE(s.pane().selected_piece);
    EXPECT_EQ(s.pane().armed_rotation, 90);
  }
  arm_palette_row(s.pane(), 0);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().armed_rotation, 0);
  }
  // Snapping neither redraws nor sends.
  const std::size_t drawn = s.t->log->starting_with("set_layout_tab").size();
  set_layout_snap(s.pane(), true);
  EXPECT_EQ(s.t->log->starting_with("set_layout_tab").size(), drawn);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().snap);
  }
  // Take off with nothing selected only puts the armed piece down.
  EXPECT_TRUE(layout_action(s.pane(), "unplace"));
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().armed_piece);
  }
  s.t->ui.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(s.held(), before) << "nothing was sent";
}

// A write answered after the window moved on to another design (an open or
// a New that answered meanwhile): neither its layout nor its refusal is the
// shown design's, so neither is taken.
TEST(LayoutPaneServer, AWriteAnsweredAfterTheDesignChangedIsDropped) {
  Shown s;
  ASSERT_TRUE(s.t);
  ASSERT_FALSE(s.held().unplaced.empty());
  struct Case {
    const char* what;
    LayoutWriteCall call;
  };
  const Case cases[] = {
      {"a layout", auto_fill_task},
      {"a refusal",
       [](const client::Client& client, const std::string& design_id) {
         return place_piece_task(client, design_id, PlacePieceRequest{"99/none#0", 0, 1, 1, 0});
       }},
  };
  for (const Case& c : cases) {
    s.t->context->replace_current_design_id(s.id);
    const client::LayoutView before = s.held();
    const std::size_t lines = s.t->status.lines().size();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(start_layout_write(s.pane(), [call = c.call, ran](const client::Client& client, const std::string& id) {
      client::ClientResult<client::LayoutView> answer = call(client, id);
      *ran = true;
      return answer;
    })) << c.what;
    s.t->context->replace_current_design_id("another-design");
    ASSERT_TRUE(s.t->ui.run_until([&] { return ran->load(); })) << c.what;
    s.t->ui.run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.held(), before) << c.what;
    EXPECT_EQ(s.t->status.lines().size(), lines) << c.what << ": " << s.t->status.lines().back();
  }
}

TEST(LayoutPaneServer, AReseedWhoseFirstRequestFailsSendsNoSecond) {
  Scene s;
  ASSERT_TRUE(s.t);
  client::ClientResult<std::string> body = s.served.client().get_text("/designs/" + client::encode_path_segment(s.id));
  ASSERT_TRUE(body);
  test_server::ScriptedPeer peer(*body);
  {
    testing::TestModel t(client::Client::create(peer.server->url("/")), s.folder.path());
    t.context->replace_current_design_id(s.id);
    ASSERT_TRUE(layout_action(*t.model->layout, "reseed"));
    ASSERT_TRUE(t.ui.run_until([&] {
      const std::vector<std::string> lines = t.status.lines();
      return !lines.empty() && lines.back().starts_with("Layout: ");
    }));
    EXPECT_EQ(t.status.lines().back(), "Layout: the layout is busy");
    t.ui.run_for(std::chrono::milliseconds(100));
    const std::vector<test_server::ScriptedPeer::Seen> modes = peer.writes();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(modes[0].body), nlohmann::json::parse(R"({"mode":"auto"})"));
    std::lock_guard guard(t.model->state_lock);
    EXPECT_TRUE(t.model->state.dirty) << "a layout write marks the design changed";
  }
}

}  // namespace layout_pane_server_test
}  // namespace kolvo::ui
