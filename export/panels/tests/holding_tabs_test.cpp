/*
 * Tests the tab planner on whole boards, first on hand-placed pieces with known results and then
 * on seeded random layouts. A helper derives the stock from the pieces by offsets and differences,
 * so the planner gets a context that fits the layout. For the random boards, points and normals
 * are recomputed from the returned edges and fractions, and from them the test works out again
 * which pieces are held, directly or through neighbours. That answer must agree with the planner's
 * own flags.
 */
#include "export/panels/holding_tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "export/panels/bridges.h"
#include "export/panels/stock_reach.h"
#include "export/panels/tests/tab_shapes.h"
#include "geometry/boolean_ops.h"
#include "geometry/measures.h"
#include "geometry/offset.h"
#include "geometry/point_location.h"
#include "geometry/point_order.h"
#include "part/board_pieces.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace holding_tabs_test {

using namespace test_shapes;
using geometry::PolygonSet;
using part::PartGeometry;

constexpr double kD = 6.0;

// Holes are stored in the reverse direction, with negative signed area, so they are turned round
// before being treated as areas of their own.
Polygon counter_clockwise(const Polygon& p) { return p.signed_area() < 0 ? p.reversed() : p; }

// The board less every piece grown by the cutter, and inside each hole that
// holds another piece the hole shrunk by the cutter less the pieces grown.
PanelContext context_for(const std::vector<PartGeometry>& pieces, double w, double l, bool edge_stock = false) {
  std::vector<std::vector<Polygon>> grown;
  std::vector<Polygon> cut;
  for (const PartGeometry& p : pieces) {
    // Only the outline is grown, without the holes, so subtracting it from the board also removes
    // whatever lies inside a window. That is why the stock inside occupied holes is added back
    // separately below.
    grown.push_back(geometry::offset_polygon_set(PolygonSet({p.outline}), kD, {}).value().polygons());
    cut.insert(cut.end(), grown.back().begin(), grown.back().end());
  }
  const PolygonSet outer = geometry::polygon_difference(PolygonSet({rect(0, 0, w, l)}), cut).value();
  std::vector<Polygon> stock = outer.polygons();
  const std::vector<std::vector<Polygon>> occupied = part::occupied_holes(pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::vector<Polygon> others;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      // The host itself is left out: its grown outline covers its own window and would erase the
      // stock there.
      if (j != i) others.insert(others.end(), grown[j].begin(), grown[j].end());
    }
    for (const Polygon& h : occupied[i]) {
      // The negative offset keeps the cutter's width clear along the inside of the window, as
      // growing the pieces does round their outlines.
      const PolygonSet inner = geometry::offset_polygon_set(PolygonSet({counter_clockwise(h)}), -kD, {}).value();
      const PolygonSet within = geometry::polygon_difference(inner, others).value();
      stock.insert(stock.end(), within.polygons().begin(), within.polygons().end());
    }
  }
  // The enclosed waste and window hosts stay empty, so stock is the only region these plans are
  // given.
  PanelContext panel;
  panel.stock = PolygonSet(std::move(stock));
  panel.board_w = w;
  panel.board_l = l;
  panel.twice_cutter = 2 * kD;
  panel.edge_stock = edge_stock;
  return panel;
}

PartGeometry piece(const Polygon& outline, std::string name = "p") { return PartGeometry(std::move(name), outline, 6); }

// A hole with its group name and tokens.
void add_hole(PartGeometry& p, const Polygon& hole, std::string group = {}, std::uint8_t block = 0,
              std::uint8_t glyph = 0) {
  // The four lists run in parallel and must grow together, since index j stands for the same hole
  // in each of them.
  p.holes.push_back(hole.reversed());
  p.holes_groups.push_back(std::move(group));
  p.block_tokens.push_back(block);
  p.glyph_tokens.push_back(glyph);
}

