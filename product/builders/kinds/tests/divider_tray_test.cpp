// The divider tray's parts: the bottom's comb slots, the end walls' slots,
// the comb with its tabs and notches, the loose divider and the mark's box;
// the comb's tabs meeting their slots and a divider's steps meeting the notches.

#include "product/builders/kinds/divider_tray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/result.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace divider_tray_test {

using geometry::Point;
using part::PartGeometry;
using testing::HoleBox;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kDividerTray = R"(
[parts.comb]
divider_tray = { role = "comb", l = "L", w = "W", h = "H", pitch = "PITCH", dividers = 4, finger_pitch = 18 }
)";

definition::CutParams router(double t = 5) { return definition::CutParams{t, 0, 0.2, 1.0, 0.2, 1.6375, false}; }
definition::CutParams laser(double t = 3) { return definition::CutParams{t, 0.15, 0.2, 0.5, 0.25, 1, true}; }

DividerTrayLayout tray(double l = 328, double w = 193, double h = 40, double pitch = 20, definition::CutParams cut = router(),
                       double tool = 3.175) {
  KindFixture fixture(kDividerTray,
                      {{"L", num(l)}, {"W", num(w)}, {"H", num(h)}, {"PITCH", num(pitch)}, {"TOOL", num(tool)}}, cut);
  auto layout = part_divider_tray_layout(*fixture, "comb");
  EXPECT_TRUE(layout) << layout.error().message;
  return layout.value();
}

mark_base::Settings no_mark() { return mark_base::Settings(mark_base::Settings::Map{{"MAKER_MARK", std::string("no")}}); }

TEST(DividerTray, WorkedSizes) {
  const DividerTrayLayout layout = tray();
  const DividerTraySizes sizes = divider_tray_sizes(layout).value();
  EXPECT_DOUBLE_EQ(sizes.gap, 3.375);
  EXPECT_DOUBLE_EQ(sizes.comb_line, 10.875);
  EXPECT_DOUBLE_EQ(sizes.end_tab_h, 10.75);
  EXPECT_DOUBLE_EQ(sizes.tab_depth, 4);
  EXPECT_DOUBLE_EQ(sizes.bottom_tabs.width, 15);
  const std::vector<double> expected{10.875, 84.9375, 159, 233.0625, 307.125};
  ASSERT_EQ(sizes.bottom_tabs.positions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sizes.bottom_tabs.positions[i], expected[i], 1e-9);
  // Short combs: one centred tab under 90 mm of span, two up to 150.
  for (auto [l, count] : {std::pair{80.0, 1u}, std::pair{110.0, 2u}, std::pair{170.0, 3u}}) {
    EXPECT_EQ(divider_tray_sizes(tray(l)).value().bottom_tabs.positions.size(), count) << l;
  }
  const DividerTraySizes one = divider_tray_sizes(tray(80)).value();
  EXPECT_NEAR(one.bottom_tabs.positions[0], (80 - 10) / 2.0, 1e-9);
}

TEST(DividerTray, WorkedBottomAndEndWalls) {
  const DividerTrayLayout layout = tray();
  PartGeometry bottom = divider_tray_bottom(layout, no_mark()).value();
  EXPECT_EQ(bottom.name, "bottom");
  std::vector<HoleBox> expected;
  for (double y : {10.875, 182.125}) {
    for (double p : {10.875, 84.9375, 159.0, 233.0625, 307.125}) expected.push_back({323 - p, y, 15.2, 5.2});
  }
  testing::expect_holes(bottom, expected, "bottom");
  EXPECT_TRUE(bottom.fill_areas.empty() && bottom.score_paths.empty());
  testing::expect_holes(divider_tray_end_wall(layout, "right_side").value(),
                        {{10.875, 13.75, 5.2, 10.95}, {182.125, 13.75, 5.2, 10.95}}, "right side");
  testing::expect_holes(divider_tray_end_wall(layout, "left_side").value(),
                        {{182.125, 13.75, 5.2, 10.95}, {10.875, 13.75, 5.2, 10.95}}, "left side");
  for (const char* face : {"front", "back"}) {
    PartGeometry wall = divider_tray_face(5, divider_tray_box(layout), face).value();
    EXPECT_EQ(wall.name, face);
    EXPECT_TRUE(wall.holes.empty());
  }
}

