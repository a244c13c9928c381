// The cabinet's panels: finger-jointed ends, back mortises against the back's
// tab spans, shelf-pin ladders, slide lines and roller ticks, and sound
// outlines over opening stacks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/cabinet_panels.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace cabinet_panels_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// The list arguments are pasted into the definition as expression text, so they carry their own
// brackets and quotes. The slide is a bare word and gets its inner quotes here.
KindFixture cabinet_fixture(std::string openings = "[220, 180]", std::string fills = "['shelves', 'drawers']",
                            std::string open = "[]", std::string slide = "roller") {
  const std::string toml = "[parts.side]\ncabinet = { role = \"side_left\", w = 600, d = 560, openings = \"" +
                           openings + "\", fills = \"" + fills + "\", open_panels = \"" + open +
                           "\", back_inset = 10, tab_w = 30, tab_pitch = 100, finger_pitch = 100, slide = \"'" +
                           slide + "'\", slide_length = 0, slide_setback = 2 }\n[parts.plain]\nplate = { w = 10, h = 10 }\n";
  return KindFixture(toml, {{"TOOL", num(6)}}, definition::CutParams{18, 0, 0.2, 1, 0.2, 3.05, false});
}

// A layout that fails is reported but does not stop the test, which goes on with an empty one. The
// copy returned is the caller's own, so tests change its fields freely to set up a case.
CabinetLayout layout_of(KindFixture& f) {
  auto layout = cabinet_layout(*f, "side");
  EXPECT_TRUE(layout) << layout.error().message;
  return layout ? *layout : CabinetLayout{};
}

// Compares within 1e-9, since computed corners need not match to the last bit.
bool has_vertex(const geometry::Polygon& p, Point q) {
  for (const Point& v : p.vertices()) {
    if (std::abs(v.x - q.x) < 1e-9 && std::abs(v.y - q.y) < 1e-9) return true;
  }
  return false;
}

TEST(CabinetPanels, RolesAndFingeredEnds) {
  auto f = cabinet_fixture();
  EXPECT_EQ(*cabinet_part_role(*f.definition, "side"), "side_left");
  EXPECT_EQ(cabinet_part_role(*f.definition, "plain").error().message, "plain is not part of a cabinet");
  const definition::CutParams cut{18, 0, 0.2, 1, 0.2, 3.05, false};
  // Fingers at both ends: the body runs from t to L − t, fingers out to
  // within the recess of each end.
  auto both = finger_jointed_rect(400, 300, 0, cut, 5, true, true);
  ASSERT_TRUE(both) << both.error().message;
  const Rect& b = both->bounds();
  EXPECT_NEAR(b.min_x, 1, 1e-9);
  EXPECT_NEAR(b.max_x, 399, 1e-9);
  testing::expect_flat_ring(*both, true, "both ends");
  // No fingers at the start: the body starts at 0.
  auto end_only = finger_jointed_rect(400, 300, 0, cut, 5, false, true);
  ASSERT_TRUE(end_only);
  EXPECT_TRUE(has_vertex(*end_only, {0, 0}));
  EXPECT_TRUE(has_vertex(*end_only, {0, 300}));
  auto plain = finger_jointed_rect(400, 300, 0, cut, 5, false, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 4u);
  // One finger is too few for a jointed end and is refused.
  EXPECT_FALSE(finger_jointed_rect(400, 300, 0, cut, 1, true, false));

  // A finger count of 4 is cut as 5; 3 stays 3.
  CabinetLayout l = layout_of(f);
  l.open_panels = {"top", "bottom", "back"};
  l.fills = {"other"};
  for (const auto& [asked, cut_as] : std::vector<std::pair<std::int32_t, std::size_t>>{{4, 5}, {3, 3}}) {
    l.depth_fingers = asked;
    auto top = cabinet_top_bottom(l);
    ASSERT_TRUE(top) << top.error().message;
    // The expected outline is built from the count that should be cut, so asking for 4 has to give
    // the same vertices as asking for 5.
    auto expected = finger_jointed_rect(l.w, l.d, 1, l.cut, static_cast<std::int32_t>(cut_as), true, true);
    EXPECT_EQ(top->outline.vertices(), expected->vertices()) << asked;
  }
  // Top and bottom both open: a plain rectangle.
  auto side = cabinet_side(l);
  ASSERT_TRUE(side);
  EXPECT_EQ(side->outline.size(), 4u);
  // A side lies with its height along x and its depth along y, which is why heights are read from
  // x in the checks below.
  EXPECT_NEAR(side->outline.bounds().max_x, l.external_height, 1e-9);
}

