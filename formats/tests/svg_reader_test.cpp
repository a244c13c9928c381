/*
 * Feeds small SVG texts to the reader and checks the shapes, labels, properties, refusals and
 * error texts that come back. Most tests build a document with svg(), read it through read_ok() or
 * error_of(), and compare vertices and edge kinds; a few call the internal helpers directly. In a
 * path, arcs[i] describes the edge from vertex i to vertex i + 1, and there are as many arcs as
 * vertices, so the last entry has no edge of its own. Fitted curves are judged by their distance
 * from the true curve, with 0.011 as the usual bound, because their vertex count is not fixed.
 */
#include "formats/svg_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "formats/svg_reader_internal.h"
#include "geometry/polygon.h"

namespace kolvo::formats {
namespace svg_reader_test {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Point;

// A failed read is recorded but does not stop the test: the caller gets an empty SvgShapes, and a
// following shapes.at(0) then throws instead of reading past the end.
SvgShapes read_ok(const std::string& text) {
  auto shapes = read_svg_shapes(text);
  EXPECT_TRUE(shapes) << (shapes ? "" : shapes.error().text()) << "\n" << text;
  return shapes ? *shapes : SvgShapes{};
}

// A successful read gives "(read)", which matches no error text, so a missing error fails the
// comparison; a test can also ask for "(read)" itself.
std::string error_of(const std::string& text) {
  auto shapes = read_svg_shapes(text);
  return shapes ? "(read)" : shapes.error().text();
}

// The root attributes are appended straight after a closing quote, so a non-empty value has to
// begin with a space. Both parts go in unescaped.
std::string svg(const std::string& body, const std::string& root_attributes = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg'" + root_attributes + ">" + body + "</svg>";
}

std::vector<EdgeArcKind> kinds(const SvgShape& shape) {
  std::vector<EdgeArcKind> out;
  for (const EdgeArc& e : shape.path.arcs) out.push_back(e.kind);
  return out;
}

// The tolerance applies to x and y separately, not to the distance between the points.
void expect_point(Point got, Point want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

// Points along a path: its vertices and, on every arc edge, seven interior
// points of the arc.
std::vector<Point> points_along(const geometry::Path& path) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < path.vertices.size(); ++i) {
    out.push_back(path.vertices[i]);
    // The last arcs entry has no next vertex, so it is skipped before vertices[i + 1] is read.
    if (i + 1 >= path.vertices.size() || !path.arcs[i].is_arc()) continue;
    const Point c = path.arcs[i].centre;
    const Point p0 = path.vertices[i], p1 = path.vertices[i + 1];
    // The radius is taken from the edge's start and the centre. The arc's end is used for its
    // angle alone, so an end that lies off the circle does not show here.
    const double r = std::hypot(p0.x - c.x, p0.y - c.y);
    const double a0 = std::atan2(p0.y - c.y, p0.x - c.x);
    double sweep = std::atan2(p1.y - c.y, p1.x - c.x) - a0;
    // The difference of two atan2 angles can have the wrong sign for the arc's direction, and a
    // full turn corrects it. For a half circle from angle pi to angle 0 that is not clockwise, the
    // difference is -pi and becomes +pi. Clockwise here means a falling angle in the x, y values
    // as stored.
    if (path.arcs[i].clockwise && sweep > 0) sweep -= 2 * M_PI;
    if (!path.arcs[i].clockwise && sweep < 0) sweep += 2 * M_PI;
    // k runs from 1 to 7 because the ends, k = 0 and k = 8, are vertices and are added by the
    // outer loop.
    for (int k = 1; k < 8; ++k) {
      const double a = a0 + sweep * k / 8;
      out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
  }
  return out;
}

// The largest distance (approximately, for a mild ellipse) from the path to
// the axis-aligned ellipse.
double ellipse_deviation(const geometry::Path& path, Point centre, double a, double b) {
  // Dividing by the radii maps the ellipse to the unit circle, where the miss is the distance from
  // 1; the smaller radius turns it back into a length. With a = 10 and b = 5, the point (0, 5.01)
  // gives 1.002 and so 0.01. Along the longer axis the figure comes out smaller than the true
  // distance.
  double worst = 0;
  for (const Point& v : points_along(path)) {
    const double dx = (v.x - centre.x) / a;
    const double dy = (v.y - centre.y) / b;
    worst = std::max(worst, std::abs(std::hypot(dx, dy) - 1) * std::min(a, b));
  }
  return worst;
}

// --- the document: view box, size, scale ------------------------------------

TEST(SvgReader, ViewBoxAndScale) {
  // Without a view box the width gives no scale: 100 mm wide, and x = 10 still reads as 10 mm.
  SvgShapes plain = read_ok(svg("<rect x='10' y='0' width='5' height='5'/>", " width='100mm'"));
  EXPECT_EQ(plain.units_per_mm, 1);
  EXPECT_EQ(plain.width_mm, 100);
  expect_point(plain.shapes.at(0).path.vertices[0], {10, 0});

  // 200 units across 100 mm make 2 units per millimetre, so x = 100 lands at 50.
  SvgShapes halved = read_ok(svg("<line x1='100' y1='0' x2='0' y2='0'/>", " viewBox='0 0 200 100' width='100mm'"));
  EXPECT_EQ(halved.units_per_mm, 2);
  expect_point(halved.shapes.at(0).path.vertices[0], {50, 0});

  // Without a width and height the size comes from the view box, at one unit per millimetre. The
  // box origin is subtracted from each point, so (0, 0) lands at (-10, -20).
  SvgShapes moved = read_ok(svg("<line x1='10' y1='20' x2='0' y2='0'/>", " viewBox='10 20 100 50'"));
  EXPECT_EQ(moved.width_mm, 100);
  EXPECT_EQ(moved.height_mm, 50);
  EXPECT_EQ(moved.units_per_mm, 1);
  expect_point(moved.shapes.at(0).path.vertices[0], {0, 0});
  expect_point(moved.shapes.at(0).path.vertices[1], {-10, -20});

  // A transform on the root acts inside the view-box translation.
  SvgShapes root_transform =
      read_ok("<svg viewBox='10 0 100 100' transform='scale(2)'><line x1='10' y1='0' x2='0' y2='0'/></svg>");
  // Scaling first gives 10 * 2 - 10 = 10. Translating first would give (10 - 10) * 2 = 0.
  expect_point(root_transform.shapes.at(0).path.vertices[0], {10, 0});

  // Only the width sets the scale; 96 user units per inch without a unit.
  SvgShapes inch = read_ok(svg("", " viewBox='0 0 200 100' width='100'"));
  // A width of 100 without a unit is 100 * 25.4 / 96 = 26.458 mm, so 200 units give about 7.56
  // units per millimetre. The height of the box plays no part.
  EXPECT_NEAR(inch.units_per_mm, 200 / 26.458333333333332, 1e-12);
  SvgShapes none = read_ok(svg(""));
  EXPECT_EQ(none.width_mm, 0);
  EXPECT_EQ(none.units_per_mm, 1);
}

TEST(SvgReader, ViewBoxForms) {
  // Commas, blanks and mixtures of the two separate the numbers, and whatever follows the fourth
  // number is ignored.
  for (std::string box : {"0,0,100,100", "0, 0, 100, 100", "0 , 0 , 100 , 100", " 0 0 100 100 ", "0 0 100 100 9",
                          "0 0 100 100,"}) {
    SvgShapes shapes = read_ok(svg("", " viewBox='" + box + "'"));
    EXPECT_EQ(shapes.width_mm, 100) << box;
  }
  // A box with too few numbers, or a blank one, is treated as absent and is no error. The failures
  // below have all four fields, but one is unusable.
  EXPECT_EQ(read_ok(svg("", " viewBox='0 0 100'")).width_mm, 0);
  EXPECT_EQ(read_ok(svg("", " viewBox='   '")).width_mm, 0);
  const struct {
    std::string box;
    std::string message;
  } failures[] = {
      {"0,,100,100", "invalid argument: For input string: \"\""},
      {"0 0 0 10", "invalid argument: SVG viewBox has non-positive dimensions"},
      {"0 0 10 -1", "invalid argument: SVG viewBox has non-positive dimensions"},
      {"0 0 NaN 10", "invalid argument: SVG viewBox contains invalid values (NaN or Infinity)"},
      {"0 0 abc 10", "invalid argument: For input string: \"abc\""},
  };
  for (const auto& f : failures) EXPECT_EQ(error_of(svg("", " viewBox='" + f.box + "'")), f.message) << f.box;
  EXPECT_EQ(error_of(svg("", " width='1.2.3mm'")), "invalid argument: For input string: \"1.2.3\"");
}

// The line in the message is that of the mismatched end tag, here the second, after the line feed.
TEST(SvgReader, MarkupErrorsKeepTheirKindAndLine) {
  auto shapes = read_svg_shapes("<svg>\n<g></svg>");
  ASSERT_FALSE(shapes);
  EXPECT_EQ(shapes.error().kind, SvgErrorKind::Parse);
  EXPECT_EQ(shapes.error().text(),
            "Failed to parse SVG markup: line 2: ill-formed document: expected `</g>`, but `</svg>` was found");
  EXPECT_EQ(error_of(""), "Failed to parse SVG markup: line 1: the root element is missing");
}

// --- the walk ---------------------------------------------------------------

TEST(SvgReader, WalkOrderSkipsAndRefusals) {
  // The names match without regard to case, as "clippath" and "DEFS" show. Such a container is
  // passed over with its content, and it is not listed as unsupported either.
  std::string hidden;
  for (std::string name : {"defs", "clipPath", "clippath", "mask", "marker", "symbol", "pattern", "DEFS"}) {
    hidden += "<" + name + "><rect width='1' height='1'/></" + name + ">";
  }
  SvgShapes skipped = read_ok(svg(hidden));
  EXPECT_TRUE(skipped.shapes.empty());
  EXPECT_TRUE(skipped.unsupported.empty());

  // Shapes come out in document order, whatever their depth. The line under display:none is read
  // like the others and keeps the style among its properties, so hiding it is left to the caller.
  SvgShapes order = read_ok(svg(
      "<g><rect id='A' width='1' height='1'/></g><g><circle id='B' r='1'/></g><rect id='C' width='1' height='1'/>"
      "<g style='display:none'><line id='D'/></g>"));
  std::vector<std::string> labels;
  for (const auto& s : order.shapes) labels.push_back(s.label.value_or("-"));
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "B", "C", "D"}));

  SvgShapes refused = read_ok(svg(
      "<g id='G'><text id=' title '><rect width='1' height='1'/></text></g><foreignObject/><image name='pic'/>"
      "<svg:use xmlns:svg='x'/>"));
  EXPECT_TRUE(refused.shapes.empty());
  // Four refusals and no shape: the rect inside the text element is not read on its own, because a
  // refused element takes its subtree with it. Names are reported without their prefix, so svg:use
  // becomes use.
  ASSERT_EQ(refused.unsupported.size(), 4u);
  EXPECT_EQ(refused.unsupported[0].name, "text");
  EXPECT_EQ(refused.unsupported[0].label, "title");
  EXPECT_EQ(refused.unsupported[0].own_label, "title");
  EXPECT_EQ(refused.unsupported[1].name, "foreignObject");
  EXPECT_FALSE(refused.unsupported[1].label);
  EXPECT_EQ(refused.unsupported[2].label, "pic");
  EXPECT_EQ(refused.unsupported[3].name, "use");

  // The element label falls back to the groups; the own label never does.
  SvgShapes grouped = read_ok(svg("<g id='G'><image/></g>"));
  ASSERT_EQ(grouped.unsupported.size(), 1u);
  EXPECT_EQ(grouped.unsupported[0].label, "G");
  EXPECT_FALSE(grouped.unsupported[0].own_label);
  // Elements are numbered in document order from 0, so svg is 0, g is 1 and image is 2.
  EXPECT_EQ(grouped.unsupported[0].element, 2u);
}