TEST(PlanHoldingTabs, EmptyBoardAndHoldReports) {
  EXPECT_TRUE(plan_holding_tabs({}, context_for({}, 100, 100), kD, false).empty());

  // No stock anywhere and no neighbour: not held.
  const std::vector<PartGeometry> lone{piece(rect(40, 40, 100, 50))};
  PanelContext bare = context_for(lone, 300, 200);
  // Clears the stock but keeps the board size and reach, so the missing stock is the only thing
  // that can leave the piece loose.
  bare.stock = PolygonSet();
  const std::vector<PieceTabs> loose = plan_holding_tabs(lone, bare, kD, false);
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_TRUE(loose[0].tabs.empty());
  EXPECT_FALSE(loose[0].held);
  EXPECT_FALSE(loose[0].well_held);
  EXPECT_EQ(loose[0].note, kNoStockNote);

  // A 30 x 30 piece with stock only to its right: one tab, weakly held.
  const std::vector<PartGeometry> small{piece(rect(50, 50, 30, 30))};
  PanelContext right = bare;
  // The piece ends at x = 80 and the stock begins at 85, so it lies 5 mm out, within the 12 mm the
  // reach test looks. The other three sides face nothing.
  right.stock = PolygonSet({rect(85, 0, 100, 200)});
  const std::vector<PieceTabs> weak = plan_holding_tabs(small, right, kD, false);
  ASSERT_EQ(weak[0].tabs.size(), 1u);
  EXPECT_EQ(weak[0].tabs[0].edge, 1u);
  EXPECT_TRUE(weak[0].held);
  EXPECT_FALSE(weak[0].well_held);
  EXPECT_EQ(weak[0].note, kWeaklyHeldNote);

  // Stock to its left and right: two opposite tabs, well held.
  PanelContext both = right;
  // The added strip ends at x = 45, again 5 mm from the piece, whose left side is at 50. Edge 3
  // can now carry a tab opposite the one on edge 1.
  both.stock = PolygonSet({rect(85, 0, 100, 200), rect(0, 0, 45, 200)});
  const std::vector<PieceTabs> good = plan_holding_tabs(small, both, kD, false);
  ASSERT_EQ(good[0].tabs.size(), 2u);
  EXPECT_EQ(good[0].tabs[0].edge, 1u);
  EXPECT_EQ(good[0].tabs[1].edge, 3u);
  EXPECT_TRUE(good[0].well_held);
  EXPECT_TRUE(good[0].note.empty());
}

TEST(PlanHoldingTabs, HoleTabs) {
  // A 400 x 300 host with a window holding a nested piece, a handle, a glyph
  // cut, two block holes and two small holes.
  PartGeometry host = piece(rect(20, 20, 400, 300), "host");
  add_hole(host, rect(40, 40, 80, 60));                           // 0: holds the nested piece
  add_hole(host, rect(150, 40, 100, 30), "handle");               // 1
  add_hole(host, rect(150, 100, 100, 30), "", 0, 1);              // 2: a glyph cut
  add_hole(host, rect(280, 40, 40, 20), "", 1);                   // 3: block 40 x 20
  add_hole(host, rect(280, 100, 40, 25), "", 1);                  // 4: block 40 x 25
  add_hole(host, rect(150, 160, 100, 30));                        // 5: a plain slot
  add_hole(host, rect(40, 200, 10, 10));                          // 6: too small
  // The gap to the window is 15 mm all round. At the left the window shrunk by 6 begins at x = 46
  // and the piece grown by 6 at x = 49, which leaves a 3 mm ring of stock.
  const PartGeometry nested = piece(rect(55, 55, 50, 30), "nested");
  const std::vector<PartGeometry> pieces{host, nested};
  const std::vector<PieceTabs> plan = plan_holding_tabs(pieces, context_for(pieces, 500, 400), kD, false);
  ASSERT_EQ(plan.size(), 2u);
  ASSERT_EQ(plan[0].inner_tabs.size(), 7u);
  EXPECT_TRUE(plan[1].inner_tabs.empty());
  // Holes 1, 2 and 5 are the same 100 x 30 size, so their 4, 0 and 2 tabs come from the handle
  // group, the glyph token and neither. The two block holes differ in size only by 5 mm of height,
  // and that takes the count from 2 to 0.
  const std::size_t counts[] = {3, 4, 0, 2, 0, 2, 0};
  for (std::size_t j = 0; j < 7; ++j) EXPECT_EQ(plan[0].inner_tabs[j].size(), counts[j]) << "hole " << j;
  // The nested piece is held by the stock inside the window.
  EXPECT_TRUE(plan[1].held);
  EXPECT_TRUE(plan[0].well_held);
  // Three empty holes give three empty lists.
  PartGeometry three = piece(rect(20, 20, 200, 100));
  for (int k = 0; k < 3; ++k) add_hole(three, rect(40 + 40 * k, 40, 8, 8));
  const std::vector<PartGeometry> one{three};
  const std::vector<PieceTabs> holed = plan_holding_tabs(one, context_for(one, 300, 200), kD, false);
  // Holes without tabs keep their empty lists, so a list's index still tells which hole it belongs
  // to.
  EXPECT_EQ(holed[0].inner_tabs, (std::vector<std::vector<OutlineSpot>>(3)));
}

