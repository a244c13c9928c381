// The stackable bin: its layout with the stacking profile's reach, the
// bottom's tab positions over the feet, and the bottom, back and retainer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "product/build/kinds/spec_readers.h"
#include "product/build/kinds/stackable_bin.h"
#include "product/build/kinds/stackable_bin_layout.h"
#include "product/build/kinds/tests/kind_fixture.h"
#include "product/build/kinds/tests/sound_part.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using testing::KindFixture;
using testing::num;
using testing::text;

// The sections differ in what they leave out: unlinked has no link, no_front has no role, front or
// link, and plain has no stackable_bin table at all. The refusal tests depend on these gaps, so
// filling one in would make them fail. The quoted capitals are the variables that fixture_of sets
// from a Bin.
constexpr std::string_view kBin = R"(
[parts.bottom]
stackable_bin = { role = "bottom", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.unlinked]
stackable_bin = { role = "back", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG" }
[parts.no_front]
stackable_bin = { w = "W", d = "D", h = "H", clips = "CLIPS", jig = "JIG" }
[parts.plain]
)";

// Only the thickness and the fit vary between tests. The cutter's width is not passed here; it
// reaches the layout through the TOOL variable in fixture_of.
CutParams stock(double t = 3, double fit = 0.2) { return CutParams{t, 0, 0.2, 1.0, fit, 1.6375, false}; }

// The defaults are the worked bin that most expected numbers below come from: 100 × 120 × 80 in 3
// mm stock, thus 94 between the sides. Tests override single fields with designated initializers,
// which must follow the declaration order, so fit stays last and reordering the fields breaks
// those calls.
struct Bin {
  double t = 3, tool = 3.175, w = 100, d = 120, h = 80, front = 0.3;
  std::string clips = "none", jig = "none", link = "none";
  double fit = 0.2;
};

// No section of kBin refers to TOOL, yet it has to be set: it is the only way the tool field can
// change a layout, as the slot widths 3.175 and 2.8 for two cutters show.
KindFixture fixture_of(const Bin& b) {
  return KindFixture(kBin,
                     {{"W", num(b.w)}, {"D", num(b.d)}, {"H", num(b.h)}, {"FRONT", num(b.front)},
                      {"CLIPS", text(b.clips)}, {"JIG", text(b.jig)}, {"LINK", text(b.link)}, {"TOOL", num(b.tool)}},
                     stock(b.t, b.fit));
}

// The fixture is a named local so that it lives through the whole call. The Result is returned
// unopened, which lets a test take either its value or its error message.
Result<StackableBinLayout> layout_of(const Bin& b, std::string_view part = "bottom") {
  KindFixture fixture = fixture_of(b);
  return part_stackable_bin_layout(*fixture, part);
}

// The expected numbers hang together: the slot is 3 + 0.2 = 3.2 wide, its middle lies at 3 + 3.2 /
// 2 = 4.6, and half a thickness to either side of that gives bot_z 3.1 and floor 6.1.
TEST(StackableBinLayout, WorkedBinInThreeMillimetreStock) {
  const StackableBinLayout layout = layout_of({}).value();
  EXPECT_DOUBLE_EQ(layout.cut_web, 3);
  EXPECT_DOUBLE_EQ(layout.slot_width, 3.2);
  EXPECT_DOUBLE_EQ(layout.bottom_mid, 4.6);
  EXPECT_DOUBLE_EQ(layout.floor, 6.1);
  EXPECT_NEAR(layout.end_clear, 3.4925, 1e-12);
  EXPECT_DOUBLE_EQ(layout.rise, 6);
  EXPECT_DOUBLE_EQ(layout.foot, 12);
  // The slot's lower edge lies one web above the foot line, so it may reach
  // to where the ramp begins.
  EXPECT_NEAR(layout.foot_reach, 12, 1e-4);
  EXPECT_TRUE(layout.two_tabs);
  EXPECT_NEAR(layout.tab_len, 8.1076, 1e-4);
  EXPECT_NEAR(layout.tab_len, layout.foot_reach - layout.end_clear - 2 * layout.joint_play, 1e-12);
  EXPECT_NEAR(stackable_bin_value(layout, "reach").value().as_num(), 22.17, 1e-12);
  EXPECT_NEAR(stackable_bin_value(layout, "bot_z").value().as_num(), 3.1, 1e-12);
  EXPECT_EQ(stackable_bin_value(layout, "rise").value().as_num(), 6);
  // The layout has a floor field, but lookup by name does not offer it; an unoffered name is an
  // error that repeats the name.
  EXPECT_EQ(stackable_bin_value(layout, "floor").error().message, "a stackable bin gives no floor");
}

