// The sheet on the real GL canvas, the manual Layout tab, the filled Export
// tab and the add-item picker on the X display: driven with real mouse
// events, grabbed, and the pictures checked and kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/run_command.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_widget_qt.h"
#include "ui/core/thumbnail_fit.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/picker.h"
#include "ui/widgets/picker_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace sheet_window_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Finds the window by its object name among the application's top-level widgets, since the test
// gets no handle to the frame itself. The result is null when no such widget exists, or when the
// widget of that name is not a QMainWindow.
QMainWindow* main_frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "main_window") return qobject_cast<QMainWindow*>(widget);
  }
  return nullptr;
}

// Delivers the event straight to the target and returns once it is handled, so the log can be read
// on the next line without pumping events. The position is in the target's own coordinates, and
// the global one is derived from it. The held argument is the button state after the event: a
// press includes its own button, a release leaves it out.
void send_mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Builds and shows a whole main window whose events are recorded in log. The painter it installs
// captures this, so the object has to stay where it was constructed.
struct ShownWindow {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  std::unique_ptr<MainWindow> window;
  QMainWindow* frame = nullptr;
  canvas::CanvasWidget* sheet = nullptr;
  int sheet_paints = 0;

  ShownWindow() {
    register_icons();
    window = make_main_window(testing::recording_window_events(log));
    frame = main_frame();
    EXPECT_NE(frame, nullptr);
    sheet = frame->findChild<canvas::CanvasWidget*>("sheet_canvas");
    EXPECT_NE(sheet, nullptr) << "the sheet has no GL canvas on the display";
    // A board on a grey ground, so the picture shows the canvas drew.
    window->sheet().set_sheet_painter([this](canvas::Canvas& canvas) {
      // Without a canvas widget there is no size to draw for. The return comes before the count,
      // so sheet_paints holds only frames that were really drawn.
      if (sheet == nullptr) return;
      ++sheet_paints;
      canvas::DrawList list;
      list.width = sheet->width();
      list.height = sheet->height();
      const double ratio = sheet->devicePixelRatioF();
      // The list keeps its width and height in the widget's logical units, while the surface size
      // is scaled by the device pixel ratio. The two differ as soon as the display is scaled.
      list.surface_size = {canvas::physical_pixels(list.width, ratio), canvas::physical_pixels(list.height, ratio)};
      list.zoom = 1;
      list.pan_y = list.height;
      // The vertices below are brace-initialised with floats, and braces refuse a narrowing
      // conversion from a non-constant int, hence the casts.
      const float w = static_cast<float>(list.width), h = static_cast<float>(list.height);
      // The board is inset 40 units on each side, so it looks the same whether y counts from the
      // top or the bottom. Its colour in bytes is 0.93 * 255 = 237, 0.85 * 255 = 217 and 0.66 *
      // 255 = 168, which is the colour the picture test searches for; change both together.
      const canvas::TriangleVertex a{40, 40, 0.93f, 0.85f, 0.66f, 1}, b{w - 40, 40, 0.93f, 0.85f, 0.66f, 1},
          c{w - 40, h - 40, 0.93f, 0.85f, 0.66f, 1}, d{40, h - 40, 0.93f, 0.85f, 0.66f, 1};
      // Two triangles share the diagonal from a to c and run round the rectangle in the same
      // direction.
      list.underlay = {a, b, c, a, c, d};
      // This ground comes out as 140, 145, 153 in bytes, the second colour the picture test looks
      // for.
      canvas.draw_frame(list, canvas::ClearColor{0.55, 0.57, 0.6, 1});
    });
    // The painter is already installed here, so the very first frame is counted too.
    window->show_sized(1040, 700);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 10000));
    if (sheet != nullptr) {
      // Stops on either outcome. If GL fails to start, the wait ends at once and the next check
      // prints the failure text, instead of running into a bare timeout.
      EXPECT_TRUE(wait_until([&] { return sheet->canvas() != nullptr || !sheet->failure().empty(); }));
      EXPECT_EQ(sheet->failure(), "");
    }
  }
};