TEST(SvgReader, CoordinateLimits) {
  // The limit is inclusive: exactly 100000 reads, and 100000.1 is refused.
  EXPECT_EQ(read_ok(svg("<line x1='100000' y1='0' x2='0' y2='0'/>")).shapes.size(), 1u);
  EXPECT_EQ(error_of(svg("<line x1='100000.1' y1='0' x2='0' y2='0'/>")),
            "invalid argument: SVG coordinate exceeds maximum (100000.0 mm limit): x=100000.1, y=0.0");
  // The message rounds coordinates to one decimal, so -123456.78 is shown as -123456.8, and it
  // names both coordinates although y alone is too large.
  EXPECT_EQ(error_of(svg("<line x1='-0.5' y1='-123456.78' x2='0' y2='0'/>")),
            "invalid argument: SVG coordinate exceeds maximum (100000.0 mm limit): x=-0.5, y=-123456.8");
  // 1e400 overflows to infinity, which gets its own message before the size limit is considered.
  EXPECT_EQ(error_of(svg("<line x1='1e400'/>")), "invalid argument: SVG contains invalid coordinates (NaN or Infinity)");
  // The centre lies within the limit, but the right end at 99999 + 5 does not, so the check has to
  // cover the outline and not just the attributes.
  EXPECT_NE(error_of(svg("<ellipse cx='99999' cy='0' rx='5' ry='2'/>")).find("SVG coordinate exceeds maximum"),
            std::string::npos);
  // A shape before the failing one is discarded with the whole read.
  EXPECT_EQ(error_of(svg("<rect width='1' height='1'/><line y2='-1e400'/>")),
            "invalid argument: SVG contains invalid coordinates (NaN or Infinity)");
}

