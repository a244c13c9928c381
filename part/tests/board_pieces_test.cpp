#include "part/board_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygon_set.h"
#include "part/polygon_parts.h"
#include "tests/support/boost_reference.h"

namespace kolvo::part {
namespace board_pieces_test {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }
Polygon disc(double cx, double cy, double r) { return Polygon::circle(cx, cy, r).value(); }
Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }

PartGeometry piece(std::string name, Polygon outline, std::vector<Polygon> holes = {}) {
  PartGeometry part(std::move(name), std::move(outline), 3.0);
  for (Polygon& hole : holes) {
    part.holes.push_back(std::move(hole));
    part.holes_groups.emplace_back();
    part.block_tokens.push_back(0);
    part.glyph_tokens.push_back(0);
  }
  return part;
}

JobPart job_part(PartGeometry geometry) {
  return JobPart{"item", geometry.name, std::make_shared<const PartGeometry>(std::move(geometry)), nullptr};
}

PiecePlacement at(double x, double y, std::int32_t part, std::uint32_t turns = 0) {
  return PiecePlacement{x, y, part, turns};
}

double area(const PolygonSet& set) { return geometry::polygons_area(set.polygons()); }

TEST(BoardPieces, NoPlacementsGiveEmptyListsAndTheWholeBoardAsSkeleton) {
  const std::vector<JobPart> parts = {job_part(piece("a", rect(0, 0, 10, 10)))};
  EXPECT_TRUE(place_pieces(parts, {})->empty());
  EXPECT_TRUE(board_piece_outlines(parts, {})->empty());
  EXPECT_TRUE(board_cut_regions(parts, {})->empty());
  auto skeleton = board_skeleton({}, {}, 300, 200, 3);
  ASSERT_TRUE(skeleton.has_value());
  ASSERT_EQ(skeleton->size(), 1u);
  EXPECT_EQ(skeleton->polygons()[0], rect(0, 0, 300, 200));
}

TEST(BoardPieces, PlacesTurnedPiecesAtTheirCornersInPlacementOrder) {
  const std::vector<JobPart> parts = {job_part(piece("a", rect(5, 5, 40, 10))), job_part(piece("b", disc(0, 0, 4)))};
  const std::vector<PiecePlacement> placements = {at(100, 50, 1), at(10, 20, 0, 1), at(60, 0, 0)};
  auto placed = place_pieces(parts, placements);
  ASSERT_TRUE(placed.has_value());
  ASSERT_EQ(placed->size(), 3u);
  EXPECT_EQ((*placed)[0].name, "b");
  const geometry::Rect turned = (*placed)[1].outline.bounds();
  EXPECT_DOUBLE_EQ(turned.min_x, 10);
  EXPECT_DOUBLE_EQ(turned.min_y, 20);
  EXPECT_DOUBLE_EQ(turned.max_x, 20);
  EXPECT_DOUBLE_EQ(turned.max_y, 60);
  auto outlines = board_piece_outlines(parts, placements);
  ASSERT_TRUE(outlines.has_value());
  ASSERT_EQ(outlines->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*outlines)[i], (*placed)[i].outline);
}

