/*
 * Checks the tracing of a matrix of dark and light modules into closed rings without holes, and
 * the polygons, segment counts and art built from those rings. A slow tracer written here gives
 * the expected rings, in the same order and with the same starting corners. A separate check
 * samples module centres to show that the polygons cover the dark modules exactly once. Matrices
 * are row-major with row 0 at the top, whereas polygon y grows upwards, so rows are flipped when a
 * ring is placed. Random matrices come from fixed seeds, so a failing trial can be repeated.
 */
#include "mark/module_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kolvo::mark {
namespace module_outline_test {

using geometry::Point;
using geometry::Polygon;

// The tracing as first written down: grow each component by rescanning the
// whole matrix from the start after every module added, and test each
// candidate by flooding the padded matrix. Slow, kept only as the reference
// the fast tracer must match ring for ring.
std::vector<LatticeRing> reference_trace(const std::vector<std::uint8_t>& dark, std::size_t R, std::size_t C) {
  const std::size_t N = R * C;
  // Marks modules that already belong to a finished piece or the current one, so that no module is
  // traced twice.
  std::vector<std::uint8_t> taken(N, 0);
  std::vector<LatticeRing> rings;
  auto is_dark = [&](std::int64_t r, std::int64_t c) {
    return r >= 0 && c >= 0 && r < static_cast<std::int64_t>(R) && c < static_cast<std::int64_t>(C) &&
           dark[static_cast<std::size_t>(r) * C + static_cast<std::size_t>(c)];
  };
  // Pieces start at the first dark module not yet taken, in row-major order, which fixes the order
  // of the rings.
  for (std::size_t start = 0; start < N; ++start) {
    if (!dark[start] || taken[start]) continue;
    std::vector<std::uint8_t> comp(N, 0);
    comp[start] = 1;
    taken[start] = 1;
    // Coordinates are signed so that a neighbour at row or column -1 can be asked for and simply
    // reads as outside the piece.
    auto in_comp = [&](std::int64_t r, std::int64_t c) {
      return r >= 0 && c >= 0 && r < static_cast<std::int64_t>(R) && c < static_cast<std::int64_t>(C) &&
             comp[static_cast<std::size_t>(r) * C + static_cast<std::size_t>(c)];
    };
    // Floods everything outside the piece, starting from a corner of the matrix padded by one cell
    // on each side. The padding joins all the outer edges, so one starting cell is enough even
    // when the piece touches the border.
    auto hole_free = [&]() {
      const std::size_t W = C + 2, H = R + 2;
      std::vector<std::uint8_t> seen(W * H, 0);
      std::vector<std::pair<std::int64_t, std::int64_t>> stack{{0, 0}};
      seen[0] = 1;
      while (!stack.empty()) {
        auto [pr, pc] = stack.back();
        stack.pop_back();
        // Steps go through sides, not corners. A cell that meets the outside only diagonally
        // therefore counts as enclosed.
        const std::int64_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& s : steps) {
          std::int64_t nr = pr + s[0], nc = pc + s[1];
          if (nr < 0 || nc < 0 || nr >= static_cast<std::int64_t>(H) || nc >= static_cast<std::int64_t>(W)) continue;
          if (seen[static_cast<std::size_t>(nr) * W + static_cast<std::size_t>(nc)]) continue;
          // Subtracting one turns padded coordinates back into matrix coordinates.
          if (in_comp(nr - 1, nc - 1)) continue;
          seen[static_cast<std::size_t>(nr) * W + static_cast<std::size_t>(nc)] = 1;
          stack.push_back({nr, nc});
        }
      }
      // A cell that is neither in the piece nor reached by the flood is a hole, whether it is
      // light or a dark module of another piece.
      for (std::size_t r = 0; r < R; ++r) {
        for (std::size_t c = 0; c < C; ++c) {
          if (!comp[r * C + c] && !seen[(r + 1) * W + c + 1]) return false;
        }
      }
      return true;
    };
    for (;;) {
      bool added = false;
      // The scan ends at the first module added and starts again from 0. This order decides which
      // module is left out when a ring must be cut, so changing it would change the expected
      // rings.
      for (std::size_t m = 0; m < N && !added; ++m) {
        const auto r = static_cast<std::int64_t>(m / C), c = static_cast<std::int64_t>(m % C);
        if (!dark[m] || taken[m]) continue;
        if (!in_comp(r - 1, c) && !in_comp(r + 1, c) && !in_comp(r, c - 1) && !in_comp(r, c + 1)) continue;
        // The module is added on trial and taken out again if it closes a hole. In a ring of
        // eight, module 7 would enclose the centre together with 1, 3 and 5, so it is refused in
        // every round and later starts a piece of its own.
        comp[m] = 1;
        if (hole_free()) {
          taken[m] = 1;
          added = true;
        } else {
          comp[m] = 0;
        }
      }
      if (!added) break;
    }
    const std::size_t LW = C + 1;
    // One successor per lattice corner is enough because the piece is hole-free. Two of its
    // modules that met only at a corner would be joined by a path around one of the cells between
    // them, and the flood would report that cell as enclosed.
    std::vector<std::int64_t> succ((R + 1) * LW, -1);
    std::int64_t first = -1;
    auto edge = [&](std::size_t fc, std::size_t fr, std::size_t tc, std::size_t tr) {
      succ[fr * LW + fc] = static_cast<std::int64_t>(tr * LW + tc);
      // Overwritten by each edge, so the walk starts at the last edge recorded. For a single
      // module that is its left side, which begins at the bottom left.
      first = static_cast<std::int64_t>(fr * LW + fc);
    };
    for (std::size_t m = 0; m < N; ++m) {
      if (!comp[m]) continue;
      const std::size_t r = m / C, c = m % C;
      const auto ri = static_cast<std::int64_t>(r), ci = static_cast<std::int64_t>(c);
      // The four sides run clockwise as seen on the page: top to the right, right side down,
      // bottom to the left, left side up. Sides shared by two modules of the piece are skipped,
      // which leaves just the border.
      if (!in_comp(ri - 1, ci)) edge(c, r, c + 1, r);
      if (!in_comp(ri, ci + 1)) edge(c + 1, r, c + 1, r + 1);
      if (!in_comp(ri + 1, ci)) edge(c + 1, r + 1, c, r + 1);
      if (!in_comp(ri, ci - 1)) edge(c, r + 1, c, r);
    }
    (void)is_dark;
    std::vector<std::int64_t> walk;
    std::int64_t at = first;
    // The size limit ends the walk after as many steps as there are lattice corners, plus one,
    // even if it does not come back to its start.
    do {
      walk.push_back(at);
      at = succ[static_cast<std::size_t>(at)];
    } while (at != first && walk.size() < (R + 1) * LW + 1);
    LatticeRing ring;
    const std::size_t n = walk.size();
    const auto lw = static_cast<std::int64_t>(LW);
    for (std::size_t k = 0; k < n; ++k) {
      std::int64_t p = walk[(k + n - 1) % n], q = walk[k], s = walk[(k + 1) % n];
      // Compares the two directions by cross product and keeps the corner only where the path
      // turns. A run of three modules has eight lattice points on its border, of which four
      // remain.
      if ((q % lw - p % lw) * (q / lw - s / lw) != (q / lw - p / lw) * (q % lw - s % lw)) {
        // Corners are stored as column, then row.
        ring.emplace_back(q % lw, q / lw);
      }
    }
    rings.push_back(ring);
  }
  return rings;
}

