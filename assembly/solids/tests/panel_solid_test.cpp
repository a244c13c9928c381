/*
 * Checks the triangle mesh built from one flat panel: that it is closed, faces outward, has the
 * volume worked out by hand and puts its flat faces at the expected heights. Panels lie with the
 * front at z = 0 and the back at z = thickness, so front cuts have floors facing down and back
 * cuts floors facing up. Most tests build a small board, mesh it through mesh_of and measure the
 * triangles; one looks at the indexed form beneath and compares it with the written-out triangles.
 */
#include "assembly/solids/panel_solid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assembly/solids/tests/mesh_checks.h"

namespace kolvo::assembly {
namespace panel_solid_test {

using testing::board;
using testing::rect;

// A failed build is recorded as a test failure and gives an empty mesh, so the caller's own checks
// still run. ASSERT_TRUE cannot be used here, because it needs a function that returns void.
std::vector<SolidTriangle> mesh_of(const part::PartGeometry& part, bool engraving = true) {
  auto mesh = build_panel_solid(part, engraving);
  EXPECT_TRUE(mesh) << mesh.error().message;
  return mesh ? std::move(mesh).value() : std::vector<SolidTriangle>{};
}

// Collects exact values, so two heights that differ only by rounding count as two and fail the
// comparisons below.
std::set<double> heights_of(const std::vector<SolidTriangle>& mesh) {
  std::set<double> z;
  for (const SolidTriangle& t : mesh) z.insert(t.a.z), z.insert(t.b.z), z.insert(t.c.z);
  return z;
}

// The horizontal triangles at height z, by facing: +1 up, -1 down.
std::size_t flat_at(const std::vector<SolidTriangle>& mesh, double z, int facing) {
  std::size_t n = 0;
  for (const SolidTriangle& t : mesh) {
    // A triangle counts only if all three corners lie exactly at z; walls merely touch that
    // height.
    if (t.a.z != z || t.b.z != z || t.c.z != z) continue;
    const double nz = testing::normal_of(t.a, t.b, t.c).z;
    if ((facing > 0 && nz > 0) || (facing < 0 && nz < 0)) ++n;
  }
  return n;
}

TEST(PanelSolid, ARectangleIsAClosedOutwardBoxOfTwelveTriangles) {
  const auto mesh = mesh_of(board("plain", 40, 20, 6));
  // Two triangles for each of the six sides.
  ASSERT_EQ(mesh.size(), 12u);
  EXPECT_EQ(testing::open_edge_count(mesh), 0u);
  EXPECT_DOUBLE_EQ(testing::mesh_volume(mesh), 40.0 * 20 * 6);
  EXPECT_EQ(heights_of(mesh), (std::set<double>{0.0, 6.0}));
  EXPECT_EQ(flat_at(mesh, 0, -1), 2u);
  EXPECT_EQ(flat_at(mesh, 6, +1), 2u);
  for (const SolidTriangle& t : mesh) {
    EXPECT_FALSE(t.engraved);
    EXPECT_EQ(t.part, 0u);
    // Outward: the normal points away from the box's centre.
    const Point3 centre{20, 10, 3};
    // This test works because a box is convex: from its centre, every side lies in the direction
    // its outward normal points. It would not hold for the walls of a hole.
    EXPECT_GT(formats::dot(testing::normal_of(t.a, t.b, t.c), (t.a + t.b + t.c) / 3.0 - centre), 0);
  }
}

TEST(PanelSolid, HoleWallsFaceIntoTheOpeningWhateverTheHolesOrientation) {
  for (bool reversed : {false, true}) {
    part::PartGeometry part = board("holed", 40, 20, 6);
    // A reversed ring would turn the walls inside out if its winding were taken as given; both
    // must give (800 - 100) x 6 = 4200.
    part.holes.push_back(reversed ? rect(10, 5, 10, 10).reversed() : rect(10, 5, 10, 10));
    const auto mesh = mesh_of(part);
    EXPECT_EQ(testing::open_edge_count(mesh), 0u) << reversed;
    EXPECT_NEAR(testing::mesh_volume(mesh), (800.0 - 100.0) * 6, 1e-9) << reversed;
    // The wall along the hole's bottom edge, y = 5, faces +y, into the opening.
    for (const SolidTriangle& t : mesh) {
      const bool on_hole_bottom = t.a.y == 5 && t.b.y == 5 && t.c.y == 5;
      if (on_hole_bottom) {
        EXPECT_GT(testing::normal_of(t.a, t.b, t.c).y, 0) << reversed;
      }
    }
  }
}

TEST(PanelSolid, PocketFloorsFaceOutOfTheMaterial) {
  struct Case {
    std::string what;
    double depth;
    bool from_front;
    std::set<double> heights;
    double volume;
    int floor_facing;  // at z = 3
  };
  // The plate is 4800 and the pocket's area 100, so 3 deep leaves 4500 and right through leaves
  // 4200. A depth of 9 is capped at the thickness of 6, and a depth of 0 or less cuts nothing.
  const double plate = 40.0 * 20 * 6, pocket = 10.0 * 10;
  const std::vector<Case> cases = {
      {"front, 3 deep", 3, true, {0, 3, 6}, plate - pocket * 3, -1},
      {"back, 3 deep", 3, false, {0, 3, 6}, plate - pocket * 3, +1},
      {"front, through", 6, true, {0, 6}, plate - pocket * 6, 0},
      {"back, deeper than the panel", 9, false, {0, 6}, plate - pocket * 6, 0},
      {"front, depth 0", 0, true, {0, 6}, plate, 0},
      {"back, negative depth", -1, false, {0, 6}, plate, 0},
  };
  for (const Case& c : cases) {
    part::PartGeometry part = board("pocketed", 40, 20, 6);
    part.pockets.push_back(part::Pocket{std::nullopt, rect(5, 5, 10, 10), c.depth, c.from_front, false});
    const auto mesh = mesh_of(part);
    EXPECT_EQ(testing::open_edge_count(mesh), 0u) << c.what;
    EXPECT_NEAR(testing::mesh_volume(mesh), c.volume, 1e-9) << c.what;
    EXPECT_EQ(heights_of(mesh), c.heights) << c.what;
    // At half the thickness, front and back pockets both have their floor at z = 3, so only the
    // facing tells them apart. A facing of 0 stands for no floor, where the heights have already
    // shown that nothing lies at 3.
    if (c.floor_facing != 0) {
      EXPECT_EQ(flat_at(mesh, 3, c.floor_facing), 2u) << c.what;
      EXPECT_EQ(flat_at(mesh, 3, -c.floor_facing), 0u) << c.what;
    }
  }
}

// One of each kind of engraving, kept apart so that their areas add up: a filled 10 x 10 square, a
// 10 x 10 outline 40 long, and an open path of 15 + 20 = 35.
part::PartGeometry engraved_board(double thickness) {
  part::PartGeometry part = board("engraved", 60, 30, thickness);
  part.fill_areas.push_back(rect(5, 5, 10, 10));
  part.engrave_contours.push_back(rect(25, 5, 10, 10));
  part.score_paths.push_back(part::path_from_points({{40, 5}, {55, 5}, {55, 25}}));
  return part;
}

TEST(PanelSolid, EngravingIsCutToPointSixWithOnlyItsFloorMarked) {
  const auto mesh = mesh_of(engraved_board(6));
  EXPECT_EQ(testing::open_edge_count(mesh), 0u);
  EXPECT_TRUE(heights_of(mesh).contains(0.6));
  std::size_t floor = 0;
  for (const SolidTriangle& t : mesh) {
    if (!t.engraved) continue;
    ++floor;
    EXPECT_EQ(t.a.z, 0.6);
    EXPECT_EQ(t.c.z, 0.6);
    EXPECT_LT(testing::normal_of(t.a, t.b, t.c).z, 0) << "the floor faces the front";
  }
  EXPECT_GT(floor, 0u);
  // The volume lost is the engraved area (grown by 0.01) times 0.6.
  const double lost = 60.0 * 30 * 6 - testing::mesh_volume(mesh);
  EXPECT_GT(lost, (100 + 40 * 0.6 + 35 * 0.6) * 0.6);
  EXPECT_LT(lost, (104 + 42 * 0.62 + 37 * 0.62) * 0.6);
}

TEST(PanelSolid, APanelPointSixThinIsEngravedThroughWithNoFloor) {
  // One panel exactly as thick as the engraving is deep and one thinner: in both the cut becomes
  // an opening, so only the heights 0 and t are left.
  for (double t : {0.6, 0.4}) {
    const auto mesh = mesh_of(engraved_board(t));
    EXPECT_EQ(testing::open_edge_count(mesh), 0u) << t;
    for (const SolidTriangle& tri : mesh) EXPECT_FALSE(tri.engraved) << t;
    EXPECT_EQ(heights_of(mesh), (std::set<double>{0.0, t}));
  }
}

// The mark goes to a floor at the engraving's depth even if a pocket made it. The square floor is
// two triangles, and with engraving switched off the same floor stays unmarked.
TEST(PanelSolid, AFrontPocketPointSixDeepHasAMarkedFloor) {
  part::PartGeometry part = board("pocketed", 40, 20, 6);
  part.pockets.push_back(part::Pocket{std::nullopt, rect(5, 5, 10, 10), 0.6, true, false});
  std::size_t marked = 0;
  for (const SolidTriangle& t : mesh_of(part)) marked += t.engraved ? 1 : 0;
  EXPECT_EQ(marked, 2u);
  for (const SolidTriangle& t : mesh_of(part, false)) EXPECT_FALSE(t.engraved) << "the engraving is off";
}

TEST(PanelSolid, WithoutEngravingEqualsThePartWithoutIt) {
  part::PartGeometry plain = board("engraved", 60, 30, 6);
  plain.holes.push_back(testing::circle(30, 15, 4));
  part::PartGeometry engraved = engraved_board(6);
  engraved.holes = plain.holes;
  // Compares the triangles one by one and in order, so switched-off engraving may not leave even
  // an extra split in a wall.
  EXPECT_EQ(mesh_of(engraved, false), mesh_of(plain, true));
}

TEST(PanelSolid, TouchingEngravingsJoinAndTJunctionsAreSplit) {
  // A path ending on an engraved outline: one region. The engraving's steps
  // meet the outer walls' long edges at T-junctions, which the fans close.
  part::PartGeometry part = board("marked", 50, 50, 6);
  part.engrave_contours.push_back(rect(10, 10, 20, 20));
  // The path starts in the middle of the outline's right side, x = 30, so the two strokes overlap
  // and have to be cut as one region.
  part.score_paths.push_back(part::path_from_points({{30, 20}, {40, 20}}));
  part.fill_areas.push_back(rect(0, 40, 50, 10));  // runs to the outline: the wall gets T-junctions
  const auto mesh = mesh_of(part);
  EXPECT_EQ(testing::open_edge_count(mesh), 0u);
  EXPECT_GT(testing::mesh_volume(mesh), 0);
  // The tall wall at x = 0 above the engraving meets the step's corner
  // (0, 40, 0.6) inside its lower edge: it is fanned through that corner.
  const Point3 corner{0, 39.99, 0.6};
  bool fanned = false;
  for (const SolidTriangle& t : mesh) {
    // Keeps to the triangles lying wholly in the outer wall at x = 0.
    if (t.a.x != 0 || t.b.x != 0 || t.c.x != 0) continue;
    const bool tall = std::fmax(t.a.z, std::fmax(t.b.z, t.c.z)) > 0.6;  // above the engraving: the wall's fan
    for (const Point3& p : {t.a, t.b, t.c}) {
      // The height must match exactly, but y only to 0.02, as the filled area's edge at 40 is
      // moved by the growth of 0.01.
      if (tall && p.z == 0.6 && std::fabs(p.y - corner.y) < 0.02) fanned = true;
    }
  }
  EXPECT_TRUE(fanned);
}

// A vented panel's mesh keeps each corner once, its triangles three numbers
// into the points: a third of the bytes of its triangles written out, which
// are the same closed mesh, the engraving's floor marked on the same ones.
TEST(PanelSolid, TheMeshSharesItsCornersAndHoldsAThirdOfItsTrianglesBytes) {
  // The top row of vents is centred at 15 + 17 x 3 = 66 and ends at y = 71, just clear of the
  // engraving that starts at 72.
  part::PartGeometry part = board("vented", 120, 80, 6);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 6; ++column)
      part.holes.push_back(testing::circle(15 + 18.0 * column, 15 + 17.0 * row, 5));
  part.fill_areas.push_back(rect(0, 72, 120, 8));  // to the outline: T-junctions split
  auto built = build_panel_mesh(part, true);
  ASSERT_TRUE(built) << built.error().message;
  const PanelMesh& mesh = *built;
  ASSERT_GT(mesh.size(), 1000u);
  ASSERT_EQ(mesh.engraved.size(), mesh.size());
  // Every corner number must be a valid index before triangles() below looks the points up.
  for (const auto& corners : mesh.corners)
    for (const std::uint32_t k : corners) ASSERT_LT(k, mesh.points.size());
  // In a closed triangle mesh each edge belongs to two triangles, which by Euler's formula leaves
  // about half as many points as triangles. Corners stored per triangle would give three times as
  // many.
  EXPECT_LT(mesh.points.size(), mesh.size()) << "corners shared between triangles";
  EXPECT_LT(mesh.bytes(), mesh.size() * sizeof(SolidTriangle) / 3);
  const std::vector<SolidTriangle> written = mesh.triangles();
  EXPECT_EQ(written, mesh_of(part));
  EXPECT_EQ(testing::open_edge_count(written), 0u);
  std::size_t floor = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    // The marks are matched by index, so triangles() has to write the triangles in the order they
    // are stored.
    EXPECT_EQ(written[i].engraved, mesh.engraved[i]);
    floor += written[i].engraved;
  }
  EXPECT_GT(floor, 0u);
}

