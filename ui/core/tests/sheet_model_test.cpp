/*
 * Checks how class words tie drawn shapes to items and parts, and how marks for a selection are
 * placed. One group of tests reads and matches the words, another builds arrows from part
 * placements, and the last carries polylines from source boards to drawn ones.
 */
#include "ui/core/sheet_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace kolvo::ui {
namespace sheet_model_test {

// The first word that starts with "item-" decides, even when its number cannot be read: "item-x
// item-3" gives none. One plus sign is accepted, and a number above the largest 64-bit value gives
// none instead of wrapping.
TEST(SheetModel, ItemNumbersComeFromTheFirstItemWord) {
  struct Case {
    const char* classes;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"part-lid item-12 stock-a", 12},
      {"item-12a", std::nullopt},
      {"item-+7", 7},
      {"item-", std::nullopt},
      {"item-+", std::nullopt},
      {"item--3", std::nullopt},
      {"item-x item-3", std::nullopt},
      {"items-3", std::nullopt},
      {"", std::nullopt},
      {"\titem-18446744073709551615", 18446744073709551615u},
      {"item-18446744073709551616", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(item_number_in_classes(c.classes), c.want) << c.classes;
}

// Without a part name the item word is enough; with one, both words must be present.
TEST(SheetModel, SelectionMatchesWholeWords) {
  EXPECT_TRUE(classes_select("cut item-7", 7, std::nullopt));
  EXPECT_FALSE(classes_select("cut item-70", 7, std::nullopt));
  EXPECT_TRUE(classes_select("part-lid cut item-7", 7, "lid"));
  EXPECT_FALSE(classes_select("cut item-7", 7, "lid"));
  EXPECT_FALSE(classes_select("part-lid item-8", 7, "lid"));
}

client::PartPlacement placement(std::string name, std::string scope, double w, double h, SvgMatrix affine) {
  client::PartPlacement p;
  p.name = std::move(name);
  p.scope = std::move(scope);
  p.local_width = w;
  p.local_height = h;
  p.affine = affine;
  return p;
}

// Each matching placement gives two polylines, a shaft and a head. The shaft runs from the centre
// (50, 20) to 12 further along y. The head's barbs are 3.6 long and turned 25 degrees from the
// shaft: 32 - 3.6 * cos 25 = 28.7373.
TEST(SheetModel, ArrowsPointAlongThePartsOwnY) {
  const SvgMatrix identity{1, 0, 0, 1, 0, 0};
  const auto arrows = selection_arrows({placement("lid", "item-3 product-box", 100, 40, identity)}, "lid", 3);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0], (PathPolyline{50, 20, 50, 32}));
  const PathPolyline want{48.4786, 28.7373, 50, 32, 51.5214, 28.7373};
  ASSERT_EQ(arrows[1].size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(arrows[1][i], want[i], 1e-4);
  // Two copies give two arrows; the same part of another item none.
  const SvgMatrix moved{1, 0, 0, -1, 200, 100};
  const auto two = selection_arrows({placement("lid", "item-3", 100, 40, identity),
                                     placement("lid", "item-4", 100, 40, identity),
                                     placement("lid", "item-3", 100, 40, moved), placement("base", "item-3", 1, 1, identity)},
                                    "lid", 3);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[2], (PathPolyline{250, 80, 250, 68}));
  // A height that is no number takes the width.
  EXPECT_EQ(selection_arrows({placement("lid", "item-3", 10, NAN, identity)}, "lid", 3)[0].size(), 4u);
}

TEST(SheetModel, BoardFramesMoveAndMirrorPoints) {
  const std::vector<BoardShift> frames{{0, 0, 0, 0}, {0, 305, 600, 0}};
  // The second board starts at x 600, so 610 becomes 10, and y 10 becomes 315.
  EXPECT_EQ(to_board_frames({{610, 10, 700, 20}}, frames, 600, 300, false), (std::vector<PathPolyline>{{10, 315, 100, 325}}));
  // Board edges count as inside and the first frame that fits wins: x 600 is the right edge of the
  // first board, which mirrors to 600 - 600 = 0.
  EXPECT_EQ(to_board_frames({{600, 10}}, frames, 600, 300, true), (std::vector<PathPolyline>{{0, 10}}));
  // Left edge of the source maps to the right edge of the drawn board.
  EXPECT_EQ(to_board_frames({{600, 10}}, {frames[1]}, 600, 300, true), (std::vector<PathPolyline>{{600, 315}}));
  // A polyline with one point outside every board is dropped whole; an empty one passes.
  EXPECT_EQ(to_board_frames({{10, 10, 10, 400}, {}, {1, 1}}, frames, 600, 300, false),
            (std::vector<PathPolyline>{{}, {1, 1}}));
}

}  // namespace sheet_model_test
}  // namespace kolvo::ui