ModuleBitmap bitmap(std::size_t rows, std::size_t columns, std::vector<std::uint8_t> bytes) {
  return ModuleBitmap(rows, columns, std::move(bytes));
}

TEST(OutlineModuleMatrix, SingleModuleRunsClockwiseFromItsBottomLeft) {
  // The arguments are the left edge, the top edge and the module size, so a top of 1 puts the
  // module between y 0 and 1.
  auto polygons = outline_module_matrix(0, 1, 1, bitmap(1, 1, {1}));
  ASSERT_TRUE(polygons);
  ASSERT_EQ(polygons->size(), 1u);
  EXPECT_EQ((*polygons)[0].vertices(), (std::vector<Point>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
}

TEST(OutlineModuleMatrix, ShapesFromTheirMatrices) {
  struct Case {
    const char* name;
    std::size_t rows, columns;
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ring_sizes;
  };
  // The expected sizes are corners per ring, in tracing order. Modules that touch only at a corner
  // form separate pieces, hence two rings of four.
  const Case cases[] = {
      {"a run of three", 1, 3, {1, 1, 1}, {4}},
      {"a ring of eight", 3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}, {8, 4}},
      {"corner touch", 2, 2, {1, 0, 0, 1}, {4, 4}},
      {"nothing dark", 2, 2, {0, 0, 0, 0}, {}},
      {"no rows", 0, 4, {}, {}},
  };
  for (const Case& c : cases) {
    auto polygons = outline_module_matrix(0, 0, 1, bitmap(c.rows, c.columns, c.bytes));
    ASSERT_TRUE(polygons) << c.name;
    std::vector<std::size_t> sizes;
    for (const Polygon& p : *polygons) sizes.push_back(p.size());
    EXPECT_EQ(sizes, c.ring_sizes) << c.name;
  }
  // The ring of eight: the first piece takes seven modules, the bottom middle
  // one is left for a piece of its own.
  auto ring = outline_module_matrix(0, 3, 1, bitmap(3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}));
  // Clockwise rings have negative area when y points up, so seven modules give -7.
  EXPECT_NEAR((*ring)[0].signed_area(), -7, 1e-12);
  EXPECT_EQ((*ring)[1].bounds(), (geometry::Rect{1, 0, 2, 1}));
}

