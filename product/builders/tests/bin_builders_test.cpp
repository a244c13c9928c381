// The stackable bin and bin clip kind builders through the part builder:
// every role reaches its panel, the decorations read their own prefixes,
// every refused role gives its exact sentence; the clip's worked sizes and
// its grip on two walls; the clip frames and the side's front reach, judged
// against Boost.Geometry on the flattened side; and the built pieces mate:
// the back's tabs and the bottom's tabs stand in the sides' slots.

#include "product/builders/bin_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mark/part_art.h"
#include "product/builders/kinds/stackable_bin_parts.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/stackable_bin.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace bin_builders_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using part::Vec3;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kBin = R"(
[parts.bottom]
stackable_bin = { role = "bottom", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.back]
stackable_bin = { role = "back", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.retainer]
stackable_bin = { role = "retainer", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.left_side]
stackable_bin = { role = "left_side", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.right_side]
stackable_bin = { role = "right_side", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.cross_bar]
stackable_bin = { role = "cross_bar", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.bin_lid]
stackable_bin = { role = "lid", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.bin_capital]
stackable_bin = { role = "Back", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.bin_numbered]
stackable_bin = { role = 3, w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.bin_roleless]
stackable_bin = { w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.bin_without_front]
stackable_bin = { role = "lid", w = "W", d = "D", h = "H", clips = "CLIPS", jig = "JIG", link = "LINK" }
[parts.link]
bin_clip = {}
[parts.plain]
outline = { rectangle = [10, 10] }
)";

struct Bin {
  double t = 3, tool = 3.175, w = 100, d = 120, h = 80, front = 0.3;
  std::string clips = "none", jig = "none", link = "none";
  double fit = 0.2, clearance = 0.2, kerf = 0, corner = 1.6375;
  bool laser = false;
};

KindFixture fixture_of(const Bin& b, std::string_view toml = kBin) {
  return KindFixture(toml,
                     {{"W", num(b.w)}, {"D", num(b.d)}, {"H", num(b.h)}, {"FRONT", num(b.front)},
                      {"CLIPS", text(b.clips)}, {"JIG", text(b.jig)}, {"LINK", text(b.link)}, {"TOOL", num(b.tool)}},
                     definition::CutParams{b.t, b.kerf, b.clearance, 1.0, b.fit, b.corner, b.laser});
}

StackableBinLayout layout_of(KindFixture& fixture) {
  auto layout = part_stackable_bin_layout(*fixture, "bottom");
  EXPECT_TRUE(layout) << layout.error().message;
  return std::move(layout).value();
}

mark_base::Settings unmarked() { return mark_base::Settings(mark_base::Settings::Map{{"MAKER_MARK", std::string("no")}}); }

PartGeometry built(KindFixture& fixture, std::string_view part, const mark_base::Settings& settings = unmarked()) {
  auto piece = build_part(*fixture, part, settings);
  EXPECT_TRUE(piece) << part << ": " << piece.error().message;
  return piece ? std::move(piece).value() : PartGeometry("failed", geometry::Polygon::rect(0, 0, 1, 1).value(), 1);
}

PartGeometry made(Result<PartGeometry> piece) {
  EXPECT_TRUE(piece) << piece.error().message;
  return std::move(piece).value();
}

TEST(StackableBinBuilder, EveryRoleReachesItsPanel) {
  for (const Bin& bin : {Bin{}, Bin{.clips = "pair", .jig = "bars"}}) {
    auto fixture = fixture_of(bin);
    const StackableBinLayout layout = layout_of(fixture);
    EXPECT_EQ(built(fixture, "bottom"), made(stackable_bin_bottom(layout)));
    EXPECT_EQ(built(fixture, "back"), made(stackable_bin_back(layout)));
    EXPECT_EQ(built(fixture, "retainer"), made(stackable_bin_retainer(layout)));
    EXPECT_EQ(built(fixture, "left_side"), made(stackable_bin_side(layout, false)));
    EXPECT_EQ(built(fixture, "right_side"), made(stackable_bin_side(layout, true)));
    EXPECT_EQ(built(fixture, "cross_bar"), made(stackable_bin_cross_bar(layout)));
  }
  // The maker's mark goes on the bottom when it is on (a missing setting
  // counts as on), under "maker" and "qr".
  auto fixture = fixture_of({});
  const StackableBinLayout layout = layout_of(fixture);
  auto mark = stackable_bin_maker_mark(layout, mark_base::Settings());
  ASSERT_TRUE(mark && mark->has_value());
  const PartGeometry marked = built(fixture, "bottom", mark_base::Settings());
  EXPECT_EQ(marked, made(mark::add_part_art(**mark, made(stackable_bin_bottom(layout)), "maker", "qr")));
  EXPECT_NE(marked, built(fixture, "bottom"));
}

