// The valued class words: engrave blocks per owner, corner relief markers and
// depth words, on hand-made classes and on what the panel SVG writer writes.
#include "server/cam/setup/token_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/panel_svg/cam_paths.h"
#include "geometry/polygon.h"

namespace kolvo::server {
namespace token_readers_test {

using Names = std::vector<std::string>;

TEST(EngraveBlockNames, PerOwner) {
  const std::vector<ClassAndId> paths = {
      {"engrave part-A1 blk-logo", "A1-7"}, {"engrave", "A1-8"},          {"engrave part-A1 blk-b", "A1-9"},
      {"engrave part-A1 blk-a", "A1-10"},  {"engrave part-A1 blk-a", "A1-11"}, {"engrave blk- part-", "x"},
      {"cut part-A1 blk-zz", "A1-1"},
  };
  EXPECT_EQ(engrave_block_names({paths[0]}, "engrave", "A1"), (Names{"logo"}));
  EXPECT_EQ(engrave_block_names({paths[0]}, "engrave", "board"), (Names{}));
  // "engrave" alone belongs to the board, whatever its id, and has no block;
  // "blk-" and "part-" alone are no block and no part.
  EXPECT_EQ(engrave_block_names(paths, "engrave", "board"), (Names{""}));
  EXPECT_EQ(engrave_block_names(paths, "engrave", "A1"), (Names{"a", "b", "logo"}));
  EXPECT_EQ(engrave_block_names(paths, "cut", "A1"), (Names{"zz"}));
  EXPECT_EQ(block_name("cut blk- blk-x blk-y"), "x");
  EXPECT_EQ(block_name("cut blk-"), std::nullopt);
}

TEST(PathsWithClassToken, PairsInPathOrder) {
  cam_client::PathDto a, b, c;
  a.attributes = {{"class", "engrave blk-x"}, {"id", "a"}};
  b.attributes = {{"class", "cut"}, {"id", "b"}};
  c.attributes = {{"class", "engrave"}};
  EXPECT_EQ(paths_with_class_token({a, b, c}, "engrave"),
            (std::vector<ClassAndId>{{"engrave blk-x", "a"}, {"engrave", ""}}));
}

TEST(ReliefMarkers, Words) {
  using K = ReliefKind;
  const struct {
    const char* class_text;
    std::vector<ReliefMarker> want;
  } cases[] = {
      {"cut reliefcam@12.5,-3:longwall", {{12.5, -3, K::LongWall}}},
      {"reliefcam@0,0:corner x reliefcam@5,5:shortwall", {{0, 0, K::Corner}, {5, 5, K::ShortWall}}},
      {"reliefcam@1,2,3:corner", {}},
      {"reliefcam@1;2:corner", {}},
      {"reliefcam@1,2:Corner", {}},
      {"reliefcam@1,2", {}},
      {"reliefcam@1,2:", {}},
      {"relief@1,2:corner", {}},
      {"reliefcam@a:b,2:corner", {}},
      {"reliefcam@1:2,3:corner", {}},  // the position "1:2,3" is split at the last ":"
      {"reliefcam@+1,2e1:corner", {{1, 20, K::Corner}}},
  };
  for (const auto& c : cases) EXPECT_EQ(relief_markers(c.class_text), c.want) << c.class_text;
}

TEST(ReliefMarkers, FromWriterClassText) {
  exporting::CamPathOptions router;
  router.relief_radius = 3;
  const std::string text = exporting::contour_class_text({"contour_inside", "", {}, {}, false}, "n", "p",
                                                         geometry::Polygon::rect(0, 0, 20, 20).value().reversed(),
                                                         400, router);
  // The writer's reliefcam@ words carry the CAM coordinates, relief@ words the SVG ones.
  const std::vector<ReliefMarker> markers = relief_markers(text);
  EXPECT_EQ(markers, (std::vector<ReliefMarker>{{0, 20, ReliefKind::Corner},
                                                {20, 20, ReliefKind::Corner},
                                                {20, 0, ReliefKind::Corner},
                                                {0, 0, ReliefKind::Corner}}))
      << text;
}

TEST(DepthTokenValue, FirstWordStartingMatch) {
  const struct {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"pin depth@12.7", 12.7}, {"depth@3 depth@4", 3.0}, {"pin", std::nullopt}, {"xdepth@3", std::nullopt},
      {"depth@.5", std::nullopt}, {"depth@-2", std::nullopt}, {"a-depth@2.5x", 2.5}, {"depth@7.", 7.0},
      {"cut pocket blk-pocket item_1 part-side depth@3.000", 3.0},
  };
  for (const auto& c : cases) EXPECT_EQ(depth_token_value(c.text), c.want) << c.text;
}

}  // namespace token_readers_test
}  // namespace kolvo::server
