// The pocket stand layout: the leaned frame's origin that puts the cheek's
// foot on the counter, the tab counts of short and tall boards, the literal
// role, and the small readers the stand's marks use.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/pocket_stand_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace pocket_stand_layout_test {

using definition::TomlValue;
using testing::KindFixture;
using testing::num;
using testing::text;

// The parts differ in which fields can fail. cheek takes its sizes from the scope, named spells
// its role like a parameter, unroled has a number for a role and no pocket, and plain is of
// another kind altogether.
constexpr std::string_view kStand = R"toml(
[parts.cheek]
pocket_stand = { role = "cheek", board_w = "BOARD_W", back_h = "BACK_H", front_h = "FRONT_H", pocket = "POCKET", angle = "ANGLE" }
[parts.named]
pocket_stand = { role = "ROLE", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
[parts.unroled]
pocket_stand = { role = 3, board_w = 100, back_h = 168, front_h = 60, angle = 15 }
[parts.plain]
plate = { w = 10, h = 10 }
)toml";

// 6 mm router stock cut with a 3.175 mm bit and no joint fit.
definition::CutParams no_fit() { return definition::CutParams{6.0, 0.0, 0.1, 1.0, 0.0, 1.6375, false}; }

// Only cheek reads these two arguments, because the other parts carry literal sizes. The angle is
// in degrees: 15 must give the sine 0.2588 checked below.
KindFixture stand(double angle, double pocket = 20) {
  return KindFixture(kStand,
                     {{"BOARD_W", num(100)},
                      {"BACK_H", num(168)},
                      {"FRONT_H", num(60)},
                      {"POCKET", num(pocket)},
                      {"ANGLE", num(angle)},
                      {"ROLE", text("back")},
                      {"tool", num(3.175)}},
                     no_fit());
}

// A pocket-frame point in the cheek's frame.
std::pair<double, double> to_cheek(const PocketStandLayout& l, double u, double v) {
  // Turns the point clockwise by the lean, then shifts it by the origin. At 15 degrees one step
  // along u moves about (0.966, -0.259), so the back of the pocket sits lower than its front.
  return {l.origin_x + u * l.cos_a + v * l.sin_a, l.origin_y - u * l.sin_a + v * l.cos_a};
}

TEST(PocketStandLayout, LeanedFrameStandsOnTheCounter) {
  KindFixture f = stand(15);
  auto l = pocket_stand_layout(*f, "cheek");
  ASSERT_TRUE(l) << l.error().message;
  EXPECT_DOUBLE_EQ(l->sin_a, 0.25881904510252074);
  EXPECT_DOUBLE_EQ(l->cos_a, 0.9659258262890683);
  EXPECT_DOUBLE_EQ(l->slot_w, 6.0);
  // The web equals the tool value, which is narrower than the 6 mm stock here, and the margin is 5
  // more than the web.
  EXPECT_DOUBLE_EQ(l->web, 3.175);
  EXPECT_DOUBLE_EQ(l->margin, 8.175);
  EXPECT_NEAR(l->origin_x, 17.36, 0.005);
  EXPECT_NEAR(l->origin_y, 22.54, 0.005);
  // 6 + 8.175 = 14.175, the distance the cheek extends past the pocket's corner in both u and v.
  const double reach = l->t + l->margin;
  auto [front_x, front_y] = to_cheek(*l, -reach, -reach);
  auto [back_x, back_y] = to_cheek(*l, l->pocket + reach, -reach);
  // These two zeros fix the origin. The front corner must touch x = 0, so origin_x = 14.175 ×
  // (0.9659 + 0.2588) = 17.36. The back corner must touch y = 0, so origin_y = 34.175 × 0.2588 +
  // 14.175 × 0.9659 = 22.54.
  EXPECT_NEAR(front_x, 0.0, 1e-9);
  EXPECT_NEAR(back_y, 0.0, 1e-9);
  EXPECT_NEAR(back_x, 46.70, 0.005);
  EXPECT_GT(front_y, 0.0);
  EXPECT_EQ(l->board_w, 100);
  EXPECT_EQ(l->back_h, 168);
  EXPECT_EQ(l->front_h, 60);

  // With no lean the sine is 0, so the pocket's depth drops out of origin_y and both coordinates
  // equal the reach, even with a pocket of 35.
  KindFixture upright = stand(0, 35);
  auto u = pocket_stand_layout(*upright, "cheek");
  ASSERT_TRUE(u) << u.error().message;
  EXPECT_DOUBLE_EQ(u->origin_x, u->t + u->margin);
  EXPECT_DOUBLE_EQ(u->origin_y, u->t + u->margin);
}