TEST(StackableBinBuilder, DecorationsReadTheirOwnPrefixes) {
  auto fixture = fixture_of({});
  struct Case {
    std::string part;
    bool side, inside;
  };
  for (const Case& c : {Case{"left_side", true, false}, Case{"right_side", true, false}, Case{"back", false, true},
                        Case{"bottom", false, false}, Case{"retainer", false, false},
                        Case{"cross_bar", false, false}}) {
    auto read = std::make_shared<mark_base::ReadKeyRecord>();
    mark_base::Settings settings(mark_base::Settings::Map{{"MAKER_MARK", std::string("no")}}, read);
    built(fixture, c.part, settings);
    EXPECT_EQ(read->contains("SIDE_DECOR"), c.side) << c.part;
    EXPECT_EQ(read->contains("INSIDE_DECOR"), c.inside) << c.part;
  }
}

TEST(StackableBinBuilder, RefusedRolesAndPartsSayWhy) {
  struct Case {
    std::string part;
    std::string message;
  };
  const std::vector<Case> cases{
      {"bin_lid", "no stackable bin role lid"},
      {"bin_capital", "no stackable bin role Back"},
      // The role reader's own sentence.
      {"bin_numbered", "a stackable bin part has a role"},
      {"bin_roleless", "a stackable bin part has a role"},
      // The layout is resolved before the role is read.
      {"bin_without_front", "stackable_bin has no front"},
  };
  auto fixture = fixture_of({});
  for (const Case& c : cases) {
    auto piece = build_part(*fixture, c.part, unmarked());
    ASSERT_FALSE(piece) << c.part;
    EXPECT_EQ(piece.error().message, c.message) << c.part;
  }
  for (const char* part : {"plain", "missing", "link"}) {
    EXPECT_EQ(build_stackable_bin_part(*fixture, part, unmarked()).error().message,
              std::string(part) + " is not part of a stackable bin");
  }
  // A panel's own refusal passes through: no front leaves the retainer's
  // slots no line.
  auto flat = fixture_of({.front = 0});
  EXPECT_EQ(build_part(*flat, "left_side", unmarked()).error().message, "slots need a line of positive length");
}

std::size_t vertex_at(const geometry::Polygon& outline, Point p) {
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Point v = outline.vertices()[i];
    if (std::fabs(v.x - p.x) < 1e-9 && std::fabs(v.y - p.y) < 1e-9) return i;
  }
  return outline.size();
}

TEST(BinClipBuilder, SlotLipAndLegsFromTheStock) {
  struct Case {
    Bin bin;
    double slot, lip, lead;  // s, g, l
  };
  const std::vector<Case> cases{
      // 3 mm stock, lift 0.2, grip −0.2.
      {Bin{}, 6.2, 0.38, 3},
      // By laser the kerf comes off both fits: the slot narrows, the lip stays.
      {Bin{.kerf = 0.1, .laser = true}, 6.1, 0.38, 3},
      {Bin{.t = 6}, 12.2, 0.56, 6},
      // The lead-in is held between 3 and 6 mm.
      {Bin{.t = 2}, 4.2, 0.32, 3},
      {Bin{.t = 8}, 16.2, 0.68, 6},
  };
  for (const Case& c : cases) {
    auto fixture = fixture_of(c.bin);
    const std::string where = "t " + std::to_string(c.bin.t) + (c.bin.laser ? " laser" : "");
    // Named "clip" whatever the part is called.
    const PartGeometry clip = built(fixture, "link");
    EXPECT_EQ(clip.name, "clip") << where;
    EXPECT_EQ(clip.thickness, c.bin.t) << where;
    EXPECT_TRUE(clip.holes.empty() && clip.engrave_contours.empty() && clip.edge_marks.empty()) << where;
    const geometry::Rect& box = clip.outline.bounds();
    EXPECT_NEAR(box.max_x - box.min_x, c.slot + 10, 1e-9) << where;
    EXPECT_NEAR(box.max_y - box.min_y, 16, 1e-9) << where;
    // The sharp corners of the lips and lead-ins.
    for (Point p : {Point{5 + c.lip, c.lead - c.lip}, Point{5, c.lead}, Point{5 + c.slot, c.lead},
                    Point{5 + c.slot - c.lip, c.lead - c.lip}}) {
      EXPECT_LT(vertex_at(clip.outline, p), clip.outline.size()) << where << " at " << p.x << ", " << p.y;
    }
    testing::expect_flat_part(clip, where);
  }
  // The worked clip's inner lip corners stand at 3 − 0.38.
  auto fixture = fixture_of({});
  const PartGeometry clip = built(fixture, "link");
  EXPECT_LT(vertex_at(clip.outline, {5.38, 2.62}), clip.outline.size());
  EXPECT_LT(vertex_at(clip.outline, {10.82, 2.62}), clip.outline.size());
}

