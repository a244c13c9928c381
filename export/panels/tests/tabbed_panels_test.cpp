// Whole boards made into machining panels: failures and cancellation, and on
// seeded boards the board's area conserved (by Boost.Geometry on flattened
// rings) with every panel keeping the panel records' invariants.
#include "export/panels/tabbed_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/cancellation.h"
#include "export/panels/island_plan.h"
#include "export/panels/tests/panel_boards.h"
#include "export/panels/tests/tab_shapes.h"
#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "part/polygon_parts.h"
#include "part/board_pieces.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace tabbed_panels_test {

using namespace test_shapes;
using geometry::PolygonSet;
using nest::NestErrorKind;
using part::PartGeometry;

// Cutter diameter in millimetres for the boards here. Other expected numbers follow from it, such
// as twice_cutter 12 and the 36 mm² that a dropped region may reach, so they change with it.
constexpr double kD = 6.0;

// A job of the given boards, each a list of (part, x, y) placements of
// 40 x 30 plates; `parts` plates in the job.
job::JobNest plates_job(std::size_t parts, const std::vector<std::vector<nest::Placement>>& boards,
                        double width = 400, double length = 300) {
  job::JobNest job;
  for (std::size_t i = 0; i < parts; ++i)
    job.parts.push_back({"item", "1/plate#" + std::to_string(i),
                         std::make_shared<const PartGeometry>("plate", rect(0, 0, 40, 30), 6), nullptr});
  // A placement's fields are x, y, part and turns, so {100, 0, -1, 0} asks for part -1 at (100,
  // 0). Indices are not checked here, which lets the tests build jobs that must be refused.
  for (const auto& placements : boards) job.boards.push_back({placements, {}});
  job.sheet.width = width;
  job.sheet.length = length;
  job.sheet.keep_stock = 10;
  job.sheet.array_gap = 10;
  return job;
}

// Installs a token as the current one for a scope. The destructor clears the slot even when an
// ASSERT leaves the test early, so a cancelled token can't stop the builds of later tests. It
// clears instead of restoring what was there before, so two slots must not be nested.
class TokenSlot {
 public:
  explicit TokenSlot(CancelToken token) { set_current_token(std::move(token)); }
  ~TokenSlot() { set_current_token(std::nullopt); }
};

TEST(BuildTabbedPanels, EmptyJobsAndEmptyBoards) {
  auto panels = build_tabbed_panels(plates_job(0, {}), kD);
  ASSERT_TRUE(panels);
  EXPECT_TRUE(panels->empty());

  // An empty board still yields a panel, so panel and board indices stay in step: board 0 has no
  // placement, board 1 has one plate at (50, 50).
  panels = build_tabbed_panels(plates_job(1, {{}, {{50, 50, 0, 0}}}), kD);
  ASSERT_TRUE(panels) << panels.error().text();
  ASSERT_EQ(panels->size(), 2u);
  const TabbedPanel& bare = (*panels)[0];
  ASSERT_EQ(bare.stock.size(), 1u);
  EXPECT_DOUBLE_EQ(geometry::polygons_area(bare.stock.polygons()), 400 * 300);
  EXPECT_TRUE(bare.holders.empty() && bare.enclosed_waste.empty() && bare.web_cuts.empty() &&
              bare.loose_waste.empty() && bare.window_hosts.empty());
  EXPECT_EQ(bare.board_w, 400);
  EXPECT_EQ(bare.board_l, 300);
  EXPECT_EQ(bare.twice_cutter, 12);
  const TabbedPanel& one = (*panels)[1];
  ASSERT_EQ(one.holders.size(), 1u);
  EXPECT_TRUE(one.holders[0].held);
  // The plate has no holes, and inner_tabs holds one list per hole, so it must be empty.
  EXPECT_TRUE(one.holders[0].inner_tabs.empty());
}

