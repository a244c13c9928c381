/*
 * Checks how engraved art is moved, joined and set along a circle. Small hand-made records go
 * through transform_path_set and append_path_set, and their coordinates, arc senses and tokens are
 * compared with worked values. The arc text tests find each glyph again by its token and judge its
 * place by angle and distance from the circle's centre. A straight-set letter serves as the
 * reference for the curved one.
 */
#include "mark_base/art_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mark_base/arc_text.h"
#include "mark_base/line_font.h"

namespace kolvo::mark_base {
namespace art_transform_test {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;

// An open path: a straight edge, an anticlockwise arc, a chord of a clockwise arc.
Path sample_path() {
  // An edge's arc stands at the index of the vertex it leaves: the arc at index 1 runs from (1,0)
  // to (2,1), both at distance 1 from its centre (1,1).
  return {{{0, 0}, {1, 0}, {2, 1}},
          {EdgeArc::straight(), EdgeArc::arc({1, 1}, false), {{3, 3}, true, EdgeArcKind::Chord}}};
}

Polygon half_disc() {
  // The straight edge runs along the x axis and the arc closes the ring over the top, from (1,0)
  // back to (-1,0). Radius 1 gives an area of pi/2.
  return Polygon::with_arcs({{-1, 0}, {1, 0}}, {EdgeArc::straight(), EdgeArc::arc({0, 0}, false)}).value();
}

ArtRecord sample_record() {
  // Fills both the token lists and all three shape lists, so that one transform exercises each.
  // The tokens 3 and -1 differ, so a swap between the two lists would show.
  ArtRecord r;
  r.paths = {sample_path()};
  r.path_tokens = {3};
  r.polygons = {Polygon::rect(0, 0, 1, 1).value()};
  r.areas = {half_disc()};
  r.area_tokens = {-1};
  return r;
}

TEST(TransformPathSet, MirrorInvertsArcSensesRotationKeepsThem) {
  struct Case {
    const char* what;
    Affine t;
    bool inverted;
  };
  const double c = std::cos(0.3), s = std::sin(0.3);
  // The determinant (first times fourth minus second times third entry) decides the expected
  // sense: it is -1 for the mirror, 1 for the rotation and 0 for the last case. Only the negative
  // one inverts arcs.
  const Case cases[] = {
      {"mirror about the y axis", {-1, 0, 0, 1, 0, 0}, true},
      {"rotation with offset", {c, -s, s, c, 5, -2}, false},
      {"zero determinant", {1, 1, 1, 1, 0, 0}, false},
  };
  const ArtRecord in = sample_record();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto out = transform_path_set(in, k.t);
    ASSERT_TRUE(out.has_value()) << out.error().message;
    const Path& p = out->paths.at(0);
    ASSERT_EQ(p.vertices.size(), 3u);
    // Compared without tolerance: the transform must give the very values that Affine::apply
    // gives.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.vertices[i], k.t.apply(in.paths[0].vertices[i]));
    EXPECT_EQ(p.arcs[0], EdgeArc::straight());
    EXPECT_EQ(p.arcs[1].kind, EdgeArcKind::Arc);
    EXPECT_EQ(p.arcs[1].centre, k.t.apply({1, 1}));
    EXPECT_EQ(p.arcs[1].clockwise, k.inverted);
    // A chord stays a straight piece: transforming must not turn it back into a curve.
    EXPECT_EQ(p.arcs[2].kind, EdgeArcKind::Chord);
    // The sample chord starts clockwise, the opposite of the arc before it, hence the negation.
    // Its sense is carried along although it is drawn straight.
    EXPECT_EQ(p.arcs[2].clockwise, !k.inverted);
    ASSERT_EQ(out->areas.size(), 1u);
    EXPECT_EQ(out->areas[0].edge_arcs().at(1).clockwise, k.inverted);
    // Vertex 2 of the unit square is the corner (1,1).
    EXPECT_EQ(out->polygons.at(0).vertices().at(2), k.t.apply({1, 1}));
    EXPECT_EQ(out->path_tokens, in.path_tokens);
    EXPECT_EQ(out->area_tokens, in.area_tokens);
  }
  EXPECT_EQ(in, sample_record());  // the input is not changed
}

TEST(TransformPolygon, MirroredHalfDiscKeepsItsArea) {
  auto out = transform_polygon(half_disc(), {-1, 0, 0, 1, 0, 0});
  ASSERT_TRUE(out.has_value());
  // Mirroring reverses the ring; with the arc sense inverted the area is the same disc half.
  EXPECT_NEAR(std::fabs(out->signed_area()), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(std::fabs(out->signed_area()), std::fabs(half_disc().signed_area()), 1e-12);
}

TEST(AppendPathSet, SecondRecordsGroupsNeverMergeWithTheFirst) {
  auto record = [](std::vector<std::int32_t> path_tokens, std::vector<std::int32_t> area_tokens) {
    ArtRecord r;
    // The lists are sized from the tokens before those are moved away; in the other order the
    // sizes would be lost. Each token gets one dummy shape, which keeps shapes and tokens
    // parallel.
    r.paths.assign(path_tokens.size(), Path{{{0, 0}}, {EdgeArc::straight()}});
    r.path_tokens = std::move(path_tokens);
    r.areas.assign(area_tokens.size(), Polygon::rect(0, 0, 1, 1).value());
    r.area_tokens = std::move(area_tokens);
    return r;
  };
  struct Case {
    const char* what;
    ArtRecord first, second;
    std::vector<std::int32_t> paths, areas;
  };
  // Tokens of the second record shift by one more than the largest token in either list of the
  // first. In the first case that is 7 + 1, so 0 and 1 become 8 and 9, while -1 stays as it is. In
  // the last case the shift is 2147483647, and 5 is held at that limit.
  const Case cases[] = {
      {"offset past both token lists", record({0, 4}, {7}), record({0, 1, -1}, {}), {0, 4, 8, 9, -1}, {7}},
      {"onto an empty record", ArtRecord{}, record({0, 1}, {2}), {0, 1}, {2}},
      {"first without tokens but with -1", record({-1}, {}), record({0}, {0}), {-1, 0}, {0}},
      {"saturates instead of overflowing", record({2147483646}, {}), record({0, 5}, {}),
       {2147483646, 2147483647, 2147483647}, {}},
  };
  for (const Case& c : cases) {
    ArtRecord out = append_path_set(c.first, c.second);
    EXPECT_EQ(out.path_tokens, c.paths) << c.what;
    EXPECT_EQ(out.area_tokens, c.areas) << c.what;
    EXPECT_EQ(out.paths.size(), c.first.paths.size() + c.second.paths.size()) << c.what;
    EXPECT_EQ(out.areas.size(), c.first.areas.size() + c.second.areas.size()) << c.what;
  }
}

// The middle of a glyph's path points.
Point glyph_middle(const ArtRecord& art, std::int32_t token) {
  // Averages the vertices, not the bounding box. A token that no path carries would leave n at 0
  // and give NaN, which fails the comparisons made with it.
  double sx = 0, sy = 0;
  int n = 0;
  for (std::size_t i = 0; i < art.paths.size(); ++i) {
    if (art.path_tokens[i] != token) continue;
    for (const Point& p : art.paths[i].vertices) {
      sx += p.x;
      sy += p.y;
      ++n;
    }
  }
  return {sx / n, sy / n};
}

// The angle from the circle's centre to the middle of a glyph, in [0, 2pi).
double glyph_angle(const ArtRecord& art, std::int32_t token, Point centre) {
  Point m = glyph_middle(art, token);
  double a = std::atan2(m.y - centre.y, m.x - centre.x);
  // atan2 gives negative angles below the centre. Shifting them by a full turn puts the bottom
  // point at 3pi/2, so bottom angles rise from left to right without a jump.
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

TEST(EngraveArcLine, EmptyAndBlankTextsDrawNothing) {
  EXPECT_TRUE(engrave_arc_line("", 5, 0, 0, 30, false).empty());
  EXPECT_TRUE(engrave_arc_line("   ", 5, 0, 0, 30, true).empty());
}

TEST(EngraveArcLine, TextRunsLeftToRightOnTopAndBottom) {
  const Point c{10, -4};
  ArtRecord top = engrave_arc_line("AB C", 4, c.x, c.y, 40, false);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.path_tokens.front(), 0);
  EXPECT_EQ(top.path_tokens.back(), 2);  // the space takes no token
  // On top the text starts left of the top point, at more than pi/2, and its angles fall as it is
  // read. On the bottom they rise past 3pi/2.
  EXPECT_GT(glyph_angle(top, 0, c), std::numbers::pi / 2);
  EXPECT_GT(glyph_angle(top, 0, c), glyph_angle(top, 1, c));
  EXPECT_LT(glyph_angle(top, 2, c), std::numbers::pi / 2);

  ArtRecord bottom = engrave_arc_line("AB C", 4, c.x, c.y, 40, true);
  EXPECT_LT(glyph_angle(bottom, 0, c), 3 * std::numbers::pi / 2);
  EXPECT_LT(glyph_angle(bottom, 0, c), glyph_angle(bottom, 1, c));
  EXPECT_GT(glyph_angle(bottom, 2, c), 3 * std::numbers::pi / 2);
  // On the bottom the letters stand inside the circle, on the top outside.
  for (std::int32_t token = 0; token < 3; ++token) {
    Point in = glyph_middle(bottom, token), out = glyph_middle(top, token);
    // The margin of 1, a quarter of the letter height, rules out glyphs centred on the circle line
    // itself.
    EXPECT_LT(std::hypot(in.x - c.x, in.y - c.y), 40 - 1) << token;
    EXPECT_GT(std::hypot(out.x - c.x, out.y - c.y), 40 + 1) << token;
  }
}

TEST(EngraveArcLine, OneLetterOnTopSitsUprightAtTheTopPoint) {
  const double h = 5, r = 30, cx = 3, cy = 7;
  ArtRecord arc = engrave_arc_line("H", h, cx, cy, r, false);
  // The same letter set straight with its advance centred on the top point.
  const double w = line_text_width(line_font(), "H", h);
  // stroke_text takes the cap line as its y, so cy + r + h = 42 puts the baseline at 37, the
  // circle's top point.
  ArtRecord straight = flatten_glyph_paths(stroke_text(line_font(), "H", cx - w / 2, cy + r + h, h));
  ASSERT_EQ(arc.paths.size(), straight.paths.size());
  for (std::size_t i = 0; i < arc.paths.size(); ++i) {
    ASSERT_EQ(arc.paths[i].vertices.size(), straight.paths[i].vertices.size());
    for (std::size_t k = 0; k < arc.paths[i].vertices.size(); ++k) {
      EXPECT_NEAR(arc.paths[i].vertices[k].x, straight.paths[i].vertices[k].x, 1e-12);
      EXPECT_NEAR(arc.paths[i].vertices[k].y, straight.paths[i].vertices[k].y, 1e-12);
    }
  }
  // One letter means one group, so every path bears token 0.
  EXPECT_EQ(arc.path_tokens, std::vector<std::int32_t>(arc.paths.size(), 0));
}

}  // namespace
}  // namespace kolvo::mark_base
