// The rack faceplate layout: the standards' exact doubles, panels by units,
// the maker's-mark strip and the work field, the ear slots, the screw length
// and the members, over small TOML fixtures.

#include "product/builders/kinds/rack_panel_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_fastener_slots.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace rack_panel_test {

using geometry::Point;
using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

// Checks rack faceplate layouts from the raw constants up to the values a definition can read by
// name. panel() fills this template, rack_panel_layout() turns part x into a layout, and
// rack_panel_value() reads single members from it; the ear slot helpers are also called directly
// with a unit count and a standard. The empty part named plain is there to be refused. MAKER_MARK
// and TOOL do not appear in the template, yet the layout reads them from the same set of values,
// so the fixture has to supply them separately.
constexpr std::string_view kPanel = R"(
[parts.x]
rack_panel = { standard = "STANDARD", u = "U", brand_w = "BRAND_W" }
[parts.plain]
)";

// The standard is passed as an expression value and not as a string, so tests can tell the text
// "10" from the number 10. The mark defaults to "no", which gives a panel without the strip.
KindFixture panel(definition::ExprValue standard, double u, std::string_view mark = "no", double brand_w = 60) {
  return KindFixture(kPanel, {{"STANDARD", standard},
                              {"U", num(u)},
                              {"BRAND_W", num(brand_w)},
                              {"TOOL", num(3.175)},
                              {"MAKER_MARK", text(std::string(mark))}});
}

// Gives a fixed text for a success, so a comparison with an expected message fails readably and
// error() is not called on a result that holds a layout.
std::string failure(const Result<RackPanelLayout>& r) { return r ? "no failure" : r.error().message; }

TEST(RackConstants, DerivedAsWrittenInDoublePrecision) {
  // The comparisons are exact on purpose. 16.30000000000001 and 8.737499999999997 carry the
  // rounding left by the arithmetic and are different doubles from 16.3 and 8.7375, so rewriting a
  // constant as a tidy decimal, or reordering its formula, can break these lines.
  EXPECT_EQ(rack::kNineteenInch.ear_w(), 16.30000000000001);
  EXPECT_EQ(rack::kTenInch.ear_w(), 15.875);
  EXPECT_EQ(rack::kNineteenInch.face_right(), 466.3);
  EXPECT_EQ(rack::kTenInch.face_right(), 238.125);
  EXPECT_EQ(rack::kNineteenInch.face_right() - rack::kNineteenInch.ear_w(), 450.0);
  EXPECT_EQ(rack::kTenInch.face_right() - rack::kTenInch.ear_w(), 222.25);
  EXPECT_EQ(rack::kNineteenInch.left_hole_x(), 8.75);
  EXPECT_EQ(rack::kTenInch.left_hole_x(), 8.737499999999997);
  EXPECT_EQ(rack::kNineteenInch.right_hole_x(), 473.85);
  EXPECT_EQ(rack::kTenInch.right_hole_x(), 245.2625);
}

