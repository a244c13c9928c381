/*
 * Checks the layout build_qr_plate gives a QR code with optional text lines above and below it, on
 * a rectangular or round plate. The tests fill a QrPlate through plate_of, change single fields
 * where needed, and compare the returned position, side, text heights and strokes, or the error
 * message, with expected values. Coordinates start at the lower left of the plate with y upward,
 * and the layout's x and y are the upper left corner of the symbol without its margin.
 */
#include "mark/qr/qr_plate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/float_text.h"

namespace kolvo::mark {
namespace qr_plate_test {

// A payload that encodes as a version-2 symbol (25 modules): 20 bytes verbatim.
QrPlate plate_of(double w, double h, bool round, const char* top = "", const char* bottom = "") {
  QrPlate plate;
  plate.top_text = top;
  plate.bottom_text = bottom;
  plate.w = w;
  plate.h = h;
  plate.text_h = 3;
  plate.round = round;
  plate.payload = "web://Some-Host/path";
  plate.verbatim = true;
  return plate;
}

// In the first row 25 modules and 4 quiet ones on each side make 33, so the pitch is 50 / 33 =
// 1.5152, x is 4 pitches = 6.0606 and y is 30 + 12.5 pitches = 48.9394. On the disc the square is
// inscribed, so the pitch is 50 / √2 / 33 = 1.0714.
TEST(BuildQrPlate, WorkedRows) {
  struct Case {
    QrPlate plate;
    double pitch, x, y;
  };
  const std::vector<Case> cases{
      {plate_of(50, 60, false), 1.5152, 6.0606, 48.9394},
      {plate_of(50, 60, false, "Scan me", "Kolvo"), 1.4606, 6.7424, 48.2576},
      {plate_of(50, 0, true), 1.0714, 11.6078, 38.3922},
      {plate_of(50, std::nan(""), true, "Scan me", "Kolvo"), 0.8185, 14.7684, 35.2316},  // h is not read
  };
  for (const Case& c : cases) {
    auto layout = build_qr_plate(c.plate);
    ASSERT_TRUE(layout) << layout.error().message;
    ASSERT_EQ(layout->symbol.size(), 25);
    // The table holds four decimals, so half a unit of the last one is allowed.
    EXPECT_NEAR(layout->side / 25, c.pitch, 5e-5);
    EXPECT_NEAR(layout->x, c.x, 5e-5);
    EXPECT_NEAR(layout->y, c.y, 5e-5);
    const bool lines = !c.plate.top_text.empty();
    // A line that fits keeps the asked height exactly.
    EXPECT_EQ(layout->top_h, lines ? 3.0 : 0.0);
    EXPECT_EQ(layout->bottom_h, lines ? 3.0 : 0.0);
    EXPECT_EQ(layout->top_strokes.paths.empty(), !lines);
    EXPECT_EQ(layout->bottom_strokes.paths.empty(), !lines);
  }
}

TEST(BuildQrPlate, QuietZoneReachesTheEdgeWithoutLines) {
  auto rectangle = build_qr_plate(plate_of(50, 60, false));
  ASSERT_TRUE(rectangle);
  const double margin = 4 * rectangle->side / 25;
  EXPECT_NEAR(rectangle->x - margin, 0, 1e-12);
  EXPECT_NEAR(rectangle->x + rectangle->side + margin, 50, 1e-12);
  auto disc = build_qr_plate(plate_of(50, 0, true));
  ASSERT_TRUE(disc);
  const double disc_margin = 4 * disc->side / 25;
  // The upper left corner of the margin, measured from the disc's centre at (25, 25).
  const double corner_x = disc->x - disc_margin - 25, corner_y = disc->y + disc_margin - 25;
  EXPECT_NEAR(std::hypot(corner_x, corner_y), 25, 1e-12);  // inscribed in the rim itself
}

TEST(BuildQrPlate, LongLinesShrinkAndStayInside) {
  const char* text = "A rather long line of maker text, set smaller here";
  for (bool round : {false, true}) {
    auto layout = build_qr_plate(plate_of(80, 90, round, text, text));
    ASSERT_TRUE(layout) << layout.error().message;
    EXPECT_LT(layout->top_h, 3.0);
    EXPECT_GE(layout->top_h, 1.2);
    EXPECT_LT(layout->bottom_h, 3.0);
    if (!round) {
      // measure_line gives a width per millimetre of height, so the line shrinks until it fills
      // the 80 mm plate less 2 mm at each side.
      EXPECT_DOUBLE_EQ(layout->top_h, 76 / measure_line(text));
      for (const mark_base::ArtRecord* strokes : {&layout->top_strokes, &layout->bottom_strokes}) {
        for (const auto& path : strokes->paths) {
          for (const auto& p : path.vertices) {
            EXPECT_GE(p.x, 2 - 1e-9);
            EXPECT_LE(p.x, 78 + 1e-9);
          }
        }
      }
    }
  }
  EXPECT_DOUBLE_EQ(measure_line("AB"), measure_line("A") + measure_line("B"));
}

TEST(BuildQrPlate, Refusals) {
  const std::string long_text = "This line is far too long for so small a plate";
  const double rect_height = (30 - 4) / measure_line(long_text);
  QrPlate v10 = plate_of(30, 30, true);
  v10.payload = std::string(250, 'x');
  v10.verbatim = false;
  // Version 10 has 57 modules, 65 with the margin: 30 / √2 / 65 gives the 0.33 mm of the round
  // message and 30 / 65 the 0.46 mm of the rectangular one.
  ASSERT_EQ(encode_qr(v10.payload, false, mark_base::QrLevel::L)->version(), 10);
  QrPlate v10_rectangle = v10;
  v10_rectangle.round = false;
  QrPlate bottom = plate_of(30, 60, false, "", long_text.c_str());
  QrPlate both = plate_of(30, 30, false, long_text.c_str(), long_text.c_str());
  both.payload = std::string(250, 'x');  // too small for its code as well: the top line is reported
  QrPlate too_long = both;
  // 3000 bytes are more than the 2953 a QR code can hold. Both lines are too long as well, so this
  // row pins that the payload error is reported ahead of the text.
  too_long.payload = std::string(3000, 'x');
  struct Case {
    QrPlate plate;
    std::string message;
  };
  const std::vector<Case> cases{
      {v10,
       "the QR would engrave at 0.33 mm modules, under the 0.5 mm floor on a 30 mm round plate with its text "
       "\u2014 enlarge the plate, clear a line of text, or lower EC_LEVEL"},
      {v10_rectangle,
       "the QR would engrave at 0.46 mm modules, under the 0.5 mm floor on a 30 mm rectangular plate with its "
       "text \u2014 enlarge the plate, clear a line of text, or lower EC_LEVEL"},
      {bottom, "BOTTOM_TEXT: \"" + long_text + "\" fits this plate only " + format_fixed(rect_height, 2) +
                   " mm tall, under the 1.2 mm a line is readable at \u2014 shorten it, or enlarge the plate"},
      {both, "TOP_TEXT: \"" + long_text + "\" fits this plate only " + format_fixed(rect_height, 2) +
                 " mm tall, under the 1.2 mm a line is readable at \u2014 shorten it, or enlarge the plate"},
      {too_long, "payload does not fit any QR version"},
  };
  for (const Case& c : cases) {
    auto layout = build_qr_plate(c.plate);
    ASSERT_FALSE(layout) << c.message;
    EXPECT_EQ(layout.error().message, c.message);
  }
}

TEST(BuildQrPlate, ModuleFloorTolerance) {
  // A version-1 symbol and its margin take 29 modules of a plate without lines.
  QrPlate plate = plate_of(0, 100, false);
  plate.payload = "HI";
  // The two widths give modules 0.5e-9 and 1.5e-9 mm under the 0.5 mm floor, so the tolerance must
  // lie between them. The height of 100 leaves the width as the limit.
  plate.w = 0.4999999995 * 29;
  EXPECT_TRUE(build_qr_plate(plate));
  plate.w = 0.4999999985 * 29;
  EXPECT_FALSE(build_qr_plate(plate));
}

}  // namespace
}  // namespace kolvo::mark
