// The keystone row, the rack rail and the mini rack layouts over small TOML
// fixtures: hand-computed layouts, the count rule and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/rack_keystones.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "product/builders/kinds/rack_rail_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace rack_kinds_test {

using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

// Evaluates small TOML parts into keystone rows, rack rails and mini racks, and compares the
// layouts with numbers worked out by hand. Each of the three groups pairs a TOML text with a
// helper that fills its upper-case names, so a test changes only the values it is about. Layouts
// are computed first, and derived members are then asked for by name, which is why an unknown
// member is refused separately from a bad part.
constexpr std::string_view kPatchPanel = R"(
[parts.x]
rack_panel = { u = 1, brand_w = 60 }
marks = [ { rack_keystones = { ports = "PORTS", group = "GROUP", pitch = 17.5, w = "W", h = 19.6, web = 2 } } ]
[parts.blank]
rack_panel = { u = 1 }
)";

// The ports argument of 0 is not an empty panel: the row keeps it as 0, and keystone_max_ports is
// asked for the number that fits. A mark of "yes" makes the layout set aside a brand strip, which
// shortens the field.
KindFixture patch_panel(double ports, double group, double w = 14.9, std::string mark = "no") {
  return KindFixture(kPatchPanel, {{"PORTS", num(ports)},
                                   {"GROUP", num(group)},
                                   {"W", num(w)},
                                   {"TOOL", num(3.175)},
                                   {"MAKER_MARK", text(mark)}});
}

TEST(RackKeystones, RowWidthsAndTheMostPortsThatFit) {
  auto fixture = patch_panel(0, 6);
  auto row = rack_keystone_row(*fixture, "x");
  ASSERT_TRUE(row) << row.error().message;
  EXPECT_EQ(row->ports, 0u);
  // A group of k ports takes (k − 1) × 17.5 + 14.9 + 2 × 2, so six take 106.4, and groups stand a
  // 3.175 cut web apart. 24 ports: 4 × 106.4 + 3 × 3.175 = 435.125. The 25th opens a new group and
  // adds 3.175 + 18.9, giving 457.2, which no longer fits.
  EXPECT_NEAR(keystone_row_width(*row, 24), 435.125, 1e-9);
  EXPECT_NEAR(keystone_row_width(*row, 25), 457.2, 1e-9);
  EXPECT_NEAR(keystone_row_width(*row, 7), 128.475, 1e-9);
  EXPECT_EQ(keystone_row_width(*row, 0), 0.0);
  EXPECT_EQ(*keystone_max_ports(*row), 24u);
  RackKeystones single = *row;
  // A group size of 0 puts the whole row in one group: 13 × 17.5 + 18.9 = 246.4, with no cut web
  // in between.
  single.group = 0;
  EXPECT_NEAR(keystone_row_width(single, 14), 246.4, 1e-9);

  // A port 500 wide is wider than the panel, so the answer is 0 ports rather than an error.
  auto wide = patch_panel(0, 6, 500);
  EXPECT_EQ(*keystone_max_ports(*rack_keystone_row(*wide, "x")), 0u);

  // Groups are filled in order and the last takes the remainder. No ports give an empty list, and
  // a group size above the port count gives one short group.
  const struct {
    std::uint32_t ports, group;
    std::vector<std::uint32_t> groups;
  } splits[] = {{14, 6, {6, 6, 2}}, {12, 6, {6, 6}}, {5, 0, {5}}, {0, 6, {}}, {3, 8, {3}}};
  for (const auto& s : splits) EXPECT_EQ(keystone_groups(s.ports, s.group), s.groups) << s.ports << "/" << s.group;
}

TEST(RackKeystones, AFullRowKeepsClearOfTheMakersMarkStrip) {
  auto fixture = patch_panel(0, 6, 14.9, "yes");
  auto row = rack_keystone_row(*fixture, "x");
  ASSERT_TRUE(row) << row.error().message;
  ASSERT_TRUE(row->layout.brand);
  auto most = keystone_max_ports(*row);
  ASSERT_TRUE(most);
  EXPECT_EQ(*most, 17u);  // a 323.65 wide field: 17 ports take 308.05, 18 take 325.55
  auto field = rack_panel_face_rect(row->layout, row->layout.cut_web);
  ASSERT_TRUE(field);
  auto pockets = keystone_pockets(*row, *most);
  ASSERT_TRUE(pockets);
  // 17 ports split into groups of 6, 6 and 5, and a pocket is cut per group, not per port.
  ASSERT_EQ(pockets->size(), 3u);
  EXPECT_GE(pockets->front().min_x, field->min_x);
  EXPECT_LE(pockets->back().max_x, field->max_x);
  EXPECT_LT(pockets->back().max_x, row->layout.brand->min_x);
  for (const Rect& p : *pockets) {
    EXPECT_GE(p.min_y, field->min_y);
    EXPECT_LE(p.max_y, field->max_y);
  }
  // Neighbouring pockets stand a cut web apart; the row is centred.
  EXPECT_NEAR((*pockets)[1].min_x - (*pockets)[0].max_x, 3.175, 1e-9);
  EXPECT_NEAR(pockets->front().min_x + pockets->back().max_x, 482.6, 1e-9);
  // The pocket is 19.6 + 2 × 2 = 23.6 high and centred on the 43.66 high face: (43.66 − 23.6) / 2
  // = 10.03.
  EXPECT_NEAR(pockets->front().min_y, 10.03, 1e-9);
}