TEST(BoardPieces, PlacedCutsAreThePlacedPiecesOutlinesAndHolesToTheBit) {
  // Odd sizes and corners, so that every turn and move rounds.
  PartGeometry marked = piece("marked", ring({{0.1, 0.3}, {41.7, 0.2}, {43.9, 19.3}, {2.2, 23.1}}),
                              {disc(10.3, 9.7, 3.3), rect(20.1, 5.3, 7.7, 6.9)});
  marked.engrave_contours.push_back(rect(30.1, 12.2, 5.5, 3.3));
  marked.fill_areas.push_back(disc(35.2, 8.8, 1.9));
  marked.fill_groups.emplace_back();
  marked.fill_tokens.push_back(0);
  marked.tab_points.push_back({12.5, 0.25});
  marked.back = std::make_unique<PartGeometry>(piece("back", rect(0.1, 0.3, 9.9, 4.4)));
  marked.press = 0.1;
  const std::vector<JobPart> parts = {job_part(std::move(marked)), job_part(piece("plain", disc(0.7, 0.9, 6.1)))};
  std::vector<PiecePlacement> placements;
  // Past four turns too: a count is not reduced modulo 4.
  for (std::uint32_t turns = 0; turns < 6; ++turns) {
    placements.push_back(at(100.0 / 3 + turns * 61.7, 7.0 / 3, 0, turns));
    placements.push_back(at(1.0 / 7, 200.0 / 7 + turns * 13.1, 1, turns));
  }
  const auto whole = place_pieces(parts, placements);
  const auto cuts = place_piece_cuts(parts, placements);
  ASSERT_TRUE(whole.has_value());
  ASSERT_TRUE(cuts.has_value());
  ASSERT_EQ(cuts->size(), whole->size());
  for (std::size_t i = 0; i < cuts->size(); ++i) {
    SCOPED_TRACE(i);
    const PartGeometry& cut = (*cuts)[i];
    const PartGeometry& placed = (*whole)[i];
    EXPECT_EQ(cut.name, placed.name);
    EXPECT_EQ(cut.press, placed.press);
    EXPECT_EQ(cut.thickness, placed.thickness);
    EXPECT_EQ(cut.holes_groups, placed.holes_groups);
    EXPECT_EQ(cut.block_tokens, placed.block_tokens);
    EXPECT_EQ(cut.glyph_tokens, placed.glyph_tokens);
    EXPECT_TRUE(bit_equal(cut.outline, placed.outline));
    EXPECT_EQ(cut.outline.bounds().min_x, placed.outline.bounds().min_x);
    EXPECT_EQ(cut.outline.bounds().max_y, placed.outline.bounds().max_y);
    ASSERT_EQ(cut.holes.size(), placed.holes.size());
    for (std::size_t h = 0; h < cut.holes.size(); ++h) EXPECT_TRUE(bit_equal(cut.holes[h], placed.holes[h]));
    EXPECT_TRUE(cut.engrave_contours.empty());
    EXPECT_TRUE(cut.fill_areas.empty());
    EXPECT_TRUE(cut.tab_points.empty());
    EXPECT_EQ(cut.back, nullptr);
  }
  EXPECT_EQ(occupied_holes(*cuts).size(), occupied_holes(*whole).size());
  const std::vector<PiecePlacement> past_the_end = {at(0, 0, 2)};
  const auto missing = place_piece_cuts(parts, past_the_end);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, place_pieces(parts, past_the_end).error().message);
  // A piece whose hole lists disagree fails as a placed piece does, turned or not.
  PartGeometry uneven = piece("uneven", rect(0, 0, 20, 10), {rect(2, 2, 3, 3)});
  uneven.glyph_tokens.clear();
  const std::vector<JobPart> bad = {job_part(std::move(uneven))};
  for (std::uint32_t turns : {0u, 1u, 3u}) {
    const std::vector<PiecePlacement> one = {at(5, 5, 0, turns)};
    const auto refused = place_piece_cuts(bad, one);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, place_pieces(bad, one).error().message);
  }
}

