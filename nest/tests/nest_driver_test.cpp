#include "nest/nest_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "base/cancellation.h"
#include "nest/nest_search.h"
#include "nest/search/nest_caches.h"
#include "nest/search/pairs.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_search.h"
#include "nest/search/worker_pool.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace nest_driver_test {

using test_support::ScopedOverride;
using geometry::Polygon;
using test::part;
using test::rect;
using test::ring;

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

const Polygon kPairing = ring({{0, 0}, {90, 0}, {25, 45}, {0, 45}});
const Polygon kL = ring({{0, 0}, {60, 0}, {60, 12}, {12, 12}, {12, 60}, {0, 60}});

std::vector<std::int32_t> ids(const std::vector<NestPart>& items) {
  std::vector<std::int32_t> out;
  for (const NestPart& p : items) out.push_back(p.id);
  return out;
}

TEST(MakeWorkList, IdenticalShapesPairTwoAtATimeInRequestOrder) {
  clear_nest_caches();
  // A1, B1, A2, A3, C1, A4: pairs (A1, A2) and (A3, A4), then B1 and C1.
  const std::vector<NestPart> six = {part(0, kPairing), part(1, rect(0, 0, 30, 20)), part(2, kPairing),
                                     part(3, kPairing), part(4, *Polygon::circle(0, 0, 10)), part(5, kPairing)};
  auto work = make_work_list(six, 3);
  ASSERT_TRUE(work);
  EXPECT_EQ(ids(work->items), (std::vector<std::int32_t>{-2, -3, 1, 4}));
  ASSERT_EQ(work->pairs.size(), 2u);
  EXPECT_EQ(work->pairs.at(-2).first.id, 0);
  EXPECT_EQ(work->pairs.at(-2).second.id, 2);
  EXPECT_EQ(work->pairs.at(-3).first.id, 3);
  EXPECT_EQ(work->pairs.at(-3).second.id, 5);
  const geometry::Rect& b = work->items[0].outline->bounds();
  EXPECT_EQ(b.max_x, work->pairs.at(-2).width);
  EXPECT_EQ(b.max_y, work->pairs.at(-2).height);

  // Without A4: pair (A1, A2), A3 left over, then B1 and C1.
  auto odd = make_work_list({six[0], six[1], six[2], six[3], six[4]}, 3);
  ASSERT_TRUE(odd);
  EXPECT_EQ(ids(odd->items), (std::vector<std::int32_t>{-2, 3, 1, 4}));

  // Two rectangles never pair; other flags make other shapes, spacing flags do not.
  NestPart flagged = part(1, rect(0, 0, 30, 20));
  flagged.spacing_b_x = true;
  auto rects = make_work_list({part(0, rect(0, 0, 30, 20)), flagged}, 3);
  ASSERT_TRUE(rects);
  EXPECT_EQ(ids(rects->items), (std::vector<std::int32_t>{0, 1}));
  EXPECT_TRUE(rects->items[1].spacing_b_x);
  auto flags = make_work_list({part(0, kPairing), part(1, kPairing, {}, false)}, 3);
  ASSERT_TRUE(flags);
  EXPECT_EQ(ids(flags->items), (std::vector<std::int32_t>{0, 1}));
}

