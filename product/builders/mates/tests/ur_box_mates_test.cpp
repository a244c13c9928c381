/*
 * Checks the mates of a box that is described by one ur_box section: the finger joints, then the
 * rails, the lid and the pieces, at fixed places in one list. The expected values come from the
 * box layout read out of the same fixture, so an index into the answer starts from the number of
 * finger mates. One test works out the rails by hand, and another derives them again from the
 * box's joints. The last one tells a definition without such a box, which is declined, from a box
 * that can't be laid out, which fails.
 */
#include "product/builders/mates/ur_box_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/joinery/finger_box.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {
namespace ur_box_mates_test {

using part::MateKind;
using part::TabSlotMate;
using testing::expected_mate;
using testing::KindFixture;
using testing::num;

// `label` has no ur_box and comes first, so the box has to be found by its section and not by
// being the first part.
constexpr std::string_view kUr = R"(
[parts.label]
[parts.bottom]
ur_box = { role = "bottom", cell = 30, depth = 20, dice_edge = 10 }
)";

KindFixture ur(definition::CutParams cut) { return KindFixture(kUr, {{"TOOL", num(3)}}, cut); }

// Reads the layout by the same two steps for the tests that need it. The checks are EXPECT because
// ASSERT returns without a value and can't stand in a function that returns one.
UrBoxLayout layout_of(KindFixture& fixture) {
  auto section = part_kind_section(*fixture.definition, "bottom", "ur_box", "no box");
  EXPECT_TRUE(section);
  auto layout = ur_box_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

// The box's own finger mates, then a rail per side joint off the top, the
// lid, and fourteen pieces, light and dark by turns on rows 2r + 2 apart.
TEST(UrBoxMates, BoxRailsLidThenFourteenPieces) {
  // On the router the clearances are the fits as given, 0.1 for the joint and 0.2 for the slide.
  // On the laser the kerf comes off both: 0.2 − 0.15 = 0.05 and 0.3 − 0.15 = 0.15.
  const struct {
    definition::CutParams cut;
    double joint, slide;  // the clearances the rails and the lid keep
  } cases[] = {
      {definition::CutParams{6, 0.15, 0.2, 1, 0.1, 1.6375, false}, 0.1, 0.2},  // no laser: the kerf plays no part
      {definition::CutParams{6, 0.15, 0.3, 1, 0.2, 1.6375, true}, 0.05, 0.15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut.laser ? "laser" : "router");
    KindFixture fixture = ur(c.cut);
    const UrBoxLayout l = layout_of(fixture);
    MateAnswer answer = ur_box_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    // The general entry point must pick this producer and hand its answer on unchanged.
    EXPECT_EQ(producer_mates(*fixture), answer);
    const Mates& mates = answer.list();
    auto box = finger_box_mates(l.spec.box);
    ASSERT_TRUE(box);
    ASSERT_EQ(mates.size(), box->size() + 6 + 1 + 14);  // bottom, front and back each meet both sides
    testing::expect_mates_near(Mates(mates.begin(), mates.begin() + box->size()), *box);

    const double t = 6;
    // The names cross over: the box's `width` is the long side here and its `length` the short
    // one. With t = 6 the long side is 247.5 + 30 = 277.5 and the short one 97.5 + 30 = 127.5.
    const double outer_l = l.spec.box.width;
    const double outer_w = l.spec.box.length;
    EXPECT_NEAR(outer_w, 3.25 * 30 + 2 * (2 * t + 3), 1e-9);
    EXPECT_NEAR(outer_l, 8.25 * 30 + 2 * (2 * t + 3), 1e-9);
    std::vector<std::string> rails;
    for (std::size_t i = box->size(); i < box->size() + 6; ++i) {
      const TabSlotMate& m = mates[i];
      rails.push_back(m.slotPart + " " + std::to_string(m.tabCopy));
      EXPECT_EQ(m.kind, MateKind::EdgeNotch);
      EXPECT_EQ(m.tabPart, "rail");
      EXPECT_NEAR(m.clearance, c.joint, 1e-12);
      EXPECT_EQ(m.depth, t);
      // The rail line is measured between the walls: 277.5 − 12 = 265.5. Copies 0 and 1 mirror
      // each other, so their ends swap: on the front, copy 0 stands at 265.5 and copy 1 at 0, and
      // on the back it is the other way round.
      const double lr = outer_l - 2 * t;
      const double a = m.tabCopy == 0 ? lr : 0;
      const double b = m.tabCopy == 0 ? 0 : lr;
      const double h = 20;  // the inside depth: inside top less the bottom
      const MateSegment want = m.slotPart == "front"    ? MateSegment{{{a, 0}, {a, h}}}
                               : m.slotPart == "bottom" ? MateSegment{{{a, 0}, {b, 0}}}
                                                        : MateSegment{{{b, 0}, {b, h}}};
      EXPECT_EQ(m.tabEdge, want) << m.slotPart;
    }
    // The list fixes the order too: bottom, front, back, with copy 0 before copy 1 in each.
    EXPECT_EQ(rails, (std::vector<std::string>{"bottom 0", "bottom 1", "front 0", "front 1", "back 0", "back 1"}));

    // The lid's edge stops short of the far wall by the slide clearance: 277.5 − 6 − 0.2 = 271.3
    // on the router. Its line on the top starts the same clearance inside the near wall, at x =
    // 6.2.
    const double k = outer_l - t - c.slide;
    testing::expect_mate_near(mates[box->size() + 6],
                              expected_mate(MateKind::Layer, "lid", {0, 0, 0, k}, "top",
                                            {c.slide + t, 0, c.slide + t, k}, c.slide, t));
    // The radius is 10.5, so the rows are 23 apart, from y = 277.5 − 6 − 2 − 10.5 = 259 down to
    // 121 for the seventh. The two columns are 2.2 radii apart, 23.1, which leaves 2.1 between
    // pieces 21 wide. Each tab line is a piece's diameter.
    const double r = 0.35 * 30;
    for (std::int32_t i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      const double y = outer_l - t - 2 - r - (2 * r + 2) * i;
      const double light = outer_w / 2 - 1.1 * r;
      const double dark = outer_w / 2 + 1.1 * r;
      const std::size_t at = box->size() + 7 + 2 * static_cast<std::size_t>(i);
      testing::expect_mate_near(mates[at], expected_mate(MateKind::Layer, "piece_light", {0, r, 2 * r, r}, "bottom",
                                                         {light - r, y, light + r, y}, 0, t, i));
      testing::expect_mate_near(mates[at + 1], expected_mate(MateKind::Layer, "piece_dark", {0, r, 2 * r, r},
                                                             "bottom", {dark - r, y, dark + r, y}, 0, t, i));
    }
    testing::expect_sound(mates);
  }
}

// The rails' lines are the joints' own lines on the faces the rails seat in.
TEST(UrBoxMates, RailLinesFollowTheBoxJointsOffTheTop) {
  KindFixture fixture = ur(testing::router_cut(6));
  const UrBoxLayout l = layout_of(fixture);
  MateAnswer answer = ur_box_mates(*fixture);
  ASSERT_TRUE(answer.has_mates());
  std::size_t n = 0;
  // The box gives one finger mate per joint, so the number of joints is also the index of the
  // first rail.
  const std::size_t first_rail = finger_box_layout(l.spec.box).size();
  for (const BoxJoint& joint : finger_box_layout(l.spec.box)) {
    // The joints that are left meet a side wall away from the top. The rails keep the order of the
    // layout, which is why a running count is enough to pair them.
    if (joint.first_face == "top" || (joint.second_face != "left_side" && joint.second_face != "right_side")) continue;
    // A joint along axis 2 is followed up to the front height, not to its own last position; the
    // others run to their last position.
    const double to = joint.axis == 2 ? l.spec.box.front_height : joint.positions.back();
    const auto line = box_joint_line(l.spec.box, joint.first_face, joint, joint.positions.front(), to);
    const TabSlotMate& m = answer.list()[first_rail + n++];
    EXPECT_EQ(m.slotLine, line) << joint.first_face << " " << joint.second_face;
    EXPECT_EQ(m.tabCopy, joint.second_face == "left_side" ? 0 : 1);
  }
  // Without this count the test would pass if the filter above let no joint through.
  EXPECT_EQ(n, 6u);
}

TEST(UrBoxMates, DeclinesWithoutTheBoxAndFailsWithTheLayout) {
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(ur_box_mates(*plain).is_declined());
  // The section exists, so the producer takes the box on, and the error from the layout has to
  // come through word for word.
  KindFixture no_cell("[parts.b]\nur_box = { depth = 20 }\n", {{"TOOL", num(3)}});
  MateAnswer answer = ur_box_mates(*no_cell);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "ur_box has no cell");
}

}  // namespace
}  // namespace kolvo::product