// --- Invariants on seeded boards ------------------------------------------------

std::vector<PartGeometry> seeded_board(std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Draws from the same generator as the direct `rng()` calls, so adding or removing a draw
  // changes everything that follows it on the board.
  const auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  std::vector<PartGeometry> pieces;
  // Four columns of 200 and three rows of 150 make 800 x 450, the board size the invariants test
  // passes to the context helper.
  const double cw = 200, ch = 150;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      // Neighbouring cells' pieces sit 6 mm apart (facing, bridged) or farther.
      const double pad = rng() % 2 == 0 ? kD / 2 : u(8, 30);
      const double x = col * cw + pad;
      const double y = row * ch + pad;
      // The pad is taken from both sides. A pad of 3 leaves 194 x 144, and one close to 30 leaves
      // about 140 x 90, the smallest room the shapes below must fit.
      const double w = cw - 2 * pad;
      const double h = ch - 2 * pad;
      switch (rng() % 7) {
        case 0:
          pieces.push_back(piece(rect(x, y, w * u(0.5, 1), h * u(0.5, 1)), "rect"));
          break;
        case 1: {
          // The radius is at most half the shorter side, so the disc stays within its cell.
          const double r = std::min(w, h) / 2 * u(0.5, 1);
          pieces.push_back(piece(rng() % 2 ? four_arc_circle(x + r, y + r, r) : two_arc_circle(x + r, y + r, r), "disc"));
          break;
        }
        case 2:
          pieces.push_back(piece(l_shape(x, y, w, h, w * u(0.3, 0.7), h * u(0.3, 0.7)), "L"));
          break;
        case 3: {
          PartGeometry p = piece(rect(x, y, w, h), "holed");
          add_hole(p, rect(x + 20, y + 20, w * 0.4, 30), rng() % 2 ? "handle" : "");
          // Even in the smallest cell the two holes stay apart: at a width of 140 the slot ends at
          // x + 76 and the circle begins at x + 98.
          add_hole(p, four_arc_circle(x + w - 30, y + h - 30, 12), "", rng() % 2);
          pieces.push_back(p);
          break;
        }
        case 4: {
          // Two halves and one cutter width fill the cell exactly: for w = 194 each copy is 94
          // wide, and 94 + 6 + 94 = 194.
          const double half = (w - kD) / 2;  // two copies facing across the cutter
          pieces.push_back(piece(rect(x, y, half, h), "copy"));
          pieces.push_back(piece(rect(x + half + kD, y, half, h), "copy"));
          break;
        }
        case 5: {
          // A piece nested in a frame's window, 15 from its edges (stock
          // between) or 8 (none: it is cut loose).
          const double gap = rng() % 2 ? 15 : 8;
          PartGeometry frame = piece(rect(x, y, w, h), "frame");
          add_hole(frame, rect(x + 15, y + 15, w - 30, h - 30));
          pieces.push_back(frame);
          pieces.push_back(piece(rect(x + 15 + gap, y + 15 + gap, w - 30 - 2 * gap, h - 30 - 2 * gap), "nested"));
          break;
        }
        default:
          pieces.push_back(piece(rounded_rect(x, y, w, h, u(2, 30)), "rounded"));
          break;
      }
    }
  }
  return pieces;
}

