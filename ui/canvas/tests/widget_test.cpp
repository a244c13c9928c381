// The canvas widget's reports to its owner: input mapped to the owner's
// codes, wheels and keys passed on when unhandled, sizes with their ratio
// (also at Qt's scale factor 1.5, in a child run of this binary), and frames
// drawn only in the paint after a coalesced request.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "tests/support/captured_log.h"
#include "tests/support/run_command.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_widget_qt.h"
#include "ui/canvas/tests/canvas_harness_qt.h"

namespace kolvo::ui::canvas {
namespace widget_test {

using namespace test_harness;

// One reported press or release, with its fields in the callbacks' argument order so a handler can
// store a report from a plain brace list.
struct Press {
  double x, y;
  int button;
  bool control, shift;
};

// Sends a press and a release for each case straight to the widget, then compares by index what
// the two callbacks recorded. Left maps to 1, middle to 2, and right as well as the back button to
// 0. Meta sets the control flag just as Control does, while Alt sets neither flag.
TEST(CanvasWidgetInput, ButtonsAndModifiersMapToTheOwnersCodes) {
  std::vector<Press> presses, releases;
  CanvasCallbacks callbacks;
  // The handlers hold references to the vectors, which are declared before the widget and so
  // outlive it.
  callbacks.on_press = [&](double x, double y, int b, bool c, bool s) { presses.push_back({x, y, b, c, s}); };
  callbacks.on_release = [&](double x, double y, int b, bool c, bool s) { releases.push_back({x, y, b, c, s}); };
  CanvasWidget widget(std::move(callbacks));
  widget.resize(50, 50);
  struct Case {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    int code;
    bool control, shift;
  };
  const std::vector<Case> cases = {
      {Qt::LeftButton, Qt::NoModifier, 1, false, false},
      {Qt::RightButton, Qt::NoModifier, 0, false, false},
      {Qt::MiddleButton, Qt::NoModifier, 2, false, false},
      {Qt::BackButton, Qt::NoModifier, 0, false, false},
      {Qt::LeftButton, Qt::MetaModifier, 1, true, false},
      {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, 1, true, true},
      {Qt::LeftButton, Qt::AltModifier, 1, false, false},
  };
  for (const Case& c : cases) {
    // Both points are fractional and they differ, so a position rounded to whole pixels, or a
    // release reported at the press's place, would show in the checks at the end.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3.5, 4.25), QPointF(3.5, 4.25), c.button, c.button,
                      c.modifiers);
    // On a release Qt's set of held buttons no longer contains the released one, hence NoButton.
    // The reported code has to come from the event's own button.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(7.5, 8.75), QPointF(7.5, 8.75), c.button,
                        Qt::NoButton, c.modifiers);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
  }
  // These end the test on a mismatch because the loop below indexes both vectors by case.
  ASSERT_EQ(presses.size(), cases.size());
  ASSERT_EQ(releases.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presses[i].button, cases[i].code);
    EXPECT_EQ(presses[i].control, cases[i].control);
    EXPECT_EQ(presses[i].shift, cases[i].shift);
    EXPECT_EQ(releases[i].button, cases[i].code);
    EXPECT_EQ(releases[i].control, cases[i].control);
  }
  // The same two points serve each case, so the first record is enough to check positions.
  EXPECT_DOUBLE_EQ(presses[0].x, 3.5);
  EXPECT_DOUBLE_EQ(presses[0].y, 4.25);
  EXPECT_DOUBLE_EQ(releases[0].x, 7.5);
}

// The flag has to follow the event's set of held buttons: a move's own button is NoButton in both
// events, so reading that one would report false twice.
TEST(CanvasWidgetInput, MovesTellWhetherAButtonIsHeld) {
  std::vector<bool> held;
  CanvasCallbacks callbacks;
  callbacks.on_move = [&](double, double, bool any) { held.push_back(any); };
  CanvasWidget widget(std::move(callbacks));
  for (Qt::MouseButtons buttons : {Qt::MouseButtons(Qt::NoButton), Qt::MouseButtons(Qt::RightButton)}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
  }
  EXPECT_EQ(held, (std::vector<bool>{false, true}));
}