TEST(BoardPieces, FailuresCarryTheirMessages) {
  std::vector<JobPart> parts;
  for (int i = 0; i < 5; ++i) parts.push_back(job_part(piece("p" + std::to_string(i), rect(0, 0, 10, 10))));
  PartGeometry broken = piece("broken", rect(0, 0, 10, 10), {rect(2, 2, 2, 2)});
  broken.glyph_tokens.clear();
  std::vector<JobPart> with_broken = parts;
  with_broken.push_back(job_part(std::move(broken)));
  std::vector<JobPart> with_empty = parts;
  with_empty.push_back(JobPart{});  // an entry without geometry names no part either
  struct Case {
    const std::vector<JobPart>* parts;
    std::vector<PiecePlacement> placements;
    std::string message;
  };
  const Case cases[] = {
      {&parts, {at(0, 0, 0), at(20, 0, 7)}, "no part 7"},
      {&parts, {at(0, 0, -1)}, "no part -1"},
      {&parts, {at(0, 0, 5)}, "no part 5"},
      {&with_empty, {at(0, 0, 5)}, "no part 5"},
      {&with_broken, {at(0, 0, 1), at(20, 0, 5)}, "block/glyph tokens must be parallel to their geometry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto placed = place_pieces(*c.parts, c.placements);
    ASSERT_FALSE(placed.has_value());
    EXPECT_EQ(placed.error().message, c.message);
    auto outlines = board_piece_outlines(*c.parts, c.placements);
    ASSERT_FALSE(outlines.has_value());
    EXPECT_EQ(outlines.error().message, c.message);
    auto regions = board_cut_regions(*c.parts, c.placements);
    ASSERT_FALSE(regions.has_value());
    EXPECT_EQ(regions.error().message, c.message);
  }

  const std::vector<Polygon> outlines = {rect(0, 0, 10, 10)};
  const std::vector<PolygonSet> regions = {PolygonSet({rect(0, 0, 10, 10)})};
  for (auto [w, h] : {std::pair{0.0, 100.0}, {100.0, -1.0}}) {
    auto skeleton = board_skeleton(outlines, regions, w, h, 3);
    ASSERT_FALSE(skeleton.has_value());
    EXPECT_EQ(skeleton.error().message, Polygon::rect(0, 0, w, h).error().text());
  }
  auto no_clearance = board_skeleton(outlines, regions, 100, 100, std::nan(""));
  ASSERT_FALSE(no_clearance.has_value());
  EXPECT_NE(no_clearance.error().message.find("finite"), std::string::npos) << no_clearance.error().message;
}

// A 60 x 60 frame with a 40 x 40 hole and a 20 x 20 hole.
PartGeometry frame() { return piece("frame", rect(0, 0, 100, 60), {rect(10, 10, 40, 40), rect(70, 20, 20, 20)}); }

TEST(OccupiedHoles, AHoleCountsOnlyForAPieceWhollyInsideIt) {
  const std::vector<Polygon> holes = frame().holes;
  struct Case {
    const char* what;
    Polygon inner;
    bool occupied;
  };
  const Case cases[] = {
      {"well inside", rect(20, 20, 10, 10), true},
      {"box on the hole's box, first vertex inside", ring({{30, 30}, {50, 10}, {50, 50}, {10, 50}}), true},
      {"poking out by a hair", ring({{30, 30}, {50.000001, 20}, {40, 40}}), false},
      {"first vertex on the boundary", ring({{10, 30}, {30, 20}, {30, 40}}), false},
      {"outside the hole", rect(120, 0, 10, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PartGeometry> pieces = {frame(), piece("inner", c.inner.clone())};
    const auto occupied = occupied_holes(pieces);
    ASSERT_EQ(occupied.size(), 2u);
    EXPECT_TRUE(occupied[1].empty());
    if (c.occupied) {
      ASSERT_EQ(occupied[0].size(), 1u);
      EXPECT_EQ(occupied[0][0], holes[0]);
    } else {
      EXPECT_TRUE(occupied[0].empty());
    }
  }
  // A round hole: the box test passes but the first vertex must be inside the ring itself.
  const std::vector<PartGeometry> round = {piece("ring", rect(0, 0, 40, 40), {disc(20, 20, 15)}),
                                           piece("corner", ring({{6, 6}, {8, 6}, {8, 8}}))};
  EXPECT_TRUE(occupied_holes(round)[0].empty());
}

TEST(OccupiedHoles, TwoPiecesInOneHoleListItOnceAndHoleOrderIsKept) {
  const std::vector<PartGeometry> pieces = {frame(), piece("a", rect(12, 12, 10, 10)), piece("b", rect(30, 30, 10, 10)),
                                            piece("c", rect(75, 25, 10, 10))};
  const auto occupied = occupied_holes(pieces);
  ASSERT_EQ(occupied[0].size(), 2u);
  EXPECT_EQ(occupied[0][0], frame().holes[0]);
  EXPECT_EQ(occupied[0][1], frame().holes[1]);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(occupied[i].empty());
}

TEST(BoardCutRegions, OnlyOccupiedHolesAreCutOutOfTheRegion) {
  const std::vector<JobPart> parts = {job_part(frame()), job_part(piece("small", rect(0, 0, 10, 10)))};
  // The small piece sits in the large hole; the small hole stays free.
  const std::vector<PiecePlacement> placements = {at(0, 0, 0), at(20, 20, 1)};
  auto regions = board_cut_regions(parts, placements);
  ASSERT_TRUE(regions.has_value());
  ASSERT_EQ(regions->size(), 2u);
  EXPECT_NEAR(area((*regions)[0]), 100 * 60 - 40 * 40, 1e-9);
  EXPECT_EQ((*regions)[0].size(), 2u);
  ASSERT_EQ((*regions)[1].size(), 1u);
  EXPECT_EQ((*regions)[1].polygons()[0], rect(20, 20, 10, 10));
  // Moved out of the hole, nothing is cut: the region is the outline alone.
  auto apart = board_cut_regions(parts, std::vector<PiecePlacement>{at(0, 0, 0), at(120, 0, 1)});
  ASSERT_TRUE(apart.has_value());
  ASSERT_EQ((*apart)[0].size(), 1u);
  EXPECT_EQ((*apart)[0].polygons()[0], rect(0, 0, 100, 60));
}

TEST(BoardSkeleton, OneSquareOnABoardWorkedOut) {
  // A 50 mm square at (100, 100) on a 300 mm board, clearance 3: the skeleton is
  // the band from 3 to 6 mm round the square, the 3 mm band inside the board
  // edge and the four board corners that an opening of radius 25 rounds off.
  const std::vector<Polygon> outlines = {rect(100, 100, 50, 50)};
  const std::vector<PolygonSet> regions = {PolygonSet({rect(100, 100, 50, 50)})};
  auto skeleton = board_skeleton(outlines, regions, 300, 300, 3);
  ASSERT_TRUE(skeleton.has_value());
  const double pi = std::numbers::pi;
  const double grown_3 = 2500 + 4 * 50 * 3 + pi * 9;
  const double grown_6 = 2500 + 4 * 50 * 6 + pi * 36;
  const double open_area = 294.0 * 294.0 - grown_6 - 4 * (1 - pi / 4) * 25 * 25;
  EXPECT_NEAR(area(*skeleton), 300.0 * 300.0 - grown_3 - open_area, 1e-6);
  // The same board with the region given twice unites to the same skeleton.
  const std::vector<PolygonSet> twice = {regions[0].clone(), regions[0].clone()};
  auto again = board_skeleton(outlines, twice, 300, 300, 3);
  ASSERT_TRUE(again.has_value());
  EXPECT_NEAR(area(*again), area(*skeleton), 1e-6);
}

// ---- The independent check with Boost.Geometry ----

using BMulti = reference::Shapes;

// Arcs are cut at a fixed grid of angles shared by every ring, so that an arc
// and the concentric arc a distance d away become parallel chords: the
// measured distance then falls short of the true one by at most
// d x (1 - cos(step / 2)), which the checks allow for on top of 1e-6.
constexpr double kAngleStep = 2 * std::numbers::pi / 720;
double chord_allowance(double d) { return d * (1 - std::cos(kAngleStep / 2)); }
// Arcs of offset corners often end on a grid angle (a multiple of 90°); the
// grid point there lands a rounding error (1e-15) off the arc's end vertex, and
// Boost reads such a near-double point as a spike. Grid points this near an
// end are left out: the chord beside them is longer by as little.
constexpr double kEndGap = 1e-9;

reference::Ring flatten_on_grid(const Polygon& polygon) {
  reference::Ring out;
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (segments.empty() || !segments[i].is_arc()) continue;
    const geometry::EdgeSegment& s = segments[i];
    const double a0 = s.start_angle;
    const double a1 = s.start_angle + s.sweep;
    auto grid_point = [&](double k) {
      const double angle = k * kAngleStep;
      if (std::fabs(angle - a0) <= kEndGap || std::fabs(angle - a1) <= kEndGap) return;
      out.push_back({s.centre.x + s.radius * std::cos(angle), s.centre.y + s.radius * std::sin(angle)});
    };
    if (s.sweep > 0) {
      for (double k = std::floor(a0 / kAngleStep) + 1; k * kAngleStep < a1; ++k) grid_point(k);
    } else {
      for (double k = std::ceil(a0 / kAngleStep) - 1; k * kAngleStep > a1; --k) grid_point(k);
    }
  }
  return out;
}

// Outer rings by their positive area, each hole given to the smallest outer
// ring that covers it.
BMulti to_boost(const PolygonSet& set) {
  std::vector<reference::Ring> outers;
  std::vector<reference::Ring> holes;
  for (const Polygon& p : set.polygons()) {
    reference::Ring ring = flatten_on_grid(p);
    const bool outer = p.signed_area() > 0;
    if (outer != (reference::signed_area(ring) > 0)) ring = reference::reversed(std::move(ring));
    (outer ? outers : holes).push_back(std::move(ring));
  }
  std::vector<double> areas;
  for (const reference::Ring& r : outers) areas.push_back(reference::signed_area(r));
  std::vector<std::size_t> order(outers.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] < areas[b]; });
  BMulti multi;
  for (const reference::Ring& r : outers) multi.parts.push_back(reference::Shape(r));
  for (const reference::Ring& hole : holes) {
    for (std::size_t i : order) {
      if (reference::covered_by(hole, outers[i])) {
        multi.parts[i].holes.push_back(hole);
        break;
      }
    }
  }
  return multi;
}

