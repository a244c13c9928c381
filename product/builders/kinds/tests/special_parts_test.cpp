// The special parts of two kinds: the pocket stand's cheek with its three
// slot rows, and the Royal Game of Ur board engraved on a panel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/pocket_stand_cheek.h"
#include "product/builders/kinds/ur_board_marks.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace special_parts_test {

using geometry::Point;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kStand = R"toml(
[parts.cheek]
pocket_stand = { role = "cheek", board_w = 100, back_h = "BACK_H", front_h = "FRONT_H", pocket = "POCKET", angle = "ANGLE" }
)toml";

struct Stand {
  double angle = 15, pocket = 20, back_h = 168, front_h = 60, t = 6, fit = 0.1;
};

PocketStandLayout stand_layout(const Stand& s) {
  KindFixture fixture(kStand,
                      {{"BACK_H", num(s.back_h)},
                       {"FRONT_H", num(s.front_h)},
                       {"POCKET", num(s.pocket)},
                       {"ANGLE", num(s.angle)},
                       {"tool", num(3.175)}},
                      definition::CutParams{s.t, 0.0, 0.1, 1.0, s.fit, 1.6375, false});
  auto layout = pocket_stand_layout(*fixture, "cheek");
  EXPECT_TRUE(layout.has_value()) << layout.error().message;
  return std::move(layout).value();
}