// The slot takes the larger of thickness plus fit and the cutter's width. With a fit of −0.2 that
// is 3.175 for the default cutter and 2.8 for a 2 mm one. A negative fit also leaves the joint
// play at 0, not below it.
TEST(StackableBinLayout, ThickerStockAndTightFits) {
  const StackableBinLayout six = layout_of({.t = 6}).value();
  EXPECT_DOUBLE_EQ(six.slot_width, 6.2);
  EXPECT_DOUBLE_EQ(six.floor, 12);
  EXPECT_NEAR(six.foot_reach, 30.377, 1e-3);
  // Capped by the room over the foot, not by 9 T or 0.3 of the smaller side.
  EXPECT_NEAR(six.tab_len, six.foot_reach - six.end_clear - 2 * six.joint_play, 1e-12);
  EXPECT_LT(six.tab_len, 30);

  const StackableBinLayout tight = layout_of({.fit = -0.2}).value();
  EXPECT_EQ(tight.joint_play, 0);
  EXPECT_DOUBLE_EQ(tight.slot_width, 3.175);  // the cutter, wider than 3 − 0.2
  const StackableBinLayout narrow_cutter = layout_of({.tool = 2, .fit = -0.2}).value();
  EXPECT_DOUBLE_EQ(narrow_cutter.slot_width, 2.8);
}

TEST(StackableBinLayout, ChoicesAndRefusals) {
  EXPECT_TRUE(layout_of({.clips = "pair"}).value().back_notches);
  // The unlinked section succeeds here but is refused further down with the default clips. The
  // link is therefore asked for only when clips is not "pair", which already settles the notches.
  EXPECT_TRUE(layout_of({.clips = "pair"}, "unlinked").value().clip_pair);
  EXPECT_TRUE(layout_of({.link = "clip"}).value().back_notches);
  EXPECT_FALSE(layout_of({}).value().back_notches);
  EXPECT_TRUE(layout_of({.jig = "bars"}).value().jig_bars);
  // The match is exact: case, trailing spaces and extra letters all count. A near miss is not
  // refused but gives a layout without clips.
  for (const char* near_miss : {"Pair", "pair ", "pairs"}) {
    const StackableBinLayout layout = layout_of({.clips = near_miss}).value();
    EXPECT_FALSE(layout.clip_pair) << near_miss;
    EXPECT_FALSE(layout.back_notches) << near_miss;
  }
  EXPECT_EQ(layout_of({}, "unlinked").error().message, "stackable_bin has no link");
  EXPECT_EQ(layout_of({}, "no_front").error().message, "stackable_bin has no front");
  EXPECT_EQ(layout_of({}, "plain").error().message, "plain is not part of a stackable bin");
}

// The arguments are rise, foot, the point's x and y, and the clearance to keep. The profile is
// flat at 0 up to x = 12 and at 6 beyond the ramp. A distance equal to the clearance passes, so
// height 3 over the foot is clear by 3 while 2.9 is not.
TEST(StackableBinLayout, ProfileClearance) {
  // Rise 6, foot 12: the ramp runs from x = 12 to 12 + 6√3.
  EXPECT_TRUE(profile_clear(6, 12, 5, 3, 3));
  EXPECT_FALSE(profile_clear(6, 12, 5, 2.9, 3));
  EXPECT_FALSE(profile_clear(6, 12, 5, -1, 0));  // below the foot line
  // The ramp starts as an arc of radius 6 about (12, 6), so at x = 14 its height is 6 − √32, about
  // 0.34. That puts 0.2 under it and 1 over it; a straight ramp would already stand at 1.15 there
  // and fail the next check.
  EXPECT_FALSE(profile_clear(6, 12, 14, 0.2, 0));  // under the ramp
  EXPECT_TRUE(profile_clear(6, 12, 14, 1, 0));     // over it
  EXPECT_TRUE(profile_clear(6, 12, 30, 9, 3));    // over the middle
  // The point (12, 3) is 3 from the centre (12, 6), so it is 6 − 3 = 3 from the arc. The two
  // points at the end are the arc's ends at −90° and −30°.
  EXPECT_NEAR(arc_distance(6, {12, 3}, {12, 6}, -90, -30, {12, 0}, {12 + 3 * std::sqrt(3.0), 3}), 3, 1e-12);
  // Outside the arc's angles: the nearer end point.
  EXPECT_NEAR(arc_distance(6, {8, 0}, {12, 6}, -90, -30, {12, 0}, {17.196, 3}), 4, 1e-12);
  // No clear start, and a height clear all along.
  EXPECT_EQ(foot_reach(6, 12, 1, 3), 0);
  EXPECT_DOUBLE_EQ(foot_reach(6, 12, 20, 3), 12 + 6 * std::sqrt(3.0));
}

