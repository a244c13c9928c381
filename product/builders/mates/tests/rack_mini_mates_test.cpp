/*
 * Checks the mates of a mini rack, whose single rail part describes the top_bottom, side and, when
 * mounted, face parts that the mates name. One test works out the full list for racks with and
 * without rear rails and a 19-inch face: face tabs first, then finger corners, then rails. Another
 * compares the rail lines with the slots the side's builder cuts, so that mates and cut parts
 * can't drift apart. The last covers the decline and the failure.
 */
#include "product/builders/mates/rack_mini_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/rack_mini.h"
#include "product/builders/rack_case_builders.h"
#include "product/builders/kinds/rack_mini_layout.h"

namespace kolvo::product {
namespace rack_mini_mates_test {

using part::MateKind;
using part::TabSlotMate;
using testing::expected_mate;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kMini = R"(
[parts.rail]
rack_mini = { role = "rail", u = "U", depth = 200, finger_pitch = 50, rear_rails = "REAR", rail_holes = "'round'", handles = "'no'", mount = "MOUNT" }
)";

// The flags become the texts the definition expects: mount is "19" or "no", not a yes or no.
KindFixture mini(double u, bool rear, bool mount) {
  return KindFixture(kMini, {{"U", num(u)}, {"REAR", text(rear ? "yes" : "no")}, {"MOUNT", text(mount ? "19" : "no")},
                             {"TOOL", num(3)}},
                     testing::router_cut(6));
}

TEST(RackMiniMates, CornersThenRailsInTheSidesFaceplateFirstWhenMounted) {
  const struct {
    double u;
    bool rear, mount;
    double inside_h;
  } cases[] = {{4, false, false, 187.8}, {4, true, false, 187.8}, {2, true, true, 98.9}, {6, false, true, 276.7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.u) + (c.rear ? " rear" : "") + (c.mount ? " on a 19-inch face" : ""));
    KindFixture fixture = mini(c.u, c.rear, c.mount);
    MateAnswer answer = rack_mini_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    const double t = 6;
    const double fit = 0.1;
    const double slot = 6.1;   // max(T + fit, tool)
    const double margin = 3;   // min(T, tool)
    // n and s are outer sizes, a board added at both ends: at 4 units n is 199.8, and s is 267 at
    // any height.
    const double n = 2 * t + c.inside_h;
    const double s = 2 * t + 255;
    Mates want;
    if (c.mount) {
      auto layout = rack_mini_layout(*fixture, "rail");
      ASSERT_TRUE(layout);
      auto units = rack_mini_face_units(*layout);
      ASSERT_TRUE(units);
      // Half the face's height. The number of units comes from the layout, as the face has to
      // cover s, which doesn't depend on u.
      const double hh = (44.45 * *units - 0.79) / 2;
      const double cx = 241.3;
      // The rack lies on its side on the face, with its height n along x and its width s along y.
      // The four lines go round the outline counterclockwise, each half a board inside it; at 2
      // units the first stands at x 241.3 + 55.45 - 3 = 293.75.
      want.push_back(expected_mate(MateKind::TabSlot, "top_bottom", {0, 0, s, 0}, "face",
                                   {cx + n / 2 - t / 2, hh - s / 2, cx + n / 2 - t / 2, hh + s / 2}, fit, slot, 0));
      want.push_back(expected_mate(MateKind::TabSlot, "side", {0, 0, n, 0}, "face",
                                   {cx + n / 2, hh + s / 2 - t / 2, cx - n / 2, hh + s / 2 - t / 2}, fit, slot, 0));
      want.push_back(expected_mate(MateKind::TabSlot, "top_bottom", {0, 0, s, 0}, "face",
                                   {cx - n / 2 + t / 2, hh + s / 2, cx - n / 2 + t / 2, hh - s / 2}, fit, slot, 1));
      want.push_back(expected_mate(MateKind::TabSlot, "side", {0, 0, n, 0}, "face",
                                   {cx - n / 2, hh - s / 2 + t / 2, cx + n / 2, hh - s / 2 + t / 2}, fit, slot, 1));
    }
    const double ih = c.inside_h;
    const testing::MateLine a_edge{t, 0, t, 200}, a_line{ih + t, 0, ih + t, 200};
    const testing::MateLine b_edge{s - t, 0, s - t, 200}, b_line{t, 0, t, 200};
    // Each top_bottom copy meets both sides: its edge at x 6 meets the side of the other number,
    // its edge at x 261 the side of its own number. Each line of each side is thus used once.
    want.push_back(expected_mate(MateKind::Finger, "top_bottom", a_edge, "side", a_line, fit, 5, 0, 1));
    want.push_back(expected_mate(MateKind::Finger, "top_bottom", a_edge, "side", a_line, fit, 5, 1, 0));
    want.push_back(expected_mate(MateKind::Finger, "top_bottom", b_edge, "side", b_line, fit, 5, 0, 0));
    want.push_back(expected_mate(MateKind::Finger, "top_bottom", b_edge, "side", b_line, fit, 5, 1, 1));
    for (std::int32_t l = 0; l < (c.rear ? 4 : 2); ++l) {
      // The first pair sits at 3.05 + 3 = 6.05 from one end of the 200 depth, and the rear pair
      // mirrors it at 193.95.
      const double y = l < 2 ? slot / 2 + margin : 200 - (slot / 2 + margin);
      // Odd rails go into side 1 with their edge reversed, while the slot line keeps its
      // direction.
      const testing::MateLine edge = l % 2 == 0 ? testing::MateLine{0, 0, 0, ih} : testing::MateLine{0, ih, 0, 0};
      want.push_back(expected_mate(MateKind::TabSlot, "rail", edge, "side", {t, y, ih + t, y}, fit, slot, l, l % 2,
                                   l < 2 ? 2 : 1));
    }
    testing::expect_mates_near(answer.list(), want, 1e-9);
    testing::expect_sound(answer.list());
  }
}