// The clip set over two touching walls of its stock: clear of them in the
// slot above the lead-ins, biting into them by the lip at the mouth.
TEST(BinClipBuilder, GripsTwoTouchingWalls) {
  for (const Bin& bin : {Bin{}, Bin{.t = 6}, Bin{.kerf = 0.15, .laser = true}}) {
    auto fixture = fixture_of(bin);
    const PartGeometry clip = built(fixture, "link");
    const reference::Ring body = testing::flat_ring(clip.outline, false);
    const double t = bin.t;
    const double lift = bin.laser ? bin.clearance - bin.kerf : bin.clearance;
    const double centre = 5 + t + lift / 2;
    const double lead = std::fmin(6.0, std::fmax(3.0, t));
    auto overlap = [&](double y0, double y1) {
      return reference::boolean_area(body, reference::box_ring(Rect{centre - t, y0, centre + t, y1}),
                                     geometry::ClipOp::Intersection);
    };
    EXPECT_LT(overlap(lead, 12 - bin.corner), 1e-9) << t;
    EXPECT_GT(overlap(0, lead), 0.1 * t) << t;
  }
}

TEST(BinClipBuilder, RefusesACutterWiderThanTheSlot) {
  auto fixture = fixture_of({.corner = 3.2});
  auto piece = build_part(*fixture, "link", unmarked());
  ASSERT_FALSE(piece);
  EXPECT_EQ(piece.error().message,
            "TOOL: a 6.40 mm bit cannot cut the clip's 6.20 mm slot, two walls and the fit wide — use a narrower bit "
            "or thicker stock");
  EXPECT_TRUE(build_part(*fixture_of({.corner = 3.1}), "link", unmarked()));
}

// The least x of the flattened left side within the band a stock high under
// the front clip's mid-plane, by Boost.Geometry.
double boost_front_reach(const StackableBinLayout& layout) {
  const PartGeometry side = made(stackable_bin_side(layout, false));
  const double top = front_clip_height(layout);
  const reference::Shapes pieces =
      reference::intersection(testing::flat_ring(side.outline, false), reference::box_ring(Rect{-1e4, top - layout.t, 1e4, top}));
  double least = INFINITY;
  for (const reference::Shape& piece : pieces.parts) least = std::fmin(least, reference::envelope(piece).min_x);
  return least;
}