// Each tab is centred in the stretch its foot leaves free. With a reach of 12 the front one sits
// near 7.75. The back one sits near 112.15, because its stretch also gives up the joint play of
// 0.2 at the back end.
TEST(StackableBin, BottomTabsSitOverTheFeet) {
  const StackableBinLayout layout = layout_of({}).value();
  const std::vector<double> positions = bin_clip_positions(layout);
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_NEAR(positions[0], (layout.end_clear + layout.foot_reach) / 2, 1e-12);
  EXPECT_NEAR(positions[1], (120 - layout.foot_reach + 120 - layout.end_clear - 0.2) / 2, 1e-12);
  const auto edges = stackable_bin_bottom_edges(layout);
  // Edges 1 and 3 are the right and left sides; the front and back edges carry no tabs. The second
  // number of a tab is how far it sticks out, here 2, which widens the outline from 0..94 to
  // −2..96.
  EXPECT_TRUE(edges[0].tabs.empty() && edges[2].tabs.empty());
  ASSERT_EQ(edges[1].tabs.size(), 2u);
  ASSERT_EQ(edges[3].tabs.size(), 2u);
  // The left edge runs from the back: its tabs at D − p, nearest first.
  EXPECT_NEAR(edges[3].tabs[0].first, 120 - positions[1], 1e-12);
  EXPECT_NEAR(edges[3].tabs[1].first, 120 - positions[0], 1e-12);
  EXPECT_EQ(edges[1].tabs[0].second, 2);

  PartGeometry bottom = stackable_bin_bottom(layout).value();
  EXPECT_EQ(bottom.name, "bottom");
  EXPECT_NEAR(bottom.outline.bounds().min_x, -2, 1e-12);
  EXPECT_NEAR(bottom.outline.bounds().max_x, 96, 1e-12);
  testing::expect_sound_part(bottom, "bottom");

  // A cutter too wide for two tabs: one over the front foot only.
  const StackableBinLayout one = layout_of({.tool = 8}).value();
  EXPECT_FALSE(one.two_tabs);
  EXPECT_EQ(bin_clip_positions(one).size(), 1u);
  EXPECT_EQ(stackable_bin_bottom_edges(one)[1].tabs.size(), 1u);
}

TEST(StackableBin, BackWithTheClipNotches) {
  const StackableBinLayout layout = layout_of({.clips = "pair"}).value();
  PartGeometry back = stackable_bin_back(layout).value();
  EXPECT_EQ(back.name, "back");
  testing::expect_sound_part(back, "back");
  // The back stands on the floor at 6.1, so its own height is 73.9, and the notch floors lie 7.2
  // lower at 66.7. The right notch runs from x = 94 in to 88.7 and the left one from 5.3 out to 0.
  const double h0 = 80 - 6.1;
  const double f = h0 - 7.2;
  ASSERT_EQ(back.edge_marks.size(), 4u);
  EXPECT_EQ(back.edge_marks[0], (EdgeMark{{94, f}, {94 - 5.3, f}}));
  EXPECT_EQ(back.edge_marks[1], (EdgeMark{{94 - 5.3, f}, {94 - 5.3, h0}}));
  EXPECT_EQ(back.edge_marks[3], (EdgeMark{{5.3, f}, {0, f}}));
  EXPECT_NEAR(back.outline.bounds().max_y, h0, 1e-12);
  EXPECT_NEAR(back.outline.bounds().min_y, -2, 1e-12);
  EXPECT_NEAR(back.outline.bounds().min_x, -2, 1e-12);
  // The side tabs stay below the notch floors.
  for (Point v : back.outline.vertices()) {
    // Vertices outside 0..94 belong to the side tabs. The min_x of −2 checked above means there is
    // at least one on the left, so the loop does test something.
    if (v.x < 0 || v.x > 94) {
      EXPECT_LT(v.y, f);
    }
  }
  PartGeometry plain = stackable_bin_back(layout_of({}).value()).value();
  EXPECT_TRUE(plain.edge_marks.empty());

  // A row with no room for 15 mm gets one tab as long as its span.
  EXPECT_EQ(bin_tab_row(2, 12).value(), (PositionRow{{7}, 10}));
  EXPECT_EQ(bin_tab_row(0, 80).value().positions.size(), 2u);
}

// The bottom's slots and the back's tabs must come from the same row, or the two pieces would not
// fit together. For w = 100 and t = 3 the row spans 3.2 to 90.8 of the 94 across. Each slot is
// wider than its tab by the joint gap.
TEST(StackableBin, BottomMortisesTakeTheBacksTabs) {
  for (double w : {60.0, 100.0, 217.0}) {
    for (double t : {3.0, 6.0}) {
      const StackableBinLayout layout = layout_of({.t = t, .w = w}).value();
      PartGeometry bottom = stackable_bin_bottom(layout).value();
      const double across = w - 2 * t;
      const double margin = layout.cut_web + layout.joint_play;
      const PositionRow row = bin_tab_row(margin, across - margin).value();
      std::vector<double> xs;
      for (const auto& slot : testing::hole_boxes(bottom)) {
        xs.push_back(slot.x);
        EXPECT_NEAR(slot.y, 120 - layout.cut_web - layout.slot_width / 2, 1e-9);
        EXPECT_NEAR(slot.w, row.width + layout.joint_gap, 1e-9);
        EXPECT_NEAR(slot.h, layout.slot_width, 1e-9);
      }
      // The slots are matched by position and not by their order in the holes list. The size check
      // must precede the indexing below.
      std::sort(xs.begin(), xs.end());
      ASSERT_EQ(xs.size(), row.positions.size());
      for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], row.positions[i], 1e-9);
    }
  }
}

