// What each guide picture shows and how the pictures of a document are
// gathered: one per file name, in document order, the first failure in
// document order whatever thread fails first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/tests/planner_fixtures.h"
#include "guide/page_views.h"

namespace kolvo::guide {
namespace page_views_test {

using assembly::fixtures::rect_board;
using assembly::fixtures::wall_on_base;

GuideView pose_view(std::uint64_t pose, const std::string& file, NameSet shown = {"base", "wall"}) {
  return GuideView{GuideViewKind::Pose, pose, file, "", std::move(shown)};
}

GuideDocument two_pose_document() {
  GuideDocument doc;
  doc.assembly.poses = {assembly::new_assembly_move("exploded", wall_on_base(), 0.6, std::nullopt),
                        assembly::new_assembly_move("ready", wall_on_base(), 0.6, 0)};
  doc.assembly.assembled = wall_on_base();
  return doc;
}

TEST(PageViews, ShownPartsMatchTheNameUpToFree) {
  std::vector<PlacedPart> parts;
  for (const char* name : {"side", "side~free", "side~free3", "sides", "~free", "lid"}) {
    parts.push_back(rect_board(name, 10, 10, 3));
  }
  const auto names = [](const std::vector<PlacedPart>& shown) {
    std::vector<std::string> out;
    for (const PlacedPart& p : shown) out.push_back(p.name);
    return out;
  };
  EXPECT_EQ(names(shown_parts(parts, {"side"})), (std::vector<std::string>{"side", "side~free", "side~free3"}));
  EXPECT_EQ(names(shown_parts(parts, {""})), (std::vector<std::string>{"~free"}));
  EXPECT_TRUE(shown_parts(parts, {}).empty());
}

TEST(PageViews, AFrameHoldsTheWholeItemAndIsNeverBelowOneMillimetre) {
  const std::vector<PlacedPart> tiny{rect_board("speck", 0.5, 0.5, 0.5)};
  const assembly::ViewFrame small = one_direction_frame(tiny, {1, 0, 0}, 800);
  EXPECT_EQ(small.radius, 1.0);
  EXPECT_EQ(small.side, 800u);
  EXPECT_NEAR(small.centre.x, 0.25, 1e-12);
  const assembly::ViewFrame none = one_direction_frame({}, {1, 0, 0}, 800);
  EXPECT_EQ(none.radius, 1.0);
  EXPECT_EQ(none.centre, (assembly::Point3{0, 0, 0}));
  // Seen from +x the wall on its base spans 100 mm across and 53 mm up.
  const assembly::ViewFrame side = one_direction_frame(wall_on_base(), {1, 0, 0}, 800);
  EXPECT_NEAR(side.radius, 50.0, 1e-9);
  EXPECT_NEAR(side.centre.z, 26.5, 1e-9);
}

TEST(PageViews, EachFileNameIsDrawnOnceInDocumentOrder) {
  EXPECT_TRUE(render_guide_views(GuideDocument{})->entries.empty());
  GuideDocument doc = two_pose_document();
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  doc.views = {pose_view(1, "b.png"), pose_view(0, "a.png"), pose_view(1, "b.png", {})};
  doc.sections = {GuideSection{{GuideStep{{}, {pose_view(0, "a.png"), pose_view(1, "c.png", {})}, 1}}, {}}};
  auto images = render_guide_views(doc);
  ASSERT_TRUE(images) << images.error().message;
  std::vector<std::string> names;
  for (const auto& [name, png] : images->entries) {
    names.push_back(name);
    EXPECT_GT(png.size(), 8u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"assembled.png", "b.png", "a.png", "c.png"}));
  ASSERT_NE(images->find("c.png"), nullptr);
  // A view that shows nothing is an empty picture, smaller than one with parts.
  EXPECT_LT(images->find("c.png")->size(), images->find("b.png")->size());
  EXPECT_EQ(images->find("d.png"), nullptr);
}

TEST(PageViews, FailuresNameTheirViewAndTheFirstInDocumentOrderWins) {
  GuideDocument doc = two_pose_document();
  struct Case {
    GuideView view;
    std::string want;
  } cases[] = {
      {GuideView{GuideViewKind::Layout, 0, "parts.png", "", {}}, "parts.png: nothing to draw"},
      {pose_view(2, "step-07.png"), "step-07.png: no pose 2"},
  };
  for (const Case& c : cases) {
    auto png = render_view_png(doc, c.view, 64);
    ASSERT_FALSE(png) << c.want;
    EXPECT_EQ(png.error().message, c.want);
  }
  doc.assembly.assembled.reset();
  EXPECT_EQ(render_view_png(doc, GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}}, 64).error().message,
            "assembled.png: nothing to draw");
  // Many good views between two bad ones, drawn on several threads: the
  // failure is the first bad view's.
  doc.views.push_back(pose_view(9, "first.png"));
  for (int k = 0; k < 6; ++k) doc.views.push_back(pose_view(k % 2, "good" + std::to_string(k) + ".png"));
  doc.views.push_back(GuideView{GuideViewKind::Layout, 0, "last.png", "", {}});
  auto images = render_guide_views(doc);
  ASSERT_FALSE(images);
  EXPECT_EQ(images.error().message, "first.png: no pose 9");
}

TEST(PageViews, TheAssembledViewLooksFromItsDirection) {
  GuideDocument doc = two_pose_document();
  // A block in one corner, so that no two sides look alike.
  doc.assembly.assembled->push_back(rect_board("block", 10, 10, 20, {{90, 0, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  const GuideView view{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  doc.assembly.view_direction = 2;
  auto from_x = render_view_png(doc, view, 96);
  doc.assembly.view_direction = 4;
  auto from_minus_x = render_view_png(doc, view, 96);
  doc.assembly.view_direction = 0;
  auto iso = render_view_png(doc, view, 96);
  ASSERT_TRUE(from_x && from_minus_x && iso);
  EXPECT_EQ(from_x->first, "assembled.png");
  EXPECT_NE(from_x->second, iso->second);
  EXPECT_NE(from_x->second, from_minus_x->second);
}

}  // namespace page_views_test
}  // namespace kolvo::guide