// Union of the rings, sampled at module centres, against the dark modules.
void expect_exact_hole_free_cover(const std::vector<std::uint8_t>& bytes, std::size_t R, std::size_t C,
                                  const std::vector<Polygon>& polygons) {
  double area = 0;
  for (const Polygon& p : polygons) {
    EXPECT_LT(p.signed_area(), 0);
    area += -p.signed_area();
  }
  std::size_t dark = 0;
  for (std::size_t r = 0; r < R; ++r) {
    for (std::size_t c = 0; c < C; ++c) {
      // Assumes that the symbol was placed with its left edge at 0, its top at y = R and modules
      // of size 1. In a three-row matrix, module 0,0 has its centre at 0.5, 2.5. Centres lie
      // halfway between lattice lines, so the crossing test never meets a point on an edge.
      const Point centre{static_cast<double>(c) + 0.5, static_cast<double>(R - r) - 0.5};
      int covered = 0;
      for (const Polygon& p : polygons) {
        const auto& box = p.bounds();
        if (centre.x < box.min_x || centre.x > box.max_x || centre.y < box.min_y || centre.y > box.max_y) continue;
        // Even-odd crossing count on the straight ring.
        bool in = false;
        const auto& v = p.vertices();
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
          if ((v[i].y > centre.y) != (v[j].y > centre.y) &&
              centre.x < (v[j].x - v[i].x) * (centre.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
            in = !in;
          }
        }
        covered += in ? 1 : 0;
      }
      const bool is_dark = bytes[r * C + c] != 0;
      dark += is_dark ? 1 : 0;
      // Zero on a dark module means a gap and two means overlapping pieces. The assertion leaves
      // this helper only; the calling test goes on.
      ASSERT_EQ(covered, is_dark ? 1 : 0) << "module " << r << "," << c;
    }
  }
  // Each piece's ring area equals what it covers, so no ring hides a hole.
  EXPECT_NEAR(area, static_cast<double>(dark), 1e-9);
}

TEST(OutlineModuleMatrix, MatchesTheReferenceTracingOnSeededMatrices) {
  // The generator's sequence is fixed by the C++ standard, and the values are reduced with a plain
  // remainder instead of a library distribution, so each platform gets the same matrices.
  std::mt19937 random(20261217);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t R = 1 + random() % 25, C = 1 + random() % 25;
    const unsigned density = 20 + random() % 70;
    std::vector<std::uint8_t> bytes(R * C);
    for (auto& b : bytes) b = (random() % 100) < density ? 1 : 0;
    const auto fast = trace_module_rings(bytes, R, C);
    const auto slow = reference_trace(bytes, R, C);
    ASSERT_EQ(fast, slow) << "trial " << trial << " " << R << "x" << C;
    auto polygons = outline_module_matrix(0, static_cast<double>(R), 1, bitmap(R, C, bytes));
    ASSERT_TRUE(polygons);
    expect_exact_hole_free_cover(bytes, R, C, *polygons);
  }
}

