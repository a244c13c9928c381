// The pumpkin stem's side pieces: the worked 3 mm piece, the foot search's
// refusals, and a sweep of stocks and stem sizes that must all give sound
// outlines with the tab where the lid's slot is.

#include "product/builders/kinds/pumpkin_stem_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/edge_arc.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace pumpkin_stem_side_test {

using geometry::Point;
using geometry::Polygon;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kLantern = R"(
[walls]
plan = { regular = { sides = 6, apothem = 100 } }
height = 80
corner = { finger = { count = 3 } }
sides = []
[parts.side]
pumpkin_stem = { role = "side", chimney = "CHIMNEY", height = "HEIGHT", inner_face = 94, side = 0 }
)";

Result<PumpkinStemLayout> stem_layout(double t, double tool, double chimney, double height, bool laser = false) {
  definition::CutParams cut = testing::router_cut(t);
  if (laser) cut = definition::CutParams{t, 0.15, 0.1, 0.5, 0.05, 0.1, true};
  KindFixture fixture(kLantern, {{"TOOL", num(tool)}, {"CHIMNEY", num(chimney)}, {"HEIGHT", num(height)}}, cut);
  auto section = part_kind_section(*fixture.definition, "side", "pumpkin_stem", "side is not a stem");
  if (!section) return fail(section.error());
  return pumpkin_stem_layout(*fixture, *section);
}

bool has_vertex(const Polygon& p, Point q) {
  for (const Point& v : p.vertices()) {
    if (std::hypot(v.x - q.x, v.y - q.y) < 1e-9) return true;
  }
  return false;
}

TEST(PumpkinStemSide, WorkedThreeMillimetrePiece) {
  // T = 3 with a 3.175 mm cutter: web 3, tab centre U = 3 + 10 + 2 = 15, tab
  // 7 long, foot 21.5 long.
  auto layout = stem_layout(3, 3.175, 20, 60);
  ASSERT_TRUE(layout) << layout.error().message;
  auto side = pumpkin_stem_side(*layout);
  ASSERT_TRUE(side) << side.error().message;
  EXPECT_EQ(side->name, "stem_side");
  EXPECT_EQ(side->thickness, 3.0);
  EXPECT_TRUE(side->holes.empty());
  EXPECT_TRUE(side->score_paths.empty());
  EXPECT_TRUE(side->fill_areas.empty());
  testing::expect_flat_ring(side->outline, true, "side");
  const Polygon& outline = side->outline;
  // The tab drops 3 mm below the foot from 11.5 to 18.5.
  for (Point p : {Point{11.5, 0}, Point{11.5, -3}, Point{18.5, -3}, Point{18.5, 0}}) {
    EXPECT_TRUE(has_vertex(outline, p)) << p.x << ", " << p.y;
  }
  EXPECT_DOUBLE_EQ(outline.bounds().min_y, -3);
  EXPECT_DOUBLE_EQ(outline.bounds().max_x, 21.5);
  EXPECT_DOUBLE_EQ(outline.bounds().max_y, 60);
  // The inner end and the foot's outer end stay sharp; the shoulder above
  // the foot is rounded with radius web.
  EXPECT_TRUE(has_vertex(outline, {0, 0}));
  EXPECT_TRUE(has_vertex(outline, {21.5, 0}));
  EXPECT_TRUE(has_vertex(outline, {0, 60}));
  EXPECT_FALSE(has_vertex(outline, {21.5, 6}));
  bool shoulder_arc = false;
  for (const geometry::EdgeArc& arc : outline.edge_arcs()) {
    if (arc.is_arc() && std::hypot(arc.centre.x - 18.5, arc.centre.y - 6) < 3.5) shoulder_arc = true;
  }
  EXPECT_TRUE(shoulder_arc);
}

TEST(PumpkinStemSide, NoFootAcrossTheTabCentre) {
  auto layout = stem_layout(3, 3.175, 20, 60);
  ASSERT_TRUE(layout) << layout.error().message;
  struct Case {
    double at;
    const char* message;
  } cases[] = {{0, "no straight foot across x = 0"}, {-2.5, "no straight foot across x = -2.5"}};
  for (const Case& c : cases) {
    PumpkinStemLayout moved = *layout;
    moved.side_tab_at = c.at;
    auto side = pumpkin_stem_side(moved);
    ASSERT_FALSE(side) << c.at;
    EXPECT_EQ(side.error().message, c.message);
  }
  // The search itself: an arc on y = 0 is no foot, and x must lie strictly
  // inside the edge.
  auto arched = Polygon::with_arcs({{0, 0}, {10, 0}, {10, 5}, {0, 5}},
                                   {geometry::EdgeArc::arc({5, 2}, true), geometry::EdgeArc::straight(),
                                    geometry::EdgeArc::straight(), geometry::EdgeArc::straight()});
  ASSERT_TRUE(arched);
  EXPECT_EQ(straight_foot_edge(*arched, 5).error().message, "no straight foot across x = 5");
  const Polygon bar = *Polygon::rect(0, 0, 10, 5);
  EXPECT_EQ(*straight_foot_edge(bar, 5), 0u);
  EXPECT_FALSE(straight_foot_edge(bar, 10));
}

TEST(PumpkinStemSide, SoundOverStocksAndSizes) {
  for (double t : {3.0, 6.0, 12.0}) {
    for (double tool : {1.0, 3.175, 6.35}) {
      for (double chimney : {0.0, 20.0, 60.0}) {
        for (bool laser : {false, true}) {
          // Down to a stem whose half height is its foot: no slant rise.
          const double web = std::fmin(t, tool);
          for (double height : {4 * web, 40.0, 120.0}) {
            const std::string where = "t " + std::to_string(t) + " tool " + std::to_string(tool) + " chimney " +
                                      std::to_string(chimney) + " height " + std::to_string(height) +
                                      (laser ? " laser" : "");
            auto layout = stem_layout(t, tool, chimney, height, laser);
            ASSERT_TRUE(layout) << where << ": " << layout.error().message;
            auto side = pumpkin_stem_side(*layout);
            ASSERT_TRUE(side) << where << ": " << side.error().message;
            testing::expect_flat_ring(side->outline, true, where);
            EXPECT_DOUBLE_EQ(side->outline.bounds().min_y, -t) << where;
            const double centre = layout->side_tab_at;
            EXPECT_TRUE(has_vertex(side->outline, {centre - layout->side_tab / 2, -t})) << where;
            EXPECT_TRUE(has_vertex(side->outline, {centre + layout->side_tab / 2, -t})) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product