TEST(BuildTabbedPanels, RefusedInputsFailBeforeOrOnTheirBoard) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows also fix the order of the checks. The cutter comes first: NaN with a missing part 5
  // reports the cutter. Then come a board's pieces: part 1 missing on a board of width 0 reports
  // the part. The width comes last, once the pieces are placed.
  const struct {
    const char* what;
    job::JobNest job;
    double d;
    NestErrorKind kind;
    std::string message;
  } cases[] = {
      {"piece -1", plates_job(2, {{{0, 0, 0, 0}}, {{100, 0, -1, 0}}}), kD, NestErrorKind::Input, "no part -1"},
      {"piece n", plates_job(2, {{{0, 0, 2, 0}}}), kD, NestErrorKind::Input, "no part 2"},
      {"a board of width 0, after its pieces are placed", plates_job(1, {{{0, 0, 0, 0}}}, 0, 300), kD,
       NestErrorKind::Message, "invalid argument: width must be > 0, got 0.0"},
      {"a missing part before the board's width", plates_job(1, {{{0, 0, 1, 0}}}, 0, 300), kD, NestErrorKind::Input,
       "no part 1"},
      {"a cutter of NaN, before any board", plates_job(1, {{{0, 0, 5, 0}}}), nan, NestErrorKind::Input,
       "the cutter diameter must be a number from 0.5 to 12.7 mm, got NaN"},
      {"an infinite cutter", plates_job(1, {}), inf, NestErrorKind::Input,
       "the cutter diameter must be a number from 0.5 to 12.7 mm, got inf"},
      {"a cutter below the tool's range", plates_job(1, {}), 0.49, NestErrorKind::Input,
       "the cutter diameter must be a number from 0.5 to 12.7 mm, got 0.49"},
      {"a cutter above the tool's range", plates_job(1, {}), 12.71, NestErrorKind::Input,
       "the cutter diameter must be a number from 0.5 to 12.7 mm, got 12.71"},
      {"a cutter of 0", plates_job(1, {}), 0, NestErrorKind::Input,
       "the cutter diameter must be a number from 0.5 to 12.7 mm, got 0"},
  };
  for (const auto& c : cases) {
    const auto panels = build_tabbed_panels(c.job, c.d);
    ASSERT_FALSE(panels) << c.what;
    EXPECT_EQ(panels.error().kind, c.kind) << c.what;
    EXPECT_EQ(panels.error().message, c.message) << c.what;
  }
  // The range's ends are taken.
  for (const double d : {0.5, 12.7}) EXPECT_TRUE(build_tabbed_panels(plates_job(1, {{{50, 50, 0, 0}}}), d)) << d;
}

TEST(BuildTabbedPanels, CancellationIsReadBeforeEachPlacement) {
  const CancelToken token;
  token.cancel();
  const TokenSlot slot(token);
  // Boards without placements read no token; the first placement does.
  EXPECT_TRUE(build_tabbed_panels(plates_job(1, {{}, {}, {}}), kD));
  // Three empty boards come through first, yet the result is the error alone and not the panels
  // finished before it.
  const auto panels = build_tabbed_panels(plates_job(1, {{}, {}, {}, {{50, 50, 0, 0}}}), kD);
  ASSERT_FALSE(panels);
  EXPECT_TRUE(panels.error().is_cancelled());
}

TEST(BuildTabbedPanels, WithoutArraysEveryEnclosedRegionIsLoose) {
  // A frame of four bars 6.6 apart round a void: enclosed waste held by
  // bridges only when WEB_REMOVAL "arrays" sets the copies closer than the spacing.
  for (const bool arrays : {false, true}) {
    test_boards::JobMaker maker({1, 1, kD, arrays}, 3);
    job::JobNest job = std::move(maker).take();
    job.boards.emplace_back();
    // The gap is 6.6, wider than the 6 mm cutter but under twice that, so the cuts round
    // neighbouring bars overlap in each gap and shut the void off from the outer stock.
    const double g = 1.1 * kD;
    // Each side bar spans y 36.6 to 113.4, leaving 6.6 to the bar below (top edge at 30) and to
    // the one above (bottom edge at 120). The void within is 90 x 90, and about 78 x 78 of it
    // remains once 6 mm is cut along each side.
    const std::vector<Polygon> bars = {rect(10, 10, 130, 20), rect(10, 120, 130, 20), rect(10, 30 + g, 20, 90 - 2 * g),
                                       rect(120, 30 + g, 20, 90 - 2 * g)};
    for (const Polygon& bar : bars) {
      const auto index = static_cast<std::int32_t>(job.parts.size());
      job.parts.push_back({"item", "bar", std::make_shared<const PartGeometry>("bar", bar, 6), nullptr});
      job.boards[0].placements.push_back({bar.bounds().min_x, bar.bounds().min_y, index, 0});
    }
    const auto panels = build_tabbed_panels(job, kD);
    ASSERT_TRUE(panels) << panels.error().text();
    const TabbedPanel& panel = (*panels)[0];
    // The void is enclosed under both settings; what differs is whether it is held. With arrays
    // there are web cuts and no loose region, without them the reverse.
    ASSERT_EQ(panel.enclosed_waste.size(), 1u) << arrays;
    EXPECT_EQ(panel.loose_waste.size(), arrays ? 0u : 1u) << arrays;
    EXPECT_EQ(panel.web_cuts.empty(), !arrays) << arrays;
    for (const PieceTabs& record : panel.holders) EXPECT_TRUE(record.held) << arrays;
  }
}

