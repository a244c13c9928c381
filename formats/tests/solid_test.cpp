/*
 * Checks which solids, profiles and models the factories accept, and the exact error text for
 * those they refuse. The face tests start from a valid tetrahedron or box and spoil one thing, so
 * the message shows which check fired and in what order the checks run. The extrusion tests build
 * a profile first and then look at the frame worked out from the two directions. The profile tests
 * cover ring direction and the placement of holes, and the last test puts a finished solid into a
 * model.
 */
#include "formats/solid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "formats/step_model.h"

namespace kolvo::formats {
namespace solid_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Corners run counter-clockwise seen from outside: the first face has normal (0, 0, -1), away from
// the body. Each edge is run once in each direction by its two faces, which is what closes the
// solid. Tests change faces by index, so keep the order.
std::vector<Face> tetrahedron() {
  return {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
}

// The six outward faces of the box [0, w] x [0, h] x [0, d].
std::vector<Face> box(double w, double h, double d) {
  // The order matters to the tests that index or pop faces: 4 is x = 0, and 5, the last, is x = w.
  return {
      {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}},  // z = 0
      {{0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}},  // z = d
      {{0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}},  // y = 0
      {{0, h, 0}, {0, h, d}, {w, h, d}, {w, h, 0}},  // y = h
      {{0, 0, 0}, {0, 0, d}, {0, h, d}, {0, h, 0}},  // x = 0
      {{w, 0, 0}, {w, h, 0}, {w, h, d}, {w, 0, d}},  // x = w
  };
}

// A result that should have been refused gives "(accepted)", so the comparison fails with readable
// text and error() is not called on a success. text() puts the kind, "invalid argument: ", before
// the message.
std::string error_of(StepResult<Solid> result) {
  if (result) return "(accepted)";
  return result.error().text();
}

TEST(FaceNormal, UnitAndOutward) {
  auto n = face_normal({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}});
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, (Vec3{0, 0, 1}));
  auto tilted = face_normal({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ASSERT_TRUE(tilted);
  // This normal has three equal parts of 1/sqrt(3), which a double cannot hold exactly, hence a
  // tolerance here and plain equality above.
  EXPECT_NEAR(length(*tilted), 1.0, 1e-15);
  EXPECT_GT(tilted->x, 0);
  // Corners on one line span no area, so there is no direction to normalize. `message` is the bare
  // text, without the prefix that text() adds.
  EXPECT_EQ(face_normal({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}).error().message, "cannot normalize a zero-length vector");
}

TEST(SolidFromFaces, AcceptsClosedOutwardSolids) {
  EXPECT_TRUE(Solid::from_faces(tetrahedron()));
  auto cube = Solid::from_faces(box(10, 20, 5));
  ASSERT_TRUE(cube);
  // The shape is read through pointers, and the accessor for the other kind gives null.
  ASSERT_NE(cube->faceted(), nullptr);
  EXPECT_EQ(cube->extruded(), nullptr);
  EXPECT_EQ(cube->faceted()->faces.size(), 6u);
  EXPECT_FALSE(cube->colour);
  EXPECT_FALSE(cube->name);
}

TEST(SolidFromFaces, RefusesWithTheFirstFailingCheck) {
  const std::string prefix = "invalid argument: ";
  std::vector<Face> inward = tetrahedron();
  // Turning every face round keeps the edges paired, so only the volume check can refuse this one.
  for (Face& f : inward) std::reverse(f.begin(), f.end());

  std::vector<Face> three = tetrahedron();
  // Three faces also leave edges open, but the expected message is about the count, so the count
  // is checked first.
  three.pop_back();

  std::vector<Face> two_corners = tetrahedron();
  two_corners[2] = {{0, 0, 0}, {0, 0, 1}};

  std::vector<Face> repeated = tetrahedron();
  // The first corner is given again at the end; a face's ring is closed implicitly and must not
  // repeat it.
  repeated[0] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};

  std::vector<Face> collinear = tetrahedron();
  // Three distinct corners on a line pass the count and repeat checks and fail when the normal is
  // taken. The open edges this leaves are not what gets reported.
  collinear[1] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

  std::vector<Face> twice = box(1, 1, 1);
  // There are still six faces, but x = 0 appears twice and x = w is gone. The edge from (0, 0, 0)
  // to (0, 0, 1) then runs twice in the same direction.
  twice[5] = twice[4];

  std::vector<Face> missing = box(1, 1, 1);
  missing.pop_back();

  // Same corner written as 0.0 on one face and -0.0 on its neighbour.
  std::vector<Face> signed_zero = tetrahedron();
  // The two zeros compare equal as doubles, yet the edges must not be matched: corners have to
  // agree down to the sign of zero.
  signed_zero[3][0] = {1, -0.0, 0};

  struct Case {
    const char* name;
    std::vector<Face> faces;
    std::string message;
  };
  const Case cases[] = {
      {"inward", inward, "the faces enclose no volume: are they turned outward?"},
      {"three faces", three, "a solid needs at least 4 faces, got 3"},
      {"two corners", two_corners, "a face needs at least 3 corners, got 2"},
      {"repeated corner", repeated,
       "a face repeats a corner: [Vec3 { x: 0.0, y: 0.0, z: 0.0 }, Vec3 { x: 1.0, y: 0.0, z: 0.0 }, "
       "Vec3 { x: 0.0, y: 1.0, z: 0.0 }, Vec3 { x: 0.0, y: 0.0, z: 0.0 }]"},
      {"collinear", collinear, "cannot normalize a zero-length vector"},
      {"face twice", twice, "the faces do not close the solid at the edge Vec3 { x: 0.0, y: 0.0, z: 0.0 } to "
                            "Vec3 { x: 0.0, y: 0.0, z: 1.0 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(Solid::from_faces(c.faces)), prefix + c.message);
  }
  // Only the start of the text is compared, so the test doesn't fix which open edge is named.
  EXPECT_TRUE(error_of(Solid::from_faces(missing)).starts_with(prefix + "the faces do not close the solid at the edge "));
  EXPECT_TRUE(error_of(Solid::from_faces(signed_zero)).starts_with(prefix + "the faces do not close the solid at the edge "));
}

TEST(SolidFromFaces, FlatnessTolerance) {
  // The lifted corner lies about h/2 from the plane through the first corner.
  auto with_lift = [](double h) {
    std::vector<Face> faces = box(10, 10, 10);
    // The extra face goes in front of a box that is already closed. It is therefore looked at
    // first, and even when flat it leaves edges without a partner, so neither lift yields a solid
    // and the message tells which check refused it.
    faces.insert(faces.begin(), Face{{0, 0, 0}, {10, 0, 0}, {10, 10, h}, {0, 10, 0}});
    return error_of(Solid::from_faces(faces));
  };
  // A deviation of about 2e-6 is refused here and about 5e-7 passes below, so the tolerance lies
  // between them.
  EXPECT_EQ(with_lift(4e-6),
            "invalid argument: a face is not flat: [Vec3 { x: 0.0, y: 0.0, z: 0.0 }, Vec3 { x: 10.0, y: 0.0, z: 0.0 }, "
            "Vec3 { x: 10.0, y: 10.0, z: 4e-6 }, Vec3 { x: 0.0, y: 10.0, z: 0.0 }]");
  // Flat enough: it passes the face checks and fails only later, on the edges.
  EXPECT_TRUE(with_lift(1e-6).starts_with("invalid argument: the faces do not close"));
}

geometry::Polygon square(double x, double y, double side) { return *geometry::Polygon::rect(x, y, side, side); }

TEST(SolidExtrude, FrameAndChecks) {
  // Builds a new profile for each call, so the cases differ only in directions and thickness.
  auto profile = [] { return *Profile::create(square(0, 0, 10), {}); };
  struct Case {
    const char* name;
    Vec3 x_dir;
    Vec3 z_dir;
    double thickness;
    const char* message;
  };
  // In the first row both directions are zero and zDir is the one reported, so its check comes
  // before those on xDir. The thickness rows fix how the value is printed too: -0.0 keeps its
  // sign, and infinity reads "inf".
  const Case cases[] = {
      {"zero z beats bad x", {0, 0, 0}, {0, 0, 0}, 1, "zDir must not be degenerate"},
      {"parallel", {0, 0, 2}, {0, 0, 1}, 1, "xDir and zDir must not be parallel"},
      {"zero thickness", {1, 0, 0}, {0, 0, 1}, 0.0, "thickness must be a positive finite value, got 0.0"},
      {"negative zero", {1, 0, 0}, {0, 0, 1}, -0.0, "thickness must be a positive finite value, got -0.0"},
      {"negative", {1, 0, 0}, {0, 0, 1}, -3, "thickness must be a positive finite value, got -3.0"},
      {"infinite", {1, 0, 0}, {0, 0, 1}, HUGE_VAL, "thickness must be a positive finite value, got inf"},
      {"NaN", {1, 0, 0}, {0, 0, 1}, kNaN, "thickness must be a positive finite value, got NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(Solid::extrude(profile(), {0, 0, 0}, c.x_dir, c.z_dir, c.thickness)),
              std::string("invalid argument: ") + c.message);
  }

  auto solid = Solid::extrude(profile(), {1, 2, 3}, {1, 1, 0}, {0, 0, 5}, 6);
  ASSERT_TRUE(solid);
  const ExtrudedShape* e = solid->extruded();
  ASSERT_NE(e, nullptr);
  // Compared exactly, so the order of the arithmetic counts: 1 / sqrt(2) gives ...475, while
  // sqrt(0.5) would give ...476 and fail.
  EXPECT_EQ(e->x_dir, (Vec3{0.7071067811865475, 0.7071067811865475, 0}));
  // The y direction is z cross x, which makes the frame right-handed: (0, 0, 1) x (a, a, 0) = (-a,
  // a, 0).
  EXPECT_EQ(e->y_dir, (Vec3{-0.7071067811865475, 0.7071067811865475, 0}));
  EXPECT_EQ(e->z_dir, (Vec3{0, 0, 1}));
  EXPECT_EQ(e->origin, (Vec3{1, 2, 3}));
  // The length 5 of the given z direction is dropped when it is normalized and doesn't scale the
  // thickness.
  EXPECT_EQ(e->thickness, 6);

  // x_dir is made orthogonal to z_dir.
  auto skew = Solid::extrude(profile(), {0, 0, 0}, {3, 0, 4}, {0, 0, 2}, 1);
  ASSERT_TRUE(skew);
  // Taking the part along z, 4, out of (3, 0, 4) leaves (3, 0, 0), which normalizes to (1, 0, 0).
  EXPECT_EQ(skew->extruded()->x_dir, (Vec3{1, 0, 0}));

  // NaN directions pass the length tests; the writer refuses them.
  EXPECT_TRUE(Solid::extrude(profile(), {0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}, 1));
}

TEST(ProfileCreate, TurnsRingsTheRightWay) {
  const geometry::Polygon outer = square(0, 0, 10);
  const geometry::Polygon hole = square(2, 2, 3);
  const geometry::Polygon other = square(6, 6, 2);
  // The outline and the first hole come in the wrong way round and must be turned; the second hole
  // is already clockwise and must stay as it is.
  Profile turned = *Profile::create(outer.reversed(), {hole, other.reversed()});
  EXPECT_EQ(turned.outer, outer);
  ASSERT_EQ(turned.holes.size(), 2u);
  EXPECT_EQ(turned.holes[0], hole.reversed());
  EXPECT_EQ(turned.holes[1], other.reversed());

  // A circle's arcs flip their direction when reversed.
  Profile round = *Profile::create(*geometry::Polygon::circle(0, 0, 5), {*geometry::Polygon::circle(0, 0, 1)});
  // Positive area means counter-clockwise, so the outline is positive and a hole negative.
  EXPECT_GT(round.outer.signed_area(), 0);
  EXPECT_LT(round.holes[0].signed_area(), 0);
  EXPECT_TRUE(round.holes[0].edge_arcs()[0].clockwise);
}

geometry::Polygon ring(std::vector<geometry::Point> points) { return *geometry::Polygon::create(std::move(points)); }

// Profiles that would not extrude into a closed solid of their own area: each
// is refused with the first problem met, outline first, holes in list order.
TEST(ProfileCreate, RefusesWhatMakesNoSolid) {
  const geometry::Polygon outer = square(0, 0, 10);
  // The diagonals cross at (5, 5) and the two lobes cancel to a signed area of 0. The expected
  // message is still the one about a simple ring, so a zero signed area alone must not be reported
  // as "encloses no area".
  const geometry::Polygon bow_tie = ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  const geometry::Polygon flat = ring({{0, 0}, {1, 1}, {2, 2}});
  // A ring that runs round twice: a simple-looking pentagram.
  const geometry::Polygon star = ring({{5, 9}, {7.4, 1.5}, {1.2, 6.2}, {8.8, 6.2}, {2.6, 1.5}});
  struct Case {
    const char* name;
    geometry::Polygon outer;
    std::vector<geometry::Polygon> holes;
    const char* message;
  };
  // Messages number the holes from 1. Touching counts as a failure: a hole with a side on x = 0 is
  // not inside, and two holes meeting along x = 3 overlap or touch. The round pair is judged on
  // its arcs, with centres 2.5 apart and radii adding up to 3.
  const Case cases[] = {
      {"flat outline", flat, {}, "the outline encloses no area"},
      {"bow-tie outline", bow_tie, {}, "the outline is not a simple ring"},
      {"pentagram outline", star, {}, "the outline is not a simple ring"},
      {"flat hole", outer, {square(1, 1, 2), flat}, "hole 2 encloses no area"},
      {"bow-tie hole", outer, {ring({{2, 2}, {4, 4}, {4, 2}, {2, 4}})}, "hole 1 is not a simple ring"},
      {"hole outside", outer, {square(20, 20, 2)}, "hole 1 is not inside the outline"},
      {"hole across the edge", outer, {square(8, 4, 4)}, "hole 1 is not inside the outline"},
      {"hole on the edge", outer, {square(0, 4, 2)}, "hole 1 is not inside the outline"},
      {"hole round the outline", square(4, 4, 2), {outer}, "hole 1 is not inside the outline"},
      {"overlapping holes", outer, {square(1, 1, 2), square(5, 5, 3), square(6, 6, 3)}, "holes 2 and 3 overlap or touch"},
      {"same hole twice", outer, {square(2, 2, 3), square(2, 2, 3)}, "holes 1 and 2 overlap or touch"},
      {"hole in a hole", outer, {square(1, 1, 8), square(3, 3, 2)}, "holes 1 and 2 overlap or touch"},
      {"holes sharing an edge", outer, {square(1, 1, 2), square(3, 1, 2)}, "holes 1 and 2 overlap or touch"},
      {"round holes overlapping", outer,
       {*geometry::Polygon::circle(4, 5, 2), *geometry::Polygon::circle(6.5, 5, 1)}, "holes 1 and 2 overlap or touch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto profile = Profile::create(c.outer, c.holes);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().text(), std::string("invalid argument: ") + c.message);
  }

  // Holes close to each other and to the outline, but apart, are accepted;
  // so are round ones and many in a grid.
  std::vector<geometry::Polygon> grid;
  // Centres are 1.1 apart with radius 0.5, leaving 0.1 between neighbours. The grid runs from 0.1
  // to 9.9, so it also stays 0.1 inside the outline.
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) grid.push_back(*geometry::Polygon::circle(0.6 + 1.1 * i, 0.6 + 1.1 * j, 0.5));
  }
  EXPECT_TRUE(Profile::create(outer, std::move(grid)));
  // The first hole spans x from 0.001 to 2.001 and the second starts at 2.002, so a gap of 0.001
  // must be enough on both sides.
  EXPECT_TRUE(Profile::create(outer, {square(0.001, 1, 2), square(2.002, 1, 2)}));
}

TEST(StepModelCreate, NeedsASolid) {
  // An empty list is refused at creation, so a model that exists has at least one solid.
  auto empty = StepModel::create("m", {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "invalid argument: a StepModel must contain at least one solid");
  std::vector<Solid> one;
  one.push_back(*Solid::from_faces(tetrahedron()));
  auto model = StepModel::create("m", std::move(one));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name(), "m");
  EXPECT_EQ(model->solids().size(), 1u);
}

}  // namespace
}  // namespace kolvo::formats
