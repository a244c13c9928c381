// Pointer input on the sheet pane: pan against click by summed travel, the
// pointer handler's gesture, the zoom's limits and fixed point, and which
// board a click lands on, front and back.
#include "ui/bridge/sheet/sheet_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui::bridge {
namespace sheet_events_test {

// The model cannot be made without a client. What these tests check is decided locally, with no
// answer from a service.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Writes down what the pane passes on, in order, with six decimals from to_string. The take flag
// is the answer to a press, so a test chooses whether the handler grabs it.
struct RecordingPointer final : PointerHandler {
  bool take = false;
  std::vector<std::string> calls;
  static std::string at(SheetPoint p) { return std::to_string(p.first) + "," + std::to_string(p.second); }
  bool press(SheetPoint p) override {
    calls.push_back("press " + at(p));
    return take;
  }
  void drag_to(SheetPoint p) override { calls.push_back("drag " + at(p)); }
  void release(SheetPoint p) override { calls.push_back("release " + at(p)); }
  void set_board_frames(const BoardFrames&) override {}
  void set_zoom(double) override {}
};

// The waiting flag plays the part of an armed pick, which has first claim on a press.
struct RecordingClicks final : SheetClickHandler {
  std::vector<SheetPoint> clicks;
  bool waiting = false;
  void sheet_clicked(SheetPoint p) override { clicks.push_back(p); }
  bool waits_for_click() const override { return waiting; }
};

// A model with recording handlers, torn down in a fixed order. The folder is declared first and so
// destroyed last, after the destructor has ended the model and joined its deferred threads, so the
// model's files have a place until then.
struct Fixture {
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t = std::make_unique<testing::TestModel>(kNowhere, folder.path());
  std::shared_ptr<RecordingPointer> pointer = std::make_shared<RecordingPointer>();
  std::shared_ptr<RecordingClicks> clicks = std::make_shared<RecordingClicks>();