TEST(RackPanelLayout, PanelsAndEarSlotsByStandardAndUnits) {
  auto one = panel(text("19"), 1);
  auto layout = rack_panel_layout(*one, "x");
  ASSERT_TRUE(layout) << failure(layout);
  EXPECT_EQ(rack_panel_value(*layout, "panel_w")->as_num(), 482.6);
  // The height is 44.45 per unit less 0.79 for the whole panel: 43.66 for 1U and 88.9 - 0.79 =
  // 88.11 for 2U.
  EXPECT_NEAR(rack_panel_value(*layout, "panel_h")->as_num(), 43.66, 1e-12);
  EXPECT_EQ(rack_panel_value(*layout, "holes")->as_num(), 6);
  const std::vector<Point> slots = rack_ear_hole_points(1, false);
  ASSERT_EQ(slots.size(), 6u);
  // The left ear's points come first, from the bottom up, followed by the right ear's at the same
  // heights. The three heights are symmetric about the panel's middle, 43.66 / 2 = 21.83.
  const double heights[] = {5.955, 21.83, 37.705};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slots[i].x, 8.75);
    EXPECT_EQ(slots[i + 3].x, 473.85);
    EXPECT_NEAR(slots[i].y, heights[i], 1e-12);
    EXPECT_EQ(slots[i + 3].y, slots[i].y);
  }

  auto two = panel(text("10"), 2);
  layout = rack_panel_layout(*two, "x");
  ASSERT_TRUE(layout) << failure(layout);
  EXPECT_TRUE(layout->ten_inch);
  EXPECT_EQ(rack_panel_value(*layout, "panel_w")->as_num(), 254);
  EXPECT_NEAR(rack_panel_value(*layout, "panel_h")->as_num(), 88.11, 1e-12);
  const std::vector<Point> ten = rack_ear_hole_points(2, true);
  ASSERT_EQ(ten.size(), 12u);
  EXPECT_EQ(ten[0].x, 8.737499999999997);
  // With two units there are six points an ear, so index 6 starts the right ear. Index 3 is the
  // second unit's lowest hole, 5.955 + 44.45 = 50.405.
  EXPECT_EQ(ten[6].x, 245.2625);
  EXPECT_NEAR(ten[3].y, 50.405, 1e-12);
  // Zero units give an empty list here, whereas rack_hole_positions(0) returns an error.
  EXPECT_TRUE(rack_ear_hole_points(0, false).empty());
}

// Each ear point gets one 10 x 6.5 mm slot, added one at a time as a
// fastener hole with both tokens 0.
TEST(RackPanelLayout, FastenerSlotsAtEveryEarPoint) {
  for (const bool ten_inch : {false, true}) {
    SCOPED_TRACE(ten_inch ? "10-inch" : "19-inch");
    auto outline = geometry::Polygon::rect(0, 0, ten_inch ? 254 : 482.6, 43.66);
    ASSERT_TRUE(outline);
    // The outline is moved into the part, so it must not be used after this call. It is built
    // afresh on each pass of the loop.
    auto part = add_fastener_slots(1, ten_inch, "face", 3, std::move(outline).value());
    ASSERT_TRUE(part) << part.error().message;
    ASSERT_EQ(part->holes.size(), 6u);
    EXPECT_EQ(part->holes_groups, std::vector<std::string>(6, "fastener"));
    EXPECT_EQ(part->block_tokens, std::vector<std::uint8_t>(6, 0));
    EXPECT_EQ(part->glyph_tokens, std::vector<std::uint8_t>(6, 0));
    // The rounded 8.7375 is good enough here because the centres are compared within 1e-9, unlike
    // the exact checks of the constants.
    const double left = ten_inch ? 8.7375 : 8.75;
    const double right = ten_inch ? 245.2625 : 473.85;
    for (std::size_t i = 0; i < 6; ++i) {
      const Rect& box = part->holes[i].bounds();
      EXPECT_NEAR((box.min_x + box.max_x) / 2, i < 3 ? left : right, 1e-9) << i;
      EXPECT_NEAR(box.max_x - box.min_x, 10, 1e-9) << i;
      EXPECT_NEAR(box.max_y - box.min_y, 6.5, 1e-9) << i;
    }
  }
}

