// What each guide picture shows and how the pictures of a document are
// gathered: one per file name, in document order, the first failure in
// document order whatever thread fails first.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/piece_key.h"
#include "base/cancellation.h"
#include "base/parallel_map.h"

#include "assembly/tests/planner_fixtures.h"
#include "guide/page_views.h"

namespace kolvo::guide {
namespace page_views_test {

using assembly::fixtures::rect_board;
using assembly::fixtures::wall_on_base;

// The caption stays empty because these tests tell pictures apart by file name. By default both
// parts of the fixture are shown; a caller that passes {} asks for a picture with no parts in it.
GuideView pose_view(std::uint64_t pose, const std::string& file, NameSet shown = {"base", "wall"}) {
  return GuideView{GuideViewKind::Pose, pose, file, "", std::move(shown)};
}

// Pose 0 belongs to no step and pose 1 to step 0, so an index of 2 or more has no pose here. The
// fixture is built anew for each pose and for the assembled item, which the memo tests rely on to
// get equal parts held separately.
GuideDocument two_pose_document() {
  GuideDocument doc;
  doc.assembly.poses = {assembly::new_assembly_move("exploded", wall_on_base(), 0.6, std::nullopt),
                        assembly::new_assembly_move("ready", wall_on_base(), 0.6, 0)};
  doc.assembly.assembled = wall_on_base();
  return doc;
}

// A part matches when its name equals a wanted one, either whole or up to "~free" with whatever
// follows: "side" takes "side~free3" but not "sides". The result keeps the order of the parts.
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
  // An empty name is no wildcard: it matches "~free", which has nothing before the suffix, and
  // leaves "lid" out.
  EXPECT_EQ(names(shown_parts(parts, {""})), (std::vector<std::string>{"~free"}));
  EXPECT_TRUE(shown_parts(parts, {}).empty());
}

// The radius is half the larger extent seen, with a floor of 1 mm. The 0.5 mm speck would give
// 0.25 and is raised to 1, while its centre stays at the true middle, 0.25.
TEST(PageViews, AFrameHoldsTheWholeItemAndIsNeverBelowOneMillimetre) {
  const std::vector<PlacedPart> tiny{rect_board("speck", 0.5, 0.5, 0.5)};
  const assembly::ViewFrame small = one_direction_frame(tiny, {1, 0, 0}, 800);
  EXPECT_EQ(small.radius, 1.0);
  EXPECT_EQ(small.side, 800u);
  EXPECT_NEAR(small.centre.x, 0.25, 1e-12);
  // With no parts there are no bounds to measure, so the frame falls back to the origin and the
  // same 1 mm radius.
  const assembly::ViewFrame none = one_direction_frame({}, {1, 0, 0}, 800);
  EXPECT_EQ(none.radius, 1.0);
  EXPECT_EQ(none.centre, (assembly::Point3{0, 0, 0}));
  // Seen from +x the wall on its base spans 100 mm across and 53 mm up.
  const assembly::ViewFrame side = one_direction_frame(wall_on_base(), {1, 0, 0}, 800);
  // Half of the wider span, 100 / 2, wins over 53 / 2; the centre's height is still the middle of
  // the 53 mm.
  EXPECT_NEAR(side.radius, 50.0, 1e-9);
  EXPECT_NEAR(side.centre.z, 26.5, 1e-9);
}

// Six views carry four file names. The order is the assembled view, then the document's views,
// then those of its steps, each name standing where it first occurs.
TEST(PageViews, EachFileNameIsDrawnOnceInDocumentOrder) {
  EXPECT_TRUE(render_guide_views(GuideDocument{})->entries.empty());
  GuideDocument doc = two_pose_document();
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  // The second "b.png" shows no parts, unlike the first. The size comparison with the empty
  // "c.png" below would fail if the later view replaced the earlier one.
  doc.views = {pose_view(1, "b.png"), pose_view(0, "a.png"), pose_view(1, "b.png", {})};
  doc.sections = {GuideSection{{GuideStep{{}, {pose_view(0, "a.png"), pose_view(1, "c.png", {})}, 1}}, {}}};
  auto images = render_guide_views(doc);
  ASSERT_TRUE(images) << images.error().message;
  std::vector<std::string> names;
  for (const auto& [name, picture] : images->entries) {
    names.push_back(name);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, kGuidePictureSide);
    EXPECT_GT(picture->samples.size(), 8u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"assembled.png", "b.png", "a.png", "c.png"}));
  ASSERT_NE(images->find("c.png"), nullptr);
  // A view that shows nothing is an empty picture, smaller than one with parts.
  EXPECT_LT(images->find("c.png")->samples.size(), images->find("b.png")->samples.size());
  EXPECT_EQ(images->find("d.png"), nullptr);
}