TEST(PanelSolid, ArcsAndAnEmptyFaceAndTheArcLimit) {
  part::PartGeometry round("disc", testing::circle(0, 0, 20), 3);
  round.holes.push_back(testing::circle(0, 0, 5));
  const auto mesh = mesh_of(round);
  EXPECT_EQ(testing::open_edge_count(mesh), 0u);
  // Chords at 0.4 mm lose a little of each circle.
  EXPECT_NEAR(testing::mesh_volume(mesh), 3.14159265358979 * (400 - 25) * 3, 0.005 * 3.1416 * 375 * 3);

  // The hole spans -1..11 and swallows the whole 10 x 10 board. That is a valid result with no
  // triangles, not an error; mesh_of would record a failure otherwise.
  part::PartGeometry gone = board("gone", 10, 10, 3);
  gone.holes.push_back(rect(-1, -1, 12, 12));
  EXPECT_TRUE(mesh_of(gone).empty());

  // A circle of radius 2e7 needs more chords than are allowed, so the build has to refuse it with
  // an error. Only the fixed part of the message is looked for, leaving the limit itself free to
  // change.
  auto huge = build_panel_solid(part::PartGeometry("huge", testing::circle(0, 0, 2e7), 3), true);
  ASSERT_FALSE(huge);
  EXPECT_NE(huge.error().message.find("segments exceeds the limit of"), std::string::npos) << huge.error().message;
}

}  // namespace
}  // namespace kolvo::assembly
