#include "mark/engraved_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "mark_base/line_font.h"

namespace kolvo::mark {
namespace engraved_scale_test {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;

struct Tick {
  double x0, y0, x1, y1;
  double length() const { return std::hypot(x1 - x0, y1 - y0); }
};

struct Box {
  double lo = 1e300, hi = -1e300, ylo = 1e300, yhi = -1e300;
  void add(Point p) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
    ylo = std::min(ylo, p.y);
    yhi = std::max(yhi, p.y);
  }
  double cx() const { return (lo + hi) / 2; }
  double cy() const { return (ylo + yhi) / 2; }
};

std::vector<Tick> ticks_of(const mark_base::ArtRecord& art) {
  std::vector<Tick> ticks;
  for (std::size_t i = 0; i < art.paths.size(); ++i) {
    if (art.path_tokens[i] != -1) continue;
    const auto& v = art.paths[i].vertices;
    EXPECT_EQ(v.size(), 2u);
    ticks.push_back({v[0].x, v[0].y, v[1].x, v[1].y});
  }
  return ticks;
}

// One box per glyph token (labels' strokes carry their glyph's token).
std::map<std::int32_t, Box> glyph_boxes(const mark_base::ArtRecord& art) {
  std::map<std::int32_t, Box> boxes;
  for (std::size_t i = 0; i < art.paths.size(); ++i) {
    if (art.path_tokens[i] == -1) continue;
    for (Point p : art.paths[i].vertices) boxes[art.path_tokens[i]].add(p);
  }
  return boxes;
}

Box box_of(const std::map<std::int32_t, Box>& boxes) {
  Box all;
  for (const auto& [token, b] : boxes) {
    all.add({b.lo, b.ylo});
    all.add({b.hi, b.yhi});
  }
  return all;
}

// The glyph count a decimal label draws (every digit has strokes).
std::size_t digits(std::int64_t n) { return std::to_string(n).size(); }

LinearScale mm_scale(double length, double label_height = 3.0) {
  LinearScale s;
  s.length = length;
  s.label_height = label_height;
  return s;
}

TEST(LinearScale, MillimetreScaleTicksAndLabels) {
  LinearScale s = mm_scale(100);
  s.ticks_up = true;
  auto art = linear_scale_paths(s, 0, 0);
  ASSERT_TRUE(art) << art.error().message;
  std::vector<Tick> ticks = ticks_of(*art);
  ASSERT_EQ(ticks.size(), 101u);
  for (int i = 0; i <= 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(ticks[i].x0, i);
    EXPECT_DOUBLE_EQ(ticks[i].y0, 0.0);
    const double want = i % 10 == 0 ? 4.0 : (i % 5 == 0 ? 2.5 : 1.5);
    EXPECT_DOUBLE_EQ(ticks[i].y1, want);
  }
  // Labels 0 … 10: eleven labels, twelve glyphs; above the long ticks with a 1 mm gap.
  auto glyphs = glyph_boxes(*art);
  EXPECT_EQ(glyphs.size(), 12u);
  const Box all = box_of(glyphs);
  EXPECT_GE(all.ylo, 5.0 - 1e-9);
  EXPECT_LE(all.yhi, 8.0 + 1e-9);
  // Pinned inside the scale: label 0 starts at 0 and label 10 ends at 100.
  EXPECT_NEAR(all.lo, 0.0, 1e-9);
  EXPECT_NEAR(all.hi, 100.0, 1e-9);
  for (const auto& [token, b] : glyphs) {
    // Every glyph sits near a whole centimetre.
    const double nearest = std::round(b.cx() / 10) * 10;
    EXPECT_LT(std::fabs(b.cx() - nearest), 5.0) << b.cx();
  }

  s.without_zero = true;
  auto no_zero = linear_scale_paths(s, 0, 0);
  ASSERT_TRUE(no_zero);
  auto glyphs1 = glyph_boxes(*no_zero);
  EXPECT_EQ(glyphs1.size(), 11u);
  EXPECT_GT(box_of(glyphs1).lo, 8.0);  // the first label is 1, about x = 10
}

TEST(LinearScale, TickAndLabelCountsAtTheirLimits) {
  struct Case {
    double length;
    bool inches;
    std::size_t ticks;
    std::size_t glyphs;  // labels from 0
  };
  const Case cases[] = {
      {99.9999999995, false, 101, 12},  // the 1e-9 allowance keeps tick and label 100 mm
      {9.99, false, 10, 1},             // ticks 0 … 9, only the label 0
      {50.8, true, 33, 3},              // sixteenths of an inch; labels 0, 1, 2
      {0.0, false, 0, 0},
      {-5.0, false, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LinearScale s = mm_scale(c.length);
    s.inches = c.inches;
    auto art = linear_scale_paths(s, 0, 0);
    ASSERT_TRUE(art) << art.error().message;
    EXPECT_EQ(ticks_of(*art).size(), c.ticks);
    EXPECT_EQ(glyph_boxes(*art).size(), c.glyphs);
  }
  auto last = linear_scale_paths(mm_scale(99.9999999995), 0, 0);
  EXPECT_DOUBLE_EQ(ticks_of(*last).back().x0, 100.0);
}

TEST(LinearScale, InchScaleMarksInchesAndHalvesAndTheUnit) {
  LinearScale s = mm_scale(50.8);
  s.inches = true;
  s.with_unit = true;
  auto art = linear_scale_paths(s, 0, 0);
  ASSERT_TRUE(art);
  std::vector<Tick> ticks = ticks_of(*art);
  ASSERT_EQ(ticks.size(), 33u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ticks[i].x0, 1.5875 * static_cast<double>(i), 1e-9);
    const double want = i % 16 == 0 ? 4.0 : (i % 8 == 0 ? 2.5 : 1.5);
    EXPECT_DOUBLE_EQ(ticks[i].length(), want);
    EXPECT_LE(ticks[i].y1, 0.0);  // ticks down by default
  }
  // Labels 0, 1, 2 and then "in" (two glyphs, the last tokens) centred at 38.1 mm.
  auto glyphs = glyph_boxes(*art);
  ASSERT_EQ(glyphs.size(), 5u);
  auto it = glyphs.end();
  const Box n_glyph = (--it)->second;
  const Box i_glyph = (--it)->second;
  EXPECT_NEAR((i_glyph.lo + n_glyph.hi) / 2, 38.1, 1e-9);
}

TEST(LinearScale, UnitLabelNeedsRoomForOneAndAHalfLabelSteps) {
  struct Case {
    double length;
    bool inches;
    std::size_t glyphs;
  };
  // Labels from 0 plus two glyphs for the unit when it fits.
  const Case cases[] = {{14.9, false, 2}, {15.0, false, 4}, {38.0, true, 2}, {38.1, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LinearScale s = mm_scale(c.length);
    s.inches = c.inches;
    s.with_unit = true;
    auto art = linear_scale_paths(s, 0, 0);
    ASSERT_TRUE(art);
    EXPECT_EQ(glyph_boxes(*art).size(), c.glyphs);
  }
}

// The unit stands apart from the numbers around it at every label height:
// two thirds of the height clear of "1" and of "2", and at least twice the
// room between its own letters, so that it reads "1 cm 2", never "1cm2"; set
// smaller where the full height would run into them, and left off where half
// the height would.
TEST(LinearScale, UnitLabelKeepsClearOfTheNumbersBesideIt) {
  for (double height : {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}) {
    SCOPED_TRACE(height);
    LinearScale s = mm_scale(100, height);
    s.with_unit = true;
    auto art = linear_scale_paths(s, 0, 0);
    ASSERT_TRUE(art);
    const auto glyphs = glyph_boxes(*art);
    // 0 … 9, then "10": twelve glyphs, and the unit's two when drawn.
    ASSERT_TRUE(glyphs.size() == 12u || glyphs.size() == 14u);
    if (glyphs.size() == 12u) continue;
    std::vector<Box> boxes;
    for (const auto& [token, box] : glyphs) boxes.push_back(box);
    const Box one = boxes[1];
    const Box two = boxes[2];
    const Box c = boxes[12];
    const Box m = boxes[13];
    EXPECT_GE(c.lo - one.hi, height * 2 / 3 - 1e-9);
    EXPECT_GE(two.lo - m.hi, height * 2 / 3 - 1e-9);
    const double letter_gap = m.lo - c.hi;
    EXPECT_GE(c.lo - one.hi, 2 * letter_gap);
    EXPECT_GE(two.lo - m.hi, 2 * letter_gap);
    EXPECT_GE(m.yhi - std::min(c.ylo, m.ylo), 0.0);
  }
  // At the ruler's 3 mm the unit is drawn.
  auto art = linear_scale_paths([] { LinearScale s = mm_scale(100, 3.0); s.with_unit = true; return s; }(), 0, 0);
  ASSERT_TRUE(art);
  EXPECT_EQ(glyph_boxes(*art).size(), 14u);
}

TEST(LinearScale, ZeroAtRightCountsFromTheFarEnd) {
  LinearScale s = mm_scale(100);
  s.zero_at_right = true;
  auto art = linear_scale_paths(s, 20, 0);
  ASSERT_TRUE(art);
  std::vector<Tick> ticks = ticks_of(*art);
  ASSERT_EQ(ticks.size(), 101u);
  EXPECT_DOUBLE_EQ(ticks[0].x0, 120.0);
  EXPECT_DOUBLE_EQ(ticks[0].length(), 4.0);
  EXPECT_DOUBLE_EQ(ticks[1].x0, 119.0);
  // The label 0 is the first glyph and is pinned to the right end; "10"'s two
  // glyphs (the last) are pinned to the left end.
  auto glyphs = glyph_boxes(*art);
  ASSERT_EQ(glyphs.size(), 12u);
  EXPECT_NEAR(glyphs.begin()->second.hi, 120.0, 1e-9);
  EXPECT_NEAR(std::prev(std::prev(glyphs.end()))->second.lo, 20.0, 1e-9);
}

TEST(LinearScale, LabelsNeverTouchTheTicks) {
  for (bool up : {false, true}) {
    for (bool at_edge : {false, true}) {
      SCOPED_TRACE(std::to_string(up) + " " + std::to_string(at_edge));
      LinearScale s = mm_scale(30, 3.0);
      s.ticks_up = up;
      s.labels_at_edge = at_edge;
      auto art = linear_scale_paths(s, 0, 10);
      ASSERT_TRUE(art);
      Box ticks;
      for (const Tick& t : ticks_of(*art)) {
        ticks.add({t.x0, t.y0});
        ticks.add({t.x1, t.y1});
      }
      const Box labels = box_of(glyph_boxes(*art));
      const double gap = up == at_edge ? ticks.ylo - labels.yhi : labels.ylo - ticks.yhi;
      // Upward at the edge the labels lie below the ticks; downward at the edge above.
      if (at_edge) {
        EXPECT_GE(gap, 1.0 - 1e-9);
        // … and off the base line.
        EXPECT_GE(up ? labels.ylo - 10 : 10 - labels.yhi, 0.5 - 1e-9);
      } else {
        EXPECT_GE(up ? labels.ylo - ticks.yhi : ticks.ylo - labels.yhi, 1.0 - 1e-9);
      }
    }
  }
}

TEST(LinearScale, LabelWiderThanTheScaleIsPinnedToItsStart) {
  LinearScale s = mm_scale(4, 3.0);
  auto label = scale_label_paths(s, "12345", 2, 7, 0);
  ASSERT_TRUE(label);
  Box b;
  for (const auto& path : label->paths)
    for (Point p : path.vertices) b.add(p);
  EXPECT_NEAR(b.lo, 7.0, 1e-9);
  EXPECT_GT(b.hi, 11.0);
}

TEST(LinearScale, RefusesMoreTicksThanAScaleCanHold) {
  auto at_limit = linear_scale_paths(mm_scale(99999, 0), 0, 0);
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  EXPECT_EQ(at_limit->paths.size(), 100000u);
  for (double length : {100000.0, 1e9, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(length);
    auto art = linear_scale_paths(mm_scale(length), 0, 0);
    ASSERT_FALSE(art);
    EXPECT_NE(art.error().message.find("would need more than 100000 ticks"), std::string::npos)
        << art.error().message;
  }
  EXPECT_EQ(linear_scale_paths(mm_scale(100000), 0, 0).error().message,
            "a scale of 100000 mm would need more than 100000 ticks");
}

AngularScale protractor(std::int32_t start, std::int32_t end, bool end_labels) {
  AngularScale s;
  s.radius = 50;
  s.label_height = 3;
  s.start = start;
  s.end = end;
  s.end_labels = end_labels;
  return s;
}

double angle_deg(Point p) { return std::atan2(p.y, p.x) / 0.017453292519943295; }

TEST(AngularScale, TicksEveryDegreeAndLabelsEveryTenFromTheStart) {
  {
    auto art = angular_scale_paths(protractor(0, 180, false));
    ASSERT_TRUE(art);
    std::vector<Tick> ticks = ticks_of(*art);
    ASSERT_EQ(ticks.size(), 181u);
    // Labels 10 … 170: nine two-digit and eight three-digit numbers.
    EXPECT_EQ(glyph_boxes(*art).size(), 9u * 2 + 8u * 3);
  }
  auto art = angular_scale_paths(protractor(5, 95, false));
  ASSERT_TRUE(art);
  std::vector<Tick> ticks = ticks_of(*art);
  ASSERT_EQ(ticks.size(), 91u);
  for (std::size_t j = 0; j < ticks.size(); ++j) {
    const int degree = 5 + static_cast<int>(j);
    SCOPED_TRACE(degree);
    const double want = degree % 10 == 0 ? 4.0 : (degree % 5 == 0 ? 2.5 : 1.5);
    EXPECT_NEAR(ticks[j].length(), want, 1e-9);
    // Inward: the stroke ends on the radius.
    EXPECT_NEAR(std::hypot(ticks[j].x1, ticks[j].y1), 50.0, 1e-9);
    EXPECT_NEAR(angle_deg({ticks[j].x1, ticks[j].y1}), degree, 1e-9);
  }
  // Labels 15, 25, … 85: eight two-digit labels, inside the ticks, between 10° and 90°.
  auto glyphs = glyph_boxes(*art);
  ASSERT_EQ(glyphs.size(), 16u);
  for (const auto& [token, b] : glyphs) {
    const double a = angle_deg({b.cx(), b.cy()});
    EXPECT_GT(a, 10.0);
    EXPECT_LT(a, 90.0);
    EXPECT_LT(std::hypot(b.cx(), b.cy()), 50.0 - 4.0 - 1.5);
  }
}

TEST(AngularScale, LabelsStayOnTheSideOfTheArc) {
  // A lower half: labels never cross above the x axis, even the end labels at 0° and ±180°.
  AngularScale lower = protractor(-180, 0, true);
  lower.inward = false;
  auto art = angular_scale_paths(lower);
  ASSERT_TRUE(art);
  auto glyphs = glyph_boxes(*art);
  ASSERT_FALSE(glyphs.empty());
  EXPECT_LE(box_of(glyphs).yhi, 1e-9);

  auto upper = angular_scale_paths(protractor(0, 180, true));
  ASSERT_TRUE(upper);
  EXPECT_GE(box_of(glyph_boxes(*upper)).ylo, -1e-9);
}

TEST(AngularScale, DegenerateRangesAndHugeRanges) {
  EXPECT_TRUE(angular_scale_paths(protractor(90, 90, true))->empty());
  EXPECT_TRUE(angular_scale_paths(protractor(90, 10, true))->empty());
  AngularScale no_radius = protractor(0, 180, true);
  no_radius.radius = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(angular_scale_paths(no_radius)->empty());

  const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  auto whole = angular_scale_paths(protractor(lo, hi, true));
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().message,
            "a protractor from -2147483648 to 2147483647 degrees would need more than 100000 ticks");

  // Label steps near the top of the range count past it without wrapping.
  auto top = angular_scale_paths(protractor(hi - 20, hi, false));
  ASSERT_TRUE(top) << top.error().message;
  EXPECT_EQ(ticks_of(*top).size(), 21u);
  EXPECT_EQ(glyph_boxes(*top).size(), digits(static_cast<std::int64_t>(hi) - 10));
}

PartGeometry square_plate() { return PartGeometry("board", Polygon::rect(0, 0, 100, 100).value(), 6.0); }

TEST(PlaceLinearScale, AlongTheTopEdgeTicksInsideAndThatEdgeMarked) {
  LinearScale s = mm_scale(100);
  auto part = place_linear_scale(s, square_plate(), {0, 100}, {100, 100}, true);
  ASSERT_TRUE(part) << part.error().message;
  ASSERT_FALSE(part->score_paths.empty());
  for (std::size_t i = 0; i < part->score_paths.size(); ++i) {
    EXPECT_EQ(part->score_groups[i], "ticks");
    for (Point p : part->score_paths[i].vertices) {
      EXPECT_LE(p.y, 100.0 + 1e-9);
      EXPECT_GE(p.y, 90.0);
      EXPECT_GE(p.x, -1e-9);
      EXPECT_LE(p.x, 100.0 + 1e-9);
    }
  }
  ASSERT_EQ(part->edge_marks.size(), 1u);
  EXPECT_EQ(part->edge_marks[0], (EdgeMark{{100, 100}, {0, 100}, false, true}));
}

TEST(PlaceLinearScale, DrawsAlongAnyDirectionOnTheChosenSide) {
  // Up the right edge with ticks on the left of the direction: inside the square.
  auto part = place_linear_scale(mm_scale(50), square_plate(), {100, 0}, {100, 100}, false);
  ASSERT_TRUE(part);
  for (const auto& path : part->score_paths)
    for (Point p : path.vertices) {
      EXPECT_LE(p.x, 100.0 + 1e-9);
      EXPECT_LE(p.y, 50.0 + 1e-9);
    }
  EXPECT_EQ(part->edge_marks, (std::vector<EdgeMark>{{{100, 0}, {100, 100}, false, true}}));
}

TEST(PlaceLinearScale, RecordsOnlyStraightEdgesHoldingTheWholeSegment) {
  // A segment inside the face, one running past a corner, and one on an arc edge.
  auto inside = place_linear_scale(mm_scale(20), square_plate(), {10, 50}, {30, 50}, true);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->edge_marks.empty());
  EXPECT_FALSE(inside->score_paths.empty());

  auto past = mark_scale_edges(square_plate(), {50, 100}, {100, 50});
  EXPECT_TRUE(past.edge_marks.empty());

  // Within the 1e-4 tolerance still counts.
  auto near = mark_scale_edges(square_plate(), {0, 100.00005}, {100, 99.99995});
  EXPECT_EQ(near.edge_marks.size(), 1u);

  // A half disc: the chord along y = 0 is straight, the arc edge is not.
  auto half = Polygon::with_arcs({{-50, 0}, {50, 0}},
                                 {geometry::EdgeArc::straight(), geometry::EdgeArc::arc({0, 0}, false)});
  ASSERT_TRUE(half);
  PartGeometry disc("disc", *half, 3.0);
  EXPECT_EQ(outline_edges_along(disc, {-40, 0}, {40, 0}).size(), 1u);
  EXPECT_TRUE(outline_edges_along(disc, {50, 0}, {-50, 0.0}).size() == 1u);
  EXPECT_TRUE(outline_edges_along(disc, {50, 0}, {0, 50}).empty());
}

TEST(PlaceLinearScale, CoincidentOrNonFiniteEndsFail) {
  auto same = place_linear_scale(mm_scale(20), square_plate(), {5, 5}, {5, 5}, true);
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error().message, "a scale needs two different, finite end points, got (5, 5) and (5, 5)");
  auto far = place_linear_scale(mm_scale(20), square_plate(), {0, 0},
                                {std::numeric_limits<double>::infinity(), 0}, true);
  EXPECT_FALSE(far);
  auto long_scale = place_linear_scale(mm_scale(1e9), square_plate(), {0, 0}, {10, 0}, true);
  EXPECT_FALSE(long_scale);
}

TEST(AppendLines, AppendsInOrderAfterExistingMarks) {
  PartGeometry part = square_plate();
  part.edge_marks.push_back({{0, 0}, {1, 0}, true, false});
  part = part::append_lines(std::move(part), {{{2, 0}, {3, 0}, false, true}, {{4, 0}, {5, 0}, false, true}});
  ASSERT_EQ(part.edge_marks.size(), 3u);
  EXPECT_EQ(part.edge_marks[1].from, (Point{2, 0}));
  EXPECT_EQ(part.edge_marks[2].from, (Point{4, 0}));
}

}  // namespace
}  // namespace kolvo::mark