// --- transforms, curve analysis, properties, labels -----------------------------

TEST(SvgReader, TransformLists) {
  // The rightmost function acts first: in translate(10) rotate(90) the point (1, 0) turns to (0,
  // 1) and then moves to (10, 1). Functions with unknown names, too few numbers, the wrong case or
  // no closing bracket are skipped, and the rest of the list still applies. So translate(1) ,
  // foo(3) scale(2) takes (1, 0) to (2, 0) and then to (3, 0).
  const struct {
    std::string transform;
    Point from, to;
  } cases[] = {
      {"translate(10) rotate(90)", {1, 0}, {10, 1}},
      {"rotate(90 10 10)", {10, 0}, {20, 10}},
      {"rotate(90 10 10)", {20, 10}, {10, 20}},
      {"rotate(90 10)", {1, 0}, {0, 1}},
      {"scale(2)", {1, 3}, {2, 6}},
      {"scale(2, 3)", {1, 1}, {2, 3}},
      {"matrix(1 0 0 1 5)", {1, 1}, {1, 1}},
      {"matrix(1,2,3,4,5,6)", {1, 1}, {9, 12}},
      {"Rotate(45)", {1, 0}, {1, 0}},
      {"translate (5, 6)", {0, 0}, {5, 6}},
      {"translate(5,6", {0, 0}, {0, 0}},
      {"xrotate(90)", {1, 0}, {0, 1}},
      {"skewX(45)", {0, 1}, {1, 1}},
      {"skewY(45)", {1, 0}, {1, 1}},
      {"translate(1) , foo(3) scale(2)", {1, 0}, {3, 0}},
      {"scale()", {1, 2}, {1, 2}},
      {"\xC3\xA9scale(2)", {1, 2}, {2, 4}},
  };
  for (const auto& c : cases) {
    const Point got = parse_transform_list(c.transform).apply(c.from);
    // Sines and cosines of degree angles are not exact, so a small tolerance is needed where whole
    // numbers are expected.
    EXPECT_NEAR(got.x, c.to.x, 1e-12) << c.transform;
    EXPECT_NEAR(got.y, c.to.y, 1e-12) << c.transform;
  }
  // The element's own transform acts first, then the group's.
  SvgShapes nested = read_ok(svg("<g transform='translate(10 0)'><line transform='scale(2)' x1='1' y1='0' x2='0' y2='0'/></g>"));
  // Scaling first gives 1 * 2 + 10 = 12; the other order would give 22.
  expect_point(nested.shapes.at(0).path.vertices[0], {12, 0});
}

TEST(SvgReader, CurveMappingAnalysis) {
  // The sampling tolerance is a quarter of the output tolerance divided by the matrix's scale:
  // 0.01 / 4 / 2 = 0.00125. Sampling happens before the matrix is applied, so an enlarging matrix
  // calls for finer samples.
  const CurveMapping scaled = CurveMapping::create({2, 0, 0, 2, 0, 0}, 0.01);
  EXPECT_TRUE(scaled.is_similarity);
  EXPECT_FALSE(scaled.mirrors);
  EXPECT_DOUBLE_EQ(scaled.sampling_tolerance, 0.01 / 8);
  // A reflection still maps circles to circles, so it stays a similarity; mirrors records that arc
  // directions have to be reversed.
  const CurveMapping flipped = CurveMapping::create({1, 0, 0, -1, 0, 0}, 0.01);
  EXPECT_TRUE(flipped.is_similarity);
  EXPECT_TRUE(flipped.mirrors);
  // A shear turns circles into ellipses, so arcs cannot be carried over as they are.
  EXPECT_FALSE(CurveMapping::create({1, 0, 0.5, 1, 0, 0}, 0.01).is_similarity);
  EXPECT_FALSE(CurveMapping::create({0, 0, 0, 0, 0, 0}, 0.01).is_similarity);
  // A zero matrix has no scale to divide by, so the plain quarter of the tolerance is used, which
  // avoids a division by zero.
  EXPECT_DOUBLE_EQ(CurveMapping::create({0, 0, 0, 0, 0, 0}, 0.01).sampling_tolerance, 0.0025);
}