TEST(BinClipFrames, SlotOnTheTouchingPlaneFrontClipTurnedOver) {
  for (const Bin& bin : {Bin{}, Bin{.t = 6, .w = 200, .d = 250, .h = 120, .front = 0.5},
                         Bin{.front = 0.6, .kerf = 0.15, .corner = 0, .laser = true}}) {
    auto fixture = fixture_of(bin);
    const StackableBinLayout layout = layout_of(fixture);
    auto reach = bin_side_front_reach(layout);
    ASSERT_TRUE(reach) << reach.error().message;
    // In front of the front plane, within the side, where Boost finds it.
    EXPECT_LT(*reach, 0);
    EXPECT_GE(*reach, made(stackable_bin_side(layout, false)).outline.bounds().min_x - 1e-9);
    EXPECT_NEAR(*reach, boost_front_reach(layout), 0.02);

    auto frames = bin_clip_frames(*fixture);
    ASSERT_TRUE(frames) << frames.error().message;
    const auto& [front, back] = *frames;
    const double t = bin.t;
    const double lift = bin.laser ? bin.clearance - bin.kerf : bin.clearance;
    const double r = bin.corner;
    // The slot's centre, 5 + s/2 along the clip, lies on x = W.
    EXPECT_NEAR(front.origin[0] + 5 + (2 * t + lift) / 2, bin.w, 1e-9);
    EXPECT_NEAR(back.origin[0] + 5 + (2 * t + lift) / 2, bin.w, 1e-9);
    EXPECT_EQ(front.u, (Vec3{1, 0, 0}));
    EXPECT_EQ(front.v, (Vec3{0, -1, 0}));
    EXPECT_EQ(front.w, (Vec3{0, 0, -1}));
    EXPECT_NEAR(front.origin[1], *reach - r + 12, 1e-9);
    EXPECT_NEAR(front.origin[2], front_clip_height(layout), 1e-9);
    EXPECT_EQ(back.u, (Vec3{1, 0, 0}));
    EXPECT_EQ(back.v, (Vec3{0, 1, 0}));
    EXPECT_EQ(back.w, (Vec3{0, 0, 1}));
    EXPECT_NEAR(back.origin[1], bin.d + r - 12, 1e-9);
    EXPECT_NEAR(back.origin[2], bin.h - 4 - t, 1e-9);
  }
  // The worked bin: the front clip's mid-plane half a stock above the
  // retainer's top slot.
  auto fixture = fixture_of({});
  const double slope = (80 - 6.1) * 0.3 * std::sqrt(2.0);
  EXPECT_NEAR(front_clip_height(layout_of(fixture)),
              1.5 + 6.1 + (slope + 2 * (3 + 3.2) - (3 + 1.6 + 1.5)) / std::sqrt(2.0), 1e-12);
}

TEST(BinClipFrames, NeedTheBottomAndASideTheBandMeets) {
  constexpr std::string_view kFloorOnly = R"(
[parts.floor]
stackable_bin = { role = "bottom", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "LINK" }
)";
  auto floor = fixture_of({}, kFloorOnly);
  EXPECT_EQ(bin_clip_frames(*floor).error().message, "bottom is not part of a stackable bin");
  // A side's failure passes through.
  auto flat = fixture_of({.front = 0});
  EXPECT_EQ(bin_clip_frames(*flat).error().message, "slots need a line of positive length");

  // A retainer reaching far above the back makes the front a spike whose
  // rounded tip drops below the band, which then meets nothing of the side:
  // no reach, and no clip placed at a made-up coordinate.
  auto spike = fixture_of({.front = 1.5});
  const StackableBinLayout layout = layout_of(spike);
  ASSERT_TRUE(stackable_bin_side(layout, false));
  EXPECT_EQ(boost_front_reach(layout), INFINITY);
  EXPECT_EQ(bin_side_front_reach(layout).error().message, "the front clip's band misses the bin side");
  EXPECT_EQ(bin_clip_frames(*spike).error().message, "the front clip's band misses the bin side");
}

// The parts of an outline beyond a line, as the bounds of each piece: the
// tabs that stand out of a panel's edge.
std::vector<Rect> tabs_beyond(const PartGeometry& panel, const Rect& region) {
  const reference::Shapes pieces =
      reference::intersection(testing::flat_ring(panel.outline, false), reference::box_ring(region));
  std::vector<Rect> tabs;
  for (const reference::Shape& piece : pieces.parts) {
    if (reference::area(piece) < 1e-9) continue;
    tabs.push_back(reference::envelope(piece));
  }
  std::sort(tabs.begin(), tabs.end(), [](const Rect& a, const Rect& b) { return a.min_y < b.min_y; });
  return tabs;
}

// The side's slots at x, lowest first.
std::vector<testing::HoleBox> slots_at_x(const PartGeometry& side, double x) {
  std::vector<testing::HoleBox> slots;
  for (const testing::HoleBox& slot : testing::hole_boxes(side)) {
    if (std::fabs(slot.x - x) < 1e-9) slots.push_back(slot);
  }
  std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  return slots;
}