TEST(MakeWorkList, FiveLShapesGiveTwoPairsAndOneSingle) {
  clear_nest_caches();
  auto layout = find_pair_layout(kL, 3);
  ASSERT_TRUE(layout);
  ASSERT_TRUE(layout->paired) << "the L pairs with its half-turned copy";
  std::vector<NestPart> parts;
  for (int i = 0; i < 5; ++i) parts.push_back(part(i, kL));
  auto work = make_work_list(parts, 3);
  ASSERT_TRUE(work);
  EXPECT_EQ(ids(work->items), (std::vector<std::int32_t>{-2, -3, 4}));

  NestOptions options;
  options.board_width = 400;
  options.board_length = 250;
  options.spacing = 3;
  options.in_hole_clearance = 3;
  options.spacing_b = 3;
  auto nested = nest_parts_on_boards(parts, options);
  ASSERT_TRUE(nested);
  const auto problems = layout_check::check_layout(parts, options, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
  ASSERT_EQ(nested->boards.size(), 1u);
  EXPECT_EQ(nested->boards[0].placements.size(), 5u);
}

// The shapes a nest prepares (one per part, turn and settings, a vented
// part's with every vent) are kept for the next nest while they are few; past
// the bound none is left once every part is placed, as they would otherwise
// stay for as long as the design is open. Kept or not, the layout is the same.
// Six vented panels, 400 x 250 boards spaced 3 apart: shapes that hold much.
std::vector<NestPart> vented_panels() {
  std::vector<NestPart> parts;
  for (std::int32_t i = 0; i < 6; ++i) {
    std::vector<Polygon> vents;
    for (int h = 0; h < 12; ++h) vents.push_back(rect(10 + 12.0 * h, 10, 6, 6));
    parts.push_back(part(i, rect(0, 0, 170 + i, 40), std::move(vents)));
  }
  return parts;
}
NestOptions vented_panel_boards() {
  NestOptions options;
  options.board_width = 400;
  options.board_length = 250;
  options.spacing = 3;
  options.in_hole_clearance = 3;
  options.spacing_b = 3;
  return options;
}

TEST(NestPartsOnBoards, KeepsItsPreparedShapesForTheNextNestOnlyWithinTheBound) {
  const std::vector<NestPart> parts = vented_panels();
  const NestOptions options = vented_panel_boards();
  struct Row {
    const char* what;
    std::optional<std::size_t> bound;
    bool kept;
  };
  const Row rows[] = {{"within the bound", std::nullopt, true},
                      {"past a bound of a kilobyte", std::size_t{1024}, false},
                      {"past a bound of nothing", std::size_t{0}, false}};
  std::optional<std::vector<NestBoard>> first;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clear_nest_caches();
    const ScopedOverride<std::optional<std::size_t>> bound(set_kept_shape_bytes_bound, row.bound);
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested);
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    if (row.kept) {
      EXPECT_GT(prepared_shape_count(), 0u);
      EXPECT_GT(kept_shape_bytes(), 1024u);
      EXPECT_LE(kept_shape_bytes(), kKeptShapeBytes);
    } else {
      EXPECT_EQ(prepared_shape_count(), 0u);
      EXPECT_EQ(area_free_shape_count(), 0u);
      EXPECT_EQ(kept_shape_bytes(), 0u);
    }
    if (!first) first = nested->boards;
    ASSERT_EQ(nested->boards.size(), first->size());
    for (std::size_t b = 0; b < first->size(); ++b)
      EXPECT_EQ(nested->boards[b].placements, (*first)[b].placements) << "board " << b;
  }
  clear_nest_caches();
}

// Past the bound, a nest's end drops first the shapes no search asked for
// since the nest before (another spacing's, after a spacing edit), so its own
// stay for the next nest; only where its own alone pass the bound does nothing
// stay. Kept or dropped, each spacing's layout is the one a cold nest gives.
TEST(NestPartsOnBoards, PastTheBoundDropsTheShapesOfAnotherSpacingFirst) {
  const std::vector<NestPart> parts = vented_panels();
  NestOptions options = vented_panel_boards();
  const auto nest_at = [&](double spacing) {
    options.spacing = spacing;
    auto nested = nest_parts_on_boards(parts, options);
    EXPECT_TRUE(nested);
    if (!nested) return std::vector<NestBoard>{};
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    return nested->boards;
  };
  // Each spacing nested cold: its layout, and what its shapes hold.
  std::map<double, std::vector<NestBoard>> cold;
  std::map<double, std::size_t> bytes, count;
  for (const double spacing : {3.0, 4.0}) {
    clear_nest_caches();
    cold[spacing] = nest_at(spacing);
    bytes[spacing] = kept_shape_bytes();
    count[spacing] = prepared_shape_count();
    ASSERT_GT(count[spacing], 0u);
  }
  // A bound above either set and below both together.
  const std::size_t bound = std::max(bytes[3.0], bytes[4.0]) + std::min(bytes[3.0], bytes[4.0]) / 2;
  ScopedOverride<std::optional<std::size_t>> bounded(set_kept_shape_bytes_bound, bound);
  clear_nest_caches();
  for (const double spacing : {3.0, 4.0, 3.0, 4.0}) {
    SCOPED_TRACE(spacing);
    const std::vector<NestBoard> boards = nest_at(spacing);
    EXPECT_EQ(kept_shape_bytes(), bytes[spacing]);
    EXPECT_EQ(prepared_shape_count(), count[spacing]);
    ASSERT_EQ(boards.size(), cold[spacing].size());
    for (std::size_t b = 0; b < boards.size(); ++b)
      EXPECT_EQ(boards[b].placements, cold[spacing][b].placements) << "board " << b;
  }
  // Below one set, none stays.
  bounded.change(std::min(bytes[3.0], bytes[4.0]) / 2);
  nest_at(3.0);
  EXPECT_EQ(kept_shape_bytes(), 0u);
  EXPECT_EQ(prepared_shape_count(), 0u);
  clear_nest_caches();
}