// A failure's message starts with the file name of its view, so one bad picture among many can be
// found from the message alone.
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
    // Both cases fail on what the document holds: no parts laid out as cut for the first, and
    // poses 0 and 1 but no pose 2 for the second.
    auto png = render_view_png(doc, c.view, 64);
    ASSERT_FALSE(png) << c.want;
    EXPECT_EQ(png.error().message, c.want);
  }
  // Without its assembled model the document fails an assembled view just as it fails an empty
  // layout. The pose views added below don't need that model.
  doc.assembly.assembled.reset();
  EXPECT_EQ(render_view_png(doc, GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}}, 64).error().message,
            "assembled.png: nothing to draw");
  // Many good views between two bad ones, drawn on several threads: the
  // failure is the first bad view's.
  doc.views.push_back(pose_view(9, "first.png"));
  // The poses alternate between 0 and 1, which both exist, and each view has its own file name, so
  // none of the six is dropped as a repeat.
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
  // The empty name set does not hide the parts here as it does for a pose view: if it did, the
  // three pictures below would be alike.
  const GuideView view{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  // The direction is read from the document at each call, so one view can be drawn three times
  // with the document changed in between.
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

// A document of three pictures over separately built (so separately held)
// parts; `wall_height` changes what one of them draws.
GuideDocument memo_document(double wall_height = 0) {
  GuideDocument doc = two_pose_document();
  if (wall_height > 0) {
    // The post joins the assembled item and neither pose, so a height above zero changes
    // "assembled.png" and leaves "a.png" and "b.png" as they were.
    doc.assembly.assembled->push_back(
        rect_board("post", 10, wall_height, 6, {{0, 0, 6}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  }
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  doc.views = {pose_view(0, "a.png"), pose_view(1, "b.png", {"base"})};
  return doc;
}

// Gives the number of drawings a memo should need for the document. The scenes are built at
// kGuidePictureSide to match the guide's own pictures, since the counts are compared with the
// memo's.
std::size_t distinct_scenes(const GuideDocument& doc) {
  std::vector<std::string> scenes;
  for (const GuideView& view : doc.all_views()) {
    std::string scene = scene_key(view_scene(doc, view, kGuidePictureSide).value());
    bool seen = false;
    for (const std::string& s : scenes) seen = seen || s == scene;
    if (!seen) scenes.push_back(std::move(scene));
  }
  return scenes.size();
}

TEST(PictureMemo, GuidesAlikeInValueDrawEachSceneOnceAndGetTheSamePixels) {
  const GuideDocument first = memo_document();
  const GuideDocument again = memo_document();
  // Makes sure the two guides hold different part objects; otherwise a memo that compared
  // addresses would pass as well.
  ASSERT_NE(first.assembly.assembled->front().part, again.assembly.assembled->front().part);
  const std::size_t scenes = distinct_scenes(first);
  ASSERT_GE(scenes, 2u);
  GuidePictureMemo memo;
  auto drawn = render_guide_views(first, &memo);
  ASSERT_TRUE(drawn) << drawn.error().message;
  EXPECT_EQ(memo.draw_count(), scenes);
  auto shared = render_guide_views(again, &memo);
  ASSERT_TRUE(shared) << shared.error().message;
  EXPECT_EQ(memo.draw_count(), scenes);
  // Drawn without a memo, this is the reference for the pixels. Its records are its own, so they
  // are compared by content, while those from the memo must be the same record.
  auto alone = render_guide_views(again);
  ASSERT_TRUE(alone) << alone.error().message;
  ASSERT_EQ(shared->entries.size(), alone->entries.size());
  for (std::size_t k = 0; k < alone->entries.size(); ++k) {
    EXPECT_EQ(shared->entries[k].first, alone->entries[k].first);
    EXPECT_EQ(shared->entries[k].second, drawn->entries[k].second) << "one record for one scene";
    EXPECT_EQ(shared->entries[k].second->samples, alone->entries[k].second->samples);
    EXPECT_EQ(shared->entries[k].second->alpha, alone->entries[k].second->alpha);
  }
  // A part of another size is another scene; the poses' pictures are not.
  const GuideDocument taller = memo_document(40);
  auto changed = render_guide_views(taller, &memo);
  ASSERT_TRUE(changed) << changed.error().message;
  // The post changes one scene of the three, so one more drawing is enough.
  EXPECT_EQ(memo.draw_count(), scenes + 1);
  EXPECT_NE(changed->find("assembled.png")->samples, drawn->find("assembled.png")->samples);
  EXPECT_EQ(changed->find("a.png"), drawn->find("a.png"));
}

// The pieces of a document's pictures told apart by content, as the memo's
// store tells them apart.
std::size_t distinct_pieces(const std::vector<const GuideDocument*>& docs) {
  std::set<std::string> pieces;
  for (const GuideDocument* doc : docs) {
    for (const GuideView& view : doc->all_views()) {
      const PictureScene scene = view_scene(*doc, view, kGuidePictureSide).value();
      for (const PlacedPart& part : scene.parts) {
        assembly::PieceKeyWriter key;
        // The key is written from the piece without its placement, so the base counts once however
        // many poses move it. A new writer for each part keeps one key's bytes out of the next.
        key.piece(*part.part);
        pieces.insert(std::move(key.bytes));
      }
    }
  }
  return pieces.size();
}

TEST(PictureMemo, EachDistinctPieceIsExtrudedOnceForAllThePicturesOfAnExport) {
  // Every pose and the assembled view hold separately built copies of the
  // base and the wall; the taller guide adds a post.
  const GuideDocument first = memo_document();
  const GuideDocument taller = memo_document(40);
  // The three are the base, the wall and the post.
  const std::size_t pieces = distinct_pieces({&first, &taller});
  ASSERT_EQ(pieces, 3u);
  GuidePictureMemo memo;
  // This counter is not tied to a store and may already stand above zero from earlier tests, so
  // the difference is what counts. The memo's own store is checked beside it.
  const std::uint64_t before = assembly::panel_solid_builds();
  ASSERT_TRUE(render_guide_views(first, &memo));
  ASSERT_TRUE(render_guide_views(taller, &memo));
  EXPECT_EQ(assembly::panel_solid_builds() - before, pieces);
  EXPECT_EQ(memo.solids().builds(), pieces);
  // An export's own store, given to the memo, is the one its pictures use.
  assembly::SolidStore shared;
  // The memo gets a pointer to the store, which is declared first and so outlives it. The taller
  // guide alone shows all three pieces, hence the same count.
  GuidePictureMemo given(kGuidePictureMemoBytes, &shared);
  ASSERT_TRUE(render_guide_views(taller, &given));
  EXPECT_EQ(shared.builds(), pieces);
}

// The stop ends a guide's pictures and its pages with the cancelled sentence.
TEST(PictureMemo, TheStopEndsTheGuidesPicturesAndPages) {
  const GuideDocument doc = memo_document();
  CancelToken stop;
  stop.cancel();
  GuidePictureMemo memo;
  // The token is cancelled before the drawing begins and covers this call. The later call runs
  // outside it with the same memo and must succeed, so the stop leaves nothing behind that blocks
  // a scene.
  auto drawn = run_with_token(&stop, [&] { return render_guide_views(doc, &memo); });
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error().message, kCancelledText);
  EXPECT_EQ(memo.stored_bytes(), 0u) << "a stopped picture is not stored";
  auto images = render_guide_views(doc, &memo);
  ASSERT_TRUE(images) << images.error().message;
}

// Eight guides equal in value ask for the same scenes at once. Were a scene drawn again by a
// thread that found it unfinished, the count would exceed that of a single guide.
TEST(PictureMemo, GuidesDrawnSideBySideWaitForTheOneDrawingAScene) {
  std::vector<GuideDocument> docs;
  for (int k = 0; k < 8; ++k) docs.push_back(memo_document());
  GuidePictureMemo memo;
  auto all = parallel_map(std::span<GuideDocument>(docs), [&](GuideDocument& doc) {
    return render_guide_views(doc, &memo);
  });
  ASSERT_TRUE(all);
  // The map's own result and each guide's result are separate, so both are checked.
  for (const auto& images : *all) ASSERT_TRUE(images) << images.error().message;
  EXPECT_EQ(memo.draw_count(), distinct_scenes(docs[0]));
}

TEST(PictureMemo, AFailureIsNotStoredAndTheStoreKeepsItsBound) {
  GuidePictureMemo memo(3000);
  // The scenes hold no parts and differ in one number, and the drawings are plain filler of a
  // chosen size, so the test controls both the keys and the bytes stored.
  const auto scene = [](double x) {
    return PictureScene{{}, assembly::Point3{x, 0, 1}, assembly::ViewFrame{{0, 0, 0}, 1.0, 8}};
  };
  const auto picture = [](std::size_t bytes) {
    return [bytes]() -> Result<GuidePictureMemo::Picture> {
      GuidePdfImage image;
      image.samples.assign(bytes, 'x');
      return std::make_shared<const GuidePdfImage>(std::move(image));
    };
  };
  // A failed drawing reaches its caller and still counts as a draw, so the retry of scene 1 makes
  // two.
  auto failed = memo.get_or_draw(scene(1), [] { return Result<GuidePictureMemo::Picture>(fail("no light")); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "no light");
  ASSERT_TRUE(memo.get_or_draw(scene(1), picture(1000)));
  EXPECT_EQ(memo.draw_count(), 2u);
  // A thrown drawing fails no one after it either.
  EXPECT_THROW(memo.get_or_draw(scene(2), []() -> Result<GuidePictureMemo::Picture> { throw std::bad_alloc(); }),
               std::bad_alloc);
  ASSERT_TRUE(memo.get_or_draw(scene(2), picture(1000)));
  // -0.0 and 0.0 are two scenes: the key compares bits.
  ASSERT_TRUE(memo.get_or_draw(scene(-0.0), picture(1000)));
  ASSERT_TRUE(memo.get_or_draw(scene(0.0), picture(1000)));
  // Scene 1 took two draws, scene 2 two with the thrown one, and the two zeros one each: six. Four
  // of them left a picture of 1000 samples, more than 3000 bytes can hold.
  EXPECT_EQ(memo.draw_count(), 6u);
  EXPECT_LE(memo.stored_bytes(), 3000u);
  // The oldest went: scene 1 draws again, the newest does not.
  ASSERT_TRUE(memo.get_or_draw(scene(0.0), picture(1000)));
  EXPECT_EQ(memo.draw_count(), 6u);
  ASSERT_TRUE(memo.get_or_draw(scene(1), picture(1000)));
  EXPECT_EQ(memo.draw_count(), 7u);
  EXPECT_LE(memo.stored_bytes(), 3000u);
}

}  // namespace page_views_test
}  // namespace kolvo::guide
