/*
 * Builds small solids, writes them through StepModel::to_step() and checks the text in three ways:
 * by exact fragments, by reading it back with StepGeometry, and against golden files. The helpers
 * faceted() and extruded() make the solids, while write() returns the raw result for failing cases
 * and written() gives the text for successful ones. Geometry checks meet in expect_sound(), which
 * compares each solid's shell with a volume worked out by hand or from the profile's area. Several
 * tests also rely on the order in which entities are written, so a change in that order breaks
 * them even if the geometry stays right.
 */
#include "formats/step_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "formats/tests/golden.h"
#include "formats/tests/step_reader.h"

namespace kolvo::formats {
namespace step_writer_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using testing_support::StepGeometry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// The corner of a unit cube, with volume 1/6. Each face is listed counter-clockwise as seen from
// outside; the first, in the plane z = 0, has its normal pointing down.
std::vector<Face> tetrahedron() {
  return {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
}

// A w by h by d block with one corner at the origin. Faces are wound to look outwards like those
// of tetrahedron(), which the positive volume in expect_sound() depends on.
std::vector<Face> box(double w, double h, double d) {
  return {
      {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}}, {{0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}},
      {{0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}}, {{0, h, 0}, {0, h, d}, {w, h, d}, {w, h, 0}},
      {{0, 0, 0}, {0, 0, d}, {0, h, d}, {0, h, 0}}, {{w, 0, 0}, {w, h, 0}, {w, h, d}, {w, 0, d}},
  };
}

// For input that must be accepted. A refusal is recorded with its error text, but the check does
// not return, so value() is still called.
Solid faceted(std::vector<Face> faces) {
  auto solid = Solid::from_faces(std::move(faces));
  EXPECT_TRUE(solid) << (solid ? "" : solid.error().text());
  return std::move(solid).value();
}

// With the default frame the profile lies in the xy plane and is extruded along z. Both steps are
// expected to succeed, so tests of writer errors need input that passes Profile::create and
// Solid::extrude.
Solid extruded(Polygon outer, std::vector<Polygon> holes, double thickness, Vec3 origin = {}, Vec3 x_dir = {1, 0, 0},
               Vec3 z_dir = {0, 0, 1}) {
  auto profile = Profile::create(std::move(outer), std::move(holes));
  EXPECT_TRUE(profile) << (profile ? "" : profile.error().text());
  auto solid = Solid::extrude(std::move(profile).value(), origin, x_dir, z_dir, thickness);
  EXPECT_TRUE(solid) << (solid ? "" : solid.error().text());
  return std::move(solid).value();
}

// Only to_step() may fail here; creating the model has to work. The result is returned unopened so
// that a test can look at the error.
StepResult<std::string> write(std::string name, Solid solid) {
  std::vector<Solid> solids;
  solids.push_back(std::move(solid));
  auto model = StepModel::create(std::move(name), std::move(solids));
  EXPECT_TRUE(model);
  return model->to_step();
}

// Returns an empty string on failure, so the searches that follow fail in the ordinary way instead
// of reading a missing value.
std::string written(std::string name, Solid solid) {
  auto text = write(std::move(name), std::move(solid));
  EXPECT_TRUE(text) << (text ? "" : text.error().text());
  return text ? *text : std::string();
}

// Moves on by one character after each hit, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A plate whose outer ring bulges out in a three-quarter arc (more than half
// a turn, so the sweep sign and the cylinder sense matter).
Polygon bulging_plate() {
  // The arc goes from (40, 20) to (50, 30) about (50, 20) with radius 10, from 180 degrees through
  // 270 and 0 to 90. The straight outline encloses 1750 and the arc adds about 285.6, so the area
  // is about 2035.6.
  return *Polygon::with_arcs({{0, 0}, {40, 0}, {40, 20}, {50, 30}, {50, 40}, {0, 40}},
                             {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::arc({50, 20}, false),
                              EdgeArc::straight(), EdgeArc::straight(), EdgeArc::straight()});
}

// Ids from 1 without gaps, every reference to an entity written earlier, each
// shell closed with consistently oriented faces, and the expected volume.
void expect_sound(const std::string& text, const std::vector<double>& volumes) {
  StepGeometry step(text);
  const auto breps = step.of_type("MANIFOLD_SOLID_BREP");
  // Volumes are matched to solids in file order, so the counts must agree before the loop indexes
  // both.
  ASSERT_EQ(breps.size(), volumes.size());
  for (std::size_t i = 0; i < breps.size(); ++i) {
    SCOPED_TRACE("solid " + std::to_string(i + 1));
    step.expect_edges_paired(breps[i]);
    // Expects positive volumes, as the tolerance is relative. A shell turned wholly inside out
    // still has its edges paired, but its volume is negative and fails here. Flattening a full
    // circle into 2048 steps loses only about 1.6 parts in a million, far below the tolerance.
    EXPECT_NEAR(step.volume(breps[i]), volumes[i], 1e-4 * volumes[i]);
  }
}

TEST(StepWriter, HeaderAndContexts) {
  const std::string text = written("box", faceted(box(1, 1, 1)));
  // The text up to "#8=" is fixed, so the seven shared entities come first and the first solid
  // starts at id 8, which ExtrudedRectangle relies on.
  const std::string start =
      "ISO-10303-21;\n"
      "HEADER;\n"
      "FILE_DESCRIPTION((''),'2;1');\n"
      "FILE_NAME('box','',(''),(''),'lib-vinch','','');\n"
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
      "ENDSEC;\n"
      "DATA;\n"
      "#1=APPLICATION_CONTEXT('automotive design');\n"
      "#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n"
      "#3=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
      "#4=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
      "#5=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
      "#6=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.0E-6),#3,'distance_accuracy_value','confusion accuracy');\n"
      "#7=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#6))"
      "GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#4,#5))REPRESENTATION_CONTEXT('',''));\n"
      "#8=";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_TRUE(text.ends_with("\nENDSEC;\nEND-ISO-10303-21;\n"));
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(StepWriter, NamesDoubleTheirApostrophes) {
  // A solid whose name is not set takes the model's name in PRODUCT.
  Solid unnamed = faceted(tetrahedron());
  const std::string text = written("Bob's", std::move(unnamed));
  EXPECT_NE(text.find("FILE_NAME('Bob''s','',"), std::string::npos);
  EXPECT_NE(text.find("PRODUCT('Bob''s','Bob''s','',(#"), std::string::npos);

  Solid named = faceted(tetrahedron());
  named.name = "it's";
  EXPECT_NE(written("m", std::move(named)).find("PRODUCT('it''s','it''s','',(#"), std::string::npos);

  Solid empty_name = faceted(tetrahedron());
  // An empty name that was set explicitly is kept and does not fall back to the model's name "m".
  empty_name.name = "";
  EXPECT_NE(written("m", std::move(empty_name)).find("PRODUCT('','','',(#"), std::string::npos);
}

// A STEP string carries printable ASCII only and treats a backslash as the
// start of an escape directive, so names outside that set are encoded.
TEST(StepWriter, NamesAreEncodedAsStepStrings) {
  struct Case {
    std::string name;
    const char* body;
  };
  const Case cases[] = {
      {"C:\\parts\\lid", "C:\\\\parts\\\\lid"},
      {"K\u00e4stchen 20\u00d710", "K\\X2\\00E4\\X0\\stchen 20\\X2\\00D7\\X0\\10"},
      {"tab\there", "tab\\X2\\0009\\X0\\here"},
      {"\U0001F600", "\\X4\\0001F600\\X0\\"},
      {"bad\xff", "bad\\X2\\FFFD\\X0\\"},
      {"it's ~", "it''s ~"},
  };
  for (const Case& c : cases) {
    const std::string text = written(c.name, faceted(tetrahedron()));
    const std::string body(c.body);
    EXPECT_NE(text.find("FILE_NAME('" + body + "','',"), std::string::npos) << c.body;
    EXPECT_NE(text.find("PRODUCT('" + body + "','" + body + "','',(#"), std::string::npos) << c.body;
    for (char ch : text) {
      // Where char is signed, bytes above 0x7F would be negative, so the range is tested on the
      // unsigned value. The whole file is scanned, not just the names.
      const auto byte = static_cast<unsigned char>(ch);
      ASSERT_TRUE(ch == '\n' || (byte >= 0x20 && byte <= 0x7E)) << c.body;
    }
  }
}

TEST(StepWriter, FacetedSolidSharesVerticesAndEdges) {
  const std::string text = written("t", faceted(tetrahedron()));
  StepGeometry step(text);
  // Four triangles have 12 sides, and each edge serves two of them, which leaves 6 edges. Without
  // sharing there would be 12 edge curves and 12 vertices.
  EXPECT_EQ(step.count("LINE"), 6u);
  EXPECT_EQ(step.count("EDGE_CURVE"), 6u);
  EXPECT_EQ(step.count("VERTEX_POINT"), 4u);
  EXPECT_EQ(step.count("ADVANCED_FACE"), 4u);
  const auto oriented = step.of_type("ORIENTED_EDGE");
  ASSERT_EQ(oriented.size(), 12u);
  std::map<std::uint32_t, int> seen;
  int forward = 0;
  for (std::uint32_t id : oriented) {
    const bool sense = step.logical(id, 4);
    forward += sense;
    // The first use of an edge runs with it, the second against it.
    EXPECT_EQ(sense, seen[step.ref(id, 3)]++ == 0);
  }
  EXPECT_EQ(forward, 6);
  expect_sound(text, {1.0 / 6});
}

TEST(StepWriter, ExtrudedRectangle) {
  const std::string text = written("r", extruded(*Polygon::rect(0, 0, 4, 3), {}, 2));
  StepGeometry step(text);
  // Four corners at the bottom and four at the top, joined by 4 + 4 + 4 edges; the six planes are
  // four sides and two caps.
  EXPECT_EQ(step.count("VERTEX_POINT"), 8u);
  EXPECT_EQ(step.count("EDGE_CURVE"), 12u);
  EXPECT_EQ(step.count("PLANE"), 6u);
  EXPECT_EQ(step.count("CIRCLE"), 0u);
  const auto faces = step.faces_of(step.of_type("MANIFOLD_SOLID_BREP").at(0));
  ASSERT_EQ(faces.size(), 6u);
  // The first 16 entities of the solid are the vertices: point, vertex point.
  for (std::uint32_t id = 8; id < 24; id += 2) {
    EXPECT_EQ(step.at(id).type, "CARTESIAN_POINT");
    EXPECT_EQ(step.at(id + 1).type, "VERTEX_POINT");
  }
  // The bottom face runs its four edges from the last to the first, reversed.
  const auto bottom_loop = step.refs(step.ref(step.refs(faces[4], 1).at(0), 1), 1);
  ASSERT_EQ(bottom_loop.size(), 4u);
  const auto curves = step.of_type("EDGE_CURVE");
  // Edge curves are written in groups of three for each side of the profile, with the bottom one
  // first, hence the indexes 0, 3, 6 and 9.
  const std::uint32_t bottom_edges[] = {curves[0], curves[3], curves[6], curves[9]};
  for (int i = 0; i < 4; ++i) {
    // Pairs the first loop entry with the last edge: for i = 0 that is bottom_edges[3], which is
    // curves[9].
    EXPECT_EQ(step.ref(bottom_loop[i], 3), bottom_edges[3 - i]);
    EXPECT_FALSE(step.logical(bottom_loop[i], 4));
  }
  // The bottom plane faces down, the top up.
  EXPECT_EQ(step.point(step.ref(step.ref(step.ref(faces[4], 2), 1), 2)), (Vec3{0, 0, -1}));
  // Goes from face to plane to placement to axis. The four side faces come first, so the caps are
  // faces 4 and 5.
  EXPECT_EQ(step.point(step.ref(step.ref(step.ref(faces[5], 2), 1), 2)), (Vec3{0, 0, 1}));
  expect_sound(text, {24});
}

TEST(StepWriter, DiscAndRoundHoleSenses) {
  const std::string disc = written("d", extruded(*Polygon::circle(0, 0, 5), {}, 1));
  StepGeometry d(disc);
  // The circle is made of four quarter arcs, each giving one circle at the bottom, one at the top
  // and one cylinder face.
  EXPECT_EQ(d.count("CIRCLE"), 8u);
  EXPECT_EQ(d.count("CYLINDRICAL_SURFACE"), 4u);
  for (std::uint32_t id : d.of_type("EDGE_CURVE")) {
    if (d.at(d.ref(id, 3)).type == "CIRCLE") {
      // Index 4 of an edge curve says whether it runs with its circle; the arcs of an outer ring
      // do.
      EXPECT_TRUE(d.logical(id, 4));
    }
  }
  for (std::uint32_t id : d.of_type("ADVANCED_FACE")) {
    if (d.at(d.ref(id, 2)).type == "CYLINDRICAL_SURFACE") {
      // Index 3 of a face says whether its normal agrees with the surface's. A cylinder's normal
      // points away from its axis, which is also out of the material of a disc.
      EXPECT_TRUE(d.logical(id, 3));
    }
  }
  expect_sound(disc, {kPi * 25});

  // A circle of two half arcs, as the clip engine can return one.
  const Polygon halves = *Polygon::with_arcs({{2, 0}, {-2, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::arc({0, 0}, false)});
  const std::string two = written("two", extruded(halves, {}, 3));
  EXPECT_EQ(StepGeometry(two).count("CYLINDRICAL_SURFACE"), 2u);
  expect_sound(two, {kPi * 4 * 3});

  const std::string holed = written("h", extruded(*Polygon::rect(-10, -10, 20, 20), {*Polygon::circle(0, 0, 5)}, 1));
  StepGeometry h(holed);
  for (std::uint32_t id : h.of_type("EDGE_CURVE")) {
    if (h.at(h.ref(id, 3)).type == "CIRCLE") {
      // The same Polygon::circle now bounds a hole, so its arcs are run against their circles.
      EXPECT_FALSE(h.logical(id, 4));
    }
  }
  for (std::uint32_t id : h.of_type("ADVANCED_FACE")) {
    if (h.at(h.ref(id, 2)).type == "CYLINDRICAL_SURFACE") {
      // Around a hole the material lies outside the cylinder, so the face's normal points towards
      // the axis, against the surface's.
      EXPECT_FALSE(h.logical(id, 3));
    }
  }
  EXPECT_EQ(h.count("FACE_BOUND"), 2u);  // one in each cap
  // Four flat sides, four cylinder sides and two caps each have one outer bound; the hole's loops
  // in the caps are counted separately above.
  EXPECT_EQ(h.count("FACE_OUTER_BOUND"), 4u + 4u + 2u);
  expect_sound(holed, {400 - kPi * 25});
}

TEST(StepWriter, ColourBlock) {
  Solid plain = faceted(tetrahedron());
  EXPECT_EQ(written("m", std::move(plain)).find("COLOUR_RGB"), std::string::npos);

  Solid coloured = faceted(tetrahedron());
  coloured.colour = Rgb{0.5, 0.25, 1};
  const std::string text = written("m", std::move(coloured));
  const std::size_t shape = text.find("SHAPE_DEFINITION_REPRESENTATION(");
  // The whole number 1 must appear as 1.0, since a STEP real needs its decimal point.
  const std::size_t colour = text.find("COLOUR_RGB('',0.5,0.25,1.0)");
  ASSERT_NE(colour, std::string::npos);
  EXPECT_GT(colour, shape);
  StepGeometry step(text);
  const char* chain[] = {"COLOUR_RGB", "FILL_AREA_STYLE_COLOUR", "FILL_AREA_STYLE", "SURFACE_STYLE_FILL_AREA",
                         "SURFACE_SIDE_STYLE", "SURFACE_STYLE_USAGE", "PRESENTATION_STYLE_ASSIGNMENT", "STYLED_ITEM",
                         "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION"};
  const std::uint32_t first = step.of_type("COLOUR_RGB").at(0);
  // The nine entities have consecutive ids, each after those it refers to, so the chain starts
  // with the colour and ends with the representation.
  for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(step.at(first + i).type, chain[i]);
  // The styled item ties the style assignment just before it to the solid's brep, in that order of
  // reference.
  EXPECT_EQ(step.at(first + 7).refs, (std::vector<std::uint32_t>{first + 6, step.of_type("MANIFOLD_SOLID_BREP")[0]}));
  // Ids run from 1, so the entity count equals the last id; nothing may follow the colour block.
  EXPECT_EQ(step.entities().size(), first + 8);
}

TEST(StepWriter, ZeroLengthExtrudedEdgeFails) {
  // The point (4, 0) is given twice. The polygon, profile and extrusion accept it, and the error
  // appears only when the writer needs a direction for the edge between the two.
  Solid solid = extruded(*Polygon::create({{0, 0}, {4, 0}, {4, 0}, {0, 3}}), {}, 1);
  auto text = write("z", std::move(solid));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "invalid argument: cannot normalize a zero-length vector");
}

TEST(StepWriter, RefusesNonFiniteNumbers) {
  struct Case {
    const char* name;
    Solid solid;
    const char* number;
  };
  std::vector<Case> cases;
  // Solid::extrude lets these numbers through, so it is the writer that has to refuse them.
  cases.push_back({"NaN direction", extruded(*Polygon::rect(0, 0, 1, 1), {}, 1, {}, {kNaN, 0, 0}), "NaN"});
  cases.push_back({"NaN origin", extruded(*Polygon::rect(0, 0, 1, 1), {}, 1, {0, kNaN, 0}), "NaN"});
  // (polygons themselves refuse infinite vertices, so an infinite point comes from the frame)
  cases.push_back({"infinite origin", extruded(*Polygon::rect(0, 0, 1, 1), {}, 1, {HUGE_VAL, 0, 0}), "inf"});
  Solid coloured = faceted(tetrahedron());
  // Colours are covered by the same refusal as the geometry, here on a solid whose shape is fine.
  coloured.colour = Rgb{0.5, kNaN, 0};
  cases.push_back({"NaN colour", std::move(coloured), "NaN"});
  // Finite input whose frame points overflow.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Solid> solids;
    // A good solid goes first, so the "solid 2" in the message shows that the count starts at 1
    // and names the solid at fault.
    solids.push_back(faceted(tetrahedron()));
    solids.push_back(std::move(c.solid));
    auto text = StepModel::create("bad", std::move(solids))->to_step();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), std::string("invalid argument: solid 2 has a non-finite number: ") + c.number);
  }
}