// A hole is left to the search only while some part of the request could
// stand in it, in a turn it may take; the rest are material to the search.
// Copies share their kept holes, and a later nest of the same parts gets the
// same list again (the nest's memories know polygons by their addresses).
TEST(WithoutIdleHoles, KeepsTheHolesSomePartCouldStandIn) {
  std::vector<Polygon> holes;
  for (int h = 0; h < 8; ++h) holes.push_back(rect(10 + 10.0 * h, 10, 6, 6));  // vents
  holes.push_back(rect(10, 40, 40, 40));   // takes the small plate
  holes.push_back(rect(60, 40, 20, 35));   // takes the strip turned only
  holes.push_back(rect(100, 40, 30, 20));  // the small plate exactly
  const NestPart panel = part(0, rect(0, 0, 300, 200), holes, false);
  struct Case {
    const char* what;
    Polygon other;
    bool other_turns;
    std::vector<bool> kept;  // per hole of the panel
  };
  const std::vector<bool> none(11, false);
  std::vector<bool> plate(11, false), strip_turned(11, false);
  plate[8] = plate[10] = true;
  strip_turned[8] = strip_turned[9] = strip_turned[10] = true;
  const Case cases[] = {
      {"a 30 x 20 plate", rect(0, 0, 30, 20), false, plate},
      {"a 30 x 15 strip that may turn", rect(0, 0, 30, 15), true, strip_turned},
      {"a 30 x 15 strip that may not turn", rect(0, 0, 30, 15), false, plate},
      {"a 50 x 50 plate", rect(0, 0, 50, 50), true, none},
      {"a 5 x 5 chip", rect(0, 0, 5, 5), false, std::vector<bool>(11, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NestPart copy = panel;
    copy.id = 2;
    const std::vector<NestPart> parts = {panel, part(1, c.other, {}, c.other_turns), copy};
    const std::vector<NestPart> searched = without_idle_holes(parts);
    ASSERT_EQ(searched.size(), parts.size());
    std::vector<Polygon> expected;
    for (std::size_t h = 0; h < holes.size(); ++h)
      if (c.kept[h]) expected.push_back((*panel.holes)[h]);
    EXPECT_EQ(*searched[0].holes, expected);
    EXPECT_EQ(searched[0].holes, searched[2].holes) << "copies no longer share their holes";
    EXPECT_EQ(searched[0].outline, panel.outline);
    EXPECT_EQ(searched[1].holes, parts[1].holes);
    if (expected.size() == holes.size()) {
      EXPECT_EQ(searched[0].holes, panel.holes);
    }
    EXPECT_EQ(without_idle_holes(parts)[0].holes, searched[0].holes) << "a second nest got another list";
  }
}

// What the search left out never matters to the layout: parts nested without
// the vents pass the independent check against their true holes, a small
// part standing in the large hole.
TEST(NestPartsOnBoards, PartsNestedWithoutIdleHolesKeepClearOfTheirTrueHoles) {
  std::vector<Polygon> holes;
  for (int h = 0; h < 20; ++h) holes.push_back(*Polygon::circle(15 + 12.0 * h, 12, 4));
  holes.push_back(rect(60, 40, 120, 90));
  std::vector<NestPart> parts = {part(0, rect(0, 0, 260, 160), holes, false)};
  for (std::int32_t i = 1; i <= 12; ++i) parts.push_back(part(i, rect(0, 0, 25 + i, 18), {}, true));
  NestOptions options;
  options.board_width = 300;
  options.board_length = 200;
  options.spacing = 3;
  options.in_hole_clearance = 3;
  options.spacing_b = 3;
  ASSERT_EQ(without_idle_holes(parts)[0].holes->size(), 1u);
  auto nested = nest_parts_on_boards(parts, options);
  ASSERT_TRUE(nested) << nested.error().message;
  EXPECT_TRUE(nested->unplaced.empty());
  const auto problems = layout_check::check_layout(parts, options, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
  EXPECT_EQ(nested->boards.size(), 1u) << "the small parts no longer stand in the large hole";
}

TEST(NestPartsOnBoards, RefusesBoardsWithoutAFiniteSize) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y;  // the board's extents
    const char* message;
  };
  const Case cases[] = {
      {inf, 100, "the board length must be a finite number, got inf"},
      {100, std::nan(""), "the board width must be a finite number, got NaN"},
      {-inf, 100, "the board length must be a finite number, got -inf"},
  };
  for (const Case& c : cases) {
    NestOptions options;
    options.board_width = c.x;
    options.board_length = c.y;
    auto nested = nest_parts_on_boards({part(0, rect(0, 0, 10, 10))}, options);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().kind, NestErrorKind::Input);
    EXPECT_EQ(nested.error().message, c.message);
  }
}