struct SeededBoard {
  std::vector<JobPart> parts;
  std::vector<PiecePlacement> placements;
  double width = 0;
  double height = 0;
  double clearance = 0;
};

// A grid of cells, each empty or holding one rectangle, disc or holed frame
// (some frames with a piece nested in their hole), turned at random.
SeededBoard seeded_board(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  SeededBoard board;
  const int cols = 2 + static_cast<int>(rng() % 3);
  const int rows = 2 + static_cast<int>(rng() % 2);
  const double cell = uniform(60, 110);
  board.width = cols * cell + uniform(0, 30);
  board.height = rows * cell + uniform(0, 30);
  board.clearance = 1.0 + static_cast<double>(rng() % 3);
  auto add = [&](PartGeometry geometry, double x, double y, std::uint32_t turns) {
    board.parts.push_back(job_part(std::move(geometry)));
    board.placements.push_back(at(x, y, static_cast<std::int32_t>(board.parts.size() - 1), turns));
  };
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const int kind = static_cast<int>(rng() % 6);
      if (kind == 0) continue;
      const double w = uniform(0.3, 0.97) * cell;
      const double h = uniform(0.3, 0.97) * cell;
      const std::uint32_t turns = static_cast<std::uint32_t>(rng() % 4);
      const double side = std::max(w, h);
      const double x = col * cell + uniform(0, cell - side);
      const double y = row * cell + uniform(0, cell - side);
      if (kind == 1) {
        add(piece("rect", rect(0, 0, w, h)), x, y, turns);
      } else if (kind == 2) {
        add(piece("disc", disc(0, 0, side / 2)), x, y, turns);
      } else {
        const double margin = uniform(4, 10);
        const bool round_hole = kind == 5;
        const double hole_w = w - 2 * margin;
        const double hole_h = h - 2 * margin;
        if (hole_w < 12 || hole_h < 12) {
          add(piece("rect", rect(0, 0, w, h)), x, y, turns);
          continue;
        }
        Polygon hole = round_hole ? disc(w / 2, h / 2, std::min(hole_w, hole_h) / 2)
                                  : rect(margin, margin, hole_w, hole_h);
        PartGeometry frame_piece = piece("frame", rect(0, 0, w, h), {std::move(hole)});
        const geometry::Rect hole_box = frame_piece.placed(at(x, y, 0, turns))->holes[0].bounds();
        add(std::move(frame_piece), x, y, turns);
        if (kind == 3) continue;
        // A piece nested in the hole, at least 2 mm clear of it.
        const double room = std::min(hole_box.max_x - hole_box.min_x, hole_box.max_y - hole_box.min_y);
        if (round_hole) {
          const double r = uniform(0.2, 0.4) * room;
          add(piece("nested", disc(0, 0, r)), (hole_box.min_x + hole_box.max_x) / 2 - r,
              (hole_box.min_y + hole_box.max_y) / 2 - r, 0);
        } else {
          const double nw = uniform(0.2, 1.0) * (hole_box.max_x - hole_box.min_x - 4);
          const double nh = uniform(0.2, 1.0) * (hole_box.max_y - hole_box.min_y - 4);
          add(piece("nested", rng() % 2 == 0 ? rect(0, 0, nw, nh) : disc(0, 0, std::min(nw, nh) / 2)),
              hole_box.min_x + 2 + uniform(0, hole_box.max_x - hole_box.min_x - 4 - nw),
              hole_box.min_y + 2 + uniform(0, hole_box.max_y - hole_box.min_y - 4 - nh), 0);
        }
      }
    }
  }
  return board;
}