TEST(StepWriter, GoldenBox) {
  const std::string text = written("box", faceted(box(30, 20, 10)));
  // The geometry is checked before the golden text, so a failure there tells a broken shape from a
  // mere change of formatting.
  expect_sound(text, {6000});
  testing_support::expect_matches_golden("box.step", text);
}

TEST(StepWriter, GoldenExtrudedProfileWithHole) {
  // A tilted frame, so the placement arithmetic shows in the numbers.
  const std::string text = written(
      "plate", extruded(bulging_plate(), {*Polygon::circle(15, 20, 6)}, 6, {100, 0, 5}, {0, 1, 0}, {1, 0, 0}));
  // The hole of radius 6 removes 36 pi, leaving about 1922.5, or about 11535 for a thickness of 6.
  // Moving and turning the frame does not alter the volume.
  const double area = bulging_plate().signed_area() - kPi * 36;
  expect_sound(text, {area * 6});
  testing_support::expect_matches_golden("plate.step", text);
}

TEST(StepWriter, GoldenColouredAssembly) {
  Solid base = extruded(*Polygon::rect(0, 0, 60, 40), {}, 3);
  base.name = "base";
  base.colour = Rgb{0.8, 0.6, 0.4};
  Solid side = extruded(*Polygon::rect(0, 0, 60, 20), {}, 3, {0, 0, 0}, {1, 0, 0}, {0, -1, 0});
  side.name = "side's";
  // One third has no finite decimal form, so the golden file also fixes how such a number is
  // written.
  side.colour = Rgb{0.2, 0.3, 1.0 / 3};
  std::vector<Solid> solids;
  solids.push_back(std::move(base));
  solids.push_back(std::move(side));
  auto model = StepModel::create("tray", std::move(solids));
  ASSERT_TRUE(model);
  auto text = model->to_step();
  ASSERT_TRUE(text);
  // In the order the solids were added: 60 x 40 x 3 and 60 x 20 x 3.
  expect_sound(*text, {7200, 3600});
  // The bracket and quote in the search text keep longer names such as PRODUCT_DEFINITION out of
  // the count, which is one product for each solid.
  EXPECT_EQ(occurrences(*text, "PRODUCT('"), 2u);
  testing_support::expect_matches_golden("tray.step", *text);
}

}  // namespace
}  // namespace kolvo::formats
