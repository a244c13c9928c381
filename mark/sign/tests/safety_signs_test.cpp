/*
 * Checks the class forms, the safety sign and the warning sign through the boxes and order of
 * their rings. Safety signs are drawn on a 120 × 60 plate and warning signs on a 120 × 72 one,
 * both with corner 4, so the layout can be followed by hand. Rings come out in drawing order,
 * symbol before message and border, panel, symbol, word before message, and the tests pick pieces
 * by index on that basis.
 */
#include "mark/sign/safety_signs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mark/part_art.h"

#include "mark/sign/tests/sign_test_support.h"

namespace kolvo::mark {
namespace safety_signs_test {

using geometry::Polygon;
using geometry::Rect;
using mark_base::ArtRecord;

// Gives null for a code outside the table, and the records take the pointer as it is, so tests
// must pass listed codes in their exact letter case.
const SafetySymbol* sign(std::string_view code) {
  for (const SafetySymbol& row : ISO_7010_SIGNS) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// The clear distances stay 0, so only the plate's edge and corner limit the room.
SafetySignSpec safety(std::string_view code, std::vector<MessageLine> lines) {
  SafetySignSpec record;
  record.sign = sign(code);
  record.lines = std::move(lines);
  record.size = {120, 60};
  record.corner = 4;
  return record;
}

// Takes the Result itself, so a draw call can be wrapped directly; a failure is reported and gives
// an empty record.
ArtRecord drawn(const Result<ArtRecord>& art) {
  EXPECT_TRUE(art.has_value()) << (art ? "" : art.error().message);
  return art ? *art : ArtRecord{};
}

TEST(SignClassForm, FormsAndTheirSizes) {
  const Polygon triangle = *sign_class_form(SignClass::Warning, 0, 0, 10);
  EXPECT_GT(triangle.signed_area(), 0);
  // The size of a warning form is its height: 10 high gives a width of 10 · 2/√3 ≈ 11.547, half on
  // either side of the centre.
  test::expect_box(triangle.bounds(), -5.773502691896258, -5, 5.773502691896258, 5);
  EXPECT_NEAR(sign_class_ratio(SignClass::Warning) * 10, 11.547005383792517, 1e-12);
  // Centre (1, 1) and size 4, the ring's full diameter, give -1 to 3 both ways.
  test::expect_box(sign_class_form(SignClass::Prohibition, 1, 1, 4)->bounds(), -1, -1, 3, 3);
  const Polygon square = *sign_class_form(SignClass::SafeCondition, 0, 0, 10);
  test::expect_box(square.bounds(), -5, -5, 5, 5);
  EXPECT_NEAR(square.signed_area(), 100 - (4 - std::numbers::pi) * 0.36, 1e-6);  // corners 0.6
  // Size 0 is refused with a message and not drawn as an empty form.
  EXPECT_EQ(sign_class_form(SignClass::Mandatory, 0, 0, 0).error().message,
            "a symbol's size must be above zero, got 0");
}

TEST(DrawSafetySign, LaserSignWithAMessage) {
  // Room from x 4 to 116 and y 3.5 to 56.5; s = 56 ÷ (2/√3) ≈ 48.497 at (32, 30).
  SignCanvas c = *SignCanvas::create();
  const double s = 56 / 1.1547005383792517;
  // Draws the expected symbol on a canvas of its own, which gives both the rings to compare with
  // and the index where the message starts.
  ASSERT_TRUE(draw_sign_symbol(c, SymbolKind::LaserBeam, SignClass::Warning, 32, 30, s, false, 0).has_value());
  const std::size_t symbol_rings = c.dark.size();
  const ArtRecord art = drawn(draw_safety_sign(safety("W004", {{"LASER", 8}, {"AVOID EXPOSURE", 8}}),
                                               Finish::solid(), Finish::solid()));
  ASSERT_GT(art.areas.size(), symbol_rings);
  const std::vector<Polygon> symbol(art.areas.begin(), art.areas.begin() + symbol_rings);
  // Compared ring for ring, so the symbol must come first and in the same order, untouched by the
  // message.
  EXPECT_EQ(symbol, c.dark);
  test::expect_box(test::bounds_of(symbol), 4, 30 - s / 2, 60, 30 + s / 2);
  const Rect message = test::bounds_of({art.areas.begin() + symbol_rings, art.areas.end()});
  // The symbol ends at x = 60 and the lettering is held between 65 and 113, so the two cannot
  // touch.
  EXPECT_GE(message.min_x, 62 + 3 - 1e-6);
  EXPECT_LE(message.max_x, 116 - 3 + 1e-6);
}

TEST(DrawSafetySign, WithoutAMessageTheSymbolFillsTheRoom) {
  // No lines and a single empty line must lay out alike: a line without text takes no room from
  // the symbol.
  for (const std::vector<MessageLine>& lines : {std::vector<MessageLine>{}, std::vector<MessageLine>{{"", 8}}}) {
    const ArtRecord art = drawn(draw_safety_sign(safety("W004", lines), Finish::solid(), Finish::solid()));
    // s = min(112 ÷ (2/√3), 53) = 53, centred at x = 60.
    test::expect_box(test::bounds_of(art.areas), 60 - 53 * 0.5773502691896258, 3.5, 60 + 53 * 0.5773502691896258, 56.5);
  }
}

TEST(DrawSafetySign, ClassFormsByCode) {
  auto rings_of = [](std::string_view code) {
    return drawn(draw_safety_sign(safety(code, {}), Finish::solid(), Finish::solid())).areas;
  };
  // P001: a ring (outer and inner circle) and the bar, merged: two rings.
  const auto p001 = rings_of("P001");
  EXPECT_EQ(p001.size(), 3u);  // outer circle, and the bar splitting the inside into two holes
  // M001: a dark disc with a bare bar and dot.
  const auto m001 = rings_of("M001");
  // Disc, bar and dot stay three rings, since the bare pieces lie inside the disc as holes by the
  // even-odd rule.
  EXPECT_EQ(m001.size(), 3u);
  // E003: a square with a bare cross; its corners of radius 0.06 × 53.
  const auto e003 = rings_of("E003");
  ASSERT_EQ(e003.size(), 2u);
  // The square of 53 loses its rounded corners and a bare cross of size 0.75 · 53 = 39.75. The
  // last term gives back the cross's centre, which its two bars take away twice; the result is
  // about 2249.8.
  EXPECT_NEAR(test::area_of(test::even_odd_area(e003).polygons()),
              53 * 53 - (4 - std::numbers::pi) * std::pow(0.06 * 53, 2) - 2 * 0.26 * 0.8 * std::pow(0.75 * 53, 2) +
                  std::pow(0.26 * 0.75 * 53, 2),
              1e-3);
}

TEST(DrawSafetySign, TooSmallARoomFails) {
  SafetySignSpec record = safety("W001", {});
  record.size = {8, 60};  // no room across
  // The room keeps 4 from either side, as in the 120 plate where it runs from 4 to 116, so a width
  // of 8 leaves 8 - 2 · 4 = 0.
  EXPECT_EQ(draw_safety_sign(record, Finish::solid(), Finish::solid()).error().message,
            "a symbol's size must be above zero, got 0");
}

// The word HI and the message HIT are short so that their rings are easily counted: two and three.
WarningSignSpec warning(WarningSymbol symbol, double band = 24) {
  WarningSignSpec record;
  record.symbol = std::move(symbol);
  record.word = "HI";
  record.lines = {{"HIT", 8}};
  record.size = {120, 72};
  record.corner = 4;
  record.border = 2.5;
  record.band = band;
  return record;
}

TEST(DrawWarningSign, HeaderBandLayout) {
  // The message's finish differs from the sign's on purpose: its rings go to polygons and the
  // areas hold only border, panel, symbol and word.
  const ArtRecord art = drawn(draw_warning_sign(warning({WarningSymbol::Kind::Triangle, nullptr, nullptr}),
                                                Finish::solid(), Finish::outlined(0)));
  ASSERT_GE(art.areas.size(), 5u);
  test::expect_box(art.areas[0].bounds(), 1.5, 1.5, 118.5, 70.5);
  // The panel starts at 1.5 + 2.5 = 4, the plate's inset plus the border, and ends at 72 - 24 =
  // 48, the foot of the band.
  test::expect_box(art.areas[1].bounds(), 4, 4, 116, 48);
  EXPECT_TRUE(art.areas[1].has_arcs());  // radius 1.5, although 4 - 4 = 0
  // S = 15 on the band's centre line y = 58; g = 3.
  const double y = 0.5773502691896258 * 15;
  // The triangle starts a gap of 3 inside the panel's left edge, at 4 + 3 = 7. Its height of 15
  // about y = 58 gives 50.5 to 65.5.
  test::expect_box(art.areas[2].bounds(), 7, 50.5, 7 + 2 * y, 65.5);
  // The word, cap height 11 centred on the band's centre line.
  const Rect word = test::bounds_of({art.areas.begin() + 5, art.areas.end()});
  EXPECT_NEAR(word.max_y, 63.5, 1e-6);
  EXPECT_NEAR(word.min_y, 52.5, 1e-6);
  // The message is scored apart, inside the panel.
  ASSERT_FALSE(art.polygons.empty());
  const Rect message = test::bounds_of(art.polygons);
  // The scored message keeps 3 from the panel's edges, so its ink lies between y = 7 and y = 45.
  EXPECT_GE(message.min_y, 4 + 3 - 1e-6);
  EXPECT_LE(message.max_y, 48 - 3 + 1e-6);
}

TEST(DrawWarningSign, ABandWithoutHeightHoldsNothing) {
  // Band 4: its foot meets its top at 68.
  const ArtRecord art = drawn(
      draw_warning_sign(warning({WarningSymbol::Kind::Triangle, nullptr, nullptr}, 4), Finish::solid(), Finish::solid()));
  // The symbol and the word are dropped without a failure, while the panel below still carries its
  // message.
  ASSERT_EQ(art.areas.size(), 2u + 3u);  // border, panel, and the message HIT
  EXPECT_GE(test::bounds_of({art.areas.begin() + 2, art.areas.end()}).min_y, 4);
}

TEST(DrawWarningSign, IsoSymbolOnItsHalo) {
  const ArtRecord art = drawn(draw_warning_sign(warning({WarningSymbol::Kind::Iso, nullptr, sign("P001")}),
                                                Finish::solid(), Finish::solid()));
  // The halo, the class form grown by 0.1·S = 1.5, comes right after the panel.
  test::expect_box(art.areas[2].bounds(), 4 + 3 - 1.5, 58 - 7.5 - 1.5, 4 + 3 + 15 + 1.5, 58 + 7.5 + 1.5);
  // No symbol at all: the word starts at the band's left edge.
  const ArtRecord plain =
      drawn(draw_warning_sign(warning({WarningSymbol::Kind::None, nullptr, nullptr}), Finish::solid(), Finish::solid()));
  const Rect word = test::bounds_of({plain.areas.begin() + 2, plain.areas.begin() + 4});
  EXPECT_NEAR((word.min_x + word.max_x) / 2, (4 + 116) / 2.0, 0.3);
}

TEST(DrawWarningSign, OwnArtWithoutFillsLeavesTheBandPlain) {
  // Art whose one ring is not a fill: the handle is not null, yet it offers nothing dark to draw.
  auto outline_only = ArtPiece::make(art_from_lists({}, {Polygon::rect(0, 0, 5, 5).value()}, {}), false);
  const ArtRecord art = drawn(draw_warning_sign(warning({WarningSymbol::Kind::Own, outline_only, nullptr}),
                                                Finish::solid(), Finish::solid()));
  const ArtRecord none = drawn(draw_warning_sign(warning({WarningSymbol::Kind::Triangle, nullptr, nullptr}),
                                                 Finish::solid(), Finish::solid()));
  // The only difference in number is the triangle's three rings, so the word and the message are
  // drawn just the same.
  EXPECT_EQ(art.areas.size() + 3, none.areas.size());
}

}  // namespace
}  // namespace kolvo::mark