// The point and outward normal of a spot on a contour, computed from its edge
// and fraction as the candidates compute them.
std::pair<Point, Point> spot_point(const Polygon& c, const OutlineSpot& s) {
  const auto& v = c.vertices();
  const Point a = v[s.edge];
  const Point b = v[(s.edge + 1) % v.size()];
  Point p, n;
  // An outline without arcs may carry no segment list at all, so emptiness is tested before the
  // edge is looked up.
  if (!c.segments().empty() && c.segments()[s.edge].is_arc()) {
    const geometry::EdgeSegment& seg = c.segments()[s.edge];
    // The angle of the edge's first vertex plus the fraction of the signed sweep. On a quarter arc
    // starting at angle 0, t = 0.5 gives 45 degrees.
    const double ang = std::atan2(a.y - seg.centre.y, a.x - seg.centre.x) + s.t * seg.sweep;
    p = {seg.centre.x + seg.radius * std::cos(ang), seg.centre.y + seg.radius * std::sin(ang)};
    n = {std::cos(ang), std::sin(ang)};
  } else {
    p = {a.x + s.t * (b.x - a.x), a.y + s.t * (b.y - a.y)};
    const double len = geometry::distance(a, b);
    // The edge direction turned a quarter clockwise, scaled to unit length: an edge from (0, 0) to
    // (100, 0) gives (0, -1), which points out of a counter-clockwise ring.
    n = {(b.y - a.y) / len, -(b.x - a.x) / len};
    // Holes run the other way, so a point 0.1 mm off the edge's middle decides the side. If it
    // falls inside the contour, the normal is flipped.
    const Point probe = midpoint(a, b) + n * 0.1;
    if (geometry::locate_point(c, probe.x, probe.y) == geometry::Location::Inside) return {p, n * -1.0};
    return {p, n};
  }
  // The radial direction points away from the centre, which is outward on a bulging arc but inward
  // on a hollow one, so it is probed as well.
  const Point probe = p + n * 0.1;
  if (geometry::locate_point(c, probe.x, probe.y) == geometry::Location::Inside) n = n * -1.0;
  return {p, n};
}

void expect_on_contour(const Polygon& c, const std::vector<OutlineSpot>& spots) {
  reference::Line closed{reference::sagitta_ring(c, 1e-8)};
  // The first point is repeated at the end so that the last edge is part of the line the distances
  // are measured to.
  closed.points.push_back(closed.points.front());
  for (std::size_t k = 0; k < spots.size(); ++k) {
    const OutlineSpot& s = spots[k];
    // Asserted rather than expected, because `spot_point` indexes the vertices with this edge.
    ASSERT_LT(s.edge, c.size());
    EXPECT_GE(s.t, 0.0);
    EXPECT_LE(s.t, 1.0);
    EXPECT_LE(reference::distance(closed, spot_point(c, s).first), 1e-6) << "spot " << k;
    // Neighbouring spots must rise by edge, then by t. Comparing total order keys puts -0 before
    // +0, and equal spots are allowed.
    if (k > 0) {
      const OutlineSpot& r = spots[k - 1];
      EXPECT_TRUE(r.edge < s.edge ||
                  (r.edge == s.edge && geometry::total_order_key(r.t) <= geometry::total_order_key(s.t)))
          << "unsorted at " << k;
    }
  }
}