TEST(PocketStandLayout, RefusalsInReadingOrder) {
  KindFixture f = stand(15);
  EXPECT_EQ(pocket_stand_layout(*f, "plain").error().message, "plain is not part of a pocket stand");
  // A part that does not exist gets the same message as a part of another kind.
  EXPECT_EQ(pocket_stand_layout(*f, "ghost").error().message, "ghost is not part of a pocket stand");
  // board_w is read before the missing pocket.
  EXPECT_EQ(pocket_stand_layout(*f, "unroled").error().message, "pocket_stand has no pocket");
  KindFixture bad(kStand,
                  {{"BOARD_W", num(100)}, {"BACK_H", num(168)}, {"FRONT_H", num(60)}, {"POCKET", num(20)},
                   {"ANGLE", text("steep")}, {"tool", num(3.175)}},
                  no_fit());
  EXPECT_EQ(pocket_stand_layout(*bad, "cheek").error().message, "expected a number, got steep");
  // BACK_H, FRONT_H, POCKET, ANGLE and tool all have no value here, so the test asks only for a
  // refusal, not for a particular message.
  KindFixture toolless(kStand, {{"BOARD_W", num(100)}}, no_fit());
  EXPECT_FALSE(pocket_stand_layout(*toolless, "cheek"));
}

TEST(PocketStandLayout, RoleIsTheLiteralText) {
  KindFixture f = stand(15);
  EXPECT_EQ(*pocket_stand_part_role(*f.definition, "cheek"), "cheek");
  // A parameter's name is the role itself, never its value.
  EXPECT_EQ(*pocket_stand_part_role(*f.definition, "named"), "ROLE");
  // A role that is not text reads as empty and is not an error; the error is kept for a part
  // without a pocket_stand section.
  EXPECT_EQ(*pocket_stand_part_role(*f.definition, "unroled"), "");
  EXPECT_EQ(pocket_stand_part_role(*f.definition, "plain").error().message, "plain is not part of a pocket stand");
}

TEST(PocketStandLayout, BoardTabCounts) {
  KindFixture f = stand(15);
  auto l = pocket_stand_layout(*f, "cheek");
  ASSERT_TRUE(l) << l.error().message;
  struct Case {
    double span;
    std::size_t tabs;
  };
  // A 20 mm floor has no whole pitch and keeps one tab; an A5 back board
  // (168 high, 174 long) gets two; long boards one per 80 mm of usable length.
  for (const Case& c : std::vector<Case>{{20, 1}, {174, 2}, {66, 1}, {6 + 60, 1}, {400, 5}}) {
    auto tabs = pocket_floor_tabs(*l, c.span);
    ASSERT_TRUE(tabs) << tabs.error().message;
    EXPECT_EQ(tabs->row.positions.size(), c.tabs) << c.span;
    EXPECT_EQ(tabs->width, 100);
    EXPECT_EQ(tabs->height, c.span);
    // Every tab stays within the usable length, web in from each end.
    for (double p : tabs->row.positions) {
      // Positions are tab centres, so half the width is taken off or added to find each tab's
      // ends.
      EXPECT_GE(p - tabs->row.width / 2, l->web - 1e-9) << c.span;
      EXPECT_LE(p + tabs->row.width / 2, c.span - l->web + 1e-9) << c.span;
    }
  }
  auto floor = pocket_floor_tabs(*l, 20);
  EXPECT_NEAR(floor->row.positions.front(), 10.0, 1e-9);
  // 20 − 2 × 3.175 = 13.65, so a short floor narrows its tab below the 20 mm that the back board's
  // tabs get.
  EXPECT_LE(floor->row.width, 13.65 + 1e-9);
  auto back = pocket_floor_tabs(*l, 174);
  EXPECT_DOUBLE_EQ(back->row.width, 20.0);
}

TEST(PocketStandLayout, MarkReaders) {
  KindFixture f(R"toml(
[parts.p]
plate = { w = 10, h = 10 }
)toml",
                {{"N", num(3)}, {"T", text("hi")}});
  auto table = definition::SpecTable::from_pairs("vent_field", {definition::TomlEntry{"edge", TomlValue::string("N"), {}},
                                                    definition::TomlEntry{"look", TomlValue::string("T"), {}}});
  ASSERT_TRUE(table);
  EXPECT_EQ(*definition::spec_text(*f, *table, "look"), "hi");
  // The message names the table's key, edge, and the value found, not the parameter N that
  // supplied it.
  EXPECT_EQ(definition::spec_text(*f, *table, "edge").error().message, "edge is 3, not text");
  EXPECT_EQ(definition::spec_text(*f, *table, "size").error().message, "vent_field has no size");

  const TomlValue group = TomlValue::array(
      {TomlValue::string("maker"), TomlValue::integer(2), TomlValue::string("qr"), TomlValue::boolean(true)});
  // Entries that are not strings are skipped without an error, and the rest keep their order.
  EXPECT_EQ(spec_text_list(group), (std::vector<std::string>{"maker", "qr"}));
  // A bare string is not taken as a list of one.
  EXPECT_TRUE(spec_text_list(TomlValue::string("maker")).empty());

  EXPECT_TRUE(single_rect_list(std::nullopt).empty());
  const geometry::Rect clear{1, 2, 3, 4};
  EXPECT_EQ(single_rect_list(clear), std::vector<geometry::Rect>{clear});
}

}  // namespace
}  // namespace kolvo::product