// Builds a vertical turn in Qt's unit of an eighth of a degree, where 120 is one notch of a common
// wheel. The pixel delta stays null, so the angle alone carries the turn.
QWheelEvent wheel(int angle) {
  return QWheelEvent(QPointF(5, 6), QPointF(5, 6), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
}

// What a callback returns decides whether the event stays accepted. Both handlers read `handle` by
// reference, so flipping it between events turns the same widget from handling to refusing.
TEST(CanvasWidgetInput, AnUnhandledWheelOrKeyIsPassedOn) {
  std::vector<double> angles;
  bool handle = true;
  CanvasCallbacks callbacks;
  callbacks.on_wheel = [&](double, double, double angle) {
    angles.push_back(angle);
    return handle;
  };
  callbacks.on_key = [&](int, const std::string&, bool, bool, bool) { return handle; };
  CanvasWidget widget(std::move(callbacks));
  QWheelEvent handled = wheel(120);
  QCoreApplication::sendEvent(&widget, &handled);
  EXPECT_TRUE(handled.isAccepted());
  handle = false;
  QWheelEvent passed = wheel(-240);
  // The widget has no parent to pass the event to, so the flag read afterwards is the widget's own
  // answer.
  QCoreApplication::sendEvent(&widget, &passed);
  EXPECT_FALSE(passed.isAccepted()) << "an unhandled wheel stayed with the canvas";
  // The refused turn was still reported, and with its sign intact.
  EXPECT_EQ(angles, (std::vector<double>{120, -240}));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(&widget, &key);
  EXPECT_FALSE(key.isAccepted()) << "an unhandled key stayed with the canvas";

  // With no callback set, a wheel must count as unhandled too, not be swallowed.
  CanvasWidget bare{CanvasCallbacks{}};
  QWheelEvent unset = wheel(120);
  QCoreApplication::sendEvent(&bare, &unset);
  EXPECT_FALSE(unset.isAccepted());
}

// The flags arrive in the order control, shift, alt. Meta counts as control here too, so Meta with
// Alt gives true, false, true.
TEST(CanvasWidgetInput, KeysReachTheOwnerWithTheirText) {
  std::vector<std::tuple<int, std::string, bool, bool, bool>> keys;
  CanvasCallbacks callbacks;
  callbacks.on_key = [&](int k, const std::string& text, bool c, bool s, bool a) {
    keys.emplace_back(k, text, c, s, a);
    return true;
  };
  CanvasWidget widget(std::move(callbacks));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::MetaModifier | Qt::AltModifier, "z");
  QCoreApplication::sendEvent(&widget, &key);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::make_tuple(int(Qt::Key_Z), std::string("z"), true, false, true));
  EXPECT_TRUE(key.isAccepted());
}

// Sizes and exposure go into one list so that their order can be compared; paints are counted
// apart, since the number of frames is what the second half checks.
TEST(CanvasWidgetFrames, ShowingReportsTheSizeBeforeTheExposeAndBurstsCoalesce) {
  std::vector<std::string> order;
  int paints = 0;
  CanvasCallbacks callbacks;
  callbacks.on_resize = [&](int w, int h, double ratio) {
    order.push_back("size " + std::to_string(w) + "x" + std::to_string(h) + " " + format_display(ratio));
  };
  callbacks.on_expose = [&](bool exposed) { order.push_back(exposed ? "shown" : "hidden"); };
  callbacks.on_paint = [&](Canvas& canvas) {
    ++paints;
    canvas.draw_frame(sheet_list(64, 48), kSheetClear);
  };
  CanvasWidget widget(std::move(callbacks));
  widget.resize(64, 48);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ASSERT_TRUE(gui_test::wait_until([&] { return paints > 0; }));
  ASSERT_GE(order.size(), 2u);
  const auto shown = std::find(order.begin(), order.end(), "shown");
  ASSERT_NE(shown, order.end());
  // The entry before this one is read next, so "shown" must not be the first. Failing here means
  // the widget was exposed before any size was reported.
  ASSERT_NE(shown, order.begin());
  EXPECT_EQ(*(shown - 1), "size 64x48 1");

  // Lets paints left over from showing finish, so that `before` is a settled count and the burst's
  // one paint can be told from them.
  gui_test::pump_events(std::chrono::milliseconds(100));
  const int before = paints;
  for (int i = 0; i < 10; ++i) widget.request_frame();
  ASSERT_TRUE(gui_test::wait_until([&] { return paints > before; }));
  // Goes on waiting after the first paint, to give a second frame from the same burst time to
  // appear.
  gui_test::pump_events(std::chrono::milliseconds(200));
  EXPECT_EQ(paints, before + 1) << "a burst of requests drew more than one frame";
  // Each paint draws one 2D frame, so the canvas's own count has to agree with the callback's.
  EXPECT_EQ(widget.canvas()->counts().frames_2d, paints);
  // A request is painted with the next turn of the event loop, not after an
  // idle pause of Qt's, and that pause's end paints nothing more.
  const int settled = paints;
  widget.request_frame();
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, settled + 1) << "the frame waited for a timer";
  gui_test::pump_events(std::chrono::milliseconds(100));
  EXPECT_EQ(paints, settled + 1);

  widget.hide();
  // No events are pumped between hiding and this check, so the report must come from within hide()
  // itself.
  EXPECT_EQ(order.back(), "hidden");
}