TEST(StackableBin, RetainerAndMark) {
  const StackableBinLayout layout = layout_of({}).value();
  PartGeometry retainer = stackable_bin_retainer(layout).value();
  EXPECT_EQ(retainer.name, "retainer");
  const geometry::Rect& b = retainer.outline.bounds();
  EXPECT_NEAR(b.max_y - b.min_y, 31.353, 1e-3);
  // The height is the layout's reach of 22.17 times √2, the long side of a right triangle with two
  // such legs.
  EXPECT_NEAR(b.max_y - b.min_y, 22.17 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(b.max_x - b.min_x, 94 + 2 * 2, 1e-9);
  testing::expect_sound_part(retainer, "retainer");

  const MarkBox box = stackable_bin_mark_box(layout);
  EXPECT_DOUBLE_EQ(box.x, 47);
  EXPECT_DOUBLE_EQ(box.y, 68.5);
  EXPECT_DOUBLE_EQ(box.w, 75.2);
  EXPECT_DOUBLE_EQ(box.h, 20);
  auto off = stackable_bin_maker_mark(layout, mark::Settings(mark::Settings::Map{{"MAKER_MARK", std::string("no")}}));
  // Switched off is a success that holds no mark, not an error, so the Result and the optional
  // inside it are checked separately.
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->has_value());
  // A missing setting counts as on.
  auto on = stackable_bin_maker_mark(layout, mark::Settings());
  ASSERT_TRUE(on) << on.error().message;
  ASSERT_TRUE(on->has_value());
  EXPECT_FALSE((*on)->empty());
}

TEST(StackableBin, PartRoles) {
  KindFixture fixture = fixture_of({});
  auto section = part_kind_section(*fixture.definition, "bottom", "stackable_bin", "no").value();
  EXPECT_EQ(stackable_bin_part_role(section).value(), "bottom");
  auto roleless = part_kind_section(*fixture.definition, "no_front", "stackable_bin", "no").value();
  EXPECT_EQ(stackable_bin_part_role(roleless).error().message, "a stackable bin part has a role");
}

// Each tab of the bottom lies within the reach of its foot, and every piece
// is sound, over a sweep of stocks, cutters and sizes.
TEST(StackableBin, TabsWithinTheFeetAndSoundOverASweep) {
  for (double t : {3.0, 4.0, 6.0}) {
    for (double tool : {3.175, 6.35}) {
      for (double fit : {0.2, 0.0, -0.1}) {
        for (auto [w, d, h] : {std::array{100.0, 120.0, 80.0}, std::array{60.0, 90.0, 50.0},
                               std::array{200.0, 250.0, 120.0}}) {
          Bin bin{.t = t, .tool = tool, .w = w, .d = d, .h = h, .front = 0.4, .clips = "pair", .fit = fit};
          const StackableBinLayout layout = layout_of(bin).value();
          // The width is enough to tell the size, since the three sizes have different widths.
          const std::string where = "t " + std::to_string(t) + " tool " + std::to_string(tool) + " fit " +
                                    std::to_string(fit) + " w " + std::to_string(w);
          const std::vector<double> positions = bin_clip_positions(layout);
          ASSERT_FALSE(positions.empty());
          EXPECT_GE(positions[0] - layout.tab_len / 2, layout.end_clear - 1e-9) << where;
          EXPECT_LE(positions[0] + layout.tab_len / 2, layout.foot_reach + 1e-9) << where;
          if (positions.size() == 2) {
            EXPECT_GE(positions[1] - layout.tab_len / 2, d - layout.foot_reach - 1e-9) << where;
            EXPECT_LE(positions[1] + layout.tab_len / 2, d - layout.end_clear - layout.joint_play + 1e-9) << where;
          }
          if (!(layout.tab_len > 0)) continue;  // the product's checks refuse such stock
          for (auto piece : {stackable_bin_bottom(layout), stackable_bin_back(layout),
                             stackable_bin_retainer(layout)}) {
            ASSERT_TRUE(piece) << where << ": " << piece.error().message;
            testing::expect_sound_part(*piece, where + " " + piece->name);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product