TEST(OutlineModuleMatrix, OnePlacementIndependentTracePerMatrix) {
  std::vector<std::uint8_t> bytes(21 * 21);
  // 7919 leaves remainder 2 when divided by 13, so the test amounts to 2i mod 13 being below 6,
  // which darkens six of any thirteen modules in a row.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i * 7919 % 13) < 6 ? 1 : 0;
  const auto symbol = bitmap(21, 21, bytes);
  const auto before = module_outline_render_count();
  auto here = outline_module_matrix(0, 0, 1, symbol);
  auto there = outline_module_matrix(10, 50, 0.5, symbol);
  // Two placements cost one trace, because the rings are kept per matrix and scaled afterwards.
  // The count rises only if nothing has traced this same matrix earlier in the process.
  EXPECT_EQ(module_outline_render_count(), before + 1);
  ASSERT_TRUE(here && there);
  ASSERT_EQ(here->size(), there->size());
  for (std::size_t i = 0; i < here->size(); ++i) {
    for (std::size_t k = 0; k < (*here)[i].size(); ++k) {
      const Point a = (*here)[i].vertices()[k], b = (*there)[i].vertices()[k];
      // Exact comparison works here because whole numbers and halves of this size have exact
      // binary forms.
      EXPECT_EQ(b.x, 10 + 0.5 * a.x);
      EXPECT_EQ(b.y, 50 + 0.5 * a.y);
    }
  }
}

std::size_t traced_corners(const std::vector<std::uint8_t>& bytes, std::size_t R, std::size_t C) {
  std::size_t corners = 0;
  // A closed ring has as many straight segments as corners, so this sum is what the direct count
  // must equal.
  for (const LatticeRing& ring : trace_module_rings(bytes, R, C)) corners += ring.size();
  return corners;
}

std::vector<std::uint8_t> drawn(std::size_t R, std::size_t C, const std::function<bool(std::size_t, std::size_t)>& dark) {
  std::vector<std::uint8_t> bytes(R * C);
  for (std::size_t r = 0; r < R; ++r) {
    for (std::size_t c = 0; c < C; ++c) bytes[r * C + c] = dark(r, c) ? 1 : 0;
  }
  return bytes;
}