// The side's rail slots, as its builder cuts them, sit on the rails' lines.
TEST(RackMiniMates, RailLinesRunThroughTheBuiltSidesSlots) {
  KindFixture fixture = mini(3, true, false);
  auto layout = rack_mini_layout(*fixture, "rail");
  ASSERT_TRUE(layout);
  auto side = mini_rack_side(*layout, "side");
  ASSERT_TRUE(side) << side.error().message;
  MateAnswer answer = rack_mini_mates(*fixture);
  ASSERT_TRUE(answer.has_mates());
  // Without this check a side with no holes would pass, as the loop would test nothing.
  ASSERT_FALSE(side->holes.empty());
  for (const geometry::Polygon& hole : side->holes) {
    const geometry::Rect& box = hole.bounds();
    const double y = (box.min_y + box.max_y) / 2;
    const double x = (box.min_x + box.max_x) / 2;
    bool on_a_line = false;
    for (const TabSlotMate& m : answer.list()) {
      if (m.tabPart != "rail") continue;
      // The hole's centre must share the line's y and lie strictly between its ends. This relies
      // on the slot line running towards greater x, here from 6 to 149.35 at 3 units.
      on_a_line = on_a_line || (std::abs(m.slotLine[0].y - y) < 1e-9 && x > m.slotLine[0].x && x < m.slotLine[1].x);
    }
    EXPECT_TRUE(on_a_line) << x << ", " << y;
  }
}

TEST(RackMiniMates, DeclinesWithoutAMiniRackAndFailsWithTheLayout) {
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(rack_mini_mates(*plain).is_declined());
  // The section is there but has no depth, so this is a failure and not a decline. Only the
  // presence of a message is checked, not its wording.
  KindFixture no_depth("[parts.rail]\nrack_mini = { role = \"rail\", u = 2 }\n", {{"TOOL", num(3)}});
  MateAnswer answer = rack_mini_mates(*no_depth);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_FALSE(answer.error().message.empty());
}

}  // namespace
}  // namespace kolvo::product