TEST(PlanHoldingTabs, InvariantsOnSeededBoards) {
  // Counts verdicts over the eight seeds and both modes. The checks at the end show that the
  // loose, weak and well held branches really ran, since the invariants alone could pass without
  // them.
  std::size_t loose = 0, weak = 0, well = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const std::vector<PartGeometry> pieces = seeded_board(seed);
    // Seeds 3 and 6 get a panel that continues past the board edge; the others do not.
    const PanelContext panel = context_for(pieces, 800, 450, seed % 3 == 0);
    for (const bool arrays : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (arrays ? ", arrays" : ""));
      const std::vector<PieceTabs> plan = plan_holding_tabs(pieces, panel, kD, arrays);
      ASSERT_EQ(plan.size(), pieces.size());
      // Planning the same input twice must give identical records, so the result cannot depend on
      // leftover state or chance.
      EXPECT_EQ(plan, plan_holding_tabs(pieces, panel, kD, arrays));
      // The last argument may change how bridges are searched for but must not change which ones
      // come out or their order.
      EXPECT_EQ(board_bridges(pieces, kD, arrays, true), board_bridges(pieces, kD, arrays, false));
      // Pieces whose tabs reach stock are held; so is every piece joined to a
      // held one by tabs across the cutter path.
      std::vector<bool> reached(pieces.size());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i << " " << pieces[i].name);
        const PieceTabs& t = plan[i];
        ASSERT_EQ(t.inner_tabs.size(), pieces[i].holes.size());
        expect_on_contour(pieces[i].outline, t.tabs);
        for (std::size_t j = 0; j < t.inner_tabs.size(); ++j) expect_on_contour(pieces[i].holes[j], t.inner_tabs[j]);
        // A piece the planner could not hold must come back without outer tabs, and a held one
        // with at least one.
        EXPECT_EQ(t.held, !t.tabs.empty());
        (t.well_held ? well : t.held ? weak : loose) += 1;
        EXPECT_EQ(!t.well_held, !t.note.empty());
        if (!t.held) {
          EXPECT_EQ(t.note, kNoStockNote);
        } else if (!t.well_held) {
          EXPECT_EQ(t.note, kWeaklyHeldNote);
        }
        for (const OutlineSpot& s : t.tabs) {
          const auto [p, n] = spot_point(pieces[i].outline, s);
          // One tab that reaches stock is enough. These pieces are the starting points from which
          // the loop below spreads.
          if (reaches_stock(pieces[i].outline, p.x, p.y, n.x, n.y, kD, panel)) reached[i] = true;
        }
      }
      // Passes repeat until one adds nothing, because a chain may run against the index order. If
      // only piece 2 reaches stock in a chain 0-1-2, the first pass finds 1 still unreached when
      // it looks at 0, then marks 1; the second marks 0. Entries only turn true, so the loop ends.
      for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          for (std::size_t j = 0; j < pieces.size() && !reached[i]; ++j) {
            if (!reached[j]) continue;
            for (const OutlineSpot& a : plan[i].tabs) {
              for (const OutlineSpot& b : plan[j].tabs) {
                // Two tabs join their pieces when their points are within twice the cutter, 12 mm;
                // facing tabs across a 6 mm path are 6 mm apart.
                if (geometry::distance(spot_point(pieces[i].outline, a).first, spot_point(pieces[j].outline, b).first) <=
                    2 * kD + 1e-6) {
                  reached[i] = grew = true;
                }
              }
            }
          }
        }
      }
      // Compared both ways: a piece flagged as held must be reached, and a reached one must be
      // flagged.
      for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(reached[i], plan[i].held) << "piece " << i;
    }
  }
  // The boards show every verdict.
  EXPECT_GT(loose, 0u);
  EXPECT_GT(weak, 0u);
  EXPECT_GT(well, 0u);
}

}  // namespace
}  // namespace kolvo::exporting