TEST(NestPartsOnBoards, SettingsTakeTheLargerOfMarginAndHalfTheSpacing) {
  NestOptions o;
  o.board_width = 300;
  o.board_length = 200;
  o.spacing = 6;
  o.margin = 2;
  o.in_hole_clearance = 1;
  o.spacing_b = 4;
  const SearchSettings s = search_settings_of(o);
  EXPECT_EQ(s.area_width, 300);
  EXPECT_EQ(s.area_length, 200);
  EXPECT_EQ(s.edge_clearance, 3);
  EXPECT_EQ(s.in_hole_clearance, 1);
  EXPECT_EQ(s.spacing_b, 4);
  o.margin = 5;
  EXPECT_EQ(search_settings_of(o).edge_clearance, 5);
  o.spacing = std::nan("");
  EXPECT_EQ(search_settings_of(o).edge_clearance, 5);
}

TEST(NestPartsOnBoards, EmptyAndCancelled) {
  NestOptions options;
  options.board_width = 300;
  options.board_length = 200;
  options.spacing = 3;
  CancelToken token;
  token.cancel();
  auto empty = run_with_token(&token, [&] { return nest_parts_on_boards({}, options); });
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->boards.empty());
  EXPECT_TRUE(empty->unplaced.empty());
  auto cancelled = run_with_token(&token, [&] { return nest_parts_on_boards({part(0, rect(0, 0, 10, 10))}, options); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
}

// Seeded requests of every kind and size, each result through the layout check.
TEST(NestPartsOnBoards, SeededRequestsNestValidly) {
  clear_nest_caches();
  for (test::SetKind kind : {test::SetKind::Rectangles, test::SetKind::Irregular, test::SetKind::Pairs,
                             test::SetKind::HolesAndFillers, test::SetKind::Arrays})
    for (int count : {1, 9, 40}) {
      const std::uint64_t seed = static_cast<std::uint64_t>(count) + static_cast<std::uint64_t>(kind);
      test::Request r = test::seeded_request(kind, seed, count);
      // The driver makes its own pairs and arrays from the plain parts.
      for (NestPart& p : r.parts)
        if (p.id % 5 == 1) p.spacing_b_x = true;
      r.options.spacing_b = r.options.spacing + 2;
      auto nested = nest_parts_on_boards(r.parts, r.options);
      ASSERT_TRUE(nested) << test::set_name(kind) << " " << count << ": " << nested.error().text();
      const auto problems = layout_check::check_layout(r.parts, r.options, *nested);
      EXPECT_TRUE(problems.empty()) << test::set_name(kind) << " " << count << joined(problems);
      EXPECT_TRUE(nested->unplaced.empty()) << test::set_name(kind) << " " << count;
      for (const NestBoard& b : nested->boards)
        for (const Placement& p : b.placements) EXPECT_GE(p.part, 0);
    }
}

// Parts with arcs (discs, slots, round holes) and straight ones, free to take
// quarter turns, nested at spacings from none to 10 mm: every pair keeps the
// spacing on its true outlines (the layout check measures on the arcs).
TEST(NestPartsOnBoards, EveryPairKeepsTheSpacingOnTheTrueOutlines) {
  clear_nest_caches();
  for (const double spacing : {0.0, 0.1, 3.4, 10.0})
    for (test::SetKind kind : {test::SetKind::Irregular, test::SetKind::HolesAndFillers}) {
      test::Request r = test::seeded_request(kind, 11, 24);
      r.options.spacing = spacing;
      r.options.in_hole_clearance = spacing;
      r.options.spacing_b = spacing;
      auto nested = nest_parts_on_boards(r.parts, r.options);
      ASSERT_TRUE(nested) << nested.error().text();
      const auto problems = layout_check::check_layout(r.parts, r.options, *nested);
      EXPECT_TRUE(problems.empty()) << test::set_name(kind) << " at " << spacing << joined(problems);
      EXPECT_TRUE(nested->unplaced.empty()) << test::set_name(kind) << " at " << spacing;
    }
}

// Copies the work list pairs, where no empty board takes the pair's box: the
// pair goes on as its two parts, each placed alone, rather than leaving both
// out. U-shapes that interlock into a box wider and longer than the board, as
// two, three and beside small parts; and a pairing trapezoid on a board that
// holds the pair's box only where keep-outs leave no room for it.
TEST(NestPartsOnBoards, APairNoEmptyBoardTakesIsPlacedAsItsParts) {
  const Polygon u = ring({{0, 0}, {160, 0}, {160, 95}, {130, 95}, {130, 25}, {30, 25}, {30, 95}, {0, 95}});
  struct Case {
    const char* what;
    Polygon outline;
    int copies;
    int small;  // 8 x 8 squares beside them
    double width, length;
    std::vector<KeepOut> keep_outs;
    std::size_t boards;
  };
  std::vector<Case> cases{
      {"two U-shapes", u.clone(), 2, 0, 244, 122, {}, 2},
      {"three U-shapes", u.clone(), 3, 0, 244, 122, {}, 3},
      {"two U-shapes among small parts", u.clone(), 2, 30, 244, 122, {}, 2},
  };
  // The trapezoids pair into a box about 120 x 45: a board 210 x 55 holds it
  // but for a keep-out down its middle, which leaves two bays 100 wide, each
  // holding one trapezoid.
  cases.push_back({"pairing trapezoids beside a keep-out", kPairing.clone(), 2, 0, 210, 55, {{100, 0, 10, 55}}, 1});
  for (const Case& c : cases) {
    clear_nest_caches();
    NestOptions options;
    options.board_width = c.width;
    options.board_length = c.length;
    options.spacing = 3;
    options.in_hole_clearance = 3;
    options.spacing_b = 3;
    options.margin = 1;
    options.keep_outs = c.keep_outs;
    std::vector<NestPart> parts;
    for (int i = 0; i < c.copies; ++i) parts.push_back(part(i, c.outline.clone()));
    for (int i = 0; i < c.small; ++i) parts.push_back(part(c.copies + i, rect(0, 0, 8, 8)));
    auto work = make_work_list(parts, options.spacing);
    ASSERT_TRUE(work);
    ASSERT_FALSE(work->pairs.empty()) << c.what << ": the copies pair";
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    EXPECT_TRUE(nested->unplaced.empty()) << c.what;
    EXPECT_EQ(nested->boards.size(), c.boards) << c.what;
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << c.what << joined(problems);
  }
}

// Two parts on a board that holds them only with their grown outlines
// touching exactly: the nest puts both on it, the check accepts the pair.
// Squares meet edge to edge, discs arc to arc, and 30 x 20 plates fit only
// quarter-turned.
TEST(NestPartsOnBoards, PartsThatFitOnlyAtTheSpacingShareABoard) {
  struct Case {
    const char* what;
    Polygon outline;
    double across;  // the extent the board's length holds two of
    double along;   // the extent the board's width holds one of
  };
  const Case cases[] = {
      {"squares", rect(0, 0, 20, 20), 20, 20},
      {"discs", *Polygon::circle(0, 0, 10), 20, 20},
      {"turned plates", rect(0, 0, 30, 20), 20, 30},
  };
  for (const double spacing : {0.0, 0.1, 3.4, 10.0})
    for (const Case& c : cases) {
      clear_nest_caches();
      NestOptions options;
      // The edge clearance is half the spacing at a zero margin.
      options.board_width = 2 * c.across + 2 * spacing;
      options.board_length = c.along + spacing;
      options.spacing = spacing;
      options.in_hole_clearance = spacing;
      options.spacing_b = spacing;
      const std::vector<NestPart> parts{part(0, c.outline.clone()), part(1, c.outline.clone())};
      auto nested = nest_parts_on_boards(parts, options);
      ASSERT_TRUE(nested) << nested.error().text();
      const std::string label = std::string(c.what) + " at " + std::to_string(spacing);
      EXPECT_TRUE(nested->unplaced.empty()) << label;
      EXPECT_EQ(nested->boards.size(), 1u) << label;
      const auto problems = layout_check::check_layout(parts, options, *nested);
      EXPECT_TRUE(problems.empty()) << label << joined(problems);
    }
}

// On a strip far longer than the parts need, the parts gather at its start
// rather than spreading along it (ranked by contact alone they would lie in
// rows along the whole strip, a quarter of it filled): the used length stays
// within twice what the parts' area alone would take, at every spacing, and
// the layout check passes. The order walk and the strip end's packing only
// ever shorten a layout, so the passes before them are what is checked.
TEST(NestPartsOnBoards, AStripIsFilledFromItsStartWithoutSpreading) {
  clear_nest_caches();
  ScopedOverride walk_work(set_order_walk_work_override, 0.0);
  ScopedOverride end_work(set_strip_end_work_override, 0.0);
  ScopedOverride compact_work(set_strip_compact_work_override, 0.0);
  std::mt19937_64 rng(5);
  std::vector<NestPart> parts;
  double area = 0;
  for (int i = 0; i < 30; ++i) {
    parts.push_back(test::random_part(i, rng));
    area += std::fabs(parts.back().outline->signed_area());
  }
  for (double spacing : {0.0, 3.4}) {
    NestOptions options;
    options.board_length = 150;
    options.board_width = 4 * area / options.board_length;
    options.spacing = spacing;
    options.in_hole_clearance = spacing;
    options.spacing_b = spacing;
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    ASSERT_EQ(nested->boards.size(), 1u);
    EXPECT_TRUE(nested->unplaced.empty());
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << spacing << joined(problems);
    const auto [placed, failures] = layout_check::place_parts(parts, nested->boards.front().placements);
    ASSERT_TRUE(failures.empty());
    double reach = 0;
    for (const layout_check::PlacedPart& p : placed) reach = std::fmax(reach, p.outline.bounds().max_x);
    EXPECT_LT(reach, 2 * area / options.board_length) << "spacing " << spacing;
  }
}

// The strip stand-in at ten times the size (parts a metre across on a 4 m
// strip, no spacing): copies half turned against each other meet along
// parallel edges where slides end at the contact, yet the true outlines share
// no area, also for a reference that snaps coordinates to a grid over the
// pieces' extent.
TEST(NestPartsOnBoards, LargePartsMeetingAlongParallelEdgesShareNoArea) {
  clear_nest_caches();
  const std::vector<NestPart> parts = test::strip_parts(21, 10);
  double area = 0;
  for (const NestPart& p : parts) area += std::fabs(p.outline->signed_area());
  NestOptions options;
  options.board_length = 4000;
  options.board_width = 4 * area / options.board_length;
  options.spacing = 0;
  options.in_hole_clearance = 0;
  options.spacing_b = 0;
  // The packing of the strip's end places parts too, and the compaction
  // moves them; a few of their trials are enough under the sanitizers.
  ScopedOverride end_work(set_strip_end_work_override, 1e6);
  ScopedOverride compact_work(set_strip_compact_work_override, 5e6);
  auto nested = nest_parts_on_boards(parts, options);
  end_work.change(std::nullopt);
  compact_work.change(std::nullopt);
  ASSERT_TRUE(nested) << nested.error().text();
  EXPECT_TRUE(nested->unplaced.empty());
  const auto problems = layout_check::check_layout(parts, options, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The same request at one processor and all, with the process caches cold and
// warm, gives one answer.
TEST(NestPartsOnBoards, SameResultForEveryProcessorCountAndCacheState) {
  test::Request arcs = test::seeded_request(test::SetKind::HolesAndFillers, 4, 24);
  arcs.options.spacing = 3.4;
  for (const test::Request& r : {test::seeded_request(test::SetKind::Pairs, 2, 30), arcs}) {
    std::optional<NestResult> reference;
    for (unsigned processors : {1u, 0u})
      for (bool warm : {false, true}) {
        ScopedOverride pinned(set_nest_processor_count_override,
                              processors == 0 ? std::nullopt : std::optional<unsigned>(processors));
        if (!warm) clear_nest_caches();
        auto nested = nest_parts_on_boards(r.parts, r.options);
        ASSERT_TRUE(nested);
        if (!reference) {
          reference = *nested;
          EXPECT_TRUE(layout_check::check_layout(r.parts, r.options, *nested).empty());
        } else {
          EXPECT_EQ(*nested, *reference) << "P " << processors << ", warm " << warm;
        }
      }
  }
}

// A cancel during a larger nest returns Cancelled, every thread joined, and
// leaves no cache entry that a cancelled search made.
TEST(NestPartsOnBoards, ACancelDuringANestStopsIt) {
  clear_nest_caches();
  const test::Request r = test::seeded_request(test::SetKind::Irregular, 7, 80);
  CancelToken token;
  std::optional<Result<NestResult, NestError>> nested;
  std::thread worker([&] { nested = run_with_token(&token, [&] { return nest_parts_on_boards(r.parts, r.options); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  token.cancel();
  worker.join();
  ASSERT_TRUE(nested);
  if (*nested) GTEST_SKIP() << "the nest ended before the cancel";
  EXPECT_TRUE(nested->error().is_cancelled());
  // Everything stored came from finished searches: the same request nested
  // again from these entries is valid.
  auto again = nest_parts_on_boards(r.parts, r.options);
  ASSERT_TRUE(again);
  EXPECT_TRUE(layout_check::check_layout(r.parts, r.options, *again).empty());
}

// A board whose every gap (between parts, in holes, of flagged parts) is the spacing.
NestOptions board_at_spacing(double width, double length, double spacing, double margin) {
  NestOptions options;
  options.board_width = width;
  options.board_length = length;
  options.spacing = spacing;
  options.margin = margin;
  options.in_hole_clearance = spacing;
  options.spacing_b = spacing;
  return options;
}

// A block with a pocket at its top and, along its bottom, 40 notches too
// narrow for anything: its box stands in for it in a first, cheap pass, but
// four small plates fit the board only in the pocket the box fills. That pass
// needs a second board, so it does not settle the search and its layout is
// not taken: the search goes on and finds the one board.
TEST(NestPartsOnBoards, ABoxStandInIsTakenOnlyWhereItSettlesTheSearch) {
  std::vector<Point> v{{0, 0}};
  for (int i = 1; i <= 40; ++i) {
    const double x = 20.0 * i;
    v.insert(v.end(), {{x - 0.5, 0}, {x - 0.5, 5}, {x + 0.5, 5}, {x + 0.5, 0}});
  }
  v.insert(v.end(), {{900, 0}, {900, 400}, {600, 400}, {600, 270}, {300, 270}, {300, 400}, {0, 400}});
  std::vector<NestPart> parts{part(0, ring(std::move(v)), {}, false)};
  for (std::int32_t i = 1; i <= 4; ++i) parts.push_back(part(i, rect(0, 0, 140, 60), {}, false));
  OutlineAreaBound bounds(1);
  ASSERT_TRUE(box_stand_in(parts[0], 2, bounds)) << "the block has a stand-in";
  const NestOptions options = board_at_spacing(904, 404, 2, 0);
  ASSERT_EQ(min_boards_for(parts, search_settings_of(options), {}), 1u);
  for (const unsigned processors : {1u, 6u}) {
    SCOPED_TRACE(std::to_string(processors) + " processors");
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(layout_check::check_layout(parts, options, *nested).empty());
    EXPECT_TRUE(nested->unplaced.empty());
    EXPECT_EQ(nested->boards.size(), 1u) << "the plates go into the pocket";
  }
}

// Twelve combs whose notches no neighbour can enter: they claim their boxes,
// so they need two boards, which the cheap pass over their boxes reaches and
// which settles the search; its layout holds the combs themselves.
TEST(NestPartsOnBoards, CombsNestedAsTheirBoxesKeepTheSpacingOnTheirOutlines) {
  std::vector<NestPart> parts;
  for (std::int32_t i = 0; i < 12; ++i) parts.push_back(part(i, test::comb(1100, 260, 200, 311)));
  const NestOptions options = board_at_spacing(2440, 1220, 3.4, 10);
  EXPECT_EQ(min_boards_for(parts, search_settings_of(options), {}), 2u);
  auto pair = find_pair_layout(*parts[0].outline, 3.4);
  ASSERT_TRUE(pair);
  EXPECT_FALSE(pair->paired);
  clear_nest_caches();
  auto nested = nest_parts_on_boards(parts, options);
  ASSERT_TRUE(nested);
  const auto problems = layout_check::check_layout(parts, options, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
  EXPECT_TRUE(nested->unplaced.empty());
  EXPECT_EQ(nested->boards.size(), 2u);
  // The search's own layout carries the combs' outlines, not their boxes.
  auto work = make_work_list(parts, 3.4);
  ASSERT_TRUE(work);
  clear_nest_caches();
  auto found = nest_search(parts, work->items, work->pairs, search_settings_of(options), {});
  ASSERT_TRUE(found);
  for (const std::vector<PlacedShape>& board : found->boards)
    for (const PlacedShape& placed : board) {
      auto expected = placed_outline(parts[static_cast<std::size_t>(placed.part)], placed.turns, placed.position);
      ASSERT_TRUE(expected);
      EXPECT_EQ(placed.footprint, *expected);
    }
}

// Which parts stand in as their boxes in every pass: a comb whose notches
// are narrower than twice the spacing, whichever way it lies; not one whose
// notches a neighbour can enter, nor where a hole's clearance is smaller than
// the spacing, nor a part with array gaps of its own.
TEST(ReachBoxStandIn, OnlyAPartNothingCanEnterStandsInForEveryPass) {
  const SearchSettings at_spacing{2440, 1220, 3.4, 10, 3.4, 3.4};
  SearchSettings small_in_hole = at_spacing;
  small_in_hole.in_hole_clearance = 3;
  NestPart flagged = part(0, test::comb(1000, 240, 150, 80));
  flagged.spacing_b_y = true;
  struct Case {
    const char* what;
    NestPart part;
    SearchSettings settings;
    bool stands_in;
  };
  const std::vector<Case> cases{
      {"notches 1.8 mm wide", part(0, test::comb(1100, 280, 230, 311)), at_spacing, true},
      {"notches 6.2 mm wide, under twice the spacing", part(0, test::comb(1000, 240, 150, 80)), at_spacing, true},
      {"notches 8.3 mm wide, over twice the spacing", part(0, test::comb(760, 200, 110, 45)), at_spacing, false},
      {"a smaller in-hole clearance", part(0, test::comb(1100, 280, 230, 311)), small_in_hole, false},
      {"array gaps of its own", flagged, at_spacing, false},
      {"a plain box", part(0, rect(0, 0, 500, 200)), at_spacing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineAreaBound bounds(c.settings.spacing);
    const std::optional<NestPart> box = reach_box_stand_in(c.part, c.settings, bounds);
    ASSERT_EQ(box.has_value(), c.stands_in);
    if (!box) continue;
    EXPECT_EQ(box->outline->size(), 4u);
    EXPECT_EQ(box->outline->bounds().max_x, c.part.outline->bounds().max_x);
    EXPECT_EQ(box->outline->bounds().max_y, c.part.outline->bounds().max_y);
  }
}

// Nine combs whose notches nothing can enter, one more than a board holds:
// no area bound proves the second board, so the whole search runs, and it
// runs over their boxes: it remembers just the placements a search over nine
// boxes does, and finds their layout, with the combs' own outlines put back.
// Wide-notched combs keep their outlines: small plates nest in their
// notches (a board holds them only so).
TEST(NestPartsOnBoards, CombsOneMoreThanABoardHoldsAreSearchedAsTheirBoxesInEveryPass) {
  std::vector<NestPart> combs, boxes;
  for (std::int32_t i = 0; i < 9; ++i) {
    combs.push_back(part(i, test::comb(1100, 280, 230, 311)));
    boxes.push_back(part(i, rect(0, 0, 1100, 280)));
  }
  const SearchSettings settings{2440, 1220, 3.4, 10, 3.4, 3.4};
  ASSERT_EQ(min_boards_for(combs, settings, {}), 1u);
  for (const unsigned processors : {1u, 6u}) {
    SCOPED_TRACE(std::to_string(processors) + " processors");
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    clear_nest_caches();
    auto of_boxes = nest_search(boxes, boxes, {}, settings, {});
    ASSERT_TRUE(of_boxes);
    const std::size_t remembered_for_boxes = placement_cache_size();
    clear_nest_caches();
    auto found = nest_search(combs, combs, {}, settings, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(placement_cache_size(), remembered_for_boxes) << "nothing searched for a comb's outline";
    ASSERT_EQ(found->boards.size(), 2u);
    ASSERT_EQ(found->boards.size(), of_boxes->boards.size());
    for (std::size_t b = 0; b < found->boards.size(); ++b) {
      ASSERT_EQ(found->boards[b].size(), of_boxes->boards[b].size());
      for (std::size_t k = 0; k < found->boards[b].size(); ++k) {
        const PlacedShape& placed = found->boards[b][k];
        EXPECT_EQ(placed.position, of_boxes->boards[b][k].position);
        EXPECT_EQ(placed.turns, of_boxes->boards[b][k].turns);
        auto outline = placed_outline(combs[static_cast<std::size_t>(placed.part)], placed.turns, placed.position);
        ASSERT_TRUE(outline);
        EXPECT_EQ(placed.footprint, *outline);
      }
    }
    clear_nest_caches();
    const NestOptions options = board_at_spacing(2440, 1220, 3.4, 10);
    auto nested = nest_parts_on_boards(combs, options);
    ASSERT_TRUE(nested);
    const auto problems = layout_check::check_layout(combs, options, *nested);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    EXPECT_EQ(nested->boards.size(), 2u);
  }
  // Two combs of 20 mm notches 60 deep on a board that holds them and no
  // more, and 16 plates 10 mm wide that fit only in their notches.
  std::vector<NestPart> open{part(0, test::comb(400, 80, 60, 9), {}, false),
                             part(1, test::comb(400, 80, 60, 9), {}, false)};
  for (std::int32_t i = 2; i < 18; ++i) open.push_back(part(i, rect(0, 0, 10, 40), {}, false));
  OutlineAreaBound bounds(2);
  ASSERT_FALSE(reach_box_stand_in(open[0], {404, 168, 2, 2, 2, 2}, bounds));
  const NestOptions tight = board_at_spacing(404, 168, 2, 2);
  clear_nest_caches();
  auto nested = nest_parts_on_boards(open, tight);
  ASSERT_TRUE(nested);
  const auto problems = layout_check::check_layout(open, tight, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
  EXPECT_TRUE(nested->unplaced.empty());
  EXPECT_EQ(nested->boards.size(), 1u) << "the plates go into the notches";
}

}  // namespace
}  // namespace kolvo::nest