TEST(StackableBinMating, BackTabsStandInTheSideSlots) {
  for (const Bin& bin : {Bin{}, Bin{.h = 112.5}, Bin{.clips = "pair"}, Bin{.t = 6, .w = 200, .d = 250, .h = 160},
                         Bin{.link = "clip", .fit = -0.1}}) {
    auto fixture = fixture_of(bin);
    const StackableBinLayout layout = layout_of(fixture);
    const PartGeometry back = built(fixture, "back");
    const double b = bin.w - 2 * bin.t;
    const double c = layout.cut_web + layout.slot_width / 2;
    // The back's left edge goes into the right side, its right edge into the left.
    const auto left_tabs = tabs_beyond(back, Rect{-100, -100, 0, 1000});
    const auto right_tabs = tabs_beyond(back, Rect{b, -100, b + 100, 1000});
    const auto into_right = slots_at_x(built(fixture, "right_side"), c);
    const auto into_left = slots_at_x(built(fixture, "left_side"), bin.d - c);
    const std::string where = "h " + std::to_string(bin.h) + " " + bin.clips + " " + bin.link;
    ASSERT_EQ(left_tabs.size(), into_right.size()) << where;
    ASSERT_EQ(right_tabs.size(), into_left.size()) << where;
    ASSERT_FALSE(left_tabs.empty()) << where;
    for (std::size_t i = 0; i < left_tabs.size(); ++i) {
      for (const auto& [tab, slot] : {std::pair{left_tabs[i], into_right[i]}, std::pair{right_tabs[i], into_left[i]}}) {
        // The back stands on the bottom's top face, the side's y = floor:
        // each tab centred on its slot, the slot longer by the joint's fit
        // (shorter for a tight one).
        const double y0 = layout.floor + tab.min_y;
        const double y1 = layout.floor + tab.max_y;
        EXPECT_NEAR((y0 + y1) / 2, slot.y, 1e-9) << where << " tab " << i;
        EXPECT_NEAR(slot.h, y1 - y0 + layout.joint_gap, 1e-9) << where << " tab " << i;
        if (layout.joint_gap >= 0) {
          EXPECT_GE(y0, slot.y - slot.h / 2 - 1e-9) << where << " tab " << i;
          EXPECT_LE(y1, slot.y + slot.h / 2 + 1e-9) << where << " tab " << i;
        }
        // Deep enough to reach into the slot, not through the side.
        EXPECT_NEAR(tab.max_x - tab.min_x, bin.t - 1.0, 1e-9) << where;
        EXPECT_GE(slot.w, bin.t) << where;
      }
    }
  }
}

TEST(StackableBinMating, BottomTabCentresFallInsideTheSideSlots) {
  for (const Bin& bin : {Bin{}, Bin{.tool = 8}, Bin{.t = 6, .w = 200, .d = 250, .h = 120}, Bin{.fit = -0.1}}) {
    auto fixture = fixture_of(bin);
    const StackableBinLayout layout = layout_of(fixture);
    const PartGeometry bottom = built(fixture, "bottom");
    const double across = bin.w - 2 * bin.t;
    // Bottom y runs from the front edge; the left side's x from the front
    // plane, the right side's from the back.
    const auto left_tabs = tabs_beyond(bottom, Rect{-100, -100, 0, 1000});
    const auto right_tabs = tabs_beyond(bottom, Rect{across, -100, across + 100, 1000});
    const PartGeometry left = built(fixture, "left_side");
    const PartGeometry right = built(fixture, "right_side");
    const std::string where = "t " + std::to_string(bin.t) + " tool " + std::to_string(bin.tool);
    ASSERT_EQ(left_tabs.size(), bin_clip_positions(layout).size()) << where;
    ASSERT_EQ(right_tabs.size(), left_tabs.size()) << where;
    auto in_a_slot = [&](const PartGeometry& side, double x) {
      return std::any_of(side.holes.begin(), side.holes.end(), [&](const geometry::Polygon& hole) {
        return reference::covered_by(Point{x, layout.bottom_mid}, testing::flat_ring(hole, true));
      });
    };
    for (const Rect& tab : left_tabs) {
      const double y = (tab.min_y + tab.max_y) / 2;
      EXPECT_TRUE(in_a_slot(left, y)) << where << " left tab at " << y;
    }
    for (const Rect& tab : right_tabs) {
      const double y = (tab.min_y + tab.max_y) / 2;
      EXPECT_TRUE(in_a_slot(right, bin.d - y)) << where << " right tab at " << y;
    }
  }
}

}  // namespace
}  // namespace kolvo::product
