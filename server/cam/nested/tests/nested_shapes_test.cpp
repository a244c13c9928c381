// Cut paths read from panel SVG text: which elements qualify, the path-data
// walk, the flags and the enclosing cutouts, and the same ids and end points
// as the SVG reader gives for what the panel SVG writer wrote.
#include "server/cam/nested/nested_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/svg_reader.h"
#include "server/cam/nested/class_tokens.h"
#include "server/cam/nested/tests/panel_fixture.h"
#include "server/cam/nested/text_patterns.h"

namespace kolvo::server {
namespace nested_shapes_test {

using geometry::Point;
using Points = std::vector<Point>;

std::string element(std::string_view class_text, std::string_view d, std::string_view id = "s") {
  return "<path class=\"" + std::string(class_text) + "\" id=\"" + std::string(id) + "\" d=\"" + std::string(d) +
         "\"/>";
}

constexpr const char* kSquare = "M 0 0 L 100 0 L 100 100 L 0 100 Z";

TEST(ReadNestedShapes, ElementsThatQualify) {
  const struct {
    const char* what;
    std::string svg;
    std::size_t shapes;
  } cases[] = {
      {"cut, contour_inside, pocket-fully", element("cut contour_inside pocket-fully", kSquare), 1},
      {"class with a tab between words", element("cut\tcontour_inside", kSquare), 1},
      {"class cutter alone", element("cutter", kSquare), 0},
      {"contour_inside alone", element("contour_inside", kSquare), 0},
      {"CUT is not cut", element("CUT", kSquare), 0},
      {"opening and closing tag", "<path class=\"cut\" id=\"s\" d=\"M 0 0 L 1 0 L 1 1\"></path>", 0},
      {"class in single quotes", "<path class='cut' id=\"s\" d=\"M 0 0 L 1 0 L 1 1\"/>", 0},
      {"no id", "<path class=\"cut\" d=\"M 0 0 L 1 0 L 1 1\"/>", 0},
      {"a > inside an attribute", "<path class=\"cut\" title=\"a>b\" id=\"s\" d=\"M 0 0 L 1 0 L 1 1\"/>", 0},
      {"no tokens in the path data", element("cut", "m h v"), 0},
      {"incomplete group stops the walk", element("cut", "M 0 0 L 10 0 L 10"), 0},
      {"empty text", "", 0},
      {"no path elements", "<svg><rect/></svg>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(read_nested_shapes(c.svg).size(), c.shapes) << c.what;
}

// The window search gives what one search of the whole text with the element
// pattern gives, also where starts crowd before one ">" or the text ends early.
TEST(ReadNestedShapes, SameElementsAsTheWholeTextSearch) {
  const std::string square = element("cut", "M 0 0 L 1 0 L 1 1", "x");
  const std::vector<std::string> texts = {
      "<path<path" + square,
      "<pathx " + square.substr(5),
      "<path class=\"cut\" id=\"a\" d=\"M 0 0 L 1 0 L 1 1\"> " + square,
      square + "<path id=\"no end\"",
      "<path<path<pathology/>" + square + "<path/><path />",
      std::string(10000, '<') + "path" + square,
  };
  for (const std::string& text : texts) {
    std::vector<std::string> whole;
    PatternSearch search(path_element_pattern(), text);
    while (const auto m = search.next()) whole.push_back(std::string(m->whole()));
    std::vector<std::string> ids;
    for (const std::string& e : whole)
      for (const NestedShape& s : read_nested_shapes(e)) ids.push_back(s.id);
    std::vector<std::string> got;
    for (const NestedShape& s : read_nested_shapes(text)) got.push_back(s.id);
    EXPECT_EQ(got, ids) << text.substr(0, 80);
  }
  // Many starts before one ">" stay linear: 200,000 of them read at once.
  std::string crowd;
  for (int i = 0; i < 200000; ++i) crowd += "<path ";
  EXPECT_EQ(read_nested_shapes(crowd + square).size(), 1u);
}

TEST(ReadNestedShapes, SquareWithBothFlags) {
  const std::vector<NestedShape> shapes = read_nested_shapes(element("cut contour_inside pocket-fully", kSquare, "A-cut-0"));
  ASSERT_EQ(shapes.size(), 1u);
  const NestedShape& s = shapes[0];
  EXPECT_EQ(s.id, "A-cut-0");
  EXPECT_EQ(s.vertices, (Points{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  EXPECT_EQ(std::vector<double>({s.min_x, s.min_y, s.max_x, s.max_y}), std::vector<double>({0, 0, 100, 100}));
  EXPECT_TRUE(s.inside);
  EXPECT_TRUE(s.treated_slug);

  const NestedShape outside = read_nested_shapes(element("cut contour_outside", kSquare)).at(0);
  EXPECT_FALSE(outside.inside);
  EXPECT_FALSE(outside.treated_slug);
  for (const char* slug : {"holdtabs", "holdtabs-auto", "pocket-fully"})
    EXPECT_TRUE(read_nested_shapes(element(std::string("cut contour_inside ") + slug, kSquare)).at(0).treated_slug)
        << slug;
  EXPECT_FALSE(read_nested_shapes(element("cut contour_inside holdtabs-autox", kSquare)).at(0).treated_slug);
  EXPECT_FALSE(read_nested_shapes(element("cut contour_outside holdtabs", kSquare)).at(0).treated_slug);
}

TEST(ReadNestedShapes, PathDataRows) {
  const struct {
    const char* d;
    Points want;
  } cases[] = {
      {"M 0 0 A 5 5 0 0 1 10 0 L 10 10 Z", {{0, 0}, {10, 0}, {10, 10}}},
      {"M0,0 L1e1,0 L10,-5.5", {{0, 0}, {10, 0}, {10, -5.5}}},
      // Relative commands are no tokens: their numbers read as absolute pairs.
      {"M 1 1 l 2 0 l 0 2", {{1, 1}, {2, 0}, {0, 2}}},
      // Numbers before any command form pairs; Z's pairs give nothing.
      {"5 6 M 0 0 L 1 0 Z 7 8 L 1 1", {{5, 6}, {0, 0}, {1, 0}, {1, 1}}},
      // A command letter inside a group fails to parse and keeps the command.
      {"M 0 0 L 1 L 2 2 L 3 3", {{0, 0}, {2, 2}, {3, 3}}},
      // H and V are ignored characters: their numbers pair up with the next ones.
      {"M 0 0 H 10 V 10 L 0 10", {{0, 0}, {10, 10}, {0, 10}}},
      // A 1e999 reads as infinity rather than being lost.
      {"M 0 0 L 1e999 0 L 1 1", {{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 1}}},
  };
  for (const auto& c : cases) {
    const std::vector<NestedShape> shapes = read_nested_shapes(element("cut", c.d));
    ASSERT_EQ(shapes.size(), 1u) << c.d;
    EXPECT_EQ(shapes[0].vertices, c.want) << c.d;
  }
}

NestedShape shape(std::string id, Points vertices, bool treated = false) {
  NestedShape s;
  s.id = std::move(id);
  s.vertices = std::move(vertices);
  s.min_x = s.max_x = s.vertices[0].x;
  s.min_y = s.max_y = s.vertices[0].y;
  for (const Point& p : s.vertices) {
    s.min_x = std::min(s.min_x, p.x);
    s.max_x = std::max(s.max_x, p.x);
    s.min_y = std::min(s.min_y, p.y);
    s.max_y = std::max(s.max_y, p.y);
  }
  s.inside = s.treated_slug = treated;
  return s;
}

Points square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(EnclosingCutoutIds, Cases) {
  const NestedShape p = shape("p", square(0, 0, 100, 100), true);
  const struct {
    const char* what;
    std::vector<NestedShape> shapes;
    std::vector<std::string> want;
  } cases[] = {
      {"one enclosed shape", {p, shape("q", square(10, 10, 20, 20))}, {"p"}},
      {"yielded once however many it encloses",
       {p, shape("q", square(10, 10, 20, 20)), shape("r", square(30, 30, 40, 40))},
       {"p"}},
      {"the only enclosed shape has p's id", {p, shape("p", square(10, 10, 20, 20))}, {}},
      {"one vertex outside", {p, shape("q", {{10, 10}, {120, 10}, {10, 20}})}, {}},
      // Bounds touching exactly pass; the vertices on the left edge are
      // inside by the crossing rule, those on the right edge are not.
      {"touching the left edge", {p, shape("q", {{0, 10}, {50, 10}, {0, 20}})}, {"p"}},
      {"touching the right edge", {p, shape("q", {{100, 10}, {50, 10}, {100, 20}})}, {}},
      {"untreated shapes are never yielded",
       {shape("p", square(0, 0, 100, 100)), shape("q", square(10, 10, 20, 20))},
       {}},
      {"a treated shape inside a treated shape",
       {shape("q", square(10, 10, 20, 20), true), p, shape("r", square(12, 12, 14, 14))},
       {"q", "p"}},
      {"an L-shaped cutout does not hold a shape in its notch",
       {shape("p", {{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}}, true),
        shape("q", square(60, 60, 80, 80))},
       {}},
      {"no shapes", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(enclosing_cutout_ids(c.shapes), c.want) << c.what;
}

// Against the plain double loop over every pair, on random shapes that
// include bounds made by hand: NaN, crossed, and equal ids.
TEST(EnclosingCutoutIds, SameAsEveryPairTested) {
  std::mt19937 random(7);
  // Quadrilaterals about random centres, large and small, so that many
  // lie inside others.
  const auto quad = [&] {
    const double cx = random() % 50, cy = random() % 50, r = 1 + random() % 25;
    const auto off = [&] { return (static_cast<double>(random() % 21) - 10) / 10 * r; };
    return Points{{cx - r, cy + off() / 2}, {cx + off() / 2, cy - r}, {cx + r, cy + off() / 2}, {cx + off() / 2, cy + r}};
  };
  std::size_t found = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<NestedShape> shapes;
    for (int i = 0; i < 12; ++i) {
      NestedShape s = shape("s" + std::to_string(random() % 8), quad(), random() % 2 == 0);
      if (random() % 10 == 0) std::swap(s.min_x, s.max_x);
      if (random() % 10 == 0) s.min_x = std::nan("");
      shapes.push_back(std::move(s));
    }
    std::vector<std::string> want;
    for (const NestedShape& p : shapes) {
      if (!p.treated_slug) continue;
      for (const NestedShape& q : shapes) {
        if (p.id == q.id || !(p.min_x <= q.min_x && p.min_y <= q.min_y && q.max_x <= p.max_x && q.max_y <= p.max_y))
          continue;
        if (std::all_of(q.vertices.begin(), q.vertices.end(), [&](Point v) { return inside_even_odd(p.vertices, v); })) {
          want.push_back(p.id);
          break;
        }
      }
    }
    ASSERT_EQ(enclosing_cutout_ids(shapes), want) << "round " << round;
    found += want.size();
  }
  EXPECT_GT(found, 100u) << "the rounds hold enclosures to find";
}

TEST(ReadNestedShapes, AgreesWithTheSvgReaderOnWriterOutput) {
  const std::string svg = testing::writer_panel_svg();
  ASSERT_FALSE(svg.empty());
  const std::vector<NestedShape> shapes = read_nested_shapes(svg);
  auto read = formats::read_svg_shapes(svg);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(read->units_per_mm, 1.0);
  std::map<std::string, Points> reader_points;
  for (const formats::SvgShape& s : read->shapes) {
    if (!s.label) continue;
    reader_points[*s.label] = s.path.vertices;
  }
  std::vector<std::string> ids;
  for (const NestedShape& s : shapes) {
    ids.push_back(s.id);
    ASSERT_TRUE(reader_points.contains(s.id)) << s.id;
    const Points& want = reader_points[s.id];
    // The writer closes with Z; a full circle is two half arcs back to the start.
    Points got = s.vertices;
    if (got.size() > want.size() && got.back() == got.front()) got.pop_back();
    EXPECT_EQ(got, want) << s.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"p0-outline", "p0-cut-0", "p0-cut-1", "p0-cut-2", "p0-cut-3", "p1-outline",
                                      "p2-outline"}))
      << "the engrave path is not cut";
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_TRUE(shapes[i].treated_slug) << shapes[i].id;
  EXPECT_EQ(enclosing_cutout_ids(shapes), std::vector<std::string>{"p0-cut-0"});
}

}  // namespace nested_shapes_test
}  // namespace kolvo::server
