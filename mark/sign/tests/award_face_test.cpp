/*
 * Checks the award face by the boxes of the rings it draws. The helpers build a record, draw it
 * and cut the art back into its slots, which works because the rings come in a fixed order: frame
 * or badge first, then title, recipient, citation, milestone and footnote. Expected positions are
 * worked out by hand for a plate of 120 × 170 and then scaled.
 */
#include "mark/sign/award_face.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mark/sign/sign_canvas.h"
#include "mark/sign/tests/sign_test_support.h"

namespace kolvo::mark {
namespace award_face_test {

using geometry::Polygon;
using geometry::Rect;
using mark_base::ArtRecord;

// Capitals without overshoot, so that every line's ink spans its cap height.
AwardFaceSpec face(double w = 120, double h = 170, double corner = 6, double frame = 0) {
  // The defaults give a play badge and no frame, so areas 0 and 1 are the badge and the lettering
  // starts at 2.
  AwardFaceSpec record;
  record.badge.kind = AwardBadge::Kind::Play;
  record.title = "TITLE";
  record.recipient = "HILL";
  record.citation = "FIT";
  record.milestone = "TILL";
  record.footnote = "LIFE";
  record.size = {w, h};
  record.corner = corner;
  record.frame = frame;
  return record;
}

// A failed drawing is reported with its message and gives an empty record, so callers that index
// the rings assert their number first.
ArtRecord drawn(const AwardFaceSpec& record, Finish finish = Finish::solid()) {
  auto art = draw_award_face(record, finish);
  EXPECT_TRUE(art.has_value()) << (art ? "" : art.error().message);
  return art ? std::move(art).value() : ArtRecord{};
}

// Draws the text on a fresh canvas, so the dark rings counted there are the text's own.
std::size_t ring_count(std::string_view text) {
  SignCanvas c = *SignCanvas::create();
  EXPECT_TRUE(draw_centred_line(c, text, 0, 10, 10).has_value());
  return c.dark.size();
}

// The boxes of the badge's two rings and of each slot's lettering, in order.
std::vector<Rect> pieces(const AwardFaceSpec& record, const ArtRecord& art, std::size_t first) {
  std::vector<Rect> boxes;
  std::size_t at = first;
  for (const std::string* text : {&record.title, &record.recipient, &record.citation, &record.milestone, &record.footnote}) {
    const std::size_t n = ring_count(*text);
    boxes.push_back(test::bounds_of({art.areas.begin() + at, art.areas.begin() + at + n}));
    at += n;
  }
  // The five slots must use up the rings exactly; a stray or missing ring would shift the boxes
  // after it.
  EXPECT_EQ(at, art.areas.size());
  return boxes;
}

TEST(DrawAwardFace, DefaultPlate) {
  const AwardFaceSpec record = face();
  const ArtRecord art = drawn(record);
  ASSERT_GE(art.areas.size(), 2u);
  test::expect_box(art.areas[0].bounds(), 24, 100, 96, 150);
  test::expect_box(art.areas[1].bounds(), 51.6, 114.5, 70.5, 135.5);
  // The inner ring runs counter-clockwise like the outer one. It still shows bare, because the
  // even-odd rule counts crossings and not direction.
  EXPECT_GT(art.areas[1].signed_area(), 0);
  // Centre lines 155, 87, 69, 51, 31 with cap heights 5, 8, 5, 10, 4; the
  // title's cap top at 157.5 is where the plate's hanging hole goes.
  const auto lines = pieces(record, art, 2);
  const double centres[] = {155, 87, 69, 51, 31};
  const double caps[] = {5, 8, 5, 10, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(lines[i].max_y, centres[i] + caps[i] / 2, 1e-6) << i;
    EXPECT_NEAR(lines[i].min_y, centres[i] - caps[i] / 2, 1e-6) << i;
    EXPECT_NEAR((lines[i].min_x + lines[i].max_x) / 2, 60, 0.5) << i;
  }
  EXPECT_NEAR(lines[0].max_y, 157.5, 1e-6);
}

TEST(DrawAwardFace, WideAndTallPlates) {
  // 240 × 170: the size unit stays 1, the badge keeps its size, centred.
  const ArtRecord wide = drawn(face(240, 170));
  // The badge is 72 × 50, so about the centre x = 120 it spans 84 to 156.
  test::expect_box(wide.areas[0].bounds(), 84, 100, 156, 150);
  // 120 × 340: vertical places double, sizes stay.
  const AwardFaceSpec tall_record = face(120, 340);
  const ArtRecord tall = drawn(tall_record);
  // The badge's centre lies 40 above mid-height on the plate of 170 (125 against 85). Doubled,
  // that is 80 above 170, while the half height stays 25.
  test::expect_box(tall.areas[0].bounds(), 24, 170 + 80 - 25, 96, 170 + 80 + 25);
  const auto lines = pieces(tall_record, tall, 2);
  EXPECT_NEAR(lines[0].max_y, 170 + 140 + 2.5, 1e-6);
  // The footnote's centre is 54 below mid-height on the default plate, so here it is 108 below
  // 170, at 62. Half its unchanged cap height of 4 puts the foot at 60.
  EXPECT_NEAR(lines[4].min_y, 170 - 108 - 2, 1e-6);
}

TEST(DrawAwardFace, ATitleWiderThanItsRoomIsSetSmaller) {
  AwardFaceSpec record = face();
  record.title = "HILL HILL HILL HILL HILL HILL";
  const ArtRecord art = drawn(record);
  const Rect title = pieces(record, art, 2)[0];
  // Set below its full cap height of 5 by a clear margin, not by rounding.
  EXPECT_LT(title.max_y - title.min_y, 5 - 1e-3);
  // Centred on its line, within the room of 105.
  EXPECT_NEAR((title.max_y + title.min_y) / 2, 155, 1e-6);
  EXPECT_GE(title.min_x, 7.5 - 0.5);
  EXPECT_LE(title.max_x, 112.5 + 0.5);
}

TEST(DrawAwardFace, FrameAndCornerInsets) {
  const ArtRecord framed = drawn(face(120, 170, 6, 5));
  // Outer ring radius 4.5, face ring inset 6.5 with square corners.
  test::expect_box(framed.areas[0].bounds(), 1.5, 1.5, 118.5, 168.5);
  test::expect_box(framed.areas[1].bounds(), 6.5, 6.5, 113.5, 163.5);
  // The corner radius 6 less the inset 6.5 is negative, so the face ring has no arcs left.
  EXPECT_FALSE(framed.areas[1].has_arcs());
  EXPECT_DOUBLE_EQ(award_side_inset(170, 6, 6.5, 155, 5), 6.5);
  // Corner 40 without a frame.
  EXPECT_NEAR(award_side_inset(170, 40, 1.5, 155, 5), 13.056, 1e-3);
  // The inset follows the corner arc, centred 40 in from the edges with radius 40 - 1.5 = 38.5.
  // The title's top at 157.5 is 27.5 above the arc's centre at 130: 40 - √(38.5² - 27.5²) =
  // 13.056. The value 3.418 is 40 - √(38.5² - 12²), which puts the footnote's reach at y = 28, 1
  // below its capitals.
  EXPECT_NEAR(award_side_inset(170, 40, 1.5, 31, 4), 3.418, 1e-3);
  // These lines lie between y = 40 and y = 130, beside the straight part of the edge, so the plain
  // inset holds.
  for (auto [y, h] : {std::pair{87.0, 8.0}, {69.0, 5.0}, {51.0, 10.0}}) {
    EXPECT_DOUBLE_EQ(award_side_inset(170, 40, 1.5, y, h), 1.5);
  }
}

TEST(DrawAwardFace, NothingToDraw) {
  AwardFaceSpec record = face();
  record.badge.kind = AwardBadge::Kind::None;
  record.title = record.recipient = record.citation = record.milestone = record.footnote = "";
  EXPECT_TRUE(drawn(record).empty());
  // The frame alone gives two rings, its outer and its inner edge.
  record.frame = 3;
  EXPECT_EQ(drawn(record).areas.size(), 2u);
}

TEST(DrawAwardFace, PlayBadgeInTheThreeFinishes) {
  AwardFaceSpec record = face();
  record.title = record.recipient = record.citation = record.milestone = record.footnote = "";
  const ArtRecord solid = drawn(record);
  ASSERT_EQ(solid.areas.size(), 2u);
  const ArtRecord scored = drawn(record, Finish::outlined(0));
  EXPECT_EQ(scored.polygons, solid.areas);
  const ArtRecord grooved = drawn(record, Finish::outlined(0.8));
  // The inner ring is a hole by the even-odd rule alone, so the dark area has to be resolved
  // before anything is measured against it.
  const auto dark = test::even_odd_area(solid.areas);
  EXPECT_LT(test::area_outside(grooved.areas, dark.polygons()), 1e-6);
  EXPECT_LE(test::farthest_from_edges(grooved.areas, solid.areas), 0.8 + 1e-6);
}

TEST(DrawAwardFace, ShapeErrorsArePassedOn) {
  // An edge inset of 1.5 on both sides leaves 3 - 2 · 1.5 = 0 of the plate, so the outer ring has
  // no size.
  EXPECT_FALSE(draw_award_face(face(3, 3, 0, 1), Finish::solid()).has_value());
}

}  // namespace
}  // namespace kolvo::mark