TEST(RackPanelLayout, EarSlotGapsRepeatAcrossUnits) {
  // Within a unit the holes stand 15.875 apart, and 12.7 across a unit's
  // boundary, the EIA-310 pattern.
  auto heights = rack_hole_positions(4);
  ASSERT_TRUE(heights);
  ASSERT_EQ(heights->size(), 12u);
  // One cycle adds up to a unit, 15.875 + 15.875 + 12.7 = 44.45. For i = 3 the index (3 - 1) % 3
  // picks 12.7, the step from the first unit's top hole to the second unit's bottom hole.
  const double gaps[] = {15.875, 15.875, 12.7};
  for (std::size_t i = 1; i < heights->size(); ++i) {
    EXPECT_NEAR((*heights)[i] - (*heights)[i - 1], gaps[(i - 1) % 3], 1e-9) << i;
  }
  // Every 10 x 6.5 slot lies inside the panel and inside its ear.
  for (bool ten_inch : {false, true}) {
    const rack::Standard& standard = rack::standard(ten_inch);
    const double h = rack::panel_h(4);
    for (Point p : rack_ear_hole_points(4, ten_inch)) {
      // At 4U the lowest slot starts at 5.955 - 3.25 = 2.705 and the highest ends at 171.055 +
      // 3.25 = 174.305, below the panel's top at 177.01.
      EXPECT_GT(p.y - rack::kEarSlotH / 2, 0.0);
      EXPECT_LT(p.y + rack::kEarSlotH / 2, h);
      EXPECT_GT(p.x - rack::kEarSlotW / 2, 0.0);
      EXPECT_LT(p.x + rack::kEarSlotW / 2, standard.panel_w);
      // The screw lines lie on the ears, outside the face between them.
      EXPECT_TRUE(p.x < standard.ear_w() || p.x > standard.face_right()) << p.x;
    }
  }
  EXPECT_EQ(rack_hole_positions(0).error().message, "a rack panel is at least 1U, got 0");
}

TEST(RackPanelLayout, UnitsStandardsAndRefusals) {
  // A fractional count is rounded, and 2.5 goes up to 3, which rounding halves to even would not
  // give. Only the text "10" and the number 10 select the 10-inch panel in these cases; other
  // values, "10in" included, fall back to 19-inch without an error.
  const struct {
    definition::ExprValue standard;
    double u;
    std::uint32_t units;
    bool ten_inch;
  } cases[] = {
      {text("19"), 2.5, 3, false}, {text("23"), 1, 1, false}, {num(19), 1, 1, false},
      {text("10"), 1, 1, true},    {num(10), 1, 1, true},     {text("10in"), 1, 1, false},
  };
  for (const auto& c : cases) {
    auto fixture = panel(c.standard, c.u);
    auto layout = rack_panel_layout(*fixture, "x");
    ASSERT_TRUE(layout) << failure(layout);
    EXPECT_EQ(layout->units, c.units);
    EXPECT_EQ(layout->ten_inch, c.ten_inch) << c.standard.to_text();
  }
  // Without the key the panel is 19-inch.
  KindFixture bare("[parts.x]\nrack_panel = { u = 1 }\n", {{"TOOL", num(3.175)}});
  auto layout = rack_panel_layout(*bare, "x");
  ASSERT_TRUE(layout) << failure(layout);
  EXPECT_FALSE(layout->ten_inch);
  EXPECT_FALSE(layout->brand);

  // 0.4 rounds to 0, which passes as a count but is refused as a panel. -0.6 is refused earlier,
  // by the count's range, and that message shows the value as written and not a rounded one.
  auto low = panel(text("19"), 0.4);
  EXPECT_EQ(failure(rack_panel_layout(*low, "x")), "a rack panel is at least 1U, got 0");
  auto negative = panel(text("19"), -0.6);
  EXPECT_EQ(failure(rack_panel_layout(*negative, "x")), "-0.6 is not a count from 0 to 1000");
  // A part without a rack_panel table and a part that does not exist give the same message. The
  // bad u in this fixture belongs to part x, so it plays no role here.
  EXPECT_EQ(failure(rack_panel_layout(*low, "plain")), "plain is not a rack panel");
  EXPECT_EQ(failure(rack_panel_layout(*low, "missing")), "missing is not a rack panel");
  KindFixture no_u("[parts.x]\nrack_panel = { standard = 10 }\n", {{"TOOL", num(3.175)}});
  EXPECT_EQ(failure(rack_panel_layout(*no_u, "x")), "rack_panel has no u");
  KindFixture no_tool("[parts.x]\nrack_panel = { u = 1 }\n", {});
  EXPECT_FALSE(rack_panel_layout(*no_tool, "x"));
}