TEST(CabinetPanels, ShelfPinsSlideLinesAndTicks) {
  auto f = cabinet_fixture();
  CabinetLayout l = layout_of(f);
  l.thickness = 18;
  l.openings = {220};
  l.opening_bottoms = {18};
  l.fills = {"shelves"};
  l.shelf_depth = 520;
  // With the back open no mortises are cut, so the pins are the only holes and the loop below can
  // hold each one to a pin column.
  l.open_panels = {"back"};
  auto side = cabinet_side(l);
  ASSERT_TRUE(side) << side.error().message;
  std::vector<double> zs;
  for (const geometry::Polygon& hole : side->holes) {
    const Rect& b = hole.bounds();
    const double y = (b.min_y + b.max_y) / 2;
    // The two columns stand 37 in from the front and from the shelf's depth: 520 − 37 = 483.
    EXPECT_TRUE(std::abs(y - 37) < 1e-9 || std::abs(y - 483) < 1e-9) << y;
    if (std::abs(y - 37) < 1e-9) zs.push_back((b.min_x + b.max_x) / 2);
  }
  ASSERT_EQ(zs.size(), 5u);
  // The first pin is 32 above the opening's floor, 18 + 32 = 50, and the fifth is at 178. A sixth
  // at 210 would be only 28 below the opening's top at 238.
  for (std::size_t i = 0; i < zs.size(); ++i) EXPECT_NEAR(zs[i], 50 + 32.0 * i, 1e-9);
  // A pin needs 32 below it and 32 above it, so 64 is the smallest opening that gets a row.
  for (const auto& [height, rows] : std::vector<std::pair<double, std::size_t>>{{64, 1}, {63.9, 0}}) {
    l.openings = {height};
    EXPECT_EQ(cabinet_side(l)->holes.size(), 2 * rows) << height;
  }

  // Roller runners of 450: the line 16 above the floor with five ticks, the
  // line stopping 2 short of the clear depth so it stays off the back's slots.
  l.fills = {};
  l.openings = {180};
  l.opening_bottoms = {256};
  l.slides.slide = "roller";
  l.slides.roller_length = 450;
  l.slides.slide_setback = 2;
  auto marked = cabinet_slide_marks(l, PartGeometry("side", *geometry::Polygon::rect(0, 0, 500, 600), 18), false);
  ASSERT_TRUE(marked) << marked.error().message;
  // One slide line, which comes first, and then its five ticks; the checks below rely on that
  // order.
  ASSERT_EQ(marked->engrave_contours.size(), 6u);
  const Rect& line = marked->engrave_contours[0].bounds();
  EXPECT_NEAR((line.min_x + line.max_x) / 2, 272, 1e-9);
  EXPECT_NEAR(line.max_y, 518, 1e-9);
  const double ticks[] = {37, 165, 261, 389, 421};
  for (std::size_t i = 0; i < 5; ++i) {
    const Rect& tick = marked->engrave_contours[i + 1].bounds();
    // Tick positions count from the front of the runner, which is set back by 2, so the first at
    // 37 is drawn at 39.
    EXPECT_NEAR((tick.min_y + tick.max_y) / 2, ticks[i] + 2, 1e-9);
    EXPECT_NEAR(tick.max_x - tick.min_x, 8, 1e-9);
  }
  l.slides.roller_length = 425;
  // Marks are added to those the piece already has: a 425 runner brings its line but no ticks,
  // making 6 + 1.
  EXPECT_EQ(cabinet_slide_marks(l, *marked, false)->engrave_contours.size(), 6u + 1);
  EXPECT_EQ(roller_tick_positions(500), (std::vector<double>{37, 165, 261, 389, 453, 485}));
  // Past 550 the ticks no longer change with the runner's length.
  EXPECT_EQ(roller_tick_positions(600), roller_tick_positions(550));

  // Side-mount slides at mid-height: x 346, mirrored external − 346.
  l.slides.slide = "side";
  for (bool mirror : {false, true}) {
    auto side_mount = cabinet_slide_marks(l, PartGeometry("side", *geometry::Polygon::rect(0, 0, 500, 600), 18), mirror);
    ASSERT_TRUE(side_mount);
    ASSERT_EQ(side_mount->engrave_contours.size(), 1u);
    const Rect& m = side_mount->engrave_contours[0].bounds();
    EXPECT_NEAR((m.min_x + m.max_x) / 2, mirror ? l.external_height - 346 : 346, 1e-9);
  }
  // The line's length is the shelf depth less the setback, 0 − 2, which is the -2 in the message.
  l.shelf_depth = 0;
  EXPECT_EQ(cabinet_slide_marks(l, PartGeometry("side", *geometry::Polygon::rect(0, 0, 5, 5), 18), false)
                .error()
                .message,
            "height must be > 0, got -2");
  // Four openings under one "shelves" entry all get pins.
  l.shelf_depth = 520;
  l.fills = {"shelves"};
  l.openings = {100, 100, 100, 100};
  // Each floor is 118 above the last: an opening of 100 and a divider of 18.
  l.opening_bottoms = {18, 136, 254, 372};
  EXPECT_EQ(cabinet_side(l)->holes.size(), 4u * 2 * 2);  // two rows in each 100 mm opening
}