// Runs in a child of this binary started with QT_SCALE_FACTOR=1.5.
TEST(CanvasAtScale, DISABLED_ReportsTheRatioAndDrawsPhysicalPixels) {
  // Qt reads the variable when the application starts, so it cannot be set from here. Without it
  // the test stops at once instead of failing later on sizes.
  ASSERT_EQ(std::getenv("QT_SCALE_FACTOR") != nullptr ? std::string(std::getenv("QT_SCALE_FACTOR")) : "", "1.5");
  Harness h(100, 80);
  ASSERT_FALSE(h.resizes.empty());
  // The owner gets the logical size with the ratio beside it: 100x80 and 1.5, not 150x120.
  EXPECT_EQ(h.resizes.back(), std::make_tuple(100, 80, 1.5));
  const QImage image = h.frame([](Canvas& canvas) {
    DrawList list = sheet_list(100, 80);
    // The surface is given in physical pixels, 150x120 here, while the vertices stay logical.
    list.surface_size = {physical_pixels(100, 1.5), physical_pixels(80, 1.5)};
    // The left half of the world in logical pixels, filled.
    list.underlay = {{0, 0, 1, 0, 0, 1}, {50, 0, 1, 0, 0, 1}, {50, 80, 1, 0, 0, 1},
                     {0, 0, 1, 0, 0, 1}, {50, 80, 1, 0, 0, 1}, {0, 80, 1, 0, 0, 1}};
    canvas.draw_frame(list, kSheetClear);
  });
  ASSERT_EQ(image.size(), QSize(150, 120)) << "the framebuffer is not 1.5 times the logical size";
  // The fill ends at logical x 50, which is physical 75, so column 70 is inside it and column 80
  // outside.
  EXPECT_TRUE(near(image.pixelColor(70, 60), 255, 0, 0));
  EXPECT_TRUE(near(image.pixelColor(80, 60), 253, 253, 253));
  // An exact count: 75 columns by 120 rows, so an edge one pixel off fails.
  EXPECT_EQ(inked(image), 75 * 120);
}

TEST(CanvasAtScale, OneAndAHalf) {
  // On Linux this link names the running binary, so the child is the same build whatever the
  // working directory.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const test_support::CommandRun run = test_support::run_command(
      "QT_SCALE_FACTOR=1.5 " + test_support::shell_quoted(self) +
      " --gtest_also_run_disabled_tests --gtest_filter=CanvasAtScale.DISABLED_* 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // A zero status alone proves little, since a filter that matches no test also ends in success.
  // The output must say that one test passed.
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace widget_test
}  // namespace kolvo::ui::canvas