TEST(RackPanelLayout, WorkFieldWithAndWithoutTheStrip) {
  auto off = panel(text("19"), 1, "no");
  auto layout = rack_panel_layout(*off, "x");
  ASSERT_TRUE(layout) << failure(layout);
  EXPECT_EQ(layout->cut_web, 3.175);
  EXPECT_FALSE(layout->brand);
  // Without the strip the brand members still resolve, to 0, so an expression that uses them does
  // not fail. The field is the face inset by the cut web: 16.3 + 3.175 = 19.475 on the left and
  // 466.3 - 3.175 = 463.125 on the right.
  const struct {
    const char* member;
    double value;
  } field_off[] = {{"field_y0", 3.175}, {"brand_x", 0}, {"brand_top", 0}, {"brand_w", 0}, {"brand_h", 0}};
  for (const auto& m : field_off) EXPECT_EQ(rack_panel_value(*layout, m.member)->as_num(), m.value) << m.member;
  EXPECT_NEAR(rack_panel_value(*layout, "field_x0")->as_num(), 19.475, 1e-12);
  EXPECT_NEAR(rack_panel_value(*layout, "field_x1")->as_num(), 463.125, 1e-12);
  EXPECT_NEAR(rack_panel_value(*layout, "field_y1")->as_num(), 40.485, 1e-12);
  EXPECT_FALSE(rack_panel_value(*layout, "brand_on")->as_bool());

  auto on = panel(text("19"), 1, "yes", 60);
  layout = rack_panel_layout(*on, "x");
  ASSERT_TRUE(layout) << failure(layout);
  ASSERT_TRUE(layout->brand);
  // The strip takes brand_w from the face's right edge, 466.3 - 60 = 406.3, and stops one cut web
  // short of that edge. Its own width is therefore 60 - 3.175 = 56.825, not the 60 that was asked
  // for.
  EXPECT_NEAR(layout->brand->min_x, 406.3, 1e-12);
  EXPECT_NEAR(layout->brand->max_x, 463.125, 1e-12);
  EXPECT_NEAR(layout->brand->min_y, 3.175, 1e-12);
  EXPECT_NEAR(layout->brand->max_y, 40.485, 1e-12);
  // The field gives up the strip's 60 mm plus a web on both sides, though the strip stands only on
  // the right: 16.3 + 63.175 = 79.475 and 466.3 - 63.175 = 403.125. brand_x is the strip's centre,
  // not its left edge.
  const struct {
    const char* member;
    double value;
  } field_on[] = {{"brand_w", 56.825}, {"brand_x", 434.7125}, {"brand_top", 40.485}, {"brand_h", 37.31},
                  {"field_x0", 79.475}, {"field_x1", 403.125}, {"field_w", 323.65}, {"field_h", 37.31}};
  for (const auto& m : field_on) EXPECT_NEAR(rack_panel_value(*layout, m.member)->as_num(), m.value, 1e-9) << m.member;
  EXPECT_TRUE(rack_panel_value(*layout, "brand_on")->as_bool());
  // The field stays centred on the panel.
  auto field = rack_panel_face_rect(*layout, layout->cut_web);
  ASSERT_TRUE(field);
  EXPECT_NEAR((field->min_x + field->max_x) / 2, 482.6 / 2, 1e-9);
  // A margin wider than the strip's allowance governs.
  RackPanelLayout tall = *layout;
  // Four units make room for the 70 mm margin vertically; at 1U the rectangle would turn inside
  // out. Across, the larger of 70 and 60 + 3.175 applies, not their sum, so the left side is 16.3
  // + 70 = 86.3.
  tall.units = 4;
  field = rack_panel_face_rect(tall, 70);
  ASSERT_TRUE(field);
  EXPECT_NEAR(field->min_x, 86.3, 1e-9);
  EXPECT_NEAR(field->max_x, 396.3, 1e-9);
  // A margin that crosses itself is an error, not an empty rectangle: 43.66 - 30 = 13.66 lies
  // below 30. In the next line both directions cross, and the x bounds are the ones reported.
  EXPECT_EQ(rack_panel_face_rect(*layout, 30).error().message, "minY (30.0) must be <= maxY (13.660000000000004)");
  EXPECT_EQ(rack_panel_inset_rect(1, true, 120).error().message, "minX (135.875) must be <= maxX (118.125)");

  // No strip when brand_w is no wider than the cut web, when the key is
  // absent, or when MAKER_MARK fails to resolve.
  for (double w : {3.175, 2.0}) {
    // At 3.175 the strip would have no width left after its cut web. The layout is still made,
    // just without a brand.
    auto narrow = panel(text("19"), 1, "yes", w);
    EXPECT_FALSE(rack_panel_layout(*narrow, "x")->brand) << w;
  }
  KindFixture no_key("[parts.x]\nrack_panel = { u = 1 }\n", {{"TOOL", num(3.175)}, {"MAKER_MARK", text("yes")}});
  EXPECT_FALSE(rack_panel_layout(*no_key, "x")->brand);
  KindFixture unresolved(kPanel, {{"STANDARD", text("19")}, {"U", num(1)}, {"BRAND_W", num(60)}, {"TOOL", num(3.175)}});
  layout = rack_panel_layout(*unresolved, "x");
  ASSERT_TRUE(layout) << failure(layout);
  EXPECT_FALSE(layout->brand);
  // A strip wider than half the face leaves a field of no width.
  auto wide = panel(text("19"), 1, "yes", 300);
  layout = rack_panel_layout(*wide, "x");
  ASSERT_TRUE(layout) << failure(layout);
  // The insets cross, 16.3 + 303.175 = 319.475 against 466.3 - 303.175 = 163.125. The layout
  // succeeds all the same and field_w reads 0 instead of a negative number.
  EXPECT_EQ(rack_panel_value(*layout, "field_w")->as_num(), 0.0);
}