TEST(DividerTray, WorkedCombAndDivider) {
  const DividerTrayLayout layout = tray();
  PartGeometry comb = divider_tray_comb(layout).value();
  EXPECT_EQ(comb.name, "comb");
  testing::expect_sound_part(comb, "comb");
  // Every notch is 5.2 wide with its floor at y = 6, open through the top.
  const auto& v = comb.outline.vertices();
  for (double p : divider_slot_positions(layout)) {
    for (double x : {p - 2.6, p + 2.6}) {
      const bool floor = std::any_of(v.begin(), v.end(), [&](Point q) {
        return std::abs(q.x - x) < 1e-9 && std::abs(q.y - 6) < 1e-9;
      });
      const bool top = std::any_of(v.begin(), v.end(), [&](Point q) {
        return std::abs(q.x - x) < 1e-9 && std::abs(q.y - 17.5) < 1e-9;
      });
      EXPECT_TRUE(floor && top) << "notch side at " << x;
    }
  }
  // End tabs 10.75 high stand 4 out of both ends; bottom tabs 4 below.
  EXPECT_DOUBLE_EQ(comb.outline.bounds().min_x, -4);
  EXPECT_DOUBLE_EQ(comb.outline.bounds().max_x, 322);
  EXPECT_DOUBLE_EQ(comb.outline.bounds().min_y, -4);
  EXPECT_DOUBLE_EQ(comb.outline.bounds().max_y, 17.5);

  PartGeometry divider = divider_tray_divider(layout).value();
  EXPECT_EQ(divider.name, "divider");
  const std::vector<Point> expected{{0, 6},       {8.575, 6}, {8.575, 0},  {174.225, 0},
                                    {174.225, 6}, {182.8, 6}, {182.8, 33}, {0, 33}};
  ASSERT_EQ(divider.outline.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(divider.outline.vertices()[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(divider.outline.vertices()[i].y, expected[i].y, 1e-9) << i;
  }
}

TEST(DividerTray, MakersMarkInItsBox) {
  const MarkBox box = divider_tray_mark_box(tray());
  EXPECT_DOUBLE_EQ(box.x, 164);
  EXPECT_DOUBLE_EQ(box.y, 108.5);
  EXPECT_DOUBLE_EQ(box.w, 120);
  EXPECT_DOUBLE_EQ(box.h, 24);
  const DividerTrayLayout layout = tray();
  for (const char* off : {"no", "Yes", ""}) {
    auto mark = divider_tray_maker_mark(layout, mark_base::Settings(mark_base::Settings::Map{{"MAKER_MARK", std::string(off)}}));
    ASSERT_TRUE(mark) << off;
    EXPECT_FALSE(mark->has_value()) << off;
  }
  // On by default: the maker's text engraved under "maker", its lines inside
  // the box (ascenders and descenders may reach a little past a line's cap
  // height and baseline).
  PartGeometry bottom = divider_tray_bottom(layout, mark_base::Settings()).value();
  ASSERT_FALSE(bottom.score_paths.empty());
  for (const std::string& group : bottom.score_groups) EXPECT_EQ(group, "maker");
  for (const geometry::Path& path : bottom.score_paths) {
    for (const Point& p : path.vertices) {
      EXPECT_GE(p.x, box.x - box.w / 2 - 1e-9);
      EXPECT_LE(p.x, box.x + box.w / 2 + 1e-9);
      EXPECT_GE(p.y, box.y - box.h - 1);
      EXPECT_LE(p.y, box.y + 1);
    }
  }
  // The slots are those of the bottom without the mark.
  EXPECT_EQ(bottom.holes.size(), divider_tray_bottom(layout, no_mark()).value().holes.size());
}

// On a narrow tray in thick stock the band between the combs' rows of
// slots is lower than the mark's own height: the mark keeps within it, 1 mm
// clear of the slots, and the bottom stays sound with the logo or the text.
TEST(DividerTray, MarkKeepsBetweenTheCombsSlots) {
  const mark_base::Settings logo(mark_base::Settings::Map{{"MAKER_QR", std::string("logo_only")},
                                                {"MAKER_MARK_ART", std::string("logo")}});
  for (double w : {60.7, 64.0, 70.0, 90.0}) {
    const DividerTrayLayout layout = tray(696.6, w, 50.4, 57.1, router(12));
    const DividerTraySizes sizes = divider_tray_sizes(layout).value();
    const double low = sizes.comb_line + (layout.t + layout.fit) / 2;
    const double high = layout.w - low;
    const MarkBox box = divider_tray_mark_box(layout);
    const std::string where = "w " + std::to_string(w);
    EXPECT_GE(box.y - box.h, low + 1 - 1e-9) << where;
    EXPECT_LE(box.y, high - 1 + 1e-9) << where;
    EXPECT_GE(box.h, 0.0) << where;
    for (const mark_base::Settings& settings : {mark_base::Settings(), logo}) {
      auto bottom = divider_tray_bottom(layout, settings);
      ASSERT_TRUE(bottom) << where << ": " << bottom.error().message;
      testing::expect_sound_part(*bottom, where + " bottom");
    }
  }
}

TEST(DividerTray, TooLowForItsEndTabs) {
  // A comb 5 high less two gaps of 3.375 leaves its end tabs no height: the
  // slot and the comb's own builders refuse it.
  DividerTrayLayout layout = tray();
  layout.comb_h = 5;
  EXPECT_FALSE(divider_tray_comb(layout));
  EXPECT_EQ(divider_tray_end_wall(layout, "left_side").error().message, "slot width and height must be > 0");
}

// The comb's tabs sit in their slots (bottom and end walls) and the divider's
// stepped ends rest on the notch floors, over a sweep of sizes and stocks;
// every part is sound.
TEST(DividerTray, PartsMateAndAreSoundOverASweep) {
  for (double l : {150.0, 328.0}) {
    for (double w : {120.0, 193.0}) {
      for (double h : {35.0, 60.0}) {
        for (definition::CutParams cut : {router(5), router(6), laser(3)}) {
          const DividerTrayLayout layout = tray(l, w, h, 25, cut);
          const std::string where = std::to_string(l) + " × " + std::to_string(w) + " × " + std::to_string(h) +
                                    " t " + std::to_string(layout.t);
          const DividerTraySizes sizes = divider_tray_sizes(layout).value();
          PartGeometry bottom = divider_tray_bottom(layout, no_mark()).value();
          PartGeometry comb = divider_tray_comb(layout).value();
          PartGeometry divider = divider_tray_divider(layout).value();
          testing::expect_sound_part(bottom, where + " bottom");
          testing::expect_sound_part(comb, where + " comb");
          testing::expect_sound_part(divider, where + " divider");
          for (const char* side : {"left_side", "right_side"}) {
            PartGeometry wall = divider_tray_end_wall(layout, side).value();
            testing::expect_sound_part(wall, where + " " + side);
            // Each end tab's slot is centred on a comb line, on the comb's middle.
            for (const HoleBox& slot : testing::hole_boxes(wall)) {
              EXPECT_TRUE(std::abs(slot.x - sizes.comb_line) < 1e-9 ||
                          std::abs(slot.x - (layout.w - sizes.comb_line)) < 1e-9)
                  << where;
              EXPECT_NEAR(slot.y, layout.t + layout.comb_h / 2, 1e-9) << where;
              EXPECT_NEAR(slot.h, sizes.end_tab_h + layout.fit, 1e-9) << where;
            }
          }
          // The bottom's slots under each comb take its bottom tabs: at the
          // panel's x = (l − t) − p, one per tab and comb.
          const auto slots = testing::hole_boxes(bottom);
          ASSERT_EQ(slots.size(), 2 * sizes.bottom_tabs.positions.size()) << where;
          for (std::size_t i = 0; i < slots.size(); ++i) {
            const double p = sizes.bottom_tabs.positions[i % sizes.bottom_tabs.positions.size()];
            EXPECT_NEAR(slots[i].x, layout.l - layout.t - p, 1e-9) << where;
            EXPECT_NEAR(slots[i].w, sizes.bottom_tabs.width + layout.fit, 1e-9) << where;
          }
          // The divider's steps are as long as a notch reaches past the comb
          // line from the inside face, and as high as the notch floor.
          const auto& d = divider.outline.vertices();
          EXPECT_NEAR(d[0].y, layout.t + 1, 1e-12) << where;
          EXPECT_NEAR(d[1].x, layout.fit + layout.t + sizes.gap, 1e-12) << where;
          EXPECT_GT(d[6].y, layout.t + 1) << where;
          EXPECT_LT(d[6].y, layout.inner_h) << where;
          EXPECT_GE(divider_slot_positions(layout).size(), 1u) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product
