/*
 * Checks the STEP export of placed panels from two sides. Whole models are written to text, read
 * back through OpenCASCADE and compared with volumes and bounds worked out from the part geometry,
 * once as extruded profiles and once as faceted solids. Single parts are turned into solids and
 * their frame, profile or error is looked at directly. The small box from fixture_assembly feeds
 * both read-back tests, which pair solids with parts by index and so rely on the order of its
 * list.
 */
#include "assembly/solids/item_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "assembly/solids/solid_model.h"
#include "assembly/solids/tests/mesh_checks.h"
#include "formats/step_model.h"
#include "geometry/boolean_ops.h"
#include "tests/support/step_reference.h"

namespace kolvo::assembly {
namespace item_step_test {

using geometry::EdgeArc;
using geometry::Polygon;
using part::Frame3;
using part::PlacedPart;
using testing::rect;

// A face point (u, v) at depth t lands at origin + u times the first axis + v times the second + t
// times the third. The left side's corner (60, 0) thus goes to (0, 60, 6).
Frame3 frame(part::Vec3 origin, part::Vec3 u, part::Vec3 v, part::Vec3 w) { return {origin, u, v, w}; }

std::shared_ptr<const part::PartGeometry> shared(part::PartGeometry g) {
  return std::make_shared<const part::PartGeometry>(std::move(g));
}

// Five panels of a small box: holes, arc edges, a side shared with its
// mirrored copy, vent slots that touch, a round lid.
std::vector<PlacedPart> fixture_assembly() {
  part::PartGeometry bottom("bottom", rect(0, 0, 100, 60), 6);
  bottom.holes.push_back(testing::circle(20, 20, 5));
  bottom.holes.push_back(rect(60, 20, 20, 10));

  // A side with a round top: the last-but-one edge is a half circle.
  Polygon arched = *Polygon::with_arcs({{0, 0}, {60, 0}, {60, 30}, {0, 30}},
                                       {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::arc({30, 30}, false),
                                        EdgeArc::straight()});
  // The half circle of radius 30 starts at height 30, so the side is 60 tall; standing on the
  // bottom panel at z = 6 it reaches z = 66, where the lid lies.
  part::PartGeometry side("side", arched, 6);
  side.holes.push_back(testing::circle(30, 20, 6));
  auto side_piece = shared(std::move(side));

  part::PartGeometry back("back", rect(0, 0, 100, 40), 6);
  back.holes.push_back(rect(10, 10, 20, 5));
  back.holes.push_back(rect(30, 10, 20, 5));  // touches the first slot along x = 30

  part::PartGeometry lid("lid", testing::circle(0, 0, 25), 4);
  lid.holes.push_back(testing::circle(0, 0, 3));

  // The right side has the left side's first two axes but the opposite third one, which makes its
  // frame left-handed: from x = 100 its thickness runs inward to 94. This is the case where a
  // writer that assumes right-handed frames would go wrong.
  return {
      {"bottom", shared(std::move(bottom)), frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
      {"left side", side_piece, frame({0, 0, 6}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0})},
      {"right side", side_piece, frame({100, 0, 6}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0})},  // mirrored copy
      {"back", shared(std::move(back)), frame({0, 60, 6}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0})},
      {"lid", shared(std::move(lid)), frame({50, 30, 66}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
  };
}

// The holes are united before they are subtracted, so the back's two touching slots are taken out
// as one opening. The arcs are not flattened here, which lets the result be compared with true
// arcs to one part in a million.
double profile_area(const part::PartGeometry& g) {
  auto material = geometry::polygon_difference(geometry::PolygonSet(std::vector<Polygon>{g.outline}),
                                               geometry::polygon_union(g.holes, {}).value().polygons());
  return geometry::polygons_area(material.value().polygons());
}

TEST(WriteStepModel, TheFixtureReadsBackInOpenCascadeSolidBySolid) {
  const std::vector<PlacedPart> parts = fixture_assembly();
  auto text = write_step_model("box", parts);
  ASSERT_TRUE(text) << text.error().message;
  const kolvo::testing::StepReadBack back = kolvo::testing::read_step_text(*text);
  ASSERT_TRUE(back.read) << back.failure;
  EXPECT_EQ(back.product_names,
            (std::vector<std::string>{"bottom", "left side", "right side", "back", "lid"}));
  // The loop below indexes back.solids by part, so a wrong count has to end the test here.
  ASSERT_EQ(back.solids.size(), parts.size());
  // The written solids come out mirrored in x, so the expected bounds are taken from mirrored
  // parts; the volumes are the same either way.
  const std::vector<PlacedPart> mirrored = part::mirror_placed_parts_x(parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const part::PartGeometry& g = *parts[i].part;
    const kolvo::testing::StepSolidReadBack& solid = back.solids[i];
    EXPECT_TRUE(solid.closed) << parts[i].name;
    const double volume = profile_area(g) * g.thickness;
    EXPECT_NEAR(solid.volume, volume, 1e-6 * volume) << parts[i].name;
    const part::Bounds3 want = part::placed_part_bounds_3d(mirrored[i]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(solid.min[k], want.min[k], 1e-5) << parts[i].name << " axis " << k;
      EXPECT_NEAR(solid.max[k], want.max[k], 1e-5) << parts[i].name << " axis " << k;
    }
  }
  // Mirrored about x = 50: the left side (at x 0..6 assembled) lies at 94..100.
  EXPECT_NEAR(back.solids[1].min[0], 94, 1e-5);
  // The right side, at x 94..100 when assembled, lands at 0..6.
  EXPECT_NEAR(back.solids[2].max[0], 6, 1e-5);
  // The arched side: its half circle is kept as a true arc.
  const double side_area = 60 * 30 + std::numbers::pi * 900 / 2 - std::numbers::pi * 36;
  // The area is 1800 for the rectangle plus 1413.7 for the half circle less 113.1 for the hole,
  // about 3100.6, so the volume is about 18603.7. Chords in place of the arc would fall short of
  // it.
  EXPECT_NEAR(back.solids[1].volume, side_area * 6, 1e-6 * side_area * 6);
}

TEST(WriteStepModel, PanelMeshesWrittenAsFaceSolidsReadBackClosed) {
  // The fixture's straight-sided and arched panels; the round lid's mesh of
  // several thousand facets only slows OpenCASCADE's reader down.
  std::vector<PlacedPart> parts = fixture_assembly();
  // Drops the lid, which has to stay last in the fixture's list.
  parts.pop_back();
  std::vector<formats::Solid> solids;
  std::vector<double> volumes;
  for (const PlacedPart& part : parts) {
    // Each part is meshed alone, so that it becomes one solid with its own name and index.
    auto mesh = build_solid_model(std::vector<PlacedPart>{part});
    ASSERT_TRUE(mesh) << mesh.error().message;
    std::vector<formats::Face> faces;
    for (const SolidTriangle& t : *mesh) faces.push_back({t.a, t.b, t.c});
    // The volume to compare with is the mesh's own and not profile_area's, since a facetted arch
    // is slightly smaller than the true one.
    volumes.push_back(testing::mesh_volume(*mesh));
    auto solid = formats::Solid::from_faces(std::move(faces));
    ASSERT_TRUE(solid) << part.name << ": " << solid.error().text();
    solid->name = part.name;
    solids.push_back(std::move(solid).value());
  }
  auto model = formats::StepModel::create("box mesh", std::move(solids));
  ASSERT_TRUE(model);
  auto text = model->to_step();
  ASSERT_TRUE(text) << text.error().text();
  const kolvo::testing::StepReadBack back = kolvo::testing::read_step_text(*text);
  ASSERT_TRUE(back.read) << back.failure;
  ASSERT_EQ(back.solids.size(), parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(back.solids[i].closed) << parts[i].name;
    EXPECT_NEAR(back.solids[i].volume, volumes[i], 1e-6 * volumes[i]) << parts[i].name;
  }
}

// A 100 x 50 plate for the tests that vary only thickness or frame. Bad values pass through it
// untouched, to be refused by the code under test.
PlacedPart plate(std::string name, double thickness, Frame3 f = {}) {
  return PlacedPart{name, shared(part::PartGeometry(name, rect(0, 0, 100, 50), thickness)), f};
}

// Where several things are wrong, the message shows which is looked at first. Thickness 0 with a
// zero third axis reports the axis, so a part's frame comes before its thickness. In the row of
// three, the second part's thickness is reported although the third part's axis is bad too, so
// parts are taken in list order.
TEST(WriteStepModel, MessagesInTheOrderPartsAreTested) {
  const std::string prefix = "invalid argument: ";
  struct Case {
    std::string what;
    std::vector<PlacedPart> parts;
    std::string message;
  };
  Frame3 no_z;
  no_z.w = {0, 0, 0};
  Frame3 x_along_z;
  x_along_z.u = {0, 0, 2};
  const std::vector<Case> cases = {
      {"no parts", {}, "a StepModel must contain at least one solid"},
      {"thickness 0", {plate("a", 0)}, "thickness must be a positive finite value, got 0.0"},
      {"thickness -3", {plate("a", -3)}, "thickness must be a positive finite value, got -3.0"},
      {"thickness NaN", {plate("a", std::nan(""))}, "thickness must be a positive finite value, got NaN"},
      {"zDir before thickness", {plate("a", 0, no_z)}, "zDir must not be degenerate"},
      {"xDir parallel to zDir", {plate("a", 3, x_along_z)}, "xDir and zDir must not be parallel"},
      {"the second of three", {plate("a", 3), plate("b", -3), plate("c", 3, no_z)},
       "thickness must be a positive finite value, got -3.0"},
  };
  for (const Case& c : cases) {
    auto text = write_step_model("item", c.parts);
    ASSERT_FALSE(text) << c.what;
    // Compared whole, since the wording and the number format, such as 0.0 and NaN, are part of
    // what is checked.
    EXPECT_EQ(text.error().message, prefix + c.message) << c.what;
  }
  // Any positive thickness is meant to pass, however thin: 0.00001 must not be rounded down to the
  // refused 0.
  EXPECT_TRUE(write_step_model("item", std::vector<PlacedPart>{plate("thin", 0.00001)}));
}

TEST(PlacedPartSolid, AMirroredFrameMirrorsTheProfileAndStaysRightHanded) {
  const std::vector<PlacedPart> mirrored = part::mirror_placed_parts_x(std::vector<PlacedPart>{plate("p", 3)});
  auto solid = placed_part_solid(mirrored[0]);
  ASSERT_TRUE(solid) << solid.error().text();
  const formats::ExtrudedShape* shape = solid->extruded();
  ASSERT_NE(shape, nullptr);
  // Mirroring sends the corner at x = 0 to x = 100 and turns the first axis to -x. With z kept at
  // +z, a right-handed frame needs y = z cross x = (0, -1, 0), so the second axis turns as well
  // and the profile's v changes sign to make up for it.
  EXPECT_EQ(shape->origin, (formats::Vec3{100, 0, 0}));
  EXPECT_EQ(shape->x_dir, (formats::Vec3{-1, 0, 0}));
  EXPECT_EQ(shape->y_dir, (formats::Vec3{0, -1, 0}));
  EXPECT_EQ(shape->z_dir, (formats::Vec3{0, 0, 1}));
  EXPECT_EQ(solid->name, "p");
  // Face point (u, v) lands at (100 - u, v): the profile runs over v in -50..0.
  EXPECT_EQ(shape->profile.outer.bounds().min_y, -50);
  EXPECT_EQ(shape->profile.outer.bounds().max_y, 0);
  // Changing the sign of v reverses a loop's winding; a positive area asks for the outline to run
  // counterclockwise again.
  EXPECT_GT(shape->profile.outer.signed_area(), 0);
}

TEST(PlacedPartSolid, LongAxesGiveTheUnitSolid) {
  auto unit = placed_part_solid(plate("p", 3, {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // Only directions count. The first axis (2, 0, 1) loses its part along z, leaving (2, 0, 0), and
  // is scaled to (1, 0, 0); the third axis of length 2 must not double the thickness of 3.
  auto longer = placed_part_solid(plate("p", 3, {{1, 2, 3}, {2, 0, 1}, {0, 2, 0}, {0, 0, 2}}));
  ASSERT_TRUE(unit && longer);
  const formats::ExtrudedShape& a = *unit->extruded();
  const formats::ExtrudedShape& b = *longer->extruded();
  EXPECT_EQ(a.origin, b.origin);
  EXPECT_EQ(a.x_dir, b.x_dir);
  EXPECT_EQ(a.y_dir, b.y_dir);
  EXPECT_EQ(a.z_dir, b.z_dir);
  EXPECT_EQ(a.thickness, b.thickness);
}

TEST(PlacedPartSolid, TouchingHolesAreUnitedAndAPartCutApartFailsWithItsName) {
  part::PartGeometry vents("vents", rect(0, 0, 100, 40), 3);
  vents.holes.push_back(rect(10, 10, 20, 5));
  vents.holes.push_back(rect(25, 10, 20, 5));  // overlaps the first
  vents.holes.push_back(rect(90, 20, 20, 5));  // runs out through the outline
  auto solid = placed_part_solid(PlacedPart{"vents", shared(vents), {}});
  ASSERT_TRUE(solid) << solid.error().text();
  // The first two slots cover x 10..45 together, 35 x 5 = 175 and not 200. Of the third only x
  // 90..100 lies on the panel, 10 x 5 = 50. That leaves 4000 - 225 = 3775.
  EXPECT_NEAR(geometry::polygons_area({solid->extruded()->profile.outer}) -
                  geometry::polygons_area(solid->extruded()->profile.holes),
              4000 - 35 * 5 - 10 * 5, 1e-9);

  part::PartGeometry split("split", rect(0, 0, 100, 40), 3);
  // The slot runs from x = -5 to 105, past both ends, and leaves two strips, y 0..10 and y 15..40.
  // One extruded solid has a single outer loop, so this has to be an error, and the message leads
  // with the part's name so the user can find it.
  split.holes.push_back(rect(-5, 10, 110, 5));
  auto refused = placed_part_solid(PlacedPart{"split", shared(split), {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(solid_error_message(refused.error()), "invalid argument: split: hole 1 is not inside the outline");
}

}  // namespace
}  // namespace kolvo::assembly