TEST(SvgReader, Properties) {
  // Returns a copy of the properties, since the shapes they belong to end with the lambda.
  const auto properties_of = [](const std::string& attributes) {
    SvgShapes shapes = read_ok(svg("<line " + attributes + "/>"));
    return shapes.shapes.at(0).properties;
  };
  // Declarations in the style attribute become properties of their own, without comments and
  // without a final !important. The raw style attribute stays as well, while transform is left out
  // because it has already acted on the geometry.
  SvgProperties p = properties_of("style='fill: Red !important; /* x */ stroke:blue' transform='scale(1)'");
  EXPECT_EQ(p["fill"], "Red");
  EXPECT_EQ(p["stroke"], "blue");
  EXPECT_EQ(p.count("transform"), 0u);
  EXPECT_EQ(p.count("style"), 1u);

  // A declaration with an empty name or an empty value is dropped, and the ones after it are still
  // read.
  p = properties_of("style='fill:;;stroke:red;:x;y:'");
  EXPECT_EQ(p.count("fill"), 0u);
  EXPECT_EQ(p.count(""), 0u);
  EXPECT_EQ(p.count("y"), 0u);
  EXPECT_EQ(p["stroke"], "red");

  // A comment that is not closed is not removed: its opening marks become part of the next name.
  p = properties_of("style='fill:red; /* stroke:blue'");
  EXPECT_EQ(p["fill"], "red");
  EXPECT_EQ(p["/* stroke"], "blue");

  // Attribute names keep their case while names inside style are lowered, so Fill and fill end up
  // as two entries. Namespace declarations are not properties.
  p = properties_of("Fill='a' style='FILL:b' xmlns:x='u'");
  EXPECT_EQ(p["Fill"], "a");
  EXPECT_EQ(p["fill"], "b");
  EXPECT_EQ(p.count("xmlns:x"), 0u);

  // The priority mark is removed when it stands at the very end of the value, in any case and with
  // blanks allowed after the exclamation mark. With an x behind it, the whole value stays as
  // written.
  p = properties_of("style='stroke: red !IMPORTANT x; fill: blue ! important '");
  EXPECT_EQ(p["stroke"], "red !IMPORTANT x");
  EXPECT_EQ(p["fill"], "blue");
  p = properties_of("style='stroke: red !IMPORTANT; fill: blue !ImPortant'");
  EXPECT_EQ(p["stroke"], "red");
  EXPECT_EQ(p["fill"], "blue");

  // Nearer groups replace outer ones; the element replaces all groups; the
  // root svg contributes nothing.
  SvgShapes merged = read_ok("<svg fill='root'><g fill='outer' stroke='s'><g style='fill:inner'>"
                             "<line opacity='1'/></g></g></svg>");
  // The reference points into merged, which therefore has to stay a named variable; a reference
  // into the temporary result of read_ok would dangle.
  const SvgProperties& m = merged.shapes.at(0).properties;
  EXPECT_EQ(m.at("fill"), "inner");
  EXPECT_EQ(m.at("stroke"), "s");
  EXPECT_EQ(m.at("opacity"), "1");
}

TEST(SvgReader, LabelsAndGroups) {
  // A shape's own label wins, trimmed, and a blank id falls through to name. Without one, the
  // labels of its groups are joined from the outside in, giving "A/B". In a group inkscape:label
  // beats data-name, and data-a beats data-b although data-b is written first.
  SvgShapes shapes = read_ok(svg(
      "<g id='A'><g inkscape:label='B'><line/><line id='  own '/><line id='  ' name='nm'/></g></g>"
      "<g data-name='x' inkscape:label='y'><line/></g>"
      "<g data-b='z' data-a='x'><line/></g>"
      "<g><line/></g>"));
  ASSERT_EQ(shapes.shapes.size(), 6u);
  EXPECT_EQ(shapes.shapes[0].label, "A/B");
  EXPECT_EQ(shapes.shapes[1].label, "own");
  EXPECT_EQ(shapes.shapes[2].label, "nm");
  EXPECT_EQ(shapes.shapes[3].label, "y");
  EXPECT_EQ(shapes.shapes[4].label, "x");
  EXPECT_FALSE(shapes.shapes[5].label);

  // Groups are listed outermost first. Their keys count groups in document order whether or not
  // they have a label, so the unlabelled fifth group is g4, and shapes of one group share its key.
  ASSERT_EQ(shapes.shapes[0].groups.size(), 2u);
  EXPECT_EQ(shapes.shapes[0].groups[0], (SvgGroupRef{"g0", "A"}));
  EXPECT_EQ(shapes.shapes[0].groups[1], (SvgGroupRef{"g1", "B"}));
  EXPECT_EQ(shapes.shapes[2].groups[1].key, "g1");
  EXPECT_EQ(shapes.shapes[3].groups[0].key, "g2");
  EXPECT_EQ(shapes.shapes[5].groups[0], (SvgGroupRef{"g4", std::nullopt}));

  // A nested svg ends the group search and is a plain container.
  SvgShapes nested = read_ok(svg("<g id='out'><svg viewBox='0 0 1 1' width='1000'><line/></svg></g>"));
  EXPECT_TRUE(nested.shapes.at(0).groups.empty());
  EXPECT_FALSE(nested.shapes.at(0).label);
}

TEST(SvgReader, CaseAndBlankHelpers) {
  // Case folding covers more than ASCII, and the two texts may differ in byte length, so comparing
  // sizes first would give wrong answers.
  EXPECT_TRUE(eq_ignore_case("SVG", "svg"));
  EXPECT_TRUE(eq_ignore_case("\xC5\xBFvg", "svg"));  // long s upper-cases to S
  EXPECT_FALSE(eq_ignore_case("svgs", "svg"));
  // An empty text is blank. The ideographic space U+3000 counts as blank, while the no-break
  // spaces U+00A0 and U+2007 do not.
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\x1C\xE3\x80\x80"));
  EXPECT_FALSE(is_blank("\xC2\xA0"));
  EXPECT_FALSE(is_blank("\xE2\x80\x87"));
}

// --- basic shapes -----------------------------------------------------------