TEST(RackKeystones, CountsAndRefusals) {
  // Port counts are rounded to the nearest whole number, 48.6 to 49. A negative count is refused,
  // so it cannot wrap to a huge unsigned value, and the group size has the same limit of 1000.
  auto many = patch_panel(48.6, 6);
  EXPECT_EQ(rack_keystone_row(*many, "x")->ports, 49u);
  auto negative = patch_panel(-1, 6);
  EXPECT_EQ(rack_keystone_row(*negative, "x").error().message, "-1 is not a count from 0 to 1000");
  auto group = patch_panel(4, 1001);
  EXPECT_EQ(rack_keystone_row(*group, "x").error().message, "1001 is not a count from 0 to 1000");
  // A panel without marks and a part that does not exist get the same refusal.
  EXPECT_EQ(rack_keystone_row(*many, "blank").error().message, "blank has no keystone row");
  EXPECT_EQ(rack_keystone_row(*many, "none").error().message, "none has no keystone row");
}

constexpr std::string_view kRail = R"(
[parts.web]
rack_rail = { role = "web", standard = "STANDARD", u = "U", depth = "DEPTH", ledge = 30 }
[parts.ear]
rack_rail = { role = "ear", u = 1, depth = 500, ledge = 30 }
[parts.plain]
)";

// The standard is passed as an ExprValue so that tests can give it as text or as a number.
KindFixture rail(double u, double depth, definition::ExprValue standard = text("19"), double t = 6) {
  return KindFixture(kRail, {{"U", num(u)}, {"DEPTH", num(depth)}, {"STANDARD", standard}, {"TOOL", num(3.175)}},
                     testing::router_cut(t));
}

TEST(RackRailLayout, HeightsFingersAndHoleInsets) {
  // The length loses a sheet thickness at either end before it is divided by 40. For 200 deep in
  // 12 mm: floor((200 − 24) / 40 + 0.5) = 4, made 5. For 20 deep in 6 mm: floor(8 / 40 + 0.5) = 0,
  // raised to 3.
  const struct {
    double u, depth, t;
    double h;
    std::uint32_t ear, length;
  } cases[] = {
      {1, 500, 6, 43.66, 3, 13},  // length: floor(488 / 40 + 0.5) = 12, made odd
      {3, 500, 6, 132.56, 11, 13},
      {1, 200, 12, 43.66, 3, 5},
      {1, 20, 6, 43.66, 3, 3},  // any count below 3 gets 3
  };
  for (const auto& c : cases) {
    auto fixture = rail(c.u, c.depth, text("19"), c.t);
    auto layout = rack_rail_layout(*fixture, "web");
    ASSERT_TRUE(layout) << layout.error().message;
    EXPECT_NEAR(layout->h, c.h, 1e-9);
    EXPECT_EQ(layout->ear_fingers, c.ear) << c.u;
    EXPECT_EQ(layout->length_fingers, c.length) << c.depth;
    EXPECT_EQ(rack_rail_value(*layout, "slots")->as_num(), 3 * c.u);
    EXPECT_EQ(rack_rail_value(*layout, "h")->as_num(), layout->h);
    EXPECT_EQ(layout->tab_len, c.t - 1);
    EXPECT_EQ(layout->cut_web, 3.175);
  }
  // Both the text and the number 10 select the narrower inset, and an unknown standard such as 100
  // gets the one for 19. The comparison is exact, so the trailing digits belong to the
  // expectation, and reordering the arithmetic behind them can break the test.
  const struct {
    definition::ExprValue standard;
    double inset;
  } standards[] = {{text("10"), 7.137500000000003}, {num(10), 7.137500000000003}, {text("19"), 7.550000000000011},
                   {text("100"), 7.550000000000011}};
  for (const auto& s : standards) {
    auto fixture = rail(1, 500, s.standard);
    EXPECT_EQ(rack_rail_layout(*fixture, "web")->hole_inset, s.inset) << s.standard.to_text();
  }
  auto fixture = rail(1, 500);
  // The ear part names no standard and gets the inset of 19.
  EXPECT_EQ(rack_rail_layout(*fixture, "ear")->hole_inset, 7.550000000000011);
}

TEST(RackRailLayout, Refusals) {
  // The unit count is rounded before the minimum is checked, so 0.2 is reported as 0. The upper
  // limit quotes the value as it was given, 1000.5.
  auto none = rail(0.2, 500);
  EXPECT_EQ(rack_rail_layout(*none, "web").error().message, "a rack panel is at least 1U, got 0");
  auto huge = rail(1000.5, 500);
  EXPECT_EQ(rack_rail_layout(*huge, "web").error().message, "1000.5 is not a count from 0 to 1000");
  EXPECT_EQ(rack_rail_layout(*none, "plain").error().message, "plain is not part of a rail");
  auto fixture = rail(1, 500);
  auto layout = rack_rail_layout(*fixture, "web");
  ASSERT_TRUE(layout);
  EXPECT_EQ(rack_rail_value(*layout, "depth").error().message, "a rack rail gives no depth");
}

