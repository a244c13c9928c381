// The stackable bin: its layout with the stacking profile's reach, the
// bottom's tab positions over the feet, and the bottom, back and retainer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/stackable_bin_parts.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/stackable_bin.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace stackable_bin_test {

using geometry::Point;
using part::EdgeMark;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// Checks the bin from its derived measurements up to the finished outlines. A Bin goes through
// fixture_of() and layout_of() into a StackableBinLayout, and the builders of the bottom, back,
// sides, retainer and cross bar all work from that one layout. Pieces must therefore agree with
// each other, and many tests compare the slots of one piece with the tab positions computed for
// another. Worked numbers pin single cases, and sweeps over stock, cutter, fit and size then check
// that the pieces stay sound. Some tests change fields of a finished layout, which the builders
// read when they are called.
constexpr std::string_view kBin = R"(
[parts.bottom]
stackable_bin = { role = "bottom", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.unlinked]
stackable_bin = { role = "back", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG" }
[parts.no_front]
stackable_bin = { w = "W", d = "D", h = "H", clips = "CLIPS", jig = "JIG" }
[parts.plain]
)";

// Stock cut without a laser and with no kerf, so slots are drawn with their full clearance. Tests
// of the laser set those fields themselves.
definition::CutParams stock(double t = 3, double fit = 0.2) { return definition::CutParams{t, 0, 0.2, 1.0, fit, 1.6375, false}; }

// The fields are named with designated initializers below, which must follow this order; fit
// stands last for that reason as well as any other field does.
struct Bin {
  double t = 3, tool = 3.175, w = 100, d = 120, h = 80, front = 0.3;
  std::string clips = "none", jig = "none", link = "none";
  double fit = 0.2;
};

// TOOL is bound although no part above mentions it: the cutter's width reaches the layout through
// this name. Thickness and fit go in by the cut parameters instead.
KindFixture fixture_of(const Bin& b) {
  return KindFixture(kBin,
                     {{"W", num(b.w)}, {"D", num(b.d)}, {"H", num(b.h)}, {"FRONT", num(b.front)},
                      {"CLIPS", text(b.clips)}, {"JIG", text(b.jig)}, {"LINK", text(b.link)}, {"TOOL", num(b.tool)}},
                     stock(b.t, b.fit));
}

// The fixture is destroyed on return while the layout lives on, so a layout must not keep
// references into the definition it was read from.
Result<StackableBinLayout> layout_of(const Bin& b, std::string_view part = "bottom") {
  KindFixture fixture = fixture_of(b);
  return part_stackable_bin_layout(*fixture, part);
}

// The heights build up from the foot line: a web of 3, half a slot of 3.2 gives the bottom's
// middle at 4.6, and half the stock more gives the floor at 6.1.
TEST(StackableBinLayout, WorkedBinInThreeMillimetreStock) {
  const StackableBinLayout layout = layout_of({}).value();
  EXPECT_DOUBLE_EQ(layout.cut_web, 3);
  EXPECT_DOUBLE_EQ(layout.slot_width, 3.2);
  EXPECT_DOUBLE_EQ(layout.bottom_mid, 4.6);
  EXPECT_DOUBLE_EQ(layout.floor, 6.1);
  // The clearance at the ends is 1.1 cutter widths: 1.1 × 3.175 = 3.4925.
  EXPECT_NEAR(layout.end_clear, 3.4925, 1e-12);
  EXPECT_DOUBLE_EQ(layout.rise, 6);
  EXPECT_DOUBLE_EQ(layout.foot, 12);
  // The slot's lower edge lies one web above the foot line, so it may reach
  // to where the ramp begins.
  EXPECT_NEAR(layout.foot_reach, 12, 1e-4);
  EXPECT_TRUE(layout.two_tabs);
  EXPECT_NEAR(layout.tab_len, 8.1076, 1e-4);
  // The tab fills what is left over the foot after the end clearance and the play on both sides:
  // about 12 − 3.4925 − 0.4 = 8.1.
  EXPECT_NEAR(layout.tab_len, layout.foot_reach - layout.end_clear - 2 * layout.joint_play, 1e-12);
  // The front leans out by its share of the height above the floor: (80 − 6.1) × 0.3 = 22.17.
  // bot_z is the underside of the bottom, 6.1 − 3 = 3.1.
  EXPECT_NEAR(stackable_bin_value(layout, "reach").value().as_num(), 22.17, 1e-12);
  EXPECT_NEAR(stackable_bin_value(layout, "bot_z").value().as_num(), 3.1, 1e-12);
  EXPECT_EQ(stackable_bin_value(layout, "rise").value().as_num(), 6);
  EXPECT_EQ(stackable_bin_value(layout, "floor").error().message, "a stackable bin gives no floor");
}