TEST(SvgReader, Rectangles) {
  // A rect without area is left out silently; it is neither an error nor an unsupported element.
  EXPECT_TRUE(read_ok(svg("<rect width='0' height='5'/>")).shapes.empty());
  SvgShapes plain = read_ok(svg("<rect width='10' height='5'/>"));
  const SvgShape& r = plain.shapes.at(0);
  EXPECT_TRUE(r.closed);
  // A closed shape repeats its first vertex at the end, so four corners make five vertices and
  // five edge entries.
  EXPECT_EQ(r.path.vertices, (std::vector<Point>{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));
  EXPECT_EQ(kinds(r), std::vector<EdgeArcKind>(5, EdgeArcKind::Straight));

  SvgShapes exact = read_ok(svg("<rect width='10' height='4' rx='2' ry='2'/>"));
  const SvgShape& e = exact.shapes.at(0);
  // The radius is half the height, so the vertical sides have no length and are left out: two
  // corner arcs meet at (10, 2) and two at (0, 2). That leaves six edges and the closing entry.
  EXPECT_EQ(e.path.vertices, (std::vector<Point>{{2, 0}, {8, 0}, {10, 2}, {8, 4}, {2, 4}, {0, 2}, {2, 0}}));
  using K = EdgeArcKind;
  EXPECT_EQ(kinds(e), (std::vector<K>{K::Straight, K::Arc, K::Arc, K::Straight, K::Arc, K::Arc, K::Straight}));
  EXPECT_FALSE(e.path.arcs[1].clockwise);
  expect_point(e.path.arcs[1].centre, {8, 2});

  // A missing ry takes the value of rx, so the corners are circular and stay exact. Eight corner
  // ends and the repeated start make nine vertices.
  SvgShapes rx_only = read_ok(svg("<rect width='20' height='20' rx='2'/>"));
  EXPECT_EQ(rx_only.shapes.at(0).path.vertices.size(), 9u);  // four straight sides, four exact corners

  // The reflection reverses the direction of the corner arcs, which are not clockwise in the plain
  // rect above.
  SvgShapes mirrored = read_ok(svg("<rect width='10' height='10' rx='2' transform='scale(1,-1)'/>"));
  for (const EdgeArc& edge : mirrored.shapes.at(0).path.arcs) {
    if (edge.is_arc()) {
      EXPECT_TRUE(edge.clockwise);
    }
  }

  // Radii that differ after clamping (5 against 3), or a skewed matrix: fitted.
  for (std::string element : {"<rect width='10' height='6' rx='20'/>",
                              "<rect width='10' height='10' rx='2' transform='skewX(10)'/>"}) {
    SvgShapes fitted = read_ok(svg(element));
    ASSERT_EQ(fitted.shapes.size(), 1u) << element;
    const auto& path = fitted.shapes[0].path;
    // The fit may move points by its tolerance, but the ends have to meet almost exactly, or the
    // outline would no longer be closed.
    expect_point(path.vertices.front(), path.vertices.back(), 1e-12);
    EXPECT_EQ(path.arcs.back().kind, EdgeArcKind::Straight);
  }
  const SvgShapes clamped = read_ok(svg("<rect width='10' height='6' rx='20'/>"));
  const auto& fitted = clamped.shapes.at(0).path;
  double max_x = 0;
  // Arc interiors are included because the outermost point of a fitted corner can lie between two
  // vertices.
  for (const Point& v : points_along(fitted)) max_x = std::max(max_x, v.x);
  EXPECT_NEAR(max_x, 10, 0.011);
}

TEST(SvgReader, CirclesAndEllipses) {
  SvgShapes scaled = read_ok(svg("<circle cx='1' cy='1' r='5' transform='scale(2)'/>"));
  const SvgShape& c = scaled.shapes.at(0);
  // The centre (1, 1) and radius 5 scale to (2, 2) and 10, so the vertices lie at x = 12 and x =
  // -8. Two half circles are needed: a single arc from a point back to itself would not tell a
  // full turn from none.
  EXPECT_EQ(c.path.vertices, (std::vector<Point>{{12, 2}, {-8, 2}, {12, 2}}));
  EXPECT_EQ(kinds(c), (std::vector<EdgeArcKind>{EdgeArcKind::Arc, EdgeArcKind::Arc, EdgeArcKind::Straight}));
  EXPECT_FALSE(c.path.arcs[0].clockwise);
  EXPECT_TRUE(c.closed);

  SvgShapes stretched = read_ok(svg("<circle r='5' transform='scale(2, 1)'/>"));
  const auto& ellipse = stretched.shapes.at(0).path;
  // Unequal scaling makes an ellipse of radii 10 and 5, which two arcs cannot describe, so more
  // than the circle's three vertices are expected.
  EXPECT_GT(ellipse.vertices.size(), 3u);
  EXPECT_LT(ellipse_deviation(ellipse, {0, 0}, 10, 5), 0.011);

  // A zero, negative or missing radius draws nothing and is no error.
  for (std::string none : {"<circle r='0'/>", "<circle r='-1'/>", "<ellipse rx='3' ry='0'/>", "<ellipse rx='3'/>"}) {
    EXPECT_TRUE(read_ok(svg(none)).shapes.empty()) << none;
  }
  // An ellipse of equal radii is still sampled and fitted, within the tolerance.
  SvgShapes round = read_ok(svg("<ellipse cx='50' cy='20' rx='30' ry='30'/>"));
  EXPECT_LT(ellipse_deviation(round.shapes.at(0).path, {50, 20}, 30, 30), 0.011);
  // An ellipse far too small to see is left out.
  EXPECT_TRUE(read_ok(svg("<ellipse rx='0.001' ry='0.002'/>")).shapes.empty());
}

TEST(SvgReader, LinesAndPolygons) {
  // A line without length keeps both its vertices and counts as open.
  SvgShapes line = read_ok(svg("<line x1='1' y1='2' x2='1' y2='2'/>"));
  EXPECT_EQ(line.shapes.at(0).path.vertices.size(), 2u);
  EXPECT_FALSE(line.shapes.at(0).closed);

  SvgShapes shapes = read_ok(svg("<polygon points='0,0 10,0 10,10'/><polygon points='0,0 10,0 10,10 0,0'/>"
                                 "<polyline points='0,0 10,0 10,10'/><polygon points='0 0 10'/>"
                                 "<polyline points='0 0 10 10 5'/>"));
  // Five elements give four shapes, because "0 0 10" holds just one whole point. A polygon gets
  // its first point added at the end unless it is already there, so the first two both have four
  // vertices. An odd number at the end is ignored, as the last polyline shows.
  ASSERT_EQ(shapes.shapes.size(), 4u);
  EXPECT_EQ(shapes.shapes[0].path.vertices.size(), 4u);
  expect_point(shapes.shapes[0].path.vertices[3], {0, 0});
  EXPECT_EQ(shapes.shapes[1].path.vertices.size(), 4u);
  EXPECT_EQ(shapes.shapes[2].path.vertices.size(), 3u);
  EXPECT_FALSE(shapes.shapes[2].closed);
  EXPECT_EQ(shapes.shapes[3].path.vertices.size(), 2u);
  for (const auto& s : shapes.shapes) EXPECT_EQ(s.path.arcs.size(), s.path.vertices.size());
}

TEST(SvgReader, ShapeNumbersIgnoreUnits) {
  // Units are cut off without converting, so 10mm and 10% are both 10. A final line break, written
  // here as a character reference, is tolerated.
  for (std::string value : {"10", "10mm", "10px", "10%", "10mm&#10;", " 10 "}) {
    EXPECT_EQ(shape_number(read_xml_document("<rect width='" + value + "'/>")->element(0), "width"), 10) << value;
  }
  // Text that is no number gives 0 and no error, so a rect with such a width vanishes. A space
  // after the unit is enough for that.
  for (std::string value : {"10mm ", "abc", ""}) {
    EXPECT_EQ(shape_number(read_xml_document("<rect width='" + value + "'/>")->element(0), "width"), 0) << value;
  }
}

// --- path data --------------------------------------------------------------

std::vector<SvgShape> path_shapes(const std::string& d, const std::string& extra = "") {
  // The data stands between single quotes and so cannot contain one; extra has to begin with a
  // space. The id P is what the label checks below look for.
  return read_ok(svg("<path id='P' d='" + d + "'" + extra + "/>")).shapes;
}

TEST(SvgReader, PathLinesAndSubpaths) {
  auto square = path_shapes("M 0 0 L 10 0 L 10 10 Z");
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].path.vertices, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  EXPECT_EQ(kinds(square[0]), std::vector<EdgeArcKind>(4, EdgeArcKind::Straight));
  EXPECT_TRUE(square[0].closed);

  // A subpath counts as closed when its end comes close enough to its start, even without Z: a gap
  // of 0.005 closes and 0.02 does not. The end keeps its own coordinates and is not moved onto the
  // start.
  EXPECT_TRUE(path_shapes("M 0 0 L 10 0 L 0 0").at(0).closed);
  auto near = path_shapes("M 0 0 L 10 0 L 0.005 0");
  EXPECT_TRUE(near.at(0).closed);
  expect_point(near[0].path.vertices.back(), {0.005, 0});
  EXPECT_FALSE(path_shapes("M 0 0 L 10 0 L 0.02 0").at(0).closed);

  // Further pairs after a move are lines, relative ones after m: (10, 10) plus (20, 0) plus (0,
  // 20).
  EXPECT_EQ(path_shapes("m 10 10 20 0 0 20").at(0).path.vertices,
            (std::vector<Point>{{10, 10}, {30, 10}, {30, 30}}));
  auto moves = path_shapes("M 0 0 M 5 5 L 6 6");
  // A move that draws nothing leaves no shape behind.
  ASSERT_EQ(moves.size(), 1u);
  expect_point(moves[0].path.vertices[0], {5, 5});
  // Data without a first move starts at the origin.
  EXPECT_EQ(path_shapes("L 10 0").at(0).path.vertices, (std::vector<Point>{{0, 0}, {10, 0}}));
  auto two = path_shapes("M0,0 L10 0 Z L 0 10");
  // Z returns the current point to the start of the subpath, so the line after it begins a second
  // shape at (0, 0). Further shapes of one element get a numbered label to keep them apart.
  ASSERT_EQ(two.size(), 2u);
  expect_point(two[1].path.vertices[0], {0, 0});
  EXPECT_EQ(two[0].label, "P");
  EXPECT_EQ(two[1].label, "P-1");
  EXPECT_EQ(path_shapes("M 1 1 h 5 v 5 H 0 V 0").at(0).path.vertices,
            (std::vector<Point>{{1, 1}, {6, 1}, {6, 6}, {0, 6}, {0, 0}}));
  // No separator is needed where a sign or a second point starts a number: 1.5.5 is (1.5, 0.5),
  // which takes (1, -2) to (2.5, -1.5).
  EXPECT_EQ(path_shapes("M1-2l1.5.5").at(0).path.vertices, (std::vector<Point>{{1, -2}, {2.5, -1.5}}));

  // A cubic needs six numbers; with two the command is dropped, and the lone move gives no shape.
  EXPECT_TRUE(path_shapes("M 0 0 C 10 0").empty());
  EXPECT_TRUE(path_shapes("   ").empty());
  EXPECT_TRUE(path_shapes("garbage").empty());
  EXPECT_TRUE(read_ok(svg("<path/>")).shapes.empty());
}