// --- Seeded boards ------------------------------------------------------------

// Arcs within 0.1 µm; the cut bands are judged 1 µm narrower (for overlaps) and
// 1 µm wider (for what is left uncovered) than the cutter, well above that.
reference::Ring flat(const Polygon& p) { return reference::sagitta_ring(p, 1e-4); }
constexpr double kBand = 1e-3;

reference::Shapes shapes_of(const PolygonSet& set) {
  reference::Shapes out;
  for (const PolygonSet& region : geometry::regions(set)) {
    reference::Shape shape(flat(region.polygons().front()));
    for (std::size_t i = 1; i < region.size(); ++i) shape.holes.push_back(flat(region.polygons()[i]));
    out.parts.push_back(std::move(shape));
  }
  return reference::corrected(std::move(out));
}

reference::Shapes united(const std::vector<reference::Shapes>& all) {
  reference::Shapes out;
  for (const reference::Shapes& s : all) out = reference::boolean(out, s, geometry::ClipOp::Union);
  return out;
}

double overlap(const reference::Shapes& a, const reference::Shapes& b) {
  return reference::boolean_area(a, b, geometry::ClipOp::Intersection);
}

// Exact equality without a tolerance: a loose region has to be one of the enclosed ones unaltered,
// not merely cover the same area.
bool is_copy_of_some(const PolygonSet& region, const std::vector<PolygonSet>& all) {
  for (const PolygonSet& r : all)
    if (r.polygons() == region.polygons()) return true;
  return false;
}