TEST(StackableBinLayout, ThickerStockAndTightFits) {
  const StackableBinLayout six = layout_of({.t = 6}).value();
  EXPECT_DOUBLE_EQ(six.slot_width, 6.2);
  EXPECT_DOUBLE_EQ(six.floor, 12);
  EXPECT_NEAR(six.foot_reach, 30.377, 1e-3);
  // Capped by the room over the foot, not by 9 T or 0.3 of the smaller side.
  EXPECT_NEAR(six.tab_len, six.foot_reach - six.end_clear - 2 * six.joint_play, 1e-12);
  // The tab comes to about 26.5 here, below both other limits: 9 × 6 = 54 and 0.3 × 100 = 30.
  EXPECT_LT(six.tab_len, 30);

  const StackableBinLayout tight = layout_of({.fit = -0.2}).value();
  // A negative fit means a press fit: the play stops at 0, but the slot itself does get narrower,
  // down to the cutter's width.
  EXPECT_EQ(tight.joint_play, 0);
  EXPECT_DOUBLE_EQ(tight.slot_width, 3.175);  // the cutter, wider than 3 − 0.2
  const StackableBinLayout narrow_cutter = layout_of({.tool = 2, .fit = -0.2}).value();
  EXPECT_DOUBLE_EQ(narrow_cutter.slot_width, 2.8);
}

TEST(StackableBinLayout, ChoicesAndRefusals) {
  EXPECT_TRUE(layout_of({.clips = "pair"}).value().back_notches);
  // With clips on "pair" the notches are already decided and link is not read, so a part without
  // link still loads. With clips on "none" the same part is refused for its missing link.
  EXPECT_TRUE(layout_of({.clips = "pair"}, "unlinked").value().clip_pair);
  EXPECT_TRUE(layout_of({.link = "clip"}).value().back_notches);
  EXPECT_FALSE(layout_of({}).value().back_notches);
  EXPECT_TRUE(layout_of({.jig = "bars"}).value().jig_bars);
  // Choices match exact words. A near miss is no error but counts as no clips.
  for (const char* near_miss : {"Pair", "pair ", "pairs"}) {
    const StackableBinLayout layout = layout_of({.clips = near_miss}).value();
    EXPECT_FALSE(layout.clip_pair) << near_miss;
    EXPECT_FALSE(layout.back_notches) << near_miss;
  }
  EXPECT_EQ(layout_of({}, "unlinked").error().message, "stackable_bin has no link");
  // This part lacks a role too, yet the error names front: the layout does not need the role,
  // which is asked for separately.
  EXPECT_EQ(layout_of({}, "no_front").error().message, "stackable_bin has no front");
  EXPECT_EQ(layout_of({}, "plain").error().message, "plain is not part of a stackable bin");
}