  Fixture() {
    // The pane's fields are read and written under its lock, here and in the helpers below.
    std::lock_guard guard(sheet().lock);
    sheet().pointer_target = pointer;
    sheet().click_target = clicks;
  }
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
  SheetPane& sheet() { return *t->model->sheet; }
  // The plain auto return copies the result, so nothing that points into the pane outlives the
  // lock.
  template <class F>
  auto locked(F&& f) {
    std::lock_guard guard(sheet().lock);
    return f(sheet());
  }
  // Two touching 100 × 50 boards side by side, drawn at x 0 and 100, whose
  // corners in the sheet SVG are (0, 0) and (110, 0); zoom 2, pan (10, 20).
  void two_boards(bool back = false) {
    locked([&](SheetPane& s) {
      SheetDrawing drawing;
      drawing.board_width = 100;
      drawing.board_length = 50;
      drawing.boards = {{0, 0, 100, 50, false}, {100, 0, 100, 50, false}};
      // A shift pairs a board's corner in the drawing with its corner in the layout. The second
      // board is drawn at x 100 but lies at 110, so a click at 130 means layout x 140.
      drawing.shifts = {{0, 0, 0, 0}, {100, 0, 110, 0}};
      s.drawing = std::make_shared<const SheetDrawing>(std::move(drawing));
      s.geometry = std::make_shared<const std::vector<DrawnPath>>();
      s.back_shown = back;
      s.zoom = 2;
      s.pan_x = 10;
      s.pan_y = 20;
    });
  }
  // A press at the window point of drawing point (x, y), moves, a release.
  void gesture(double x, double y, const std::vector<std::pair<double, double>>& moves) {
    // Window points are pan plus drawing point times zoom: (50, 25) at zoom 2 and pan (10, 20) is
    // (110, 70). The view is read once, before the press, because an untaken drag changes the pan
    // as it goes. Moves are in window pixels and add up to the release point.
    const auto [zoom, px, py] = locked([](SheetPane& s) { return std::tuple{s.zoom, s.pan_x, s.pan_y}; });
    double wx = px + x * zoom, wy = py + y * zoom;
    sheet_press(sheet(), wx, wy);
    for (const auto& [dx, dy] : moves) {
      sheet_pan(sheet(), dx, dy);
      wx += dx;
      wy += dy;
    }
    sheet_release(sheet(), wx, wy);
  }
};

// Travel is the summed length of the moves, not the distance from the press. Two right and two
// back ends where it began but has travelled 4, so it is a pan. The limit itself counts as a pan:
// 2.99 clicks, 3.0 does not.
TEST(SheetEvents, TravelDecidesBetweenPanAndClick) {
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> moves;
    bool click;
  } cases[] = {
      {"no travel", {}, true},
      {"2.99 px", {{2.99, 0}}, true},
      {"3.0 px", {{3.0, 0}}, false},
      {"2 right and 2 back", {{2, 0}, {-2, 0}}, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.two_boards();
    f.gesture(50, 25, c.moves);
    EXPECT_EQ(f.clicks->clicks.size(), c.click ? 1U : 0U) << c.name;
    // The pointer handler hears of a release only when it is a click.
    EXPECT_EQ(f.pointer->calls.size(), c.click ? 2U : 1U) << c.name;
  }
}

TEST(SheetEvents, AnUntakenDragPansTheView) {
  Fixture f;
  f.two_boards();
  f.gesture(50, 25, {{4, -6}, {1, 1}});
  f.locked([](SheetPane& s) {
    // The moves add up to (5, -5), so the pan goes from (10, 20) to (15, 15), one window pixel for
    // each pixel moved whatever the zoom.
    EXPECT_DOUBLE_EQ(s.pan_x, 15);
    EXPECT_DOUBLE_EQ(s.pan_y, 15);
    EXPECT_TRUE(s.view_moved);
    EXPECT_FALSE(s.grabbed);
  });
}

TEST(SheetEvents, ATakenPressDragsTheHandlerAndLeavesTheView) {
  Fixture f;
  f.two_boards();
  f.pointer->take = true;
  f.gesture(10, 5, {{20, 0}});
  // The handler works in drawing units: 20 window pixels at zoom 2 are 10 units, from x 10 to x
  // 20. It hears the release even after a long drag, since it took the press, and no click
  // follows.
  EXPECT_EQ(f.pointer->calls,
            (std::vector<std::string>{"press 10.000000,5.000000", "drag 20.000000,5.000000",
                                      "release 20.000000,5.000000"}));
  EXPECT_TRUE(f.clicks->clicks.empty());
  f.locked([](SheetPane& s) {
    EXPECT_DOUBLE_EQ(s.pan_x, 10);
    EXPECT_FALSE(s.view_moved);
    EXPECT_FALSE(s.grabbed);
  });
}

// An armed pick's click on a piece the pointer handler would grab (a
// hand-placed piece in manual layout) goes to the pick.
TEST(SheetEvents, AWaitingClickHandlerGetsThePressThePointerWouldTake) {
  Fixture f;
  f.two_boards();
  f.pointer->take = true;
  f.clicks->waiting = true;
  f.gesture(10, 5, {});
  // No press is recorded, as the handler was not asked. The release still reaches it because the
  // gesture ended as a click.
  EXPECT_EQ(f.pointer->calls, std::vector<std::string>{"release 10.000000,5.000000"});
  EXPECT_EQ(f.clicks->clicks, (std::vector<SheetPoint>{{10, 5}}));
}

// Clicks are given in drawing points and expected in layout points. Edges belong to the board, and
// x 100, shared by both, goes to the first, else it would come out as 110. On the back each board
// is mirrored in its own width: x 130 is 30 into the second board, which becomes 70, and 110 + 70
// is 180.
TEST(SheetEvents, ClicksLandOnTheFirstBoardHoldingThemFrontAndBack) {
  const struct {
    const char* name;
    bool back;
    SheetPoint at;
    std::optional<SheetPoint> layout;
  } cases[] = {
      {"inside the first", false, {30, 10}, SheetPoint{30, 10}},
      {"on the shared edge: the first wins", false, {100, 10}, SheetPoint{100, 10}},
      {"on the second", false, {130, 40}, SheetPoint{140, 40}},
      {"on the far edge", false, {200, 50}, SheetPoint{210, 50}},
      {"below every board", false, {30, 60}, std::nullopt},
      {"back face mirrored", true, {30, 10}, SheetPoint{70, 10}},
      {"back face, second board", true, {130, 10}, SheetPoint{180, 10}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.two_boards(c.back);
    f.pointer->take = true;  // withheld while the back shows, so never asked then
    f.gesture(c.at.first, c.at.second, {});
    if (c.back) {
      EXPECT_TRUE(f.pointer->calls.empty()) << c.name;
    } else {
      // On the front the first gesture was taken by the pointer handler, so its record is cleared
      // and the same click made again untaken.
      f.pointer->take = false;
      f.pointer->calls.clear();
      f.clicks->clicks.clear();
      f.gesture(c.at.first, c.at.second, {});
    }
    if (c.layout) {
      ASSERT_EQ(f.clicks->clicks.size(), 1U) << c.name;
      EXPECT_NEAR(f.clicks->clicks[0].first, c.layout->first, 1e-9) << c.name;
      EXPECT_NEAR(f.clicks->clicks[0].second, c.layout->second, 1e-9) << c.name;
    } else {
      EXPECT_TRUE(f.clicks->clicks.empty()) << c.name;
    }
  }
}

// The fixture sets no drawing by itself, so there is no board for the click to land on.
TEST(SheetEvents, AClickWithoutADrawingCallsNothing) {
  Fixture f;
  f.gesture(5, 5, {});
  EXPECT_TRUE(f.clicks->clicks.empty());
}

TEST(SheetEvents, WheelZoomsAboutThePointerWithinLimits) {
  Fixture f;
  f.locked([](SheetPane& s) {
    s.zoom = 2;
    s.pan_x = 10;
    s.pan_y = 20;
  });
  // One notch up multiplies the zoom by 1.1. The pan moves along so that the drawing point under
  // the pointer stays there.
  sheet_wheel(f.sheet(), 110, 70, 120);  // the drawing point (50, 25)
  f.locked([](SheetPane& s) {
    EXPECT_DOUBLE_EQ(s.zoom, 2.2);
    EXPECT_NEAR((110 - s.pan_x) / s.zoom, 50, 1e-9);
    EXPECT_NEAR((70 - s.pan_y) / s.zoom, 25, 1e-9);
    EXPECT_TRUE(s.view_moved);
  });
  // The sign of the delta sets the step, not its size: a delta of 1 takes 39 past the upper limit,
  // where it is held at 40. At a limit the zoom and pan stay as they are, yet the view still
  // counts as moved. A delta of 0 changes neither, but redraws all the same.
  const struct {
    double zoom, delta, after;
  } limits[] = {{40, 120, 40}, {0.02, -120, 0.02}, {39, 1, 40}, {0.021, -5000, 0.02}, {3, 0, 3}};
  for (const auto& l : limits) {
    f.locked([&](SheetPane& s) {
      s.zoom = l.zoom;
      s.pan_x = 10;
      s.view_moved = false;
    });
    const std::size_t redraws = f.t->window->transforms.size();
    sheet_wheel(f.sheet(), 300, 300, l.delta);
    f.locked([&](SheetPane& s) {
      EXPECT_DOUBLE_EQ(s.zoom, l.after) << l.zoom << " " << l.delta;
      if (l.after == l.zoom) {
        EXPECT_DOUBLE_EQ(s.pan_x, 10) << l.zoom << " " << l.delta;
      }
      EXPECT_EQ(s.view_moved, l.delta != 0) << l.zoom << " " << l.delta;
    });
    EXPECT_EQ(f.t->window->transforms.size(), redraws + 1) << "every wheel redraws";
  }
}

}  // namespace sheet_events_test
}  // namespace kolvo::ui::bridge

