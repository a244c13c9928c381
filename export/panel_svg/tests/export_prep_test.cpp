// The router holding check, the export step sets and the two small services.
#include "export/panel_svg/export_prep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/panels/tests/panel_boards.h"
#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace export_prep_test {

using test_shapes::rect;
using part::PartGeometry;

// Feeds small hand-placed jobs, settings maps and parts to the export preparation functions and
// checks their results or their exact error texts. The holding tests share one job with things cut
// loose on both panels and reduce it to a held one, all with the cutter diameter kD. The other
// tests stand alone: the steps chosen from the settings, a sideways shift of a part and the
// matching of decals to parts.
constexpr double kD = 6.0;

mark_base::Settings settings(mark_base::Settings::Map map) { return mark_base::Settings(std::move(map)); }

// The bounds are read before the piece is moved away, and the index is the list's size before the
// push, which is the new part's own place. Placing the piece at the lower corner of its bounds
// leaves it where its coordinates were drawn.
void place(job::JobNest& job, std::size_t board, PartGeometry piece) {
  const geometry::Rect box = piece.outline.bounds();
  const auto index = static_cast<std::int32_t>(job.parts.size());
  job.parts.push_back({"item", "1/p#" + std::to_string(index), std::make_shared<const PartGeometry>(std::move(piece)),
                       nullptr});
  job.boards[board].placements.push_back({box.min_x, box.min_y, index, 0});
}

// Panel 1: a host whose window is crowded by one piece and holds two discs far
// from everything (cut loose); panel 2: four bars round a void (enclosed scrap).
job::JobNest loose_job() {
  job::JobNest job;
  job.sheet.width = 300;
  job.sheet.length = 300;
  job.sheet.keep_stock = 10;
  job.sheet.array_gap = 10;
  job.boards.resize(2);
  PartGeometry host("host", rect(10, 10, 200, 200), 6);
  test_boards::add_hole(host, rect(30, 30, 160, 160), true);
  place(job, 0, std::move(host));
  // The strip starts at x 32, only 2 mm from the window's wall at x 30, less than the 6 mm cutter
  // is wide.
  place(job, 0, PartGeometry("strip", rect(32, 40, 20, 100), 6));
  // Both discs stay at least 30 mm from the window's walls and from every other piece, so no
  // neighbour is near enough to hold them.
  place(job, 0, PartGeometry("disc", geometry::Polygon::circle(110, 150, 10).value(), 6));
  place(job, 0, PartGeometry("puck", geometry::Polygon::circle(150, 80, 10).value(), 6));
  // The gap is 6.6 mm, just wider than the cutter, so the side bars run from y 36.6 to 113.4
  // between the other two. The void's corner is at (30, 30), and the scrap is reported one cutter
  // diameter further in, at (36.0, 36.0).
  const double g = 1.1 * kD;
  for (const auto& bar : {rect(10, 10, 130, 20), rect(10, 120, 130, 20), rect(10, 30 + g, 20, 90 - 2 * g),
                          rect(120, 30 + g, 20, 90 - 2 * g)})
    place(job, 1, PartGeometry("bar", bar, 6));
  return job;
}