struct CheckCounts {
  int judged_points = 0;
  int offcuts = 0;
};

// The skeleton of one seeded board against Boost.Geometry: it lies inside the
// board, keeps `clearance` from every cut region, and what it leaves out is
// either stock touching a cut or an open offcut at least 2 x `clearance` from
// every cut; sample points nearer than `clearance` to a cut are never
// skeleton, those between `clearance` and 2 x `clearance` away, or within
// `clearance` of the board edge, always are.
void check_seeded_board(unsigned seed, CheckCounts& counts) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  constexpr double kTolerance = 1e-6;
  constexpr double kMargin = 1e-3;  // sample points this near a threshold are not judged
  const SeededBoard board = seeded_board(seed);
  auto outlines = board_piece_outlines(board.parts, board.placements);
  auto regions = board_cut_regions(board.parts, board.placements);
  ASSERT_TRUE(outlines.has_value()) << outlines.error().message;
  ASSERT_TRUE(regions.has_value()) << regions.error().message;
  const double c = board.clearance;
  auto skeleton = board_skeleton(*outlines, *regions, board.width, board.height, c);
  ASSERT_TRUE(skeleton.has_value()) << skeleton.error().message;

  const BMulti s = to_boost(*skeleton);
  const BMulti whole = to_boost(PolygonSet({rect(0, 0, board.width, board.height)}));
  ASSERT_EQ(reference::shapes_problem(s), "");
  EXPECT_TRUE(reference::covered_by(s, whole));
  std::vector<BMulti> cuts;
  for (const PolygonSet& region : *regions) cuts.push_back(to_boost(region));
  for (const BMulti& cut : cuts) EXPECT_GE(reference::distance(s, cut), c - kTolerance - chord_allowance(c));

  const BMulti left_out = reference::difference(whole, s);
  for (const reference::Shape& part : left_out.parts) {
    if (reference::area(part) < 1e-6) continue;
    double nearest = std::numeric_limits<double>::infinity();
    for (const BMulti& cut : cuts) nearest = std::min(nearest, reference::distance(part, cut));
    if (nearest == 0) continue;
    ++counts.offcuts;
    EXPECT_GE(nearest, 2 * c - kTolerance - chord_allowance(2 * c));
  }

  std::mt19937 rng(seed * 7919u);
  for (int k = 0; k < 200; ++k) {
    const Point p{std::uniform_real_distribution<double>(0, board.width)(rng),
                  std::uniform_real_distribution<double>(0, board.height)(rng)};
    double d = std::numeric_limits<double>::infinity();
    for (const BMulti& cut : cuts) d = std::min(d, reference::distance(p, cut));
    const double edge = std::min({p.x, p.y, board.width - p.x, board.height - p.y});
    const bool in_skeleton = reference::covered_by(p, s);
    if (d < c - kMargin) {
      ++counts.judged_points;
      EXPECT_FALSE(in_skeleton) << "(" << p.x << ", " << p.y << ")" << " at " << d;
    } else if (d > c + kMargin && (d < 2 * c - kMargin || edge < c - kMargin)) {
      ++counts.judged_points;
      EXPECT_TRUE(in_skeleton) << "(" << p.x << ", " << p.y << ")" << " at " << d << ", edge " << edge;
    }
  }
}