TEST(StackableBinLayout, ProfileClearance) {
  // Rise 6, foot 12: the ramp runs from x = 12 to 12 + 6√3.
  EXPECT_TRUE(profile_clear(6, 12, 5, 3, 3));
  EXPECT_FALSE(profile_clear(6, 12, 5, 2.9, 3));
  EXPECT_FALSE(profile_clear(6, 12, 5, -1, 0));  // below the foot line
  // At x = 14 the ramp is 6 − √(36 − 4) = 0.34 high, so 0.2 lies under it and 1 above it.
  EXPECT_FALSE(profile_clear(6, 12, 14, 0.2, 0));  // under the ramp
  EXPECT_TRUE(profile_clear(6, 12, 14, 1, 0));     // over it
  EXPECT_TRUE(profile_clear(6, 12, 30, 9, 3));    // over the middle
  // The point is 3 from the arc's centre and within its angles, so the distance is 6 − 3 = 3.
  EXPECT_NEAR(arc_distance(6, {12, 3}, {12, 6}, -90, -30, {12, 0}, {12 + 3 * std::sqrt(3.0), 3}), 3, 1e-12);
  // Outside the arc's angles: the nearer end point.
  EXPECT_NEAR(arc_distance(6, {8, 0}, {12, 6}, -90, -30, {12, 0}, {17.196, 3}), 4, 1e-12);
  // No clear start, and a height clear all along.
  EXPECT_EQ(foot_reach(6, 12, 1, 3), 0);
  EXPECT_DOUBLE_EQ(foot_reach(6, 12, 20, 3), 12 + 6 * std::sqrt(3.0));
}

TEST(StackableBin, BottomTabsSitOverTheFeet) {
  const StackableBinLayout layout = layout_of({}).value();
  const std::vector<double> positions = bin_clip_positions(layout);
  ASSERT_EQ(positions.size(), 2u);
  // Each tab is centred in its own usable stretch. The front one runs from 3.4925 to 12, middle
  // 7.75; the rear one runs from 108 to 120 − 3.4925 − 0.2, middle 112.15, because the play is
  // taken off at the back.
  EXPECT_NEAR(positions[0], (layout.end_clear + layout.foot_reach) / 2, 1e-12);
  EXPECT_NEAR(positions[1], (120 - layout.foot_reach + 120 - layout.end_clear - 0.2) / 2, 1e-12);
  const auto edges = stackable_bin_bottom_edges(layout);
  // The edges go round from the front: front, right, back, left. The front and back edges of the
  // bottom carry no tabs.
  EXPECT_TRUE(edges[0].tabs.empty() && edges[2].tabs.empty());
  ASSERT_EQ(edges[1].tabs.size(), 2u);
  ASSERT_EQ(edges[3].tabs.size(), 2u);
  // The left edge runs from the back: its tabs at D − p, nearest first.
  EXPECT_NEAR(edges[3].tabs[0].first, 120 - positions[1], 1e-12);
  EXPECT_NEAR(edges[3].tabs[1].first, 120 - positions[0], 1e-12);
  // The second number is how far the tab stands out. It is 2 in stock of 3, so the outline runs
  // from −2 to 94 + 2, where 94 is the width between the sides.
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
  // The back stands on the floor, so its own height is 80 − 6.1. The notches go 7.2 down from its
  // top: the stock, 4 more and the clearance of 0.2.
  const double h0 = 80 - 6.1;
  const double f = h0 - 7.2;
  ASSERT_EQ(back.edge_marks.size(), 4u);
  // The marks trace the right notch first, its floor and then its wall, and finish with the floor
  // of the left notch.
  EXPECT_EQ(back.edge_marks[0], (EdgeMark{{94, f}, {94 - 5.3, f}}));
  EXPECT_EQ(back.edge_marks[1], (EdgeMark{{94 - 5.3, f}, {94 - 5.3, h0}}));
  EXPECT_EQ(back.edge_marks[3], (EdgeMark{{5.3, f}, {0, f}}));
  EXPECT_NEAR(back.outline.bounds().max_y, h0, 1e-12);
  EXPECT_NEAR(back.outline.bounds().min_y, -2, 1e-12);
  EXPECT_NEAR(back.outline.bounds().min_x, -2, 1e-12);
  // The side tabs stay below the notch floors.
  for (Point v : back.outline.vertices()) {
    // Points outside 0 to 94 belong to the side tabs. One reaching the notch floor would leave the
    // tab without material behind it.
    if (v.x < 0 || v.x > 94) {
      EXPECT_LT(v.y, f);
    }
  }
  PartGeometry plain = stackable_bin_back(layout_of({}).value()).value();
  EXPECT_TRUE(plain.edge_marks.empty());

  // A row with no room for 15 mm gets one tab as long as its span.
  EXPECT_EQ(bin_tab_row(2, 12).value(), (PositionRow{{7}, 10}));
  // Tabs are 15 long where they fit. A span of 10 gives one tab of 10 centred at 2 + 5 = 7, and a
  // span of 80 gives two.
  EXPECT_EQ(bin_tab_row(0, 80).value().positions.size(), 2u);
}

