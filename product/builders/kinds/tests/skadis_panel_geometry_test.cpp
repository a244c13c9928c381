// The cut shapes of a Skadis panel: upright 5 x 15 slots with round ends,
// 5 mm seam half-holes, and the face that carries the maker's mark.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "product/builders/kinds/skadis_panel_geometry.h"

namespace kolvo::product {
namespace skadis_panel_geometry_test {

using geometry::Point;

TEST(SkadisPanelGeometry, UprightSlotsAndHalfHoles) {
  auto slots = skadis_slot_shapes({{30, 30}, {50, 50}});
  ASSERT_TRUE(slots) << slots.error().message;
  ASSERT_EQ(slots->size(), 2u);
  const auto& b = (*slots)[1].bounds();
  EXPECT_NEAR(b.min_x, 47.5, 1e-9);
  EXPECT_NEAR(b.max_x, 52.5, 1e-9);
  EXPECT_NEAR(b.min_y, 42.5, 1e-9);
  EXPECT_NEAR(b.max_y, 57.5, 1e-9);
  // A 5 x 10 rectangle and two half circles of radius 2.5.
  EXPECT_NEAR(std::abs((*slots)[0].signed_area()), 50 + std::numbers::pi * 6.25, 1e-6);
  EXPECT_TRUE(skadis_slot_shapes({})->empty());

  auto holes = seam_half_hole_circles({{-1, 19}, {559, 19}});
  ASSERT_TRUE(holes);
  ASSERT_EQ(holes->size(), 2u);
  EXPECT_NEAR((*holes)[0].bounds().min_x, -3.5, 1e-9);
  EXPECT_NEAR((*holes)[1].bounds().max_x, 561.5, 1e-9);
  EXPECT_NEAR(std::abs((*holes)[0].signed_area()), std::numbers::pi * 6.25, 1e-6);
}

TEST(SkadisPanelGeometry, MarkFace) {
  const struct {
    const char* sides;
    const char* face;
    bool back;
  } cases[] = {{"two", "back", true}, {"one", "back", false}, {"two", "front", false}, {"Two", "back", false}};
  for (const auto& c : cases) {
    mark_base::Settings settings;
    settings.set("SHEET_SIDES", c.sides);
    settings.set("MARK_FACE", c.face);
    EXPECT_EQ(skadis_mark_on_back(settings), c.back) << c.sides << " " << c.face;
  }
  EXPECT_FALSE(skadis_mark_on_back(mark_base::Settings{}));
}

}  // namespace
}  // namespace kolvo::product