TEST(CheckRouterHold, RouterJobsThatCutThingsLooseAreRefused) {
  const job::JobNest job = loose_job();
  // The same job passes on a laser, so the refusal below comes from the machining setting and not
  // from the layout alone.
  const auto laser = check_router_hold(job, settings({{"MACHINING", "laser"}}), kD);
  ASSERT_TRUE(laser) << laser.error().text();
  EXPECT_EQ(laser->size(), 2u);
  for (const char* machining : {"router", "router_laser"}) {
    const auto router = check_router_hold(job, settings({{"MACHINING", machining}}), kD);
    ASSERT_FALSE(router) << machining;
    EXPECT_EQ(router.error().kind, nest::NestErrorKind::Input);
    EXPECT_EQ(router.error().message,
              "cannot export a router job that cuts pieces loose: panel 1, disc (item 2): nothing holds it; panel 1, "
              "puck (item 2): nothing holds it; panel 2, waste at (36.0, 36.0): enclosed between parts, nothing holds "
              "it. Nest a loose "
              "piece so an edge faces uncut stock, add a manual tab to it, or cut the stock on a laser; or turn its "
              "item off (or remove it) to export the rest. Space the parts round enclosed waste apart so the stock "
              "between them joins the board")
        << machining;
  }
  EXPECT_FALSE(check_router_hold(job, settings({}), kD)) << "router_laser by default";
  // A job that holds everything passes; the panel builder's failures pass unchanged.
  job::JobNest held = loose_job();
  held.boards = {held.boards[0]};
  // Only the host and the strip stay placed. The discs are still in the parts list, which shows
  // that parts without a placement are not judged.
  held.boards[0].placements.resize(2);
  EXPECT_TRUE(check_router_hold(held, settings({{"MACHINING", "router"}}), kD));
  // A diameter of 0.2 lies below the accepted range, so the error speaks of the cutter and not of
  // loose pieces.
  const auto refused = check_router_hold(held, settings({{"MACHINING", "router"}}), 0.2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the cutter diameter must be a number from 0.5 to 12.7 mm, got 0.2");
}

TEST(ExportStepSet, StepsAndEngraveModes) {
  using S = ExportStep;
  // SCORE_EDGES adds the veneer step and turns scoring on only where the machining is not a plain
  // laser: the first row asks for both faces and still gets neither. Rows without MACHINING behave
  // as router_laser, which is why the last row's engrave mode differs from the plain router's.
  const struct {
    mark_base::Settings::Map map;
    ExportStepSet steps;
    int engrave_mode;
    bool scoring;
  } cases[] = {
      {{{"MACHINING", "laser"}, {"SCORE_EDGES", "front_back"}}, {S::Cut, S::Engrave}, 1, false},
      {{{"MACHINING", "router"}}, {S::Cut, S::Engrave}, -1, false},
      {{{"MACHINING", "router"}, {"SCORE_EDGES", "front"}}, {S::Cut, S::Engrave, S::Veneer}, 2, true},
      {{{"SCORE_EDGES", "front_back"}}, {S::Cut, S::Engrave, S::Veneer}, 2, true},
      {{}, {S::Cut, S::Engrave}, 1, false},
  };
  for (const auto& c : cases) {
    const ExportSteps got = export_step_set(settings(c.map));
    EXPECT_EQ(got.steps, c.steps);
    EXPECT_EQ(got.engrave_mode, c.engrave_mode);
    EXPECT_EQ(got.scoring, c.scoring);
  }
  EXPECT_EQ(single_step_set(S::Veneer), (ExportStepSet{S::Veneer}));
  EXPECT_STREQ(export_step_word(S::Engrave), "engrave");
}

TEST(ShiftedX, EveryPointMovesSidewaysTheBackIncluded) {
  PartGeometry part("side", rect(0, 0, 40, 30), 6);
  part.holes.push_back(rect(5, 5, 10, 10).reversed());
  // The lists that run beside the holes get one entry each, to match the single hole.
  part.holes_groups.emplace_back();
  part.block_tokens.push_back(0);
  part.glyph_tokens.push_back(0);
  part.tab_points.push_back({1, 2});
  part.back = std::make_unique<PartGeometry>("side", rect(0, 0, 40, 30), 6);
  // A shift of 0 must give back an equal part, back face included.
  const auto same = shifted_x(part, 0);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, part);
  const auto moved = shifted_x(part, 12.5);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->outline.bounds(), (geometry::Rect{12.5, 0, 52.5, 30}));
  EXPECT_EQ(moved->holes[0].bounds(), (geometry::Rect{17.5, 5, 27.5, 15}));
  EXPECT_EQ(moved->tab_points[0], (geometry::Point{13.5, 2}));
  ASSERT_NE(moved->back, nullptr);
  // The back moves by the same +12.5 as the front; it is not mirrored.
  EXPECT_EQ(moved->back->outline.bounds().min_x, 12.5);
}

TEST(ApplyDecalsDefaultFit, NoDecalsLeaveThePartsAsTheyAre) {
  const std::vector<part::CutListEntry> parts = {{PartGeometry("side", rect(0, 0, 40, 30), 6), 2}};
  const auto got = apply_decals_default_fit(parts, {});
  ASSERT_TRUE(got) << got.error().message;
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].geometry, parts[0].geometry);
  // A decal that names no part in the list is an error for the whole call, not something passed
  // over.
  document::Decal stray;
  stray.part = "lid";
  const auto refused = apply_decals_default_fit(parts, {stray});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "decal targets unknown part: lid");
}

}  // namespace
}  // namespace kolvo::exporting