namespace kolvo::ui::bridge {
namespace sheet_stock_test {

client::StockView stock(std::string id) {
  client::StockView s;
  s.id = client::StockId(id);
  s.name = "stock " + id;
  return s;
}

client::DesignItemView item(std::string id, std::string stock_id) {
  client::DesignItemView i;
  i.id = client::ItemId(std::move(id));
  i.stock = client::StockId(std::move(stock_id));
  i.enabled = true;
  return i;
}

// Positions count the stocks in use, not those of the design. Item i1 uses c, and i2 names no
// stock and falls to the first, a, so position 1 is c and 2 is already out of range. Choosing the
// first stores no id rather than a.
TEST(SheetStock, TheChosenStockIsShownAndTheFirstStoresNone) {
  test_support::TempFolder folder;
  {
    testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder.path());
    t.model->hooks = testing::recording_pane_hooks(t.log);
    choose_sheet_stock(*t.model, 0);  // no design: nothing
    EXPECT_TRUE(t.log->starting_with("hook").empty());

    client::DesignView design;
    design.id = "d";
    design.stocks = {stock("a"), stock("b"), stock("c")};
    design.items = {item("i1", "c"), item("i2", "")};  // "b" cuts nothing: the choices are a, c
    {
      std::lock_guard guard(t.model->state_lock);
      t.model->state.design = design;
    }
    // An id that no stock has, so an unwanted write by an out-of-range choice would show.
    t.context->set_selected_stock_id(std::string("x"));
    for (const std::int32_t out_of_range : {-1, 2}) {
      choose_sheet_stock(*t.model, out_of_range);
      EXPECT_EQ(t.context->selected_stock_id(), std::optional<std::string>("x")) << out_of_range;
    }
    choose_sheet_stock(*t.model, 1);
    EXPECT_EQ(t.context->selected_stock_id(), std::optional<std::string>("c"));
    EXPECT_EQ(t.log->starting_with("set_sheet_stocks").back(), "set_sheet_stocks stock a|stock c @1");
    choose_sheet_stock(*t.model, 0);
    EXPECT_EQ(t.context->selected_stock_id(), std::nullopt);
    EXPECT_EQ(t.log->starting_with("set_sheet_stocks").back(), "set_sheet_stocks stock a|stock c @0");
  }
  // The model ended with the inner scope. Its deferred threads are joined here, while the folder
  // still exists.
  service::join_deferred_threads();
}

}  // namespace sheet_stock_test
}  // namespace kolvo::ui::bridge
