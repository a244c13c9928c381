// The compiled references themselves: Boost's verdicts and measures come
// through with our rings' orientation, and each piece check fails on the
// fault it is there to catch.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "part/part_geometry.h"
#include "tests/support/boost_reference.h"
#include "tests/support/piece_checks.h"

namespace kolvo {
namespace reference_test {

using geometry::Point;
using geometry::Polygon;

Polygon rect(double x, double y, double w, double h) { return *Polygon::rect(x, y, w, h); }
reference::Ring square(double x, double y, double side) {
  return reference::box_ring({x, y, x + side, y + side});
}

TEST(BoostReference, VerdictsJudgeTheRingsAsGiven) {
  EXPECT_EQ(reference::ring_problem(square(0, 0, 2)), "");
  // Clockwise, a bow tie, a spike.
  EXPECT_NE(reference::ring_problem(reference::reversed(square(0, 0, 2))), "");
  EXPECT_NE(reference::ring_problem({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), "");
  EXPECT_NE(reference::ring_problem({{0, 0}, {2, 0}, {3, 0}, {2, 0}, {2, 2}}), "");
  // A hole must run clockwise and lie inside.
  EXPECT_EQ(reference::shape_problem({square(0, 0, 4), {reference::reversed(square(1, 1, 1))}}), "");
  EXPECT_NE(reference::shape_problem({square(0, 0, 4), {reference::reversed(square(5, 5, 1))}}), "");
  EXPECT_NE(reference::shapes_problem(reference::Shapes({square(0, 0, 2), square(1, 1, 2)})), "");
}

TEST(BoostReference, MeasuresCorrectTheOrientationFirst) {
  const reference::Shape holed(square(0, 0, 4), {square(1, 1, 1)});  // the hole given counter-clockwise
  EXPECT_DOUBLE_EQ(reference::area(holed), 15);
  EXPECT_DOUBLE_EQ(reference::signed_area(reference::reversed(square(0, 0, 2))), -4);
  EXPECT_DOUBLE_EQ(reference::distance(square(0, 0, 1), square(3, 0, 1)), 2);
  EXPECT_DOUBLE_EQ(reference::distance(Point{0.5, 0.5}, square(0, 0, 1)), 0);  // inside an area
  EXPECT_DOUBLE_EQ(reference::distance(reference::Line{{{0, 0}, {0, 4}}}, Point{3, 2}), 3);
  // A ring inside another is at distance 0 as an area, its own distance as a line.
  EXPECT_DOUBLE_EQ(reference::distance(square(0, 0, 10), square(4, 4, 1)), 0);
  EXPECT_DOUBLE_EQ(reference::distance(reference::Line{square(0, 0, 10)}, reference::Line{square(4, 4, 1)}), 4);
  const geometry::Rect box = reference::envelope(reference::Shapes({square(0, 0, 1), square(3, -1, 1)}));
  EXPECT_EQ(box, (geometry::Rect{0, -1, 4, 1}));
}

TEST(BoostReference, PredicatesAndOperations) {
  EXPECT_TRUE(reference::within(square(1, 1, 1), square(0, 0, 4)));
  EXPECT_FALSE(reference::within(square(0, 0, 4), square(1, 1, 1)));
  EXPECT_TRUE(reference::covered_by(square(0, 0, 4), square(0, 0, 4)));
  EXPECT_TRUE(reference::intersects(square(0, 0, 2), square(2, 2, 2)));  // a shared corner
  EXPECT_FALSE(reference::intersects(square(0, 0, 2), square(3, 3, 2)));
  EXPECT_TRUE(reference::within(Point{1, 1}, square(0, 0, 2)));
  EXPECT_FALSE(reference::within(Point{2, 1}, square(0, 0, 2)));
  EXPECT_TRUE(reference::covered_by(Point{2, 1}, square(0, 0, 2)));
  const reference::Ring a = square(0, 0, 2), b = square(1, 1, 2);
  EXPECT_DOUBLE_EQ(reference::boolean_area(a, b, geometry::ClipOp::Union), 7);
  EXPECT_DOUBLE_EQ(reference::boolean_area(a, b, geometry::ClipOp::Intersection), 1);
  EXPECT_DOUBLE_EQ(reference::boolean_area(a, b, geometry::ClipOp::Difference), 3);
  EXPECT_DOUBLE_EQ(reference::boolean_area(a, b, geometry::ClipOp::Xor), 6);
  EXPECT_DOUBLE_EQ(reference::area(reference::difference(a, b)), 3);
  // A 2 mm square grown by 1: the square, four 2 x 1 sides and a unit circle.
  EXPECT_NEAR(reference::area(reference::buffer(a, 1, reference::BufferJoin::Round)), 12 + std::numbers::pi, 1e-5);
  EXPECT_NEAR(reference::area(reference::buffer(a, -0.5, reference::BufferJoin::Miter)), 1, 1e-6);
}

TEST(BoostReference, RingsOfArcs) {
  const Polygon circle = *Polygon::circle(0, 0, 10);
  for (double sagitta : {0.1, 1e-3}) {
    const reference::Ring ring = reference::sagitta_ring(circle, sagitta);
    for (const Point& p : ring) EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
    const double chord = 2 * std::sqrt(2 * 10 * sagitta);  // the longest chord within the sagitta
    EXPECT_GE(ring.size(), static_cast<std::size_t>(std::floor(2 * std::numbers::pi * 10 / chord)));
    EXPECT_GT(reference::area(ring), 100 * std::numbers::pi * (1 - 2 * sagitta / 10));
  }
  auto flat = reference::chord_ring(circle, 0.01);
  ASSERT_TRUE(flat.has_value());
  EXPECT_NEAR(reference::area(*flat), 100 * std::numbers::pi, 0.1);
}

part::PartGeometry plate_with(std::vector<Polygon> holes) {
  part::PartGeometry part("plate", rect(0, 0, 40, 20), 3);
  for (Polygon& h : holes) {
    part.holes.push_back(std::move(h));
    part.holes_groups.push_back("");
  }
  return part;
}

TEST(PieceChecks, PassASoundPlate) {
  const part::PartGeometry part = plate_with({rect(5, 5, 5, 5), rect(20, 5, 5, 5)});
  product::testing::expect_sound_part(part, "plate");
  product::testing::expect_flat_part(part, "plate");
  product::testing::expect_holes(part, {{7.5, 7.5, 5, 5}, {22.5, 7.5, 5, 5}}, "plate");
}

// The messages of the failures that `check` reports, joined; empty when it passes.
template <typename Check>
std::string failures_of(Check check) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check();
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i) text += std::string(results.GetTestPartResult(i).message()) + "\n";
  return text;
}

TEST(PieceChecks, EachFaultFails) {
  using product::testing::expect_flat_part;
  using product::testing::expect_holes;
  using product::testing::expect_sound_part;
  using product::testing::expect_sound_ring;
  struct Case {
    const char* fault;
    std::string failures;
    const char* says;
  };
  const Case cases[] = {
      {"a hole out of the outline", failures_of([] { expect_sound_part(plate_with({rect(35, 5, 10, 5)}), "p"); }),
       "hole 0 leaves the outline"},
      {"two holes meeting", failures_of([] { expect_sound_part(plate_with({rect(5, 5, 5, 5), rect(8, 8, 5, 5)}), "p"); }),
       "hole 1 meets hole 0"},
      {"two holes meeting, flattened",
       failures_of([] { expect_flat_part(plate_with({rect(5, 5, 5, 5), rect(8, 8, 5, 5)}), "p"); }), "hole 1 meets hole 0"},
      {"a clockwise ring", failures_of([] { expect_sound_ring(rect(0, 0, 4, 4).reversed(), "ring"); }),
       "ring runs clockwise"},
      {"a bow tie", failures_of([] { expect_sound_ring(*Polygon::create({{0, 0}, {4, 4}, {4, 0}, {0, 4}}), "tie"); }),
       "tie"},
      {"a hole of another size", failures_of([] { expect_holes(plate_with({rect(5, 5, 5, 5)}), {{7.5, 7.5, 5, 6}}, "p"); }),
       "p hole 0"},
  };
  for (const Case& c : cases) EXPECT_NE(c.failures.find(c.says), std::string::npos) << c.fault << ": " << c.failures;
  EXPECT_EQ(failures_of([] { expect_sound_part(plate_with({rect(5, 5, 5, 5)}), "p"); }), "");
}

// The catalog sweep's judge: a plate with marks on and off it, one fault at a time.
TEST(PieceChecks, CatalogPieceFaultNamesEachFault) {
  using part::PartGeometry;
  auto sound = [] {
    PartGeometry part = plate_with({rect(5, 5, 5, 5)});
    part.score_paths.push_back({{{15, 2}, {35, 2}}, {}});
    part.engrave_contours.push_back(rect(20, 10, 5, 5));
    part.fill_areas.push_back(rect(30, 12, 6, 6));
    part.fill_areas.push_back(rect(32, 14, 2, 2));  // a counter inside the area
    part.pockets.push_back(part::Pocket{std::nullopt, rect(12, 12, 4, 4), 1.0});
    return part;
  };
  struct Case {
    const char* what;
    std::function<void(PartGeometry&)> change;
    const char* fault;
  };
  const Case cases[] = {
      {"nothing", [](PartGeometry&) {}, ""},
      {"a score line across the hole", [](PartGeometry& p) { p.score_paths.push_back({{{2, 7}, {12, 7}}, {}}); },
       "a score line off the part or over a hole"},
      // A score line's arcs are judged on their curve, not their chord.
      {"a score arc round the hole whose chord crosses it",
       [](PartGeometry& p) {
         p.score_paths.push_back({{{3, 7.5}, {12, 7.5}}, {geometry::EdgeArc::arc({7.5, 7.5}, true)}});
       },
       ""},
      {"a score arc through the hole whose chord is clear",
       [](PartGeometry& p) {
         p.score_paths.push_back({{{3, 12}, {12, 12}}, {geometry::EdgeArc::arc({7.5, 12}, false)}});
       },
       "a score line off the part or over a hole"},
      // A tick computed onto the edge may land a rounding past it; a real overrun fails.
      {"a score tick a rounding past the edge",
       [](PartGeometry& p) { p.score_paths.push_back({{{15, -1e-12}, {15, 4}}, {}}); }, ""},
      {"a score tick past the edge", [](PartGeometry& p) { p.score_paths.push_back({{{15, -1e-3}, {15, 4}}, {}}); },
       "a score line off the part or over a hole"},
      {"an engraving off the edge", [](PartGeometry& p) { p.engrave_contours.push_back(rect(38, 10, 5, 5)); },
       "an engraved line off the part or over a hole"},
      {"a solid area in the hole", [](PartGeometry& p) { p.fill_areas.push_back(rect(6, 6, 2, 2)); },
       "an engraved area off the part or over a hole"},
      {"a counterbore round the hole",
       [](PartGeometry& p) { p.pockets.push_back(part::Pocket{std::nullopt, rect(4, 4, 7, 7), 1.0}); }, ""},
      {"a rebate run out past the edge",
       [](PartGeometry& p) { p.pockets.push_back(part::Pocket{std::nullopt, rect(12, -3, 20, 5), 1.0}); }, ""},
      {"a pocket wholly off the part",
       [](PartGeometry& p) { p.pockets.push_back(part::Pocket{std::nullopt, rect(45, 2, 5, 5), 1.0}); },
       "a pocket off the part or over a hole"},
      {"a pocket over the hole's edge",
       [](PartGeometry& p) { p.pockets.push_back(part::Pocket{std::nullopt, rect(8, 8, 4, 4), 1.0}); },
       "a pocket off the part or over a hole"},
      {"holes that overlap", [](PartGeometry& p) { p.holes.push_back(rect(8, 8, 5, 5)); }, "invalid: "},
      {"a repeated outline vertex",
       [](PartGeometry& p) { p.outline = *Polygon::create({{0, 0}, {40, 0}, {40, 0}, {40, 20}, {0, 20}}); },
       "a zero-length outline edge"},
      {"a score line off the back",
       [](PartGeometry& p) {
         auto back = std::make_unique<PartGeometry>("plate", rect(0, 0, 40, 20), 3);
         back->score_paths.push_back({{{30, 10}, {45, 10}}, {}});
         p.back = std::move(back);
       },
       "a score line off the part or over a hole"},
  };
  for (const Case& c : cases) {
    PartGeometry part = sound();
    c.change(part);
    const std::string fault = product::testing::catalog_piece_fault(part);
    if (std::string_view(c.fault).empty()) {
      EXPECT_EQ(fault, "") << c.what;
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.what << ": " << fault;
    }
  }
  EXPECT_EQ(product::testing::outline_and_holes_fault(sound()), "");
  EXPECT_EQ(product::testing::outline_and_holes_fault(plate_with({rect(35, 5, 10, 5)})), "hole 0 leaves the outline");
}

TEST(PieceChecks, KeepApartAndAllInside) {
  const std::vector<Polygon> shapes = {rect(0, 0, 10, 10), rect(13, 0, 10, 10)};
  for (double chord : {0.01, 0.0}) {
    EXPECT_TRUE(product::testing_support::keep_apart(shapes, {}, 2.9, chord));
    EXPECT_FALSE(product::testing_support::keep_apart(shapes, {}, 3.1, chord));
    EXPECT_FALSE(product::testing_support::keep_apart(shapes, {geometry::Rect{11, 0, 12, 1}}, 1.1, chord));
  }
  // Arcs are measured on their curve: two discs 1 mm apart.
  const std::vector<Polygon> discs = {*Polygon::circle(0, 0, 5), *Polygon::circle(11, 0, 5)};
  EXPECT_TRUE(product::testing_support::keep_apart(discs, {}, 1 - 1e-3, 0.01));
  EXPECT_FALSE(product::testing_support::keep_apart(discs, {}, 1 + 1e-3, 0.01));
  EXPECT_TRUE(product::testing_support::all_inside(shapes, geometry::Rect{0, 0, 23, 10}));
  EXPECT_FALSE(product::testing_support::all_inside(shapes, geometry::Rect{0, 0, 22, 10}));
}

}  // namespace
}  // namespace kolvo