TEST(SvgReader, PathArcs) {
  auto half = path_shapes("M 0 0 A 10 10 0 0 1 20 0");
  ASSERT_EQ(half.size(), 1u);
  // The chord of 20 is the full diameter, so the centre is its midpoint and one exact arc is
  // enough.
  EXPECT_EQ(half[0].path.vertices, (std::vector<Point>{{0, 0}, {20, 0}}));
  EXPECT_EQ(half[0].path.arcs[0].kind, EdgeArcKind::Arc);
  EXPECT_FALSE(half[0].path.arcs[0].clockwise);
  expect_point(half[0].path.arcs[0].centre, {10, 0});

  // A mirroring transform and the sweep flag each reverse the direction on their own, which is why
  // both cases end up clockwise.
  auto flipped = path_shapes("M 0 0 A 10 10 0 0 1 20 0", " transform='scale(1,-1)'");
  EXPECT_TRUE(flipped.at(0).path.arcs[0].clockwise);
  auto other_sweep = path_shapes("M 0 0 A 10 10 0 0 0 20 0");
  EXPECT_TRUE(other_sweep.at(0).path.arcs[0].clockwise);

  auto stretched = path_shapes("M 0 0 A 10 10 0 0 1 20 0", " transform='scale(2,1)'");
  EXPECT_GT(stretched.at(0).path.vertices.size(), 2u);
  expect_point(stretched[0].path.vertices.back(), {40, 0}, 1e-9);
  for (const Point& v : stretched[0].path.vertices) {
    // The half circle becomes half an ellipse around (20, 0) with radii 20 and 10; the factor 10
    // turns the relative miss into millimetres.
    EXPECT_LT(std::abs(std::hypot((v.x - 20) / 20, v.y / 10) - 1) * 10, 0.011);
  }

  // An arc with a zero radius is drawn as a straight line.
  EXPECT_EQ(kinds(path_shapes("M 0 0 A 0 10 0 0 1 20 0").at(0)),
            (std::vector<EdgeArcKind>{EdgeArcKind::Straight, EdgeArcKind::Straight}));
  // An arc that ends where it starts adds nothing, unlike a line element without length, which is
  // kept.
  EXPECT_TRUE(path_shapes("M 5 5 A 10 10 0 0 1 5 5").empty());

  auto enlarged = path_shapes("M 0 0 A 1 1 0 0 1 20 0");
  // A radius of 1 cannot span a chord of 20, so it grows to 10, the smallest that can, and the
  // centre lies in the middle.
  expect_point(enlarged.at(0).path.arcs[0].centre, {10, 0}, 1e-9);

  // Large-arc and sweep flags pick the centre: 3/4 of a circle of radius 10.
  auto large = path_shapes("M 0 0 A 10 10 0 1 0 10 10");
  // Two circles of radius 10 pass through (0, 0) and (10, 10), with centres (0, 10) and (10, 0).
  // The sweep flag is 0 in both paths, so the large-arc flag alone decides between them.
  expect_point(large.at(0).path.arcs[0].centre, {0, 10}, 1e-9);
  auto small = path_shapes("M 0 0 A 10 10 0 0 0 10 10");
  expect_point(small.at(0).path.arcs[0].centre, {10, 0}, 1e-9);
  // Flags written together: 0 1 read as "01", one number.
  EXPECT_EQ(path_shapes("M 0 0 A 10 10 0 01 20 0").size(), 0u);
}