// Checks that the left button reports press, pan and release, the middle button only pans, the
// right button does nothing, and the wheel arrives with its position and delta.
TEST(SheetOnTheDisplayTest, TheCanvasTurnsPointerGesturesIntoOneDragAtATime) {
  ShownWindow w;
  ASSERT_NE(w.sheet, nullptr);
  QWidget* s = w.sheet;
  // take() hands over the recorded lines and empties the log, so whatever start-up recorded, such
  // as a resize, does not mix with the gestures below.
  w.log->take();

  send_mouse(s, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(s, QEvent::MouseMove, {15, 20}, Qt::NoButton, Qt::LeftButton);
  // A second button mid-drag neither restarts nor ends it.
  send_mouse(s, QEvent::MouseButtonPress, {15, 20}, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
  send_mouse(s, QEvent::MouseButtonRelease, {15, 20}, Qt::MiddleButton, Qt::LeftButton);
  send_mouse(s, QEvent::MouseMove, {15, 30}, Qt::NoButton, Qt::LeftButton);
  send_mouse(s, QEvent::MouseButtonRelease, {15, 30}, Qt::LeftButton, Qt::NoButton);
  // Pans are steps from the previous position, not from the press: 10 to 15 in x gives (5, 0),
  // then 20 to 30 in y gives (0, 10). The extra parentheses keep the macro from splitting the
  // braced list at its commas.
  EXPECT_EQ(w.log->take(), (Lines{"sheet_press(10, 20)", "sheet_pan(5, 0)", "sheet_pan(0, 10)", "sheet_release(15, 30)"}));

  // From (50, 50) to (47, 58) is a step of (-3, 8), with no press or release line around it.
  send_mouse(s, QEvent::MouseButtonPress, {50, 50}, Qt::MiddleButton, Qt::MiddleButton);
  send_mouse(s, QEvent::MouseMove, {47, 58}, Qt::NoButton, Qt::MiddleButton);
  send_mouse(s, QEvent::MouseButtonRelease, {47, 58}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(w.log->take(), Lines{"sheet_pan(-3, 8)"}) << "a middle drag only pans";

  send_mouse(s, QEvent::MouseButtonPress, {30, 30}, Qt::RightButton, Qt::RightButton);
  send_mouse(s, QEvent::MouseMove, {35, 35}, Qt::NoButton, Qt::RightButton);
  send_mouse(s, QEvent::MouseButtonRelease, {35, 35}, Qt::RightButton, Qt::NoButton);
  send_mouse(s, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(w.log->take(), Lines{}) << "a right drag or a plain move did something";

  // An angle delta of -120 is one notch of an ordinary wheel.
  QWheelEvent wheel({100, 80}, s->mapToGlobal(QPointF(100, 80)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // A new event starts out accepted. Clearing the flag first keeps that starting value from being
  // mistaken for the canvas's answer.
  wheel.setAccepted(false);
  QApplication::sendEvent(s, &wheel);
  EXPECT_TRUE(wheel.isAccepted()) << "the wheel went on to the window";
  EXPECT_EQ(w.log->take(), Lines{"sheet_wheel(100, 80, -120)"});
}

// Counts the paints a widget is sent.
struct PaintCounter : QObject {
  int paints = 0;
  // Returning false lets the event go on to the widget, so counting does not stop it from
  // painting.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A caret blinking in a number field and the status panel's changes while a
// nest runs repaint those widgets only: the sheet's canvas draws no frame,
// and no widget of the window is one that Qt composes through GL with the
// whole window on each repaint.
TEST(SheetOnTheDisplayTest, ACaretOrAStatusChangeDrawsNoFrameOfTheCanvas) {
  ShownWindow w;
  ASSERT_NE(w.sheet, nullptr);
  EXPECT_TRUE(w.frame->findChildren<QOpenGLWidget*>().isEmpty());
  // The first frame has to be over before a baseline is taken, or it would be blamed on the caret.
  ASSERT_TRUE(wait_until([&] { return w.sheet_paints > 0; }));
  QWidget* panel = w.frame->findChild<QWidget*>("status_panel");
  ASSERT_NE(panel, nullptr);
  // The panel owns the field through the Qt parent link, so the test never deletes it.
  auto* field = new NumberField(panel);
  field->setObjectName(QStringLiteral("caret_field"));
  field->setRange(0, 1000);
  qobject_cast<QVBoxLayout*>(panel->layout())->addWidget(field);
  field->show();
  // Set before the field gets focus, so that its caret starts with the short cycle. A full cycle
  // of 100 ms has two changes, about 12 in the 600 ms watched below, which leaves ample room above
  // the 3 paints required.
  QApplication::setCursorFlashTime(100);
  // A widget reports focus only while its window is the active one.
  w.frame->activateWindow();
  field->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(wait_until([&] { return field->hasFocus(); }));
  // Lets the repaints caused by the new field, the activation and the focus change die down before
  // counting starts.
  gui_test::pump_events(std::chrono::milliseconds(300));
  PaintCounter field_paints;
  // The caret is painted by the widget inside the number field, so the filter goes on that child
  // and not on the field.
  QWidget* line = field->findChild<QWidget*>();
  ASSERT_NE(line, nullptr);
  line->installEventFilter(&field_paints);
  // One baseline serves both halves of the test: neither the caret nor the status changes may move
  // it.
  const int before = w.sheet_paints;

  gui_test::pump_events(std::chrono::milliseconds(600));
  EXPECT_GE(field_paints.paints, 3) << "the caret did not blink";
  EXPECT_EQ(w.sheet_paints, before) << "a blinking caret drew the canvas";

  // Progress, summary and status lines as a nest reports them, then the nest's end.
  for (int step = 0; step <= 25; ++step) {
    const std::string count = std::to_string(step) + "/25";
    // Dividing by 25.0 keeps the fraction a double, running from 0 at step 0 to 1 at step 25.
    // Integer division would hold it at 0 until the last step.
    w.window->set_progress(true, "Nesting parts\u2026 " + count, step / 25.0);
    w.window->sheet().set_message(
        step % 2 == 0 ? "Nesting parts\u2026" : "20 parts \u00B7 70 pieces \u00B7 boards 81% 42%", true);
    w.window->set_label_text(step % 3 == 0 ? "" : "Saved workshop.kolvo " + count);
    // Gives each change its own chance to repaint. Without it Qt would merge the updates into a
    // few paints at the end.
    gui_test::pump_events(std::chrono::milliseconds(10));
  }
  w.window->set_progress(false, "", 1);
  gui_test::pump_events(std::chrono::milliseconds(200));
  EXPECT_EQ(w.sheet_paints, before) << "a change of the status panel drew the canvas";
  // The flash time belongs to the whole application, so it would otherwise carry over into later
  // tests in this process.
  QApplication::setCursorFlashTime(1000);
}

// Fills the Export tab with enough content for its pictures to be judged. The export warning and
// the tool warning supply the amber and red text that the window test searches for, so neither may
// be left empty.
ExportPanel filled_panel() {
  ExportPanel p;
  p.export_warnings = {"2 parts are wider than the board and left out."};
  p.cam_note = "Tools from Quorvane's library, refreshed a minute ago.";
  p.cam_available = true;
  p.materials = {"Birch ply", "MDF"};
  p.material_index = 0;
  p.material_enabled = true;
  p.machines = {{"Shapeoko 4"}, 0};
  p.machine_enabled = true;
  p.router_available = true;
  p.engrave_tools = {{"V-bit 60°"}, 0};
  p.fill_tools = {{"3 mm flat"}, 0};
  p.cut_tools = {{"3 mm flat"}, 0};
  // An empty list goes with index -1, meaning nothing is chosen; the filled lists choose entry 0.
  p.veneer_tools = {{}, -1};
  p.tool_warning = "The fill tool is wider than the smallest pocket.";
  p.router_marking = true;
  p.fill_depth = 0.5;
  p.score_depth = 0.2;
  p.laser_passes = {{}, {}, {}, {}};
  p.tabs = true;
  p.tab_size = 6;
  p.cut_pass = 0;
  p.ramp = 15;
  p.router_cut = true;
  p.pocket_threshold = 200;
  p.panels = {"All panels"};
  p.panel_index = 0;
  p.panel_enabled = true;
  p.export_note = "Sends each panel to Quorvane with its G-code.";
  p.include_models = true;
  p.include_guides = true;
  return p;
}

// Fills each pane through the window's own interface, then turns to one tab after another, pumping
// events before each grab so that the new page is laid out and painted.
TEST(SheetOnTheDisplayTest, TheWindowShowsTheSheetTheManualLayoutAndTheExportTab) {
  ShownWindow w;
  ASSERT_NE(w.sheet, nullptr);
  FlatShape staging;
  // The coordinates are a flat run of x, y pairs: five corners, (20, 20), (130, 20), (130, 90),
  // (75, 130) and (20, 90).
  staging.points = {20, 20, 130, 20, 130, 90, 75, 130, 20, 90};
  w.window->layout().set_layout(true, {"Side ×2", "Shelf", "Back panel"}, "3 parts wait for a place on the board",
                                {staging}, true);
  w.window->sheet().set_sheet_stocks({"Birch 3 mm", "Poplar 6 mm"}, 0);
  w.window->sheet().set_sheet_face(0, true);
  w.window->set_kept_aside("1 item kept aside", {"Old tray"});
  w.window->export_pane().set_export(filled_panel());
  auto* sidebar = w.frame->findChild<QTabWidget*>("sidebar");
  sidebar->setCurrentIndex(2);
  w.window->sheet().request_sheet_frame();
  gui_test::pump_events(std::chrono::milliseconds(200));

  const QImage window = w.frame->grab().toImage();
  gui_test::save_screenshot(window, "sheet-window-layout");
  EXPECT_TRUE(gui_test::not_blank(window));
  // Read from the canvas itself, so the shares below are of the sheet alone and not of the window
  // around it.
  const QImage sheet = w.sheet->grabFramebuffer();
  // With a 40 unit margin, a sheet of 600 by 500 would be 520 * 420 / 300000 = 73% board and 27%
  // ground, well clear of both limits.
  EXPECT_GT(gui_test::fraction_near(sheet, QColor(237, 217, 168), 8), 0.5) << "the canvas drew no board";
  EXPECT_GT(gui_test::fraction_near(sheet, QColor(140, 145, 153), 8), 0.02) << "the canvas drew no ground";
  QWidget* staging_view = w.frame->findChild<QWidget*>("staging");
  EXPECT_GT(gui_test::fraction_near(staging_view->grab().toImage(), QColor("#eeeeee"), 2), 0.3);

  sidebar->setCurrentIndex(1);
  gui_test::pump_events(std::chrono::milliseconds(100));
  const QImage items = sidebar->grab().toImage();
  gui_test::save_screenshot(items, "sheet-window-items");
  EXPECT_GT(gui_test::fraction_near(items, QColor(0xff, 0xf4, 0xce), 4), 0.005) << "the kept-aside banner is not shown";

  sidebar->setCurrentIndex(3);
  gui_test::pump_events(std::chrono::milliseconds(100));
  const QImage files = sidebar->grab().toImage();
  gui_test::save_screenshot(files, "sheet-window-export");
  // Text covers few pixels and its edges blend with the background, hence the wide tolerance of 40
  // and the tiny share. In a picture of 400 by 600, 0.0005 is 120 pixels.
  EXPECT_GT(gui_test::fraction_near(files, QColor(0xb4, 0x53, 0x09), 40), 0.0005) << "the warning is not amber";
  auto* export_tabs = w.frame->findChild<QTabWidget*>("export_tabs");
  export_tabs->setCurrentIndex(1);
  gui_test::pump_events(std::chrono::milliseconds(100));
  const QImage cam = sidebar->grab().toImage();
  gui_test::save_screenshot(cam, "sheet-window-quorvane");
  EXPECT_GT(gui_test::fraction_near(cam, QColor(0xd3, 0x2f, 0x2f), 40), 0.0005) << "the tool warning is not red";
}

// pick_product blocks in a modal dialog until a choice is made, so the steps that drive the dialog
// are queued first and run inside its event loop. They select a row, supply its drawing, take the
// picture and press the add button.
TEST(PickerOnTheDisplayTest, AProductIsPickedWithItsThumbnailDrawn) {
  register_icons();
  auto log = std::make_shared<EventLog>();
  RecordingEvents events(log);
  // The same rows are returned whatever the query. The third field is what the picker returns for
  // a row, so choosing Tray yields "tray".
  events.rows_answer = [](std::string_view) {
    return std::vector<PickerRow>{{"Storage", 0, "", ""},
                                  {"Wall shelf", 1, "wall_shelf", "A shelf that hangs on two screws."},
                                  {"Tray", 1, "tray", "A shallow tray with hand holes."}};
  };
  const std::array<double, 4> bounds{0, 0, 300, 200};
  QImage picture;
  bool had_canvas = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failed assertion here leaves only this lambda. The dialog stays open until the fallback
    // timer below rejects it.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, 10000));
    had_canvas = dialog->findChild<canvas::CanvasWidget*>("product_solid") != nullptr;
    auto* tree = dialog->findChild<QTreeWidget*>("products");
    tree->setCurrentItem(tree->findItems("Tray", Qt::MatchExactly | Qt::MatchRecursive).first());
    auto* thumbnail = static_cast<Thumbnail*>(dialog->findChild<QWidget*>("product_thumbnail"));
    // The fit depends on the thumbnail's real size, which is known only once the dialog is up. It
    // is set before the shapes are handed over.
    events.fit_answer = thumbnail_fit(thumbnail->width(), thumbnail->height(), 8, bounds);
    FlatShape base;
    base.points = {0, 0, 300, 0, 300, 200, 0, 200, 0, 0, 40, 40, 100, 40, 100, 90, 40, 90, 40, 40};
    // Ring starts count points, not coordinates. The outer ring is points 0 to 4, closed by
    // repeating (0, 0), and the inner ring begins at point 5, which is (40, 40).
    base.ring_starts = {0, 5};
    base.color = 0xC8A165;
    base.filled = true;
    // Not marked as filled, unlike the base, so this shape is looked for as a thin outline, with a
    // wide tolerance and a small share.
    FlatShape side;
    side.points = {150, 30, 280, 30, 280, 170, 150, 170, 150, 30};
    side.ring_starts = {0};
    side.color = 0x1565C0;
    picker_set_shapes("tray", {base, side}, bounds[0], bounds[1], bounds[2], bounds[3]);
    picker_set_note("tray", "Fits 3 on a 600 × 450 board");
    EXPECT_TRUE(picker_set_solid("tray", true));
    gui_test::pump_events(std::chrono::milliseconds(150));
    picture = dialog->grab().toImage();
    // Comes after the grab, because Space presses the button and that ends the dialog.
    dialog->findChild<QWidget*>("picker_add")->setFocus();
    QTest::keyClick(dialog->findChild<QWidget*>("picker_add"), Qt::Key_Space);
  });
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  // Has to start before the blocking call. It turns a dialog that nobody closes into a failed
  // check after 15 seconds instead of a hung run.
  fallback.start(15000);
  const std::string chosen = pick_product(events);
  EXPECT_EQ(chosen, "tray");
  EXPECT_TRUE(had_canvas) << "the 3-D preview has no GL canvas on the display";
  ASSERT_FALSE(picture.isNull());
  gui_test::save_screenshot(picture, "picker-window");
  EXPECT_GT(gui_test::fraction_near(picture, QColor(0xC8, 0xA1, 0x65), 6), 0.1) << "the filled base is missing";
  EXPECT_GT(gui_test::fraction_near(picture, QColor(0x15, 0x65, 0xC0), 60), 0.0005) << "the outline is missing";
  const Lines lines = log->take();
  ASSERT_FALSE(lines.empty());
  // The mesh must be closed as the last event of the whole exchange.
  EXPECT_EQ(lines.back(), "mesh_closed()");
}

// Runs in a child of this binary started with QT_SCALE_FACTOR=1.5.
TEST(SheetAtScale, DISABLED_ReportsTheRatio) {
  ShownWindow w;
  ASSERT_NE(w.sheet, nullptr);
  ASSERT_TRUE(wait_until([&] {
    // Reads the lines without taking them, so each retry sees everything since start-up. Only the
    // prefix and the ratio at the end are compared; the size in between may be anything.
    for (const std::string& line : w.log->lines) {
      if (line.starts_with("sheet_resized(") && line.ends_with(", 1.5)")) return true;
    }
    return false;
  })) << ::testing::PrintToString(w.log->lines);
}

// Qt reads the scale factor when the application starts, so a running process cannot switch to it
// and a child process is needed. The filter matches only the disabled test, which keeps the child
// from running this one and starting further children.
TEST(SheetAtScale, OneAndAHalf) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const test_support::CommandRun run = test_support::run_command(
      "QT_SCALE_FACTOR=1.5 " + test_support::shell_quoted(self) +
      " --gtest_also_run_disabled_tests --gtest_filter=SheetAtScale.DISABLED_* 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // A run whose filter matches no test also exits with 0, so the output must say that one test
  // passed.
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace sheet_window_test
}  // namespace kolvo::ui::widgets
