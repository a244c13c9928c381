/*
 * Exercises the steps that prepare placed parts for a guide's pictures: turning them over,
 * renumbering identical copies by position, setting one group beside another, and choosing the
 * parts to show for a product. The geometric tests use small boards whose resulting frames can be
 * worked out by hand. The catalog tests install the services first, then look products up and
 * compare the guide's parts with the assembly model's own view.
 */
#include "assembly/guide_view_parts.h"

#include <gtest/gtest.h>

#include "assembly/assembled_view.h"
#include "assembly/tests/planner_fixtures.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::assembly {
namespace guide_view_parts_test {

using namespace fixtures;
using part::Vec3;

// Compares component by component; the streamed k tells which axis failed.
void expect_near(const Vec3& a, const Vec3& b) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << k;
}

TEST(GuideViewParts, UpsideDownTurnsHalfAboutTheVerticalY) {
  // A 10 × 10 × 2 board whose frame is the identity at the middle of the bounds.
  const std::vector<PlacedPart> parts{board("a", Polygon::rect(-5, -5, 10, 10).value(), 2,
                                            frame({0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}))};
  // The half turn negates x and z and keeps y, so the origin goes from (0, 0, -1) to (0, 0, 1).
  // With w now pointing down, the board still fills z from -1 to 1.
  const std::vector<PlacedPart> turned = turned_upside_down(parts);
  expect_near(turned[0].frame.u, {-1, 0, 0});
  expect_near(turned[0].frame.v, {0, 1, 0});
  expect_near(turned[0].frame.w, {0, 0, -1});
  expect_near(turned[0].frame.origin, {0, 0, 1});
  EXPECT_EQ(turned[0].part, parts[0].part);
}

// Names, pieces and list order stay put; only the frames change hands among copies of one piece.
// The frames are passed on unchanged, which is why origins are compared exactly.
TEST(GuideViewParts, IdenticalCopiesAreNumberedLeftToRight) {
  auto side = std::make_shared<const part::PartGeometry>("side", Polygon::rect(0, 0, 10, 10).value(), 3.0);
  const auto at = [](double x, double y) { return frame({x, y, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}); };
  // side_1 stands left of side_0; side_2 and side_x are 1e-7 apart in x and
  // ordered by y; side_x counts as copy 0 but comes after side_0 in the list.
  const std::vector<PlacedPart> parts{PlacedPart{"side_0", side, at(100, 0)}, PlacedPart{"side_1", side, at(0, 0)},
                                      rect_board("base", 50, 50, 3),
                                      PlacedPart{"side_2", side, at(200, 5)},
                                      PlacedPart{"side_x", side, at(200 + 1e-7, 1)}};
  // The near tie matters: sorting by bare x would put 200 before 200 + 1e-7 and give side_1 the
  // place at y 5 instead of y 1.
  const std::vector<PlacedPart> ordered = order_copies_by_position(parts);
  ASSERT_EQ(ordered.size(), 5u);
  const std::vector<std::string> names{"side_0", "side_1", "base", "side_2", "side_x"};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(ordered[k].name, names[k]);
  // By number: side_0, side_x (0), side_1, side_2; by place: 0, 100, 200+1e-7 (y 1), 200 (y 5).
  EXPECT_EQ(ordered[0].frame.origin, (Vec3{0, 0, 0}));
  EXPECT_EQ(ordered[4].frame.origin, (Vec3{100, 0, 0}));
  EXPECT_EQ(ordered[1].frame.origin, (Vec3{200 + 1e-7, 1, 0}));
  EXPECT_EQ(ordered[3].frame.origin, (Vec3{200, 5, 0}));
  for (const std::size_t k : {0u, 1u, 3u, 4u}) EXPECT_EQ(ordered[k].part, side) << "shared, not copied: " << k;
  // Copies whose pieces differ stay where they were.
  auto other = std::make_shared<const part::PartGeometry>("side", Polygon::rect(0, 0, 10, 11).value(), 3.0);
  // Both pieces are called "side" but one is 11 high, so a shared name alone must not make parts
  // interchangeable.
  const std::vector<PlacedPart> mixed{PlacedPart{"side_0", side, at(100, 0)}, PlacedPart{"side_1", other, at(0, 0)}};
  const std::vector<PlacedPart> kept = order_copies_by_position(mixed);
  EXPECT_EQ(kept[0].frame.origin, (Vec3{100, 0, 0}));
  EXPECT_EQ(kept[1].frame.origin, (Vec3{0, 0, 0}));
}