TEST(SvgReader, PathBeziers) {
  // The reflected control point of T after Q: the curve's peak lies on the
  // other side of the axis, as (30, -10) makes it.
  auto smooth = path_shapes("M 0 0 Q 10 10 20 0 T 40 0");
  // A quadratic reaches half the height of its control point, so heights of 10 and -10 give peaks
  // of 5 and -5.
  double min_y = 0, max_y = 0;
  for (const Point& v : points_along(smooth.at(0).path)) {
    min_y = std::min(min_y, v.y);
    max_y = std::max(max_y, v.y);
  }
  EXPECT_NEAR(max_y, 5, 0.011);
  EXPECT_NEAR(min_y, -5, 0.011);
  expect_point(smooth[0].path.vertices.back(), {40, 0});

  // T after C uses the current point: a straight segment to (20, 0).
  auto after_cubic = path_shapes("M 0 0 C 0 10 10 10 10 0 T 20 0");
  for (const Point& v : after_cubic.at(0).path.vertices) {
    // Only the part after the joint at x = 10 is tested. Reflecting the cubic's control point (10,
    // 10) would give (10, -10) and bend this part below the axis.
    if (v.x > 10 + 1e-9) {
      EXPECT_NEAR(v.y, 0, 1e-9);
    }
  }
  // S reflects the cubic control point: a symmetric wave.
  auto wave = path_shapes("M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0");
  // The reflected control point is (10, -10). With both control points at -10 the curve reaches
  // three quarters of that at its middle, -7.5.
  double low = 0;
  for (const Point& v : points_along(wave.at(0).path)) low = std::min(low, v.y);
  EXPECT_NEAR(low, -7.5, 0.011);

  // The fitted curve stays within the tolerance of the true cubic.
  auto cubic = path_shapes("M 0 0 C 0 30 40 30 40 0");
  const auto& vertices = cubic.at(0).path.vertices;
  EXPECT_GT(vertices.size(), 2u);
  for (const Point& v : vertices) {
    double best = 1e9;
    // Finds the nearest of 20001 points on the true curve by trying them all. The curve moves at
    // most 90 mm per unit of t, so the points are at most 0.0045 mm apart and the sampling adds
    // very little to the distance found.
    for (int i = 0; i <= 20000; ++i) {
      const double t = i / 20000.0, u = 1 - t;
      // The start (0, 0) contributes nothing: x comes from the last two control points at 40, y
      // from the middle two at 30.
      const Point b{3 * u * t * t * 40 + t * t * t * 40, 3 * u * u * t * 30 + 3 * u * t * t * 30};
      best = std::min(best, std::hypot(b.x - v.x, b.y - v.y));
    }
    EXPECT_LT(best, 0.011);
  }
}

TEST(SvgReader, PathCoordinatesAreChecked) {
  EXPECT_EQ(error_of(svg("<path d='M 0 0 L 200000 0'/>")),
            "invalid argument: SVG coordinate exceeds maximum (100000.0 mm limit): x=200000.0, y=0.0");
  EXPECT_EQ(error_of(svg("<path d='M 0 0 L NaN 0'/>")), "(read)");  // NaN is no number in path data
  EXPECT_EQ(error_of(svg("<path d='M 0 0 L 1e400 0'/>")),
            "invalid argument: SVG contains invalid coordinates (NaN or Infinity)");
}