TEST(CabinetPanels, BackMortisesMeetTheBacksTabs) {
  for (std::string open : {"[]", "['top']", "['bottom']"}) {
    auto f = cabinet_fixture("[220, 180, 140]", "['shelves', 'drawers']", open);
    const CabinetLayout l = layout_of(f);
    auto side = cabinet_side(l);
    ASSERT_TRUE(side) << side.error().message;
    testing::expect_flat_part(*side, "side " + open);
    auto top = cabinet_top_bottom(l);
    ASSERT_TRUE(top) << top.error().message;
    testing::expect_flat_part(*top, "top " + open);
    const auto spans = *back_tab_spans_height(l);
    // Pins down the number of spans, as the loop below would pass without checking anything if
    // there were none.
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(l.height_tabs));
    // Each span of the back's tabs (in the back's frame, from the carcass's
    // inside corner) lies inside one mortise of the side.
    for (const auto& [from, to] : spans) {
      bool met = false;
      for (const geometry::Polygon& hole : side->holes) {
        const Rect& b = hole.bounds();
        // The side's x starts at its outer edge, one thickness before the inside corner. With
        // thickness 18, a span from 50 to 80 needs a hole reaching from 68 or less to 98 or more.
        // The hole must also straddle the back's centre line and be one thickness plus the
        // allowance wide, which keeps a shelf-pin hole from being taken for a mortise.
        met = met || (b.min_x <= l.thickness + from + 1e-9 && l.thickness + to <= b.max_x + 1e-9 &&
                      b.min_y < l.back_centre && l.back_centre < b.max_y &&
                      std::abs((b.max_y - b.min_y) - (l.thickness + l.joint_allowance)) < 1e-9);
      }
      EXPECT_TRUE(met) << open << " span " << from;
    }
    EXPECT_EQ(back_tab_spans_width(l)->size(), static_cast<std::size_t>(l.width_tabs));
  }
}

}  // namespace
}  // namespace kolvo::product