bool near(Point a, Point b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// A point of the cheek back in the pocket's leaning frame.
Point frame_of(const PocketStandLayout& l, Point p) {
  const double dx = p.x - l.origin_x;
  const double dy = p.y - l.origin_y;
  return Point{dx * l.cos_a - dy * l.sin_a, dx * l.sin_a + dy * l.cos_a};
}

TEST(PocketStandCheek, CornersStandOnTheFloorLine) {
  for (double angle : {0.0, 15.0, 30.0}) {
    const PocketStandLayout layout = stand_layout({.angle = angle});
    const PartGeometry cheek = pocket_stand_cheek(layout, "left_cheek").value();
    EXPECT_EQ(cheek.name, "left_cheek");
    EXPECT_EQ(cheek.thickness, 6);
    const auto& v = cheek.outline.vertices();
    const double t = 6, m = layout.margin, g = -(t + m), k = t + 20 + m;
    // Corner 1 at the origin, corner 2 below the rear-most point.
    EXPECT_TRUE(near(v.front(), {0, 0})) << angle;
    EXPECT_TRUE(near(v[1], {pocket_frame_point(layout, k, 168).x, 0})) << angle;
    if (angle == 0) {
      // Upright, corner 6 is corner 1: kept once, so three rounded corners
      // (two points each) and two sharp ones.
      EXPECT_EQ(v.size(), 8u);
    } else {
      EXPECT_EQ(v.size(), 9u);
      EXPECT_TRUE(near(v.back(), {0, (k - g) * std::sin(angle * 0.017453292519943295)})) << angle;
    }
    EXPECT_NEAR(cheek.outline.bounds().min_y, 0, 1e-9);
    EXPECT_NEAR(cheek.outline.bounds().min_x, 0, 1e-9);
    testing::expect_flat_part(cheek, "cheek at " + std::to_string(angle));
  }
}

TEST(PocketStandCheek, SlotRowsBackFrontFloor) {
  const PocketStandLayout layout = stand_layout({});
  const PartGeometry cheek = pocket_stand_cheek(layout, "cheek").value();
  const PositionRow back = pocket_floor_tabs(layout, 6 + 168).value().row;
  const PositionRow front = pocket_floor_tabs(layout, 6 + 60).value().row;
  const PositionRow floor = pocket_floor_tabs(layout, 20).value().row;
  ASSERT_EQ(floor.positions.size(), 1u);  // a short row: one tab at its middle
  EXPECT_NEAR(floor.positions[0], 10, 1e-9);
  ASSERT_EQ(cheek.holes.size(), back.positions.size() + front.positions.size() + floor.positions.size());
  std::size_t i = 0;
  struct Expect {
    const PositionRow& row;
    bool across;  // the row runs along u (the floor) rather than v
    double at;    // its u (or v) in the frame
    double from;  // where its line starts along the row
  };
  for (const Expect& e : {Expect{back, false, 20 + 3, -6}, Expect{front, false, -3, -6}, Expect{floor, true, -3, 0}}) {
    for (double p : e.row.positions) {
      const geometry::Rect& b = cheek.holes[i++].bounds();
      const Point centre = frame_of(layout, {(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2});
      EXPECT_NEAR(e.across ? centre.y : centre.x, e.at, 1e-9) << i;
      EXPECT_NEAR(e.across ? centre.x : centre.y, e.from + p, 1e-9) << i;
    }
  }
}

TEST(PocketStandCheek, SoundOverASweep) {
  for (double angle : {0.0, 8.0, 20.0, 35.0}) {
    for (double pocket : {12.0, 40.0, 150.0}) {
      for (auto [back_h, front_h] : {std::pair{168.0, 60.0}, std::pair{90.0, 30.0}, std::pair{300.0, 150.0}}) {
        for (double t : {3.0, 6.0}) {
          const PocketStandLayout layout =
              stand_layout({.angle = angle, .pocket = pocket, .back_h = back_h, .front_h = front_h, .t = t});
          auto cheek = pocket_stand_cheek(layout, "cheek");
          const std::string where = "angle " + std::to_string(angle) + " pocket " + std::to_string(pocket) +
                                    " back " + std::to_string(back_h) + " t " + std::to_string(t);
          ASSERT_TRUE(cheek) << where << ": " << cheek.error().message;
          testing::expect_flat_part(*cheek, where);
        }
      }
    }
  }
}

PartGeometry panel() { return PartGeometry("bottom", geometry::Polygon::rect(0, 0, 100, 200).value(), 6); }

TEST(UrBoard, GridLines) {
  const auto lines = ur_board_grid_lines(10, 5, 20);
  ASSERT_EQ(lines.size(), 15u);
  for (const auto& line : lines) ASSERT_EQ(line.vertices.size(), 2u);
  // The outer verticals break over the bridge, from 80 to 120.
  EXPECT_EQ(lines[0].vertices, (std::vector<Point>{{10, 5}, {10, 85}}));
  EXPECT_EQ(lines[1].vertices, (std::vector<Point>{{10, 125}, {10, 165}}));
  EXPECT_EQ(lines[2].vertices, (std::vector<Point>{{30, 5}, {30, 165}}));
  EXPECT_EQ(lines[5].vertices, (std::vector<Point>{{70, 125}, {70, 165}}));
  EXPECT_EQ(lines[6].vertices, (std::vector<Point>{{10, 5}, {70, 5}}));
  // The line at row 5 spans the bridge only.
  EXPECT_EQ(lines[11].vertices, (std::vector<Point>{{30, 105}, {50, 105}}));
  EXPECT_EQ(lines[14].vertices, (std::vector<Point>{{10, 165}, {70, 165}}));
}

TEST(UrBoard, CellsInOrder) {
  const PartGeometry board = ur_board_marks(panel(), 10, 5, 20).value();
  ASSERT_EQ(board.score_paths.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(board.score_groups[i], "grid");
    EXPECT_EQ(board.score_tokens[i], 0xFFFFFFFFu);
  }
  EXPECT_EQ(board.engrave_contours.size(), 38u);
  ASSERT_EQ(board.fill_areas.size(), 138u);
  for (std::size_t i = 0; i < board.fill_areas.size(); ++i) {
    EXPECT_EQ(board.fill_groups[i], "inlay");
    EXPECT_EQ(board.fill_tokens[i], 0xFFFFFFFFu);
  }
  auto centre_of = [](const geometry::Polygon& p) {
    const geometry::Rect& b = p.bounds();
    return Point{(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2};
  };
  auto radius_of = [](const geometry::Polygon& p) { return (p.bounds().max_x - p.bounds().min_x) / 2; };
  // The first cell, a rosette: its ring, its centre dot, then eight dots from +x round.
  EXPECT_TRUE(near(centre_of(board.engrave_contours[0]), {20, 15}));
  EXPECT_NEAR(radius_of(board.engrave_contours[0]), 7, 1e-9);
  EXPECT_NEAR(radius_of(board.fill_areas[0]), 1.2, 1e-9);
  EXPECT_TRUE(near(centre_of(board.fill_areas[1]), {24.2, 15}));
  EXPECT_TRUE(near(centre_of(board.fill_areas[3]), {20, 19.2}));
  // Cell (1, 3) is a rosette: after column 0's 38 inlays and 12 contours,
  // then (1, 0)'s five dots, (1, 1)'s eyes and (1, 2)'s five dots.
  EXPECT_TRUE(near(centre_of(board.engrave_contours[18]), {40, 75}));
  EXPECT_NEAR(radius_of(board.engrave_contours[18]), 7, 1e-9);
  EXPECT_TRUE(near(centre_of(board.fill_areas[53]), {40, 75}));
  for (std::size_t i = 54; i < 62; ++i) {
    const Point c = centre_of(board.fill_areas[i]);
    EXPECT_NEAR(std::hypot(c.x - 40, c.y - 75), 4.2, 1e-9) << i;
    EXPECT_NEAR(radius_of(board.fill_areas[i]), 1.3, 1e-9) << i;
  }
  // Four eyes at (0, 1): the centre dot, then ring and dot at (±4.4, ±4.4).
  EXPECT_TRUE(near(centre_of(board.fill_areas[9]), {20, 35}));
  EXPECT_TRUE(near(centre_of(board.engrave_contours[1]), {24.4, 39.4}));
  EXPECT_NEAR(radius_of(board.engrave_contours[1]), 2.6, 1e-9);
  EXPECT_TRUE(near(centre_of(board.fill_areas[10]), {24.4, 39.4}));
  // The four triangles last, beside the bridge, pointing down, counter-clockwise.
  for (std::size_t i = 134; i < 138; ++i) {
    EXPECT_EQ(board.fill_areas[i].size(), 3u);
    EXPECT_GT(board.fill_areas[i].signed_area(), 0);
  }
  EXPECT_EQ(board.fill_areas[134].vertices().front(), (Point{20, 93}));
  EXPECT_EQ(board.fill_areas[137].vertices().front(), (Point{60, 113}));
  // Every mark lies on the board.
  for (const auto& area : board.fill_areas) {
    EXPECT_GE(area.bounds().min_x, 10);
    EXPECT_LE(area.bounds().max_y, 165);
  }
}

TEST(UrBoard, NoCellSizeNoBoard) {
  auto none = ur_board_marks(panel(), 10, 5, 0);
  ASSERT_FALSE(none.has_value());
  // The geometry library's own sentence for the first rosette's ring.
  EXPECT_EQ(none.error().message, "invalid argument: radius must be > 0, got 0.0");
  EXPECT_FALSE(ur_board_marks(panel(), 10, 5, -3).has_value());
}

}  // namespace
}  // namespace kolvo::product