TEST(RackPanelLayout, ScrewLengthAndUnknownMembers) {
  // Apart from the capped last case, the lengths are at least t + 8: 4, 12 and 52 meet that
  // exactly, while 18 needs 26 and gets 30. A huge thickness stops at the largest 32-bit integer,
  // since converting an out-of-range double to an integer is undefined in C++; NaN gives 0 for the
  // same reason.
  const struct {
    double t;
    std::int32_t length;
  } screws[] = {{4, 12}, {12, 20}, {18, 30}, {60, 70}, {3, 12}, {52, 60}, {1e12, 2147483647}};
  for (const auto& s : screws) EXPECT_EQ(rack_screw_length(s.t), s.length) << s.t;
  EXPECT_EQ(rack_screw_length(std::nan("")), 0);

  auto fixture = panel(text("19"), 1);
  auto layout = rack_panel_layout(*fixture, "x");
  ASSERT_TRUE(layout);
  EXPECT_EQ(rack_panel_value(*layout, "screw_len")->as_num(), 16);
  EXPECT_EQ(rack_panel_value(*layout, "units")->as_num(), 1);
  EXPECT_EQ(rack_panel_value(*layout, "brand_left").error().message, "a rack panel gives no brand_left");
  EXPECT_EQ(rack_panel_value(*layout, "depth").error().message, "a rack panel gives no depth");
  // A name that is no member carries the code the rack kinds look further by.
  EXPECT_EQ(rack_panel_value(*layout, "brand_left").error().code, kNoRackPanelMemberCode);
  EXPECT_EQ(rack_panel_value(*layout, "depth").error().code, kNoRackPanelMemberCode);
}

}  // namespace
}  // namespace kolvo::product