TEST(GuideViewParts, PlaceBesideSetsTheGroupOnTheDiagonal) {
  const std::vector<PlacedPart> reference{rect_board("tall", 10, 10, 100)};
  const std::vector<PlacedPart> moving{rect_board("m", 20, 10, 4, frame({5, 7, 9}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}))};
  // Centred on (5, 5), the 20 × 10 board starts with its low corner at (-5, 0), a sum of -5.
  // Sliding 27.5 along both axes gives (22.5, 27.5), a sum of 50, and a middle at (32.5, 32.5).
  // The original height of 9 is dropped so that the group stands on z = 0.
  const std::vector<PlacedPart> placed = place_beside(moving, reference, 0);
  const part::Bounds3 b = part::placed_parts_bounds(placed);
  EXPECT_NEAR(b.min[0] + b.min[1], 50, 1e-12);
  EXPECT_NEAR(b.min[2], 0, 1e-12);
  // The middles start over each other, then slide along (1, 1) only.
  EXPECT_NEAR((b.min[0] + b.max[0]) / 2 - 5, (b.min[1] + b.max[1]) / 2 - 5, 1e-12);
  // With an empty reference there is nothing to clear, so the low corner's x + y equals the last
  // argument, 8.
  const std::vector<PlacedPart> on_nothing = place_beside(moving, {}, 8);
  const part::Bounds3 c = part::placed_parts_bounds(on_nothing);
  EXPECT_NEAR(c.min[0] + c.min[1], 8, 1e-12);
  EXPECT_NEAR(c.min[2], 0, 1e-12);
}

TEST(GuideViewParts, NamesAndTheNoViewFailure) {
  const std::vector<PlacedPart> parts{rect_board("b", 1, 1, 1), rect_board("a", 1, 1, 1), rect_board("b", 1, 1, 1)};
  // The result is a set, so the two boards named "b" give one entry.
  EXPECT_EQ(placed_part_names(parts), (NameSet{"a", "b"}));
  product::install_product_services();
  auto coaster = product::catalog::catalog_product("coaster");
  ASSERT_NE(coaster, nullptr);
  EXPECT_EQ(no_assembled_view(*coaster).message, "coaster: no assembled view");
}

TEST(GuideViewParts, CatalogItemsOfOnePieceHaveNoViewAndBoxesTheirModel) {
  product::install_product_services();
  install_assembly_services();
  auto coaster = product::catalog::catalog_product("coaster");
  const auto& coaster_def = static_cast<const product::DefinedProduct&>(*coaster);
  // The result has two layers: the outer one reports failure, the inner one whether there is a
  // view. A one-piece product succeeds with an empty inner value, so callers must test both before
  // reading the parts.
  auto none = guide_view_parts(*coaster, product::catalog::default_settings(coaster_def));
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_FALSE(*none);
  auto box = product::catalog::catalog_product("project_box");
  const auto& box_def = static_cast<const product::DefinedProduct&>(*box);
  const mark_base::Settings settings = product::catalog::default_settings(box_def);
  auto parts = guide_view_parts(*box, settings);
  ASSERT_TRUE(parts) << parts.error().message;
  ASSERT_TRUE(*parts);
  // Uses the same settings as the call above; otherwise the two lists could differ in size or
  // frames.
  auto view = assembly_model_for_view(*box, settings);
  ASSERT_TRUE(view && *view);
  // Stops the test on a size mismatch, since the loop indexes both lists by the view's size.
  ASSERT_EQ((*parts)->size(), (*view)->size());
  for (std::size_t k = 0; k < (*view)->size(); ++k) EXPECT_EQ((**parts)[k].frame, (**view)[k].frame);
}

}  // namespace
}  // namespace kolvo::assembly