// Places the board's pieces anew, plans their islands anew and holds the panel against shapes
// derived from these, so that the panel is not measured by its own output. An ASSERT here returns
// from this function only; the caller goes on with the next board.
void check_panel(const TabbedPanel& panel, const job::JobNest& job, const nest::NestBoard& board, bool arrays,
                 const std::string& what) {
  std::vector<PartGeometry> pieces;
  for (const nest::Placement& p : board.placements)
    pieces.push_back(job.parts[p.part].geometry->placed({p.x, p.y, p.part, static_cast<std::uint32_t>(p.turns)}).value());

  // The records' invariants.
  ASSERT_EQ(panel.holders.size(), pieces.size()) << what;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // One list per hole even when a hole has no tabs, because the lists are matched to holes by
    // index.
    EXPECT_EQ(panel.holders[i].inner_tabs.size(), pieces[i].holes.size()) << what << " piece " << i;
    EXPECT_TRUE(std::is_sorted(panel.holders[i].tabs.begin(), panel.holders[i].tabs.end(),
                               [](const OutlineSpot& a, const OutlineSpot& b) {
                                 return a.edge != b.edge ? a.edge < b.edge : a.t < b.t;
                               }))
        << what;
  }
  for (const PolygonSet& loose : panel.loose_waste) EXPECT_TRUE(is_copy_of_some(loose, panel.enclosed_waste)) << what;
  if (!arrays) {
    EXPECT_EQ(panel.loose_waste.size(), panel.enclosed_waste.size()) << what;
  }

  const auto plan = plan_islands(pieces, kD).value();
  // Web cuts are absent exactly when the plan has no island and each enclosed region is loose; one
  // island or one held region is enough to require them.
  EXPECT_EQ(panel.web_cuts.empty(), plan.islands.empty() && panel.loose_waste.size() == panel.enclosed_waste.size())
      << what;

  // The pieces' solids (outline less the windows that hold another piece and are no web window).
  const std::vector<std::vector<Polygon>> occupied = part::occupied_holes(pieces);
  reference::Shapes solids;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    reference::Shape shape(flat(pieces[i].outline));
    for (const Polygon& h : occupied[i]) {
      bool web = false;
      // An occupied hole that is a web window stays filled, so stock or enclosed waste found
      // inside it counts as overlap below. Windows are matched bit for bit, which works because
      // the plan was made from these same pieces.
      for (const Polygon& w : plan.web_windows) web = web || part::bit_equal(h, w);
      if (!web) shape.holes.push_back(flat(h));
    }
    solids.parts.push_back(std::move(shape));
  }
  solids = reference::corrected(std::move(solids));
  const reference::Shapes grown = reference::buffer(solids, kD - kBand, reference::BufferJoin::Round, 360);
  const reference::Shapes grown_wide = reference::buffer(solids, kD + kBand, reference::BufferJoin::Round, 360);

  const reference::Shapes stock = shapes_of(panel.stock);
  std::vector<reference::Shapes> wastes;
  for (const PolygonSet& w : panel.enclosed_waste) wastes.push_back(shapes_of(w));

  EXPECT_LE(overlap(stock, grown), 0.01) << what << ": the stock under the cut";
  EXPECT_LE(overlap(stock, solids), 0.01) << what << ": a piece meets the stock";
  for (std::size_t i = 0; i < wastes.size(); ++i) {
    EXPECT_LE(overlap(wastes[i], grown), 0.01) << what << ": waste " << i << " under the cut";
    EXPECT_LE(overlap(wastes[i], stock), 0.01) << what << ": waste " << i << " in the stock";
    for (std::size_t j = i + 1; j < wastes.size(); ++j) EXPECT_LE(overlap(wastes[i], wastes[j]), 0.01) << what;
  }

  // What the three leave of the board is only regions of at most d² that were dropped.
  std::vector<reference::Shapes> all = wastes;
  all.push_back(stock);
  // The grown solids contain the solids themselves, so the pieces need not be added to the union.
  all.push_back(grown_wide);
  const reference::Shapes board_box = reference::box_ring({0, 0, panel.board_w, panel.board_l});
  const reference::Shapes missing = reference::difference(board_box, united(all));
  // Each leftover region is judged alone, at up to 36.01 mm², so two separate ones of 30 pass
  // while a connected one of 60 fails.
  for (const reference::Shape& part : missing.parts)
    EXPECT_LE(reference::area(reference::Shapes(part)), kD * kD + 0.01) << what << ": a region lost";

  // Every island lies in a web window, a cutter diameter clear of every piece
  // (a host taken with its windows open).
  reference::Shapes windows;
  for (const Polygon& w : plan.web_windows) windows.parts.emplace_back(flat(w));
  windows = reference::corrected(std::move(windows));
  reference::Shapes open_pieces;
  for (const PartGeometry& p : pieces) {
    reference::Shape shape(flat(p.outline));
    // With its windows open, a host is not solid where the island lies; filled, it would be at
    // distance 0 from an island inside it.
    for (const Polygon& w : p.windows) shape.holes.push_back(flat(w));
    open_pieces.parts.push_back(std::move(shape));
  }
  open_pieces = reference::corrected(std::move(open_pieces));
  for (const Polygon& island : plan.islands) {
    reference::Line boundary{flat(island)};
    // Repeats the first point at the end, since a line does not close itself; otherwise the edge
    // from the last vertex to the first would go unchecked.
    boundary.points.push_back(boundary.points.front());
    EXPECT_TRUE(reference::covered_by(boundary, windows)) << what;
    EXPECT_GE(reference::distance(boundary, open_pieces), kD - 1e-3) << what;
  }
}

TEST(BuildTabbedPanels, SeededBoardsConserveTheBoardArea) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    // Even seeds turn arrays on, so each setting gets five of the ten jobs.
    const bool arrays = seed % 2 == 0;
    const job::JobNest job = test_boards::seeded_job({4, 3, kD, arrays}, seed, 1);
    const auto panels = build_tabbed_panels(job, kD);
    ASSERT_TRUE(panels) << seed << ": " << panels.error().text();
    ASSERT_EQ(panels->size(), job.boards.size());
    for (std::size_t b = 0; b < panels->size(); ++b)
      check_panel((*panels)[b], job, job.boards[b], arrays, "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace kolvo::exporting