// A few bytes asking for millions of samples: an elliptical arc whose radius
// or page scale puts it far outside the bound, or a Bézier curve with a far
// control point, is refused before it is sampled, while a huge radius over a
// short chord stays a short arc and a curve whose control points lie past
// the bound but which itself stays within it reads.
TEST(SvgReader, ArcBoundsAreCheckedBeforeSampling) {
  // Unlike svg(), this puts in the space before the size attributes itself.
  const auto doc = [](const std::string& size, const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' " + size + ">" + body + "</svg>";
  };
  // The box 1e-310 units wide is refused for its scale: about 0.26 mm divided by 1e-310 exceeds
  // the largest double.
  const struct {
    std::string text;
    std::string message;
  } refused[] = {
      {doc("width='100mm' height='100mm' viewBox='0 0 100 100'", "<path d='M 0 0 A 1e12 1e12 0 1 1 10 0'/>"),
       "SVG coordinate exceeds maximum"},
      {doc("width='100mm' height='100mm' viewBox='0 0 100 100'", "<ellipse cx='0' cy='0' rx='1e12' ry='5e11'/>"),
       "SVG coordinate exceeds maximum"},
      {doc("width='1' height='1' viewBox='0 0 1e-310 1'", "<path d='M 0 0 A 1 2 0 1 1 1 0'/>"),
       "SVG page scale is out of range"},
      {doc("width='100mm' height='100mm' viewBox='0 0 100 100'", "<path d='M 0 0 C 1e22 0 0 0 10 10'/>"),
       "SVG coordinate exceeds maximum"},
      {doc("width='100mm' height='100mm' viewBox='0 0 100 100'", "<path d='M 0 0 Q 1e22 -1e22 10 10 T 20 0'/>"),
       "SVG coordinate exceeds maximum"},
      {doc("width='-10mm' height='10mm'", "<rect width='1' height='1'/>"), "SVG width and height must not be negative"},
      {doc("width='10mm' height='-1'", "<rect width='1' height='1'/>"), "SVG width and height must not be negative"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    const auto start = std::chrono::steady_clock::now();
    const std::string message = error_of(c.text);
    // Searches for a part of the text, because the full message also carries a prefix and may
    // carry the coordinates.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // a hang guard only
  }
  // A near-straight arc of a huge radius between close points reads.
  SvgShapes flat = read_ok(doc("width='100mm' height='100mm' viewBox='0 0 100 100'",
                               "<path d='M 0 0 A 1e9 2e9 30 0 1 50 0'/>"));
  ASSERT_EQ(flat.shapes.size(), 1u);
  // Over a chord of 50 mm an arc with radii this large bows by less than a millionth of a
  // millimetre, so its vertices have to lie on the axis for any practical purpose.
  for (const Point& p : flat.shapes[0].path.vertices) EXPECT_LT(std::abs(p.y), 0.01);
  // Control points at 300,000 mm; the curve itself peaks near 86,600 mm.
  SvgShapes loop = read_ok(doc("width='100mm' height='100mm' viewBox='0 0 100 100'",
                               "<path d='M 0 0 C 0 300000 0 -300000 0 0'/>"));
  ASSERT_EQ(loop.shapes.size(), 1u);
  // The curve's height is 900000 * t(1 - t)(1 - 2t), which is largest near t = 0.21. Its control
  // points are therefore no measure of whether it stays within the limit.
  double peak = 0;
  for (const Point& p : loop.shapes[0].path.vertices) peak = std::max(peak, std::abs(p.y));
  EXPECT_GT(peak, 80000);  // the fitted vertices, not the curve's own peak
  EXPECT_LE(peak, 100000);
}

}  // namespace
}  // namespace kolvo::formats

namespace kolvo::formats {
namespace svg_reader_test {

TEST(SvgReader, InheritedCopiesAreCapped) {
  // Two properties and one group per line: the third line passes a cap of 8.
  const auto document = read_xml_document("<svg><g id='a' fill='b'><line/><line/><line/></g></svg>");
  ASSERT_TRUE(document);
  // The budget is lowered by hand so that a small document can exhaust it. Each line takes 3: 8
  // falls to 5 and then to 2, which is too little for the third. The message still names the
  // regular limit, not the 8 set here.
  SvgReadContext context;
  context.inherited_left = 8;
  const geometry::Path path{{{0, 0}, {1, 0}}, {EdgeArc::straight(), EdgeArc::straight()}};
  // The second argument is the element's number: svg is 0, g is 1, and the lines are 2 to 4.
  EXPECT_TRUE(context.push_shape(*document, 2, path, false));
  EXPECT_TRUE(context.push_shape(*document, 3, path, false));
  const SvgStatus third = context.push_shape(*document, 4, path, false);
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().text(), "invalid argument: SVG shapes inherit more than 16777216 properties and groups in all");
  // The refused shape has not been added, so the list still holds the two earlier ones.
  EXPECT_EQ(context.shapes.size(), 2u);
}

TEST(SvgReader, AReadStopsAtItsVertexCap) {
  // Two triangles of four vertices each (the closing one included).
  const std::string two = svg("<path d='M0 0 L1 0 L1 1 Z'/><path d='M2 0 L3 0 L3 1 Z'/>");
  const auto whole = read_svg_shapes(two);
  ASSERT_TRUE(whole) << whole.error().text();
  // The cap is taken from a first read, here 8 vertices. Reading with exactly that number succeeds
  // and with one less fails, so the cap is inclusive and counts over the whole document, not per
  // shape.
  std::size_t vertices = 0;
  for (const SvgShape& shape : whole->shapes) vertices += shape.path.vertices.size();
  EXPECT_TRUE(read_svg_shapes(two, vertices));
  const auto over = read_svg_shapes(two, vertices - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, SvgErrorKind::InvalidArgument);
  EXPECT_EQ(over.error().message, kSvgVertexCapText);
}

TEST(SvgReader, ManyAttributesInOneTag) {
  std::string tag = "<svg";
  // With this many names, comparing each with those before it would take about 1.25 billion
  // comparisons, so a slow duplicate check is felt in the test's running time.
  for (int k = 0; k < 50000; ++k) tag += " a" + std::to_string(k) + "='1'";
  auto document = read_xml_document(tag + "/>");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->element(0).attributes.size(), 50000u);
  // Positions count from the name, one byte after the '<'.
  EXPECT_EQ(read_xml_document(tag + " a17='2'/>").error().text(),
            "line 1: position " + std::to_string(tag.size()) + ": duplicated attribute, previous declaration at position " +
                std::to_string(tag.find(" a17='")));
}

}  // namespace
}  // namespace kolvo::formats