namespace kolvo::ui::canvas {
namespace widget_test {

// The canvas's context belongs to its own GL window, which moves with the
// widget: a move into another window keeps the canvas and what it uploaded.
TEST(CanvasWidgetFrames, AMoveIntoAnotherWindowKeepsTheCanvasAndItsBatches) {
  Harness h(60, 60);
  // Empty until the first frame, because uploading needs the canvas that the paint callback
  // receives.
  std::optional<VertexBatch> kept;
  const LinePiece piece{10, 30, 50, 30, rgba(0, 0, 0), 6};
  // Both frames are drawn by this one painter, so equal ink before and after the move speaks for
  // the batch.
  const auto with_kept = [&](Canvas& canvas) {
    DrawList list = sheet_list(60, 60);
    list.items.push_back(LinesItem{kept});
    canvas.draw_frame(list, kSheetClear);
  };
  const QImage before = h.frame([&](Canvas& canvas) {
    kept = canvas.upload_vertices(line_piece_bytes({&piece, 1}), 1);
    with_kept(canvas);
  });
  // Guards the last comparison, as two blank frames would be equal too.
  EXPECT_GT(inked(before), 200);
  const Canvas* first = h.widget->canvas();

  QWidget other;
  other.resize(80, 80);
  h.widget->setParent(&other);
  other.show();
  // Qt hides a widget when its parent changes, so it has to be shown again even though the new
  // window is.
  h.widget->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  const QImage after = h.frame(with_kept);
  ASSERT_NE(h.widget->canvas(), nullptr);
  EXPECT_EQ(h.widget->canvas(), first);
  EXPECT_TRUE(h.widget->canvas()->owns(*kept));
  EXPECT_EQ(inked(after), inked(before)) << "the moved canvas lost its batch";
  // A QWidget deletes its children and `other` is destroyed before `h`, so the widget is taken out
  // first.
  h.widget->setParent(nullptr);
}

// The GL window is not part of Qt's picture of the widgets: a grab of the
// window around the canvas still shows the canvas's frame, and a second
// grab with nothing new asked for shows it without drawing again.
TEST(CanvasWidgetFrames, AGrabOfTheWindowAroundTheCanvasShowsItsFrame) {
  int paints = 0;
  CanvasCallbacks callbacks;
  callbacks.on_paint = [&](Canvas& canvas) {
    ++paints;
    DrawList list = sheet_list(60, 40);
    list.underlay = {{0, 0, 1, 0, 0, 1}, {60, 0, 1, 0, 0, 1}, {60, 40, 1, 0, 0, 1},
                     {0, 0, 1, 0, 0, 1}, {60, 40, 1, 0, 0, 1}, {0, 40, 1, 0, 0, 1}};
    canvas.draw_frame(list, kSheetClear);
  };
  QWidget holder;
  holder.resize(100, 80);
  // The holder owns the widget as its child, hence the bare new.
  auto* widget = new CanvasWidget(std::move(callbacks), &holder);
  // The canvas covers x 20 to 80 and y 30 to 70 of the window, so (50, 50) lies inside it and (10,
  // 10) outside.
  widget->setGeometry(20, 30, 60, 40);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  ASSERT_TRUE(gui_test::wait_until([&] { return paints > 0; }));
  gui_test::pump_events(std::chrono::milliseconds(100));

  const QImage picture = holder.grab().toImage();
  EXPECT_TRUE(near(picture.pixelColor(50, 50), 255, 0, 0)) << "the canvas is missing from the grab";
  EXPECT_FALSE(near(picture.pixelColor(10, 10), 255, 0, 0)) << "the grab shows red outside the canvas";
  // Counted after the first grab because that one may still draw; the next may not.
  const int after_first = paints;
  (void)holder.grab();
  EXPECT_EQ(paints, after_first) << "a grab with nothing new drew the canvas again";
  widget->request_frame();
  // No events run between the request and this grab, so the grab itself has to draw the pending
  // frame.
  const QImage again = holder.grab().toImage();
  EXPECT_GT(paints, after_first) << "a grab after a frame was asked for showed the old picture";
  EXPECT_TRUE(near(again.pixelColor(50, 50), 255, 0, 0));
}

// The exception from the owner's painter has to be caught on the way out of the paint: its message
// goes to the log, and the canvas must still learn that the paint has ended.
TEST(CanvasWidgetFrames, AFailingPaintIsLoggedAndEndsThePaint) {
  test_support::CapturedLog log(log::LevelFilter::info, "lib_");
  Harness h(40, 40);
  (void)h.frame([](Canvas&) { throw std::runtime_error("no sheet"); });
  EXPECT_NE(log.text().find("no sheet"), std::string::npos) << log.text();
  // This draw comes outside any paint, where the canvas refuses and counts it. Had the failed
  // paint been left open, the count would stay at 0.
  h.canvas().draw_frame(sheet_list(40, 40), kSheetClear);
  EXPECT_EQ(h.canvas().counts().frames_refused, 1) << "the canvas still thinks it paints";
}

}  // namespace widget_test
}  // namespace kolvo::ui::canvas

namespace kolvo::ui::canvas {
namespace widget_test {

// Covers two cases, no context at all and an OpenGL ES one; in both, creation must return an error
// naming the reason and no canvas.
TEST(CanvasCreate, ContextsBelowThreeThreeCoreGiveTheSentence) {
  const auto none = Canvas::create(nullptr, [] { return 0u; });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "OpenGL has no context for the canvas: none could be made");

  // An OpenGL ES context cannot run the canvas's desktop GLSL.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGLES);
  format.setVersion(2, 0);
  QOpenGLContext es;
  es.setFormat(format);
  ASSERT_TRUE(es.create());
  // A driver may hand back something other than the format asked for, so the test checks what it
  // really got.
  ASSERT_TRUE(es.isOpenGLES());
  QOffscreenSurface surface;
  surface.setFormat(es.format());
  surface.create();
  ASSERT_TRUE(es.makeCurrent(&surface));
  const auto made = Canvas::create(&es, [] { return 0u; });
  es.doneCurrent();
  ASSERT_FALSE(made);
  // The driver may give a later version than the 2.0 requested, so the expected sentence is built
  // from the actual one.
  const auto [major, minor] = es.format().version();
  EXPECT_EQ(made.error().message, "OpenGL has no context for the canvas: version " + std::to_string(major) + "." +
                                      std::to_string(minor) + " ES");
}

}  // namespace widget_test
}  // namespace kolvo::ui::canvas