// The count without tracing against the traced rings: shapes where the
// tracing splits a region (holes, rings inside rings, spirals, regions meeting
// only at corners), the matrices at the ends of their sizes, and seeded ones
// of every density, whose regions of dark modules have holes of every shape.
TEST(CountModuleSegments, EqualsTheCornersOfTheTracedRings) {
  struct Case {
    const char* name;
    std::size_t rows, columns;
    std::vector<std::uint8_t> bytes;
  };
  const auto square_rings = [](std::size_t n) {
    return drawn(n, n, [n](std::size_t r, std::size_t c) {
      // Uses the distance to the nearest edge: even distances are dark, odd ones light. With n =
      // 23 the distances run from 0 to 11, which gives six dark rings around a light centre.
      return std::min(std::min(r, c), std::min(n - 1 - r, n - 1 - c)) % 2 == 0;
    });
  };
  const auto spiral = [](std::size_t n) {
    std::vector<std::uint8_t> bytes(n * n, 0);
    std::int64_t r = 0, c = 0, dr = 0, dc = 1, lo = 0, hi = static_cast<std::int64_t>(n) - 1;
    for (std::size_t step = 0; step < n * n / 2; ++step) {
      bytes[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)] = 1;
      // Each turn happens at the current bound, and the bounds move in by two to keep one light
      // module between windings. For n = 31 the first way back up column 0 stops at row 2, not row
      // 1, and the next arm turns at column 28.
      if (dc == 1 && c == hi) { dr = 1; dc = 0; }
      else if (dr == 1 && r == hi) { dr = 0; dc = -1; }
      else if (dc == -1 && c == lo) { dr = -1; dc = 0; lo += 2; }
      else if (dr == -1 && r == lo) { dr = 0; dc = 1; hi -= 2; }
      if (lo > hi) break;
      r += dr;
      c += dc;
    }
    return bytes;
  };
  const Case cases[] = {
      {"nothing", 3, 4, std::vector<std::uint8_t>(12, 0)},
      {"all dark", 7, 5, std::vector<std::uint8_t>(35, 1)},
      {"one module", 1, 1, {1}},
      {"one row", 1, 9, {1, 1, 0, 1, 0, 1, 1, 1, 0}},
      {"one column", 6, 1, {1, 1, 0, 1, 1, 1}},
      {"a ring of eight", 3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}},
      {"corner touch", 2, 2, {1, 0, 0, 1}},
      {"a chessboard", 9, 9, drawn(9, 9, [](std::size_t r, std::size_t c) { return (r + c) % 2 == 0; })},
      {"a ring pinched at a corner", 4, 4, {1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1}},
      {"rings in rings", 23, 23, square_rings(23)},
      {"a spiral", 31, 31, spiral(31)},
      {"a grid of holes", 13, 13, drawn(13, 13, [](std::size_t r, std::size_t c) { return r % 2 == 0 || c % 2 == 0; })},
      {"a comb", 8, 12, drawn(8, 12, [](std::size_t r, std::size_t c) { return r == 0 || c % 3 == 0; })},
      {"a staircase", 10, 10, drawn(10, 10, [](std::size_t r, std::size_t c) { return c == r || c == r + 1; })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_module_segments(c.bytes, c.rows, c.columns), traced_corners(c.bytes, c.rows, c.columns))
        << c.name;
  }
  EXPECT_EQ(count_module_segments({}, 0, 5), 0u);

  std::mt19937 random(20270101);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t R = 1 + random() % 60, C = 1 + random() % 60;
    // Runs from 0 to 100 inclusive, so entirely light and entirely dark matrices can come up too.
    const unsigned density = random() % 101;
    std::vector<std::uint8_t> bytes(R * C);
    for (auto& b : bytes) b = (random() % 100) < density ? 1 : 0;
    ASSERT_EQ(count_module_segments(bytes, R, C), traced_corners(bytes, R, C))
        << "trial " << trial << " " << R << "x" << C << " at " << density << "%";
  }
}

TEST(ModuleMatrixArt, BoundsAreTheWholeSymbol) {
  auto empty = module_matrix_art(bitmap(3, 5, std::vector<std::uint8_t>(15, 0)));
  ASSERT_TRUE(empty);
  // Bounds follow the matrix size, five columns by three rows, even though nothing is drawn.
  EXPECT_EQ((*empty)->bounds(), (geometry::Rect{0, 0, 5, 3}));
  EXPECT_TRUE((*empty)->geometry().empty());

  // A finder pattern: its dark square ring comes out as more than one piece.
  std::vector<std::uint8_t> finder(49, 0);
  for (std::size_t r = 0; r < 7; ++r) {
    for (std::size_t c = 0; c < 7; ++c) {
      const bool rim = r == 0 || r == 6 || c == 0 || c == 6;
      const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
      finder[r * 7 + c] = rim || core ? 1 : 0;
    }
  }
  auto art = module_matrix_art(bitmap(7, 7, finder));
  ASSERT_TRUE(art);
  // The rim cannot be one hole-free ring, so it gives at least two pieces, and the separate core
  // adds a third.
  EXPECT_GE((*art)->geometry().areas.size(), 3u);
  // Module areas belong to no glyph: each one carries the token -1, and the two lists stay equally
  // long.
  EXPECT_EQ((*art)->geometry().area_tokens, std::vector<std::int32_t>((*art)->geometry().areas.size(), -1));
  expect_exact_hole_free_cover(finder, 7, 7, (*art)->geometry().areas);
}

}  // namespace
}  // namespace kolvo::mark