TEST(BoardSkeleton, AgreesWithBoostGeometryOnSeededBoards) {
  constexpr unsigned kSeeds = 8;
  CheckCounts counts;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) check_seeded_board(seed, counts);
  // Board 40's offcut arcs end on grid angles of the flattening (seen as
  // spikes before grid points at arc ends were left out).
  check_seeded_board(40, counts);
  // The boards exercise every rule: many judged points, some offcuts.
  EXPECT_GT(counts.judged_points, 40 * static_cast<int>(kSeeds));
  EXPECT_GT(counts.offcuts, 0);
}

// The long run, not in CI: KOLVO_SKELETON_SEEDS=first:count.
TEST(BoardSkeletonRange, SeedsFromTheEnvironment) {
  const char* range = std::getenv("KOLVO_SKELETON_SEEDS");
  if (range == nullptr) GTEST_SKIP() << "set KOLVO_SKELETON_SEEDS=first:count to run";
  unsigned first = 0;
  unsigned count = 0;
  ASSERT_EQ(std::sscanf(range, "%u:%u", &first, &count), 2) << "KOLVO_SKELETON_SEEDS=first:count";
  CheckCounts counts;
  for (unsigned seed = first; seed < first + count; ++seed) check_seeded_board(seed, counts);
  std::printf("%u boards from %u: %d points judged, %d offcuts\n", count, first, counts.judged_points,
              counts.offcuts);
}

}  // namespace
}  // namespace kolvo::part
