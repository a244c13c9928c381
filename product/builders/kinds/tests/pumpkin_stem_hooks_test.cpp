// The pumpkin stem's hooked tabs on its bottom edge and the bin clip's cutter
// check.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/edge_arc.h"
#include "product/builders/kinds/pumpkin_stem_hooks.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace pumpkin_stem_hooks_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

PumpkinStemLayout stem() {
  // Only the hook profile is read; the foot slots are placeholders.
  const FootSlot slot{*Polygon::rect(0, 0, 1, 1), 1.0, Point{0, 0}};
  return PumpkinStemLayout{.outer_slot = slot,
                           .inner_slot = slot,
                           .direction = {},
                           .across = {},
                           .half_length = 40,
                           .hook = *HookProfile::create(12, 4, 6.2, 6, 0.2, 1.6375, 0)};
}

TEST(PumpkinStemHooks, GrowsOnTheStraightFootStrictlyAcrossX) {
  const PumpkinStemLayout layout = stem();
  const Polygon bar = *Polygon::rect(0, 0, 80, 30);
  auto one = grow_stem_hook(layout, bar, 40);
  ASSERT_TRUE(one) << one.error().message;
  testing::expect_flat_ring(*one, true, "one hook");
  for (double x : {0.0, 80.0}) {
    auto edge = grow_stem_hook(layout, bar, x);
    ASSERT_FALSE(edge);
    EXPECT_EQ(edge.error().message, "no straight foot across x = " + std::string(x == 0 ? "0" : "80"));
  }
  // The second, larger x lands on the bottom edge's remainder.
  auto first = grow_stem_hook(layout, bar, 20);
  ASSERT_TRUE(first);
  auto second = grow_stem_hook(layout, *first, 60);
  ASSERT_TRUE(second) << second.error().message;
  testing::expect_flat_ring(*second, true, "two hooks");
  int feet = 0;
  for (const Point& v : second->vertices()) feet += std::abs(v.y + 12.2) < 1e-9;
  EXPECT_EQ(feet, 4);
  // A foot that is an arc does not count.
  auto arched = Polygon::with_arcs({{0, 0}, {80, 0}, {80, 30}, {0, 30}},
                                   {EdgeArc::arc({40, 20}, true), EdgeArc::straight(), EdgeArc::straight(),
                                    EdgeArc::straight()});
  ASSERT_TRUE(arched);
  EXPECT_EQ(grow_stem_hook(layout, *arched, 40).error().message, "no straight foot across x = 40");
  // A head too wide for the foot's room: the twist lock's sentence.
  EXPECT_EQ(grow_stem_hook(layout, bar, 3).error().message, "a 12 mm head at 3 runs off a 80 mm edge");
}

TEST(BinClip, TheCutterMustFitTheSlot) {
  EXPECT_TRUE(check_clip_slot_tool(definition::CutParams{3, 0, 0.2, 1, 0.2, 3.1, false}));
  auto wide = check_clip_slot_tool(definition::CutParams{3, 0, 0.2, 1, 0.2, 3.11, false});
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().message,
            "TOOL: a 6.22 mm bit cannot cut the clip's 6.20 mm slot, two walls and the fit wide — use a narrower "
            "bit or thicker stock");
  // On a laser the kerf comes off the slide gap: 2 t − 0.05.
  EXPECT_TRUE(check_clip_slot_tool(definition::CutParams{3, 0.15, 0.1, 1, 0.2, 2.975, true}));
  EXPECT_FALSE(check_clip_slot_tool(definition::CutParams{3, 0.15, 0.1, 1, 0.2, 2.976, true}));
  EXPECT_TRUE(check_clip_slot_tool(definition::CutParams{3, 0, 0.2, 1, 0.2, std::nan(""), false}));
}

}  // namespace
}  // namespace kolvo::product
