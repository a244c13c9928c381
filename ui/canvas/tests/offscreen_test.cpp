// Where Qt cannot show a GL widget (the offscreen platform), owners get a
// plain widget and the process says once why there is no canvas.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "tests/support/captured_log.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_widget_qt.h"

namespace kolvo::ui::canvas {
namespace offscreen_test {

TEST(CanvasOffscreen, NoCanvasAndOneLogLine) {
  test_support::CapturedLog log(log::LevelFilter::info, "lib_dorrick");
  EXPECT_FALSE(canvas_supported());
  std::unique_ptr<QWidget> sheet(make_canvas_view(CanvasCallbacks{}));
  std::unique_ptr<QWidget> preview(make_canvas_view(CanvasCallbacks{}));
  EXPECT_EQ(dynamic_cast<CanvasWidget*>(sheet.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CanvasWidget*>(preview.get()), nullptr);
  // Shown, the plain widgets do not crash the platform.
  sheet->show();
  preview->show();
  QCoreApplication::processEvents();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u) << log.text();
  EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
  EXPECT_NE(lines[0].find("lib_dorrick::present: OpenGL has no context for the canvas: the offscreen platform "
                          "shows no OpenGL widget"),
            std::string::npos)
      << lines[0];
}

}  // namespace offscreen_test
}  // namespace kolvo::ui::canvas