constexpr std::string_view kMini = R"(
[parts.box]
rack_mini = { role = "side", u = "U", depth = "DEPTH", finger_pitch = 20, rear_rails = "REAR", rail_holes = "HOLES", handles = "'yes'", mount = "MOUNT" }
[parts.partial]
rack_mini = { u = 4, depth = 250, finger_pitch = 20, rear_rails = "'yes'", rail_holes = "'round'", handles = "'no'" }
)";

// The rear rails are fixed to "no", so box has front rails only, and mount is an ExprValue because
// it may be text or a number.
KindFixture mini(double u, double depth = 250, std::string holes = "square", definition::ExprValue mount = num(19)) {
  return KindFixture(kMini, {{"U", num(u)},
                             {"DEPTH", num(depth)},
                             {"REAR", text("no")},
                             {"HOLES", text(holes)},
                             {"MOUNT", mount},
                             {"TOOL", num(3.175)}});
}

TEST(RackMiniLayout, TheFourUnitRack) {
  auto fixture = mini(4);
  auto layout = rack_mini_layout(*fixture, "box");
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->slot_w, 6.1, 1e-12);
  EXPECT_EQ(layout->cut_web, 3.175);
  EXPECT_EQ(layout->fingers, 13u);
  EXPECT_NEAR(layout->corner, 1.6375, 1e-12);
  EXPECT_TRUE(layout->square_holes);
  EXPECT_TRUE(layout->handles);
  EXPECT_TRUE(layout->mount_19);
  EXPECT_FALSE(layout->rear_rails);
  // The height is 4 × 44.45 + 22 = 199.8. The 24 holes match three per unit on the two rails: 3 ×
  // 4 × 2.
  const struct {
    const char* member;
    double value;
  } members[] = {{"width", 267},      {"height", 199.8},     {"depth", 250},    {"rails", 2},
                 {"holes", 24},       {"fingers", 13},       {"handle_w", 110}, {"handle_room", 225.1},
                 {"face_units", 7}};
  for (const auto& m : members) EXPECT_NEAR(rack_mini_value(*layout, m.member)->as_num(), m.value, 1e-9) << m.member;
  EXPECT_TRUE(rack_mini_value(*layout, "mount_fits")->as_bool());
  EXPECT_EQ(rack_mini_value(*layout, "ports").error().message, "a mini rack gives no ports");

  // A missing mount is an error, not a default, even though the rest of the section is filled in.
  auto rear = rack_mini_layout(*fixture, "partial");
  ASSERT_FALSE(rear);
  EXPECT_EQ(rear.error().message, "rack_mini has no mount");
}

TEST(RackMiniLayout, HeightOnItsSideFingersAndTexts) {
  // The same height rule gives 9 × 44.45 + 22 = 422.05, which still fits the mount on its side,
  // and 12 × 44.45 + 22 = 555.4, which does not.
  const struct {
    double u;
    double height;
    bool fits;
  } heights[] = {{9, 422.05, true}, {12, 555.4, false}};
  for (const auto& h : heights) {
    auto fixture = mini(h.u);
    auto layout = rack_mini_layout(*fixture, "box");
    ASSERT_TRUE(layout);
    EXPECT_NEAR(rack_mini_value(*layout, "height")->as_num(), h.height, 1e-9);
    EXPECT_EQ(rack_mini_value(*layout, "mount_fits")->as_bool(), h.fits) << h.u;
  }
  // A depth of 40 at a pitch of 20 still gets three fingers.
  auto shallow = mini(4, 40);
  EXPECT_EQ(rack_mini_layout(*shallow, "box")->fingers, 3u);
  // The hole style is case-sensitive, so "Square" does not give square holes, while a mount of 19
  // is recognised as text as well as a number.
  auto other_case = mini(4, 250, "Square", text("19"));
  auto layout = rack_mini_layout(*other_case, "box");
  EXPECT_FALSE(layout->square_holes);
  EXPECT_TRUE(layout->mount_19);
  auto ten = mini(4, 250, "square", num(10));
  EXPECT_FALSE(rack_mini_layout(*ten, "box")->mount_19);
  // The handle grows with the depth, from 110 at 250 deep to 140 at 400.
  auto handle = mini(4, 400);
  EXPECT_EQ(rack_mini_value(*rack_mini_layout(*handle, "box"), "handle_w")->as_num(), 140);
  // A unit count of 0 is the product's to refuse.
  auto empty = mini(0);
  EXPECT_EQ(rack_mini_layout(*empty, "box")->units, 0u);
  EXPECT_EQ(rack_mini_layout(*empty, "nothing").error().message, "nothing is not part of a mini rack");
}

}  // namespace
}  // namespace kolvo::product
