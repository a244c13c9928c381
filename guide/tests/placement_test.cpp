// The parts as cut (piece names, board frames, the guide's own nest and its
// sheet settings) and the finished item's placement for its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "assembly/tests/planner_fixtures.h"
#include "export/boards/board_layout_view.h"
#include "guide/placement.h"
#include "guide/tests/text_products.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace placement_test {

using assembly::fixtures::rect_board;
using part::Frame3;

TEST(LaidOut, PieceNamesAreUniqueInNestOrder) {
  const std::vector<std::string> names{"shelf", "lid", "shelf", "shelf"};
  EXPECT_EQ(unique_piece_names(names), (std::vector<std::string>{"shelf_0", "lid", "shelf_1", "shelf_2"}));
}

TEST(LaidOut, BoardsGoInANearSquareGrid) {
  const std::pair<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> cases[] = {
      {1, {1, 1}}, {2, {2, 1}}, {5, {3, 2}}, {9, {3, 3}}, {10, {4, 3}}};
  for (const auto& [boards, want] : cases) {
    const exporting::SheetGrid grid = exporting::sheet_grid(boards);
    EXPECT_EQ((std::pair{grid.cols, grid.rows}), want) << boards;
  }
}

TEST(LaidOut, APieceLiesFaceDownBetweenZeroAndItsThickness) {
  // A quarter turn on the drawing (y down), placed at (30, 40) of a 500 mm high drawing.
  const SvgMatrix turn{0, 1, -1, 0, 30, 40};
  const Frame3 f = laid_out_frame(turn, 500, 6);
  const PlacedPart laid = rect_board("p", 100, 20, 6, f);
  const part::Bounds3 b = part::placed_part_bounds_3d(laid);
  EXPECT_DOUBLE_EQ(b.min[2], 0.0);
  EXPECT_DOUBLE_EQ(b.max[2], 6.0);
  // The own-frame corner (100, 0) lands where the drawing puts it, y flipped.
  const geometry::Point drawn = turn.apply(geometry::Point{100, 0});
  const part::Vec3 corner = part::frame_point(f, {100, 0, 0});
  EXPECT_DOUBLE_EQ(corner[0], drawn.x);
  EXPECT_DOUBLE_EQ(corner[1], 500 - drawn.y);
  EXPECT_DOUBLE_EQ(corner[2], 6.0);
}

TEST(LaidOut, TheGuidesNestReadsTheSheetSizeAndLaysEveryPartOut) {
  product::install_product_services();
  assembly::install_assembly_services();
  std::unique_ptr<product::Product> box = product::catalog::catalog_product("project_box");
  ASSERT_NE(box, nullptr);
  mark_base::Settings settings = product::catalog::default_settings(static_cast<const product::DefinedProduct&>(*box));
  settings.set("SHEET_W", "wide");
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  settings.set_read_keys(record);
  auto laid = lay_out_parts_as_cut(*box, settings);
  ASSERT_TRUE(laid) << laid.error().message;
  EXPECT_TRUE(record->contains("SHEET_W"));
  EXPECT_TRUE(record->contains("SHEET_L"));
  auto exploded = assembly::assembly_model_for_view(*box, settings);
  ASSERT_TRUE(exploded && *exploded);
  ASSERT_EQ(laid->size(), (*exploded)->size());
  double floor = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < laid->size(); ++k) {
    EXPECT_EQ((*laid)[k].name, (**exploded)[k].name);
    EXPECT_DOUBLE_EQ((*laid)[k].frame.w[2], -1.0);  // flat, face down
    floor = std::fmin(floor, part::placed_part_bounds_3d((*laid)[k]).min[2]);
  }
  // Set down on the item's own floor.
  EXPECT_NEAR(floor, part::placed_parts_bounds(**exploded).min[2], 1e-9);

  // A sheet too small for the largest part: the picture takes boards that
  // hold every part, each still laid flat, face down, and none on another.
  settings.set("SHEET_W", 50.0);
  settings.set("SHEET_L", 50.0);
  auto tiny = lay_out_parts_as_cut(*box, settings);
  ASSERT_TRUE(tiny) << tiny.error().message;
  ASSERT_EQ(tiny->size(), (*exploded)->size());
  for (std::size_t k = 0; k < tiny->size(); ++k) {
    EXPECT_EQ((*tiny)[k].name, (**exploded)[k].name);
    EXPECT_DOUBLE_EQ((*tiny)[k].frame.w[2], -1.0);
    const part::Bounds3 a = part::placed_part_bounds_3d((*tiny)[k]);
    for (std::size_t m = k + 1; m < tiny->size(); ++m) {
      const part::Bounds3 b = part::placed_part_bounds_3d((*tiny)[m]);
      const bool apart = a.max[0] <= b.min[0] || b.max[0] <= a.min[0] || a.max[1] <= b.min[1] || b.max[1] <= a.min[1];
      EXPECT_TRUE(apart) << (*tiny)[k].name << " and " << (*tiny)[m].name << " overlap";
    }
  }
}

TEST(AssembledView, SinglePiecesStandToFaceAlongX) {
  // Upright with its z axis along −x: already facing the view, left as it is.
  const std::vector<PlacedPart> upright{rect_board("p", 40, 20, 3, {{5, 6, 7}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}})};
  const std::vector<PlacedPart> same = stand_single_piece(upright);
  EXPECT_EQ(same[0].frame, upright[0].frame);

  // Flat with its y axis along +y: its y becomes z, its face looks along +x,
  // the lowest corner at the origin.
  const std::vector<PlacedPart> flat{rect_board("p", 40, 20, 3, {{5, 6, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})};
  const std::vector<PlacedPart> stood = stand_single_piece(flat);
  EXPECT_EQ(stood[0].frame.v, (part::Vec3{0, 0, 1}));
  EXPECT_EQ(stood[0].frame.w, (part::Vec3{1, 0, 0}));
  const part::Bounds3 b = part::placed_part_bounds_3d(stood[0]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.min[k], 0.0, 1e-12);
  EXPECT_NEAR(b.max[2], 20.0, 1e-12);

  // Upright facing +y is turned a quarter to face −x's way, then moved.
  const std::vector<PlacedPart> sideways{rect_board("p", 40, 20, 3, {{5, 6, 7}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}})};
  const std::vector<PlacedPart> turned = stand_single_piece(sideways);
  EXPECT_NEAR(turned[0].frame.w[0], -1.0, 1e-12);
  EXPECT_NEAR(turned[0].frame.w[1], 0.0, 1e-12);
  EXPECT_NEAR(part::placed_part_bounds_3d(turned[0]).min[1], 0.0, 1e-12);
  EXPECT_TRUE(stand_single_piece({}).empty());
}

TEST(AssembledView, OnePieceMeansOneCopyInAll) {
  product::install_product_services();
  for (const auto& [copies, single] : {std::pair{1, true}, std::pair{2, false}}) {
    auto answer = is_single_piece(testing::plate_product(copies), testing::stock_settings());
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, single) << copies;
  }
  // Two parts of one copy each are two pieces.
  auto two = is_single_piece(testing::shelf_product(), testing::stock_settings(1));
  ASSERT_TRUE(two);
  EXPECT_FALSE(*two);
}

}  // namespace placement_test
}  // namespace kolvo::guide