TEST(StackableBin, BottomMortisesTakeTheBacksTabs) {
  for (double w : {60.0, 100.0, 217.0}) {
    for (double t : {3.0, 6.0}) {
      const StackableBinLayout layout = layout_of({.t = t, .w = w}).value();
      PartGeometry bottom = stackable_bin_bottom(layout).value();
      const double across = w - 2 * t;
      const double margin = layout.cut_web + layout.joint_play;
      // Rebuilds the row that the back uses for its lower tabs, kept a web and the play away from
      // both sides. The bottom must compute the same row, or the tabs would miss their mortises.
      const PositionRow row = bin_tab_row(margin, across - margin).value();
      std::vector<double> xs;
      for (const auto& slot : testing::hole_boxes(bottom)) {
        xs.push_back(slot.x);
        EXPECT_NEAR(slot.y, 120 - layout.cut_web - layout.slot_width / 2, 1e-9);
        EXPECT_NEAR(slot.w, row.width + layout.joint_gap, 1e-9);
        EXPECT_NEAR(slot.h, layout.slot_width, 1e-9);
      }
      // The order of the holes is not part of the contract, so the centres are sorted before they
      // are paired with the row.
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
  // The retainer lies on the 45° slope, so its length is the horizontal reach times √2. Across, it
  // spans the 94 between the sides plus a tab of 2 at both ends.
  EXPECT_NEAR(b.max_y - b.min_y, 22.17 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(b.max_x - b.min_x, 94 + 2 * 2, 1e-9);
  testing::expect_sound_part(retainer, "retainer");

  const MarkBox box = stackable_bin_mark_box(layout);
  // The box is given by its centre: 47 is half of the inner width of 94, and 75.2 is 0.8 of it.
  EXPECT_DOUBLE_EQ(box.x, 47);
  EXPECT_DOUBLE_EQ(box.y, 68.5);
  EXPECT_DOUBLE_EQ(box.w, 75.2);
  EXPECT_DOUBLE_EQ(box.h, 20);
  auto off = stackable_bin_maker_mark(layout, mark_base::Settings(mark_base::Settings::Map{{"MAKER_MARK", std::string("no")}}));
  ASSERT_TRUE(off);
  // Switching the mark off is a success holding no value, which callers must tell apart from a
  // failure.
  EXPECT_FALSE(off->has_value());
  // A missing setting counts as on.
  auto on = stackable_bin_maker_mark(layout, mark_base::Settings());
  ASSERT_TRUE(on) << on.error().message;
  ASSERT_TRUE(on->has_value());
  EXPECT_FALSE((*on)->empty());
}

TEST(StackableBin, PartRoles) {
  KindFixture fixture = fixture_of({});
  auto section = part_kind_section(*fixture.definition, "bottom", "stackable_bin", "no").value();
  EXPECT_EQ(stackable_bin_part_role(section).value(), "bottom");
  // The section itself loads without a role; the error comes when the role is asked for.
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
          const std::string where = "t " + std::to_string(t) + " tool " + std::to_string(tool) + " fit " +
                                    std::to_string(fit) + " w " + std::to_string(w);
          const std::vector<double> positions = bin_clip_positions(layout);
          // These bounds are checked before stock without a usable tab is skipped, so they hold
          // for that stock as well.
          ASSERT_FALSE(positions.empty());
          EXPECT_GE(positions[0] - layout.tab_len / 2, layout.end_clear - 1e-9) << where;
          EXPECT_LE(positions[0] + layout.tab_len / 2, layout.foot_reach + 1e-9) << where;
          if (positions.size() == 2) {
            // The rear tab has the same room as the front one, mirrored, less the play at the back
            // end.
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

TEST(StackableBinSide, RetainerLineOnBothSides) {
  const StackableBinLayout layout = layout_of({}).value();
  // a is the length along the slope, and a · r brings it back to the horizontal reach of 22.17.
  const double a = (80 - 6.1) * 0.3 * std::sqrt(2.0);
  const double r = std::sqrt(0.5);
  const auto left = retainer_line(layout, false);
  // From the floor's front corner (0, 6.1) the line moves half the stock, 1.5, square to the
  // slope, and then runs a along it, forward and up. This makes it the middle of the retainer's
  // thickness.
  EXPECT_NEAR(left[0].x, -1.5 * r, 1e-12);
  EXPECT_NEAR(left[0].y, 6.1 - 1.5 * r, 1e-12);
  EXPECT_NEAR(left[1].x, -(1.5 + a) * r, 1e-12);
  EXPECT_NEAR(left[1].y, 6.1 + (a - 1.5) * r, 1e-12);
  const auto right = retainer_line(layout, true);
  // The right side is the mirror image, x becoming 120 − x with the height unchanged.
  EXPECT_NEAR(right[1].x, 120 + (1.5 + a) * r, 1e-12);
  EXPECT_EQ(right[1].y, left[1].y);
  // No front: a line of no length at the floor, half a stock in from the
  // front on the 45° slope.
  const auto none = retainer_line(layout_of({.front = 0}).value(), false);
  EXPECT_EQ(none[0], none[1]);
  EXPECT_NEAR(none[0].x, -1.5 * r, 1e-12);
  EXPECT_NEAR(none[0].y, 6.1 - 1.5 * r, 1e-12);
}

// The index of the outline vertex at p, or the vertex count.
std::size_t vertex_at(const geometry::Polygon& outline, Point p) {
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Point v = outline.vertices()[i];
    if (std::fabs(v.x - p.x) < 1e-9 && std::fabs(v.y - p.y) < 1e-9) return i;
  }
  // A missing point gives the size, so tests read "< size()" as present and "== size()" as absent.
  // The result must be checked before it is used as an index.
  return outline.size();
}

TEST(StackableBinSide, StackingEdgeRampsAreReverseCurves) {
  const StackableBinLayout layout = layout_of({}).value();
  const PartGeometry side = stackable_bin_side(layout, false).value();
  EXPECT_EQ(side.name, "left_side");
  EXPECT_EQ(side.thickness, 3);
  const geometry::Polygon& outline = side.outline;
  const double q = 6 * std::sqrt(3.0);
  // The upper edge repeats the lower one a bin height higher, so the raised middle ends at 80 + 6.
  EXPECT_NEAR(outline.bounds().max_y, 86, 1e-9);
  EXPECT_NEAR(outline.bounds().min_y, 0, 1e-9);
  // Front ramp of the bottom edge: about (12, 6) counter-clockwise to the
  // midpoint, then about (12 + q, 0) clockwise.
  const std::size_t foot = vertex_at(outline, {12, 0});
  // Guards the reads of the next two points, which would run off the end if the ramp's foot were
  // missing or last.
  ASSERT_LT(foot + 2, outline.size());
  EXPECT_EQ(outline.edge_arcs()[foot], geometry::EdgeArc::arc({12, 6}, false));
  EXPECT_NEAR(outline.vertices()[foot + 1].x, 12 + q / 2, 1e-12);
  // The curve changes direction halfway, at (12 + q / 2, 3). Both arcs have radius 6 and meet
  // there without a kink, as their centres and this point lie on one line.
  EXPECT_NEAR(outline.vertices()[foot + 1].y, 3, 1e-12);
  EXPECT_EQ(outline.edge_arcs()[foot + 1], geometry::EdgeArc::arc({12 + q, 0}, true));
  EXPECT_EQ(outline.vertices()[foot + 2], (Point{12 + q, 6}));
  // Every ramp, below and above, is two arcs of radius 6.
  std::size_t arcs_of_ramps = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (!outline.edge_arcs()[i].is_arc()) continue;
    const Point a = outline.vertices()[i];
    const Point c = outline.edge_arcs()[i].centre;
    // Other rounded corners have other radii, 1.5 and 9 in this bin, so the radius alone picks out
    // the ramps: four of them with two arcs each.
    if (std::fabs(std::hypot(a.x - c.x, a.y - c.y) - 6) < 1e-9) ++arcs_of_ramps;
  }
  EXPECT_EQ(arcs_of_ramps, 8u);
  for (Point ramp_end : {Point{120 - 12 - q, 6}, Point{120 - 12, 0}, Point{120 - 12 - q, 86}, Point{12 + q, 86},
                         Point{12, 80}, Point{108, 80}}) {
    EXPECT_LT(vertex_at(outline, ramp_end), outline.size()) << ramp_end.x << ", " << ramp_end.y;
  }
  // The eased back corners: radius min(web, T/2) = 1.5.
  EXPECT_EQ(vertex_at(outline, {120, 0}), outline.size());
  EXPECT_LT(vertex_at(outline, {118.5, 0}), outline.size());
  EXPECT_LT(vertex_at(outline, {120, 1.5}), outline.size());
  testing::expect_flat_part(side, "left side");
}

TEST(StackableBinSide, SidesMirrorAndTakeEveryTab) {
  // The cases cover two tabs, the notched back, thick stock with a steeper share of front, and a
  // cutter wide enough to leave a single tab.
  for (const Bin& bin : {Bin{}, Bin{.clips = "pair"}, Bin{.t = 6, .w = 200, .d = 250, .h = 120, .front = 0.5},
                         Bin{.tool = 8}}) {
    const StackableBinLayout layout = layout_of(bin).value();
    const PartGeometry left = stackable_bin_side(layout, false).value();
    const PartGeometry right = stackable_bin_side(layout, true).value();
    EXPECT_EQ(right.name, "right_side");
    // Mirroring alone would turn the outline clockwise, so the builder must also reverse the order
    // of its points to keep the area positive.
    EXPECT_GT(right.outline.signed_area(), 0);
    EXPECT_NEAR(left.outline.signed_area(), right.outline.signed_area(), 1e-9);
    ASSERT_EQ(left.outline.size(), right.outline.size());
    for (Point v : right.outline.vertices()) {
      EXPECT_LT(vertex_at(left.outline, Point{bin.d - v.x, v.y}), left.outline.size()) << v.x << ", " << v.y;
    }
    ASSERT_EQ(left.holes.size(), right.holes.size());
    const auto left_slots = testing::hole_boxes(left);
    const auto right_slots = testing::hole_boxes(right);
    for (std::size_t i = 0; i < left_slots.size(); ++i) {
      EXPECT_NEAR(left_slots[i].y, right_slots[i].y, 1e-9);
      EXPECT_NEAR(left_slots[i].w, right_slots[i].w, 1e-9);
      EXPECT_NEAR(left_slots[i].h, right_slots[i].h, 1e-9);
    }
    testing::expect_flat_part(left, "left side");
    testing::expect_flat_part(right, "right side");

    // The bottom's tab centres fall in the first slots, in ascending x.
    const std::vector<double> tabs = bin_clip_positions(layout);
    std::vector<double> mirrored;
    for (double x : tabs) mirrored.push_back(bin.d - x);
    // Mirroring reverses the order of the tabs: 7.75 and 112.15 become 112.25 and 7.85. They are
    // sorted because the right side's slots also come in ascending x.
    std::sort(mirrored.begin(), mirrored.end());
    // A side holds more slots than the bottom needs, since the back and the retainer join it too;
    // the bottom's come first.
    ASSERT_GE(left_slots.size(), tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      EXPECT_NEAR(left_slots[i].x, tabs[i], 1e-9);
      EXPECT_NEAR(right_slots[i].x, mirrored[i], 1e-9);
      EXPECT_NEAR(left_slots[i].y, layout.bottom_mid, 1e-9);
      EXPECT_NEAR(left_slots[i].w, layout.tab_len + layout.joint_gap, 1e-9);
      EXPECT_NEAR(left_slots[i].h, layout.slot_width, 1e-9);
    }
  }
}

// The back's slots: on x = d − web − s/2 of the left side.
std::vector<testing::HoleBox> back_slots(const PartGeometry& side, const StackableBinLayout& layout) {
  std::vector<testing::HoleBox> slots;
  for (const auto& slot : testing::hole_boxes(side)) {
    // Holds for a left side only, since mirroring moves the back's slots to the other end. In the
    // default bin this line is at 120 − 3 − 1.6 = 115.4.
    if (std::fabs(slot.x - (layout.d - layout.cut_web - layout.slot_width / 2)) < 1e-9) slots.push_back(slot);
  }
  return slots;
}

TEST(StackableBinSide, BackSlotRows) {
  // T 3: the row runs from 3.2 to a − 3.2 above the floor, len = h − 12.5.
  struct Case {
    double h, len;
    std::size_t tabs;
    double tab;
  };
  // The row is the height less the floor of 6.1 and a margin of 3.2 at both ends, so h = 42.5
  // leaves 30. Spans of 30, 60 and 100 take one, two and three tabs of 15, and a span of 10 takes
  // one shortened tab.
  for (const Case& c : {Case{42.5, 30, 1, 15}, Case{72.5, 60, 2, 15}, Case{112.5, 100, 3, 15}, Case{22.5, 10, 1, 10}}) {
    const StackableBinLayout layout = layout_of({.h = c.h}).value();
    const auto slots = back_slots(stackable_bin_side(layout, false).value(), layout);
    ASSERT_EQ(slots.size(), c.tabs) << c.h;
    const double y0 = 6.1 + 3.2;
    EXPECT_NEAR(slots.front().h, c.tab + 0.2, 1e-9) << c.h;
    EXPECT_NEAR(slots.front().w, layout.slot_width, 1e-9);
    if (c.tabs == 1) {
      EXPECT_NEAR(slots.front().y, y0 + c.len / 2, 1e-9) << c.h;  // centred in the row
    } else {
      // With several tabs the outer two sit flush with the ends of the row, so their centres are
      // half a tab in.
      EXPECT_NEAR(slots.front().y, y0 + c.tab / 2, 1e-9) << c.h;
      EXPECT_NEAR(slots.back().y, y0 + c.len - c.tab / 2, 1e-9) << c.h;
    }
  }
  // The clip's notches lower the row's top by T + 4 + the clearance (less
  // the kerf by laser).
  StackableBinLayout plain = layout_of({.h = 112.5}).value();
  StackableBinLayout notched = plain;
  // Only this flag differs between the two layouts, so the difference of their tops is the notch
  // depth alone.
  notched.back_notches = true;
  auto top_of = [](const StackableBinLayout& layout) {
    const auto slots = back_slots(stackable_bin_side(layout, false).value(), layout);
    return slots.back().y + slots.back().h / 2;
  };
  EXPECT_NEAR(top_of(plain) - top_of(notched), 3 + 4 + 0.2, 1e-9);
  plain.cut.laser = notched.cut.laser = true;
  plain.cut.kerf = notched.cut.kerf = 0.15;
  // A laser's kerf widens the notch by itself, so 0.15 comes off the clearance of 0.2 and 0.05
  // remains.
  EXPECT_NEAR(top_of(plain) - top_of(notched), 3 + 4 + 0.05, 1e-9);
}

TEST(StackableBinSide, FrontMostCornerAndRefusals) {
  // The default bin has room to spare before its front-most corner: capped at 3T.
  const StackableBinLayout layout = layout_of({}).value();
  const PartGeometry side = stackable_bin_side(layout, false).value();
  double largest = 0;
  for (std::size_t i = 0; i < side.outline.size(); ++i) {
    if (!side.outline.edge_arcs()[i].is_arc()) continue;
    const Point a = side.outline.vertices()[i];
    const Point c = side.outline.edge_arcs()[i].centre;
    largest = std::max(largest, std::hypot(a.x - c.x, a.y - c.y));
  }
  // The radius of 9 is 3 × 3, larger than the ramps' 6, so the largest arc found is the front-most
  // corner.
  EXPECT_NEAR(largest, 9, 1e-9);
  // A bin with no sloped front has no line for the retainer's slots.
  EXPECT_EQ(stackable_bin_side(layout_of({.front = 0}).value(), false).error().message,
            "slots need a line of positive length");
}

TEST(StackableBinCrossBar, NotchesOverBothWalls) {
  // The bar needs just the stock, the width and the cut settings, so the layout is filled by hand
  // and the rest stays at its defaults.
  StackableBinLayout layout;
  layout.t = 3;
  layout.w = 100;
  struct Case {
    bool laser;
    double kerf, radius;
    std::vector<double> notch_xs;
  };
  // The bar overhangs the bin by 6 at both ends, so the walls stand at 6 to 9 and 103 to 106. A
  // cutter's notches are 0.2 wider than the wall, 5.9 to 9.1. With a laser the kerf of 0.2 uses up
  // that clearance, and the notch is drawn at the wall's own 3.
  for (const Case& c : {Case{false, 0, 0, {5.9, 9.1, 102.9, 106.1}}, Case{true, 0.2, 0, {6, 9, 103, 106}},
                        Case{false, 0, 1, {5.9, 9.1, 102.9, 106.1}}}) {
    layout.cut = definition::CutParams{3, c.kerf, 0.2, 1, 0.2, c.radius, c.laser};
    const PartGeometry bar = stackable_bin_cross_bar(layout).value();
    EXPECT_EQ(bar.name, "cross_bar");
    EXPECT_EQ(bar.thickness, 3);
    EXPECT_NEAR(bar.outline.bounds().max_x, 112, 1e-12);
    EXPECT_NEAR(bar.outline.bounds().max_y, 17, 1e-12);
    for (double x : c.notch_xs) EXPECT_LT(vertex_at(bar.outline, {x, 0}), bar.outline.size()) << x;
    testing::expect_flat_part(bar, "cross bar");
    if (c.radius == 0) {
      // Sharp inner corners, 9 deep; the two upper corners still rounded by 2.
      EXPECT_EQ(bar.outline.size(), 14u);
      EXPECT_LT(vertex_at(bar.outline, {c.notch_xs[0], 9}), bar.outline.size());
      EXPECT_LT(vertex_at(bar.outline, {c.notch_xs[3], 9}), bar.outline.size());
    } else {
      // A round cutter cannot reach into a sharp inner corner, so a relief replaces it. Each of
      // the four inner corners becomes two points, 14 + 4 = 18.
      EXPECT_EQ(vertex_at(bar.outline, {c.notch_xs[0], 9}), bar.outline.size());
      EXPECT_EQ(bar.outline.size(), 18u);
    }
  }
}

TEST(StackableBinSide, PiecesOverASweepAreSound) {
  for (double t : {3.0, 6.0}) {
    for (double tool : {3.175, 6.35}) {
      // front stays above 0 throughout, because the sides refuse a bin without a sloped front.
      for (auto [w, d, h, front] : {std::array{100.0, 120.0, 80.0, 0.3}, std::array{60.0, 90.0, 50.0, 0.6},
                                    std::array{200.0, 250.0, 120.0, 0.45}}) {
        for (const char* clips : {"none", "pair"}) {
          Bin bin{.t = t, .tool = tool, .w = w, .d = d, .h = h, .front = front, .clips = clips};
          const StackableBinLayout layout = layout_of(bin).value();
          if (!(layout.tab_len > 0)) continue;  // the product's checks refuse such stock
          const std::string where = "t " + std::to_string(t) + " tool " + std::to_string(tool) + " d " +
                                    std::to_string(d) + " " + clips;
          // Both sides are built for each size, so the mirrored outline gets the same soundness
          // check as the left one.
          for (auto piece : {stackable_bin_side(layout, false), stackable_bin_side(layout, true),
                             stackable_bin_cross_bar(layout)}) {
            ASSERT_TRUE(piece) << where << ": " << piece.error().message;
            testing::expect_flat_part(*piece, where + " " + piece->name);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product
