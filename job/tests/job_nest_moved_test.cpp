#include "job/job_nest_moved.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/parallel_map.h"
#include "job/job_nest.h"
#include "job/nest_job.h"
#include "job/stored_nest.h"
#include "job/tests/job_test_pieces.h"
#include "mark_base/settings.h"
#include "nest/nest_engine.h"
#include "nest/progress.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"
#include "nest/tests/layout_check/layout_check.h"
#include "tests/support/scoped_override.h"

namespace kolvo::job {
namespace job_nest_moved_test {

using testing::job_pieces;
using testing::laser_sheet;
using testing::Recorder;
using testing::piece;
using testing::rect;

// Sixteen pieces of four items; the box's base (one piece) is `base_w` wide
// and `base_h` deep, and `shelves` shelves of the third item come as they are.
std::vector<part::JobPart> shop_pieces(double base_w, double base_h = 90, std::uint32_t shelves = 4) {
  return job_pieces({{{piece("side", rect(0, 0, 120, 80)), 2}, {piece("base", rect(0, 0, base_w, base_h)), 1}},
                     {{piece("disc", geometry::Polygon::circle(0, 0, 40).value()), 3}},
                     {{piece("shelf", rect(0, 0, 150, 60)), shelves}},
                     {{piece("tag", rect(0, 0, 60, 30)), 6}}});
}

JobNestInput input_of(std::vector<part::JobPart> parts, std::shared_ptr<ProgressSink> sink) {
  JobNestInput input;
  input.part_orders.assign(parts.size(), PartOrder{});
  input.parts = std::move(parts);
  input.progress = std::move(sink);
  return input;
}

// The layout passes the independent check, pieces left off or not.
void expect_valid_layout(const JobNest& nested) {
  auto parts = sheet_nest_parts(nested.parts, nested.sheet);
  ASSERT_TRUE(parts);
  const OrderNestOptions options = order_nest_options(nested.sheet);
  const auto problems = nest::layout_check::check_layout(
      *parts, nest_options_of(options, options.board_width, options.board_length), {nested.boards, nested.unplaced});
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
}

void expect_valid(const JobNest& nested) {
  expect_valid_layout(nested);
  EXPECT_EQ(nested.unplaced.size(), 0u);
}

// Each piece's placement by its index, with its board.
std::map<std::int32_t, std::pair<std::size_t, nest::Placement>> placements_of(const JobNest& nested) {
  std::map<std::int32_t, std::pair<std::size_t, nest::Placement>> out;
  for (std::size_t b = 0; b < nested.boards.size(); ++b)
    for (const nest::Placement& p : nested.boards[b].placements) out[p.part] = {b, p};
  return out;
}

// A wider base, on a sheet that holds everything on one board and on one
// where the pieces need several, and a narrower one where the layout takes
// the fewest boards the parts could need: only the base is placed again
// (no nest run: one report, n of n), every other piece keeps its board and
// place, the layout is valid and takes no more boards than before; the same
// edit again gives the same layout.
TEST(RenestMovedPieces, OnlyTheChangedPieceIsPlacedAgain) {
  for (const auto& [W, L, base_w] : {std::tuple{600.0, 400.0, 215.0}, {600.0, 400.0, 170.0}, {420.0, 300.0, 205.0}}) {
    SCOPED_TRACE(::testing::Message() << W << " x " << L << ", base " << base_w);
    const SheetLayout sheet = laser_sheet(W, L);
    auto first = run_job_nest(input_of(shop_pieces(200), nullptr), sheet, nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(shop_pieces(base_w), sink);
    auto again = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_LE(again->boards.size(), first->boards.size());
    EXPECT_EQ(sink->reports, (decltype(sink->reports){{"nest", 16, 16}}));
    const auto before = placements_of(*first), after = placements_of(*again);
    ASSERT_EQ(after.size(), 16u);
    for (const auto& [part, at] : before) {
      if (edited.parts[static_cast<std::size_t>(part)].geometry->name == "base") continue;
      EXPECT_EQ(after.at(part), at) << "piece " << part;
    }
    auto repeat = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->boards, again->boards);
  }
}

// The catalog products' pieces at their defaults, `copies` items of each,
// and `bases` bases of base_w x base_h.
std::vector<part::JobPart> catalog_pieces_and_base(
    std::initializer_list<std::pair<const char*, std::uint32_t>> products, double base_w, double base_h,
    std::uint32_t bases) {
  product::install_product_services();
  std::vector<std::vector<std::pair<part::PartGeometry, std::uint32_t>>> items;
  for (const auto& [id, copies] : products) {
    auto item = product::catalog::catalog_product(id);
    if (item == nullptr) continue;
    auto entries = item->cut_pieces(mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>()));
    if (!entries) continue;
    std::vector<std::pair<part::PartGeometry, std::uint32_t>> parts;
    for (const part::CutListEntry& e : *entries) parts.emplace_back(e.geometry, e.quantity * copies);
    items.push_back(std::move(parts));
  }
  items.push_back({{piece("base", rect(0, 0, base_w, base_h)), bases}});
  return job_pieces(items);
}

// Among the catalog's pieces (curved, holed and tabbed outlines, whose holes
// the changed piece may go into): a base of three sizes placed again keeps
// the layout valid, the other pieces where they were, and the boards no more.
TEST(RenestMovedPieces, AmongCatalogPiecesTheLayoutStaysValid) {
  const auto pieces_with = [](double base_w) {
    return catalog_pieces_and_base({{"tray", 2u}, {"plate", 6u}, {"tag", 10u}, {"stackable_bin", 1u}}, base_w, 90, 1);
  };
  const SheetLayout sheet = laser_sheet(1220, 610);
  const std::vector<part::JobPart> start = pieces_with(200);
  ASSERT_GE(start.size(), 20u);
  auto first = run_job_nest(input_of(start, nullptr), sheet, nullptr, {});
  ASSERT_TRUE(first) << first.error().text();
  expect_valid(*first);
  for (const double base_w : {60.0, 230.0, 320.0}) {
    SCOPED_TRACE(::testing::Message() << "base " << base_w);
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(pieces_with(base_w), sink);
    auto again = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_LE(again->boards.size(), first->boards.size());
    EXPECT_EQ(sink->reports.size(), 1u);
    const auto before = placements_of(*first), after = placements_of(*again);
    for (const auto& [part, at] : before) {
      if (edited.parts[static_cast<std::size_t>(part)].geometry->name == "base") continue;
      EXPECT_EQ(after.at(part), at) << "piece " << part;
    }
  }
}

// Board-high strips on a 420 x 300 board without keep-outs (409.6 x 289.6
// inside the margin, strips 3.4 apart): `full` boards each filled by one
// 400 x 280 piece, then the strips and squares given as widths (strips) or
// sides below 100 (squares). Nothing goes beside or above a full one.
std::vector<part::JobPart> strip_pieces(std::uint32_t full, const std::vector<double>& strips,
                                           const std::vector<double>& squares = {}) {
  std::vector<std::pair<part::PartGeometry, std::uint32_t>> parts{{piece("full", rect(0, 0, 400, 280)), full}};
  for (std::size_t i = 0; i < strips.size(); ++i)
    parts.emplace_back(piece("strip " + std::to_string(i), rect(0, 0, strips[i], 280)), 1);
  for (std::size_t i = 0; i < squares.size(); ++i)
    parts.emplace_back(piece("square " + std::to_string(i), rect(0, 0, squares[i], squares[i])), 1);
  return job_pieces({parts});
}

SheetLayout open_sheet() {
  SheetLayout sheet = laser_sheet(420, 300);
  sheet.keep_outs.clear();
  return sheet;
}

// An edit that leaves the kept layout a board above what it may take, where
// a board can be saved without a nest run: after a shrink, above the fewest
// the parts could need, the emptiest board's square goes into the room the
// shrink freed beside a strip, or the pieces of the two emptiest boards (each
// a strip the edit narrowed and one it kept) go side by side on one; a strip
// widened past its board's room opens one, and the square of another goes
// beside the strip it did not fit beside. The layout takes the boards it may,
// with one report and no nest run; the pieces on the boards it keeps stay where
// they were; it is valid, and the same edit again gives the same layout.
TEST(RenestMovedPieces, AnEditSavesABoardWithoutANestRun) {
  struct Case {
    const char* name;
    std::vector<part::JobPart> before, after;
    std::size_t boards_before, boards_after;
    std::vector<std::string> kept;  // the pieces that keep their places
  };
  const std::vector<Case> cases = {
      {"the emptiest board emptied", strip_pieces(3, {300, 100}, {60}), strip_pieces(3, {230, 100}, {60}), 5, 4,
       {"full", "strip 1"}},
      {"two boards placed again on one", strip_pieces(4, {300, 300, 60, 60}), strip_pieces(4, {130, 130, 60, 60}),
       6, 5, {"full"}},
      {"a wider strip on a board of its own, another emptied", strip_pieces(3, {300, 100}, {110}),
       strip_pieces(3, {308, 100}, {110}), 5, 5, {"full", "strip 1"}},
  };
  const SheetLayout sheet = open_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = run_job_nest(input_of(c.before, nullptr), sheet, nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_EQ(first->boards.size(), c.boards_before);
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(c.after, sink);
    auto again = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_EQ(again->boards.size(), c.boards_after);
    EXPECT_EQ(sink->reports.size(), 1u);
    const auto before = placements_of(*first), after = placements_of(*again);
    ASSERT_EQ(after.size(), c.after.size());
    for (const auto& [part, at] : before) {
      const std::string& name = edited.parts[static_cast<std::size_t>(part)].geometry->name;
      if (std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end()) {
        EXPECT_EQ(after.at(part), at) << name;
      }
    }
    auto repeat = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->boards, again->boards);
  }
}

// A save that places the pieces of the two emptiest boards again on one runs
// its plain pass beside its array pass even where the worker budget has
// nothing spare (the nest from scratch beside a re-nest takes it all): the
// plain pass then runs on a thread of its own, not after the array pass on
// the caller's, and the layout is the one a free budget gives. Identical
// strips go to the array pass as one array that no board holds beside the
// rest, so the plain pass is the one taken.
TEST(RenestMovedPieces, ASaveRunsItsTwoPassesSideBySideWithNoWorkerSpare) {
  const SheetLayout sheet = open_sheet();
  const std::vector<part::JobPart> before = strip_pieces(4, {300, 300, 60, 60});
  const std::vector<part::JobPart> after = strip_pieces(4, {130, 130, 60, 60});
  const test_support::ScopedOverride processors(nest::set_nest_processor_count_override, 2u);
  auto first = run_job_nest(input_of(before, nullptr), sheet, nullptr, {});
  ASSERT_TRUE(first) << first.error().text();
  auto free_budget = run_job_nest(input_of(after, nullptr), sheet, &*first, {});
  ASSERT_TRUE(free_budget) << free_budget.error().text();
  ASSERT_EQ(free_budget->boards.size(), 5u);
  std::uint64_t passes_here = 0;
  Result<JobNest, nest::NestError> held = nest::fail(nest::NestError::from_message("not run"));
  {
    const parallel_detail::WorkerGrant every_worker(std::numeric_limits<std::size_t>::max());
    const std::uint64_t passes_before = nest::progress_context().passes;
    held = run_job_nest(input_of(after, nullptr), sheet, &*first, {});
    passes_here = nest::progress_context().passes - passes_before;
  }
  ASSERT_TRUE(held) << held.error().text();
  expect_valid(*held);
  EXPECT_EQ(held->boards, free_budget->boards);
  // The array pass counts no plain pass; the plain pass counts one where it
  // runs.
  EXPECT_EQ(passes_here, 0u) << "the plain pass ran after the array pass on the caller's thread";
}

// Where only the changed pieces cannot be placed again the nest runs from
// scratch (more than one report): a strip widened past the room its board
// and every save leave, a narrower base or strip on more boards than the fewest where no
// board can be saved by moving the pieces of the emptiest (a nest from
// scratch might save one), more changed pieces than a quarter, more pieces
// added than a quarter, a pin row, or the switch off. Each layout is valid.
TEST(RenestMovedPieces, ANestFromScratchWhereReplacingDoesNotApply) {
  const SheetLayout sheet = laser_sheet(420, 300);
  const SheetLayout open = open_sheet();
  SheetLayout pinned = sheet;
  pinned.pin_row = SheetPinRow{};
  pinned.pin_row->row.edge = 20;
  pinned.pin_row->row.d = 6;
  pinned.pin_row->board_width = 420;
  pinned.pin_row->half_spacing = 150;
  pinned.pin_row->scored_both_faces = true;
  struct Case {
    const char* name;
    std::vector<part::JobPart> pieces;
    const SheetLayout* layout;
    bool switched_off;
    std::vector<part::JobPart> before = shop_pieces(200);
  };
  const std::vector<Case> cases = {
      {"a wider strip that needs a board more", strip_pieces(3, {310, 100}), &open, false, strip_pieces(3, {300, 100})},
      {"a narrower base on two boards", shop_pieces(140), &sheet, false},
      {"five shelves changed", job_pieces({{{piece("side", rect(0, 0, 120, 80)), 2},
                                            {piece("base", rect(0, 0, 200, 90)), 1}},
                                           {{piece("disc", geometry::Polygon::circle(0, 0, 40).value()), 3}},
                                           {{piece("shelf", rect(0, 0, 140, 60)), 4}},
                                           {{piece("tag", rect(0, 0, 60, 31)), 6}}}),
       &sheet, false},
      {"eight shelves more", shop_pieces(200, 90, 12), &sheet, false},
      {"a strip shrunk too little to save a board", strip_pieces(3, {295, 100}, {60}), &open, false,
       strip_pieces(3, {300, 100}, {60})},
      {"a pin row", shop_pieces(180), &pinned, false},
      {"switched off", shop_pieces(180), &sheet, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = run_job_nest(input_of(c.before, nullptr), *c.layout, nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    auto sink = std::make_shared<Recorder>();
    std::optional<Result<JobNest, nest::NestError>> again;
    {
      const test_support::ScopedOverride switched(set_moved_pieces_renest_enabled, !c.switched_off);
      again = run_job_nest(input_of(c.pieces, sink), *c.layout, &*first, {});
    }
    ASSERT_TRUE(*again) << again->error().text();
    expect_valid(**again);
    EXPECT_GT(sink->reports.size(), 1u);
  }
}

// A shrink that a save answers and one that ends in a nest from scratch, on
// three processors (the nest from scratch after the re-nest) and on eight
// (started beside it): the same layouts; the save's answer has its one
// report (nothing of the nest dropped shows), the nest's its reports, all
// from the calling thread, in order, the last the total.
TEST(RenestMovedPieces, TheNestStartedBesideAShrinkChangesNoLayoutAndHoldsItsProgress) {
  struct Case {
    const char* name;
    std::vector<part::JobPart> before, after;
    SheetLayout sheet;
    bool one_report;
  };
  const std::vector<Case> cases = {
      {"a board saved", strip_pieces(3, {300, 100}, {60}), strip_pieces(3, {230, 100}, {60}), open_sheet(), true},
      {"a nest from scratch", shop_pieces(200), shop_pieces(140), laser_sheet(420, 300), false},
  };
  struct ThreadRecorder final : ProgressSink {
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::thread::id>> reports;
    void report(std::string_view, std::uint64_t done, std::uint64_t total) override {
      reports.emplace_back(done, total, std::this_thread::get_id());
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::vector<nest::NestBoard>> first_boards;
    for (const unsigned processors : {3u, 8u}) {
      SCOPED_TRACE(processors);
      const test_support::ScopedOverride pinned(nest::set_nest_processor_count_override, processors);
      auto first = run_job_nest(input_of(c.before, nullptr), c.sheet, nullptr, {});
      ASSERT_TRUE(first) << first.error().text();
      auto sink = std::make_shared<ThreadRecorder>();
      auto again = run_job_nest(input_of(c.after, sink), c.sheet, &*first, {});
      ASSERT_TRUE(again) << again.error().text();
      expect_valid(*again);
      if (!first_boards) first_boards = again->boards;
      EXPECT_EQ(again->boards, *first_boards);
      ASSERT_FALSE(sink->reports.empty());
      if (c.one_report) EXPECT_EQ(sink->reports.size(), 1u);
      else EXPECT_GT(sink->reports.size(), 1u);
      std::uint64_t last = 0;
      for (const auto& [done, total, thread] : sink->reports) {
        EXPECT_EQ(thread, std::this_thread::get_id());
        EXPECT_GE(done, last);
        last = done;
      }
      EXPECT_EQ(std::get<0>(sink->reports.back()), std::get<1>(sink->reports.back()));
    }
  }
}

// A stock's nests under its placement memory, as the server runs them: a
// first nest and one after an edit of the board keep no search caches for
// the next; one after an edit of the pieces alone does, and the nest after
// it starts searches from them. Every layout is the one of the same nest
// with nothing carried.
TEST(RenestMovedPieces, SearchCachesAreCarriedFromOneEditOfThePiecesToTheNext) {
  const SheetLayout sheet = laser_sheet(420, 300);
  nest::clear_nest_caches();
  auto memory = nest::make_placement_memory();
  const nest::ScopedPlacementMemory installed(memory);
  const auto nest_after = [&](const std::vector<part::JobPart>& pieces, const SheetLayout& on,
                              const JobNest* previous) {
    auto nested = run_job_nest(input_of(pieces, nullptr), on, previous, {});
    EXPECT_TRUE(nested) << nested.error().text();
    // The same nest searched afresh: under no stock's memory, which carries
    // nothing, and with the process's placements forgotten.
    const nest::ScopedPlacementMemory none(nullptr);
    nest::clear_placement_cache();
    auto alone = run_job_nest(input_of(pieces, nullptr), on, previous, {});
    EXPECT_TRUE(alone) << alone.error().text();
    if (nested && alone) {
      EXPECT_EQ(nested->boards, alone->boards);
    }
    return nested ? std::move(*nested) : JobNest{};
  };
  const JobNest first = nest_after(shop_pieces(200), sheet, nullptr);
  EXPECT_FALSE(nest::placement_carrying(*memory)) << "a first nest";
  const JobNest second = nest_after(shop_pieces(140), sheet, &first);
  EXPECT_TRUE(nest::placement_carrying(*memory)) << "an edit of the pieces";
  EXPECT_GT(nest::carried_cache_count(), 0u);
  const std::uint64_t uses = nest::carried_cache_uses();
  const JobNest third = nest_after(shop_pieces(145), sheet, &second);
  EXPECT_GT(nest::carried_cache_uses(), uses) << "the nest after an edit of the pieces carried nothing";
  nest_after(shop_pieces(145), laser_sheet(430, 300), &third);
  EXPECT_FALSE(nest::placement_carrying(*memory)) << "an edit of the board";
}

// Three strips 300 wide on a 409.6 x 289.6 board, narrowed from 97 to 95
// mm: as single pieces, three rows with the 3.4 mm spacing need 291.8 mm, but
// as an array whose cells share their cuts (0.3 mm apart) they take 285.8.
// The edit leaves the two boards a nest from scratch gave, above the one the
// parts need; their pieces go on one board by the array pass, without a nest
// run, and the same edit again gives the same layout.
TEST(RenestMovedPieces, TwoBoardsGoOnOneAsAnArrayWhereSinglePiecesWouldNot) {
  SheetLayout sheet = open_sheet();
  sheet.array_gap = 0.3;
  const auto pieces = [](double strip_h) {
    return job_pieces({{{piece("strip", rect(0, 0, 300, strip_h)), 3}, {piece("filler", rect(0, 0, 2, 2)), 9}}});
  };
  auto first = run_job_nest(input_of(pieces(97), nullptr), sheet, nullptr, {});
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_EQ(first->boards.size(), 2u);
  auto sink = std::make_shared<Recorder>();
  const JobNestInput edited = input_of(pieces(95), sink);
  auto again = run_job_nest(edited, sheet, &*first, {});
  ASSERT_TRUE(again) << again.error().text();
  expect_valid(*again);
  ASSERT_EQ(again->boards.size(), 1u);
  EXPECT_EQ(sink->reports.size(), 1u) << "no nest run";
  std::vector<double> rows;
  for (const nest::Placement& p : again->boards.front().placements)
    if (edited.parts[static_cast<std::size_t>(p.part)].geometry->name == "strip") rows.push_back(p.y);
  std::sort(rows.begin(), rows.end());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_LT(rows[2] - rows[0], 2 * (95 + 3.4)) << "the strips share their cuts";
  auto repeat = run_job_nest(edited, sheet, &*first, {});
  ASSERT_TRUE(repeat);
  EXPECT_EQ(repeat->boards, again->boards);
}

// The same job nested from scratch: the re-nest of changed pieces switched
// off for the call.
JobNest nested_from_scratch(const JobNestInput& input, const SheetLayout& sheet, const JobNest& previous) {
  const test_support::ScopedOverride from_scratch(set_moved_pieces_renest_enabled, false);
  auto nested = run_job_nest(input, sheet, &previous, {});
  EXPECT_TRUE(nested) << nested.error().text();
  return nested ? std::move(*nested) : JobNest{};
}

// A narrower or shallower base keeps the very place it had, on its board,
// turned as it was, among neighbours that did not move: no board is searched
// for it.
TEST(RenestMovedPieces, ANarrowerPieceKeepsItsOwnPlace) {
  for (const auto& [W, L, base_w, base_h] :
       {std::tuple{600.0, 400.0, 170.0, 90.0}, {600.0, 400.0, 199.0, 89.0}, {600.0, 400.0, 120.0, 50.0}}) {
    SCOPED_TRACE(::testing::Message() << W << " x " << L << ", base " << base_w << " x " << base_h);
    const SheetLayout sheet = laser_sheet(W, L);
    auto first = run_job_nest(input_of(shop_pieces(200), nullptr), sheet, nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(shop_pieces(base_w, base_h), sink);
    auto again = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_EQ(sink->reports.size(), 1u) << "no nest run";
    EXPECT_EQ(placements_of(*again), placements_of(*first));
  }
}

// A board made longer, shorter, wider or narrower: the pieces that still
// stand clear of its edges and keep-outs keep their places and the rest are
// placed again, without a nest run, where the layout then needs no more
// boards than before (and, where the board grew, no more than the fewest the
// parts could need); a piece the board no longer holds at all is left off as
// a nest from scratch leaves it. Otherwise the nest runs from scratch. Either
// way the layout is valid and needs no more boards, and leaves no more pieces
// off, than a nest from scratch of the same board.
TEST(RenestMovedPieces, ABoardSizeEditKeepsThePiecesThatStillStandClear) {
  struct Case {
    const char* name;
    double width_before, length_before, width, length;
    bool nest_run;
  };
  const std::vector<Case> cases = {
      {"longer, on one board", 600, 400, 600, 430, false},
      {"wider, on one board", 600, 400, 640, 400, false},
      {"a little shorter", 600, 400, 600, 396, false},
      {"narrower", 600, 400, 560, 400, false},
      {"shorter", 420, 300, 420, 280, false},
      {"longer, a board saved", 420, 300, 420, 330, false},
      {"a little wider, above the fewest boards", 420, 300, 421, 300, true},
      {"too short for the shelves", 600, 400, 600, 55, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = run_job_nest(input_of(shop_pieces(200), nullptr), laser_sheet(c.width_before, c.length_before),
                              nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    const SheetLayout sheet = laser_sheet(c.width, c.length);
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(shop_pieces(200), sink);
    auto again = run_job_nest(edited, sheet, &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid_layout(*again);
    EXPECT_EQ(sink->reports.size() > 1, c.nest_run) << sink->reports.size() << " reports";
    const JobNest scratch = nested_from_scratch(edited, sheet, *first);
    EXPECT_LE(again->boards.size(), scratch.boards.size());
    EXPECT_LE(again->unplaced.size(), scratch.unplaced.size());
    // Where no board was saved, pieces whose old places lie inside the new
    // board's margin kept them, and on a board that grew all did.
    if (c.nest_run || again->boards.size() != first->boards.size()) continue;
    const auto before = placements_of(*first), after = placements_of(*again);
    std::size_t kept = 0;
    for (const auto& [part, at] : before) {
      const geometry::Rect& b = edited.parts[static_cast<std::size_t>(part)].geometry->outline.bounds();
      const bool turned = at.second.turns % 2 != 0;
      const double w = turned ? b.max_y - b.min_y : b.max_x - b.min_x, h = turned ? b.max_x - b.min_x : b.max_y - b.min_y;
      if (at.second.x + w <= c.width - 5.2 - 1e-6 && at.second.y + h <= c.length - 5.2 - 1e-6 &&
          after.count(part) != 0) {
        kept += after.at(part) == at;
      }
    }
    EXPECT_GT(kept, 0u);
    if (c.width >= c.width_before && c.length >= c.length_before) {
      EXPECT_EQ(after, before);
    }
  }
}

// The kept boards of a board-size edit are made side by side, and come out
// as when made one after the other, on one processor and on several:
// - a longer and a narrower board give the same layout on both;
// - a previous layout that names pieces the list lacks, on its first and
//   last boards, fails with the first board's piece;
// - two tags against the right edge, one on each of two boards, each move
//   in by the cut on their own board.
TEST(RenestMovedPieces, KeptBoardsComeOutAsOnOneProcessor) {
  const SheetLayout before = laser_sheet(420, 300);
  const std::vector<part::JobPart> tags = job_pieces({{{piece("tag", rect(0, 0, 60, 30)), 2}}});
  std::optional<std::vector<nest::NestBoard>> longer_on_one, narrower_on_one;
  for (const unsigned processors : {1u, 6u}) {
    SCOPED_TRACE(processors);
    const test_support::ScopedOverride pinned(nest::set_nest_processor_count_override, processors);
    for (const double width : {420.0, 380.0}) {
      SCOPED_TRACE(width);
      const SheetLayout after = laser_sheet(width, width < 420 ? 300 : 330);
      auto first = run_job_nest(input_of(shop_pieces(200), nullptr), before, nullptr, {});
      ASSERT_TRUE(first) << first.error().text();
      ASSERT_GE(first->boards.size(), 2u);
      auto again = run_job_nest(input_of(shop_pieces(200), nullptr), after, &*first, {});
      ASSERT_TRUE(again) << again.error().text();
      expect_valid(*again);
      std::optional<std::vector<nest::NestBoard>>& on_one = width < 420 ? narrower_on_one : longer_on_one;
      if (!on_one) on_one = again->boards;
      EXPECT_EQ(again->boards, *on_one);
      first->boards.front().placements.back().part = 98;
      first->boards.back().placements.back().part = 99;
      auto broken = run_job_nest(input_of(shop_pieces(200), nullptr), after, &*first, {});
      ASSERT_FALSE(broken);
      EXPECT_NE(broken.error().text().find("no piece 98 in the previous layout"), std::string::npos)
          << broken.error().text();
    }
    auto first = run_job_nest(input_of(tags, nullptr), laser_sheet(600, 400), nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_EQ(first->boards.size(), 1u);
    ASSERT_EQ(first->boards[0].placements.size(), 2u);
    first->boards.push_back(first->boards[0]);
    const double x = 600 - 5.2 - 60;
    first->boards[0].placements = {{x, 100, 0, 0}};
    first->boards[1].placements = {{x, 200, 1, 0}};
    expect_valid(*first);
    auto sink = std::make_shared<Recorder>();
    auto again = run_job_nest(input_of(tags, sink), laser_sheet(597, 400), &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_EQ(sink->reports.size(), 1u) << "no nest run";
    ASSERT_EQ(again->boards.size(), 2u);
    for (std::size_t b = 0; b < 2; ++b) {
      SCOPED_TRACE(b);
      ASSERT_EQ(again->boards[b].placements.size(), 1u);
      const nest::Placement& q = again->boards[b].placements[0];
      EXPECT_EQ(q.part, static_cast<std::int32_t>(b));
      EXPECT_NEAR(q.x, x - 3, 1e-9);
      EXPECT_EQ(q.y, b == 0 ? 100 : 200);
      EXPECT_EQ(q.turns, 0);
    }
  }
}

// A tag standing against the top edge of an otherwise empty board, and the
// board made 3 mm shorter or narrower: the tag moves in by as much as the new
// edge cuts it, keeping its other coordinate and its turn, without a nest run
// (a search would put it in the board's corner).
TEST(RenestMovedPieces, APieceACutEdgeDisplacesMovesInByTheCut) {
  const std::vector<part::JobPart> tag = job_pieces({{{piece("tag", rect(0, 0, 60, 30)), 1}}});
  for (const auto& [width, length, x, y] : {std::tuple{600.0, 397.0, 200.0, 400 - 5.2 - 30},
                                            {597.0, 400.0, 600 - 5.2 - 60, 200.0}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << length);
    auto first = run_job_nest(input_of(tag, nullptr), laser_sheet(600, 400), nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_EQ(first->boards.size(), 1u);
    ASSERT_EQ(first->boards[0].placements.size(), 1u);
    nest::Placement& p = first->boards[0].placements[0];
    p.x = x;
    p.y = y;
    p.turns = 0;
    expect_valid(*first);
    auto sink = std::make_shared<Recorder>();
    auto again = run_job_nest(input_of(tag, sink), laser_sheet(width, length), &*first, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid(*again);
    EXPECT_EQ(sink->reports.size(), 1u) << "no nest run";
    ASSERT_EQ(again->boards.size(), 1u);
    ASSERT_EQ(again->boards[0].placements.size(), 1u);
    const nest::Placement& q = again->boards[0].placements[0];
    EXPECT_NEAR(q.x, x - (600 - width), 1e-9);
    EXPECT_NEAR(q.y, y - (400 - length), 1e-9);
    EXPECT_EQ(q.turns, 0);
  }
}

// Edits of a size among many small catalog pieces and at the ends of a
// piece's range, nested after one another as a user types them: no re-nest
// needs more boards, or leaves more pieces off, than a nest from scratch of
// the same edit, and every layout is valid.
TEST(RenestMovedPieces, NoEditOfASizeNeedsMoreBoardsThanANestFromScratch) {
  const auto pieces_with = [](double base_w, double base_h) {
    return catalog_pieces_and_base({{"tag", 40u}, {"keychain", 20u}, {"plate", 4u}}, base_w, base_h, 2);
  };
  struct Edit {
    const char* name;
    double base_w, base_h, width, length;
  };
  const std::vector<Edit> edits = {
      {"the base 1 mm narrower", 279, 180, 600, 400}, {"the base 3 mm narrower", 276, 180, 600, 400},
      {"the base at its narrowest", 20, 180, 600, 400}, {"the base at its widest", 580, 180, 600, 400},
      {"the base back", 280, 180, 600, 400},          {"the board 5 mm longer", 280, 180, 600, 405},
      {"the board 5 mm shorter", 280, 180, 600, 395},  {"the board 5 mm wider", 280, 180, 605, 395},
      {"the board 40 mm narrower", 280, 180, 565, 395},
  };
  auto last = run_job_nest(input_of(pieces_with(280, 180), nullptr), laser_sheet(600, 400), nullptr, {});
  ASSERT_TRUE(last) << last.error().text();
  ASSERT_GE(last->parts.size(), 60u);
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const SheetLayout sheet = laser_sheet(e.width, e.length);
    const JobNestInput edited = input_of(pieces_with(e.base_w, e.base_h), nullptr);
    auto again = run_job_nest(edited, sheet, &*last, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid_layout(*again);
    const JobNest scratch = nested_from_scratch(edited, sheet, *last);
    EXPECT_LE(again->boards.size(), scratch.boards.size());
    EXPECT_LE(again->unplaced.size(), scratch.unplaced.size());
    last = std::move(*again);
  }
}

// Edits of an item's count, one after another as a user steps a quantity:
// one more and one fewer of each product, several more at once, and an item
// gone whole. No re-nest takes more boards, or leaves more pieces off, than a
// nest from scratch of the same count, and every layout is valid. Where the
// added pieces find room on the boards there are (`kept`), no nest runs (one
// report) and every piece of the previous layout stays where it was.
TEST(RenestMovedPieces, AnEditOfACountKeepsThePiecesStillThereAndNeverTakesMoreBoards) {
  struct Count {
    const char* name;
    std::uint32_t tags, keychains, plates, bins;
    bool kept;
  };
  const auto pieces_of = [](const Count& c) {
    return catalog_pieces_and_base(
        {{"tag", c.tags}, {"keychain", c.keychains}, {"plate", c.plates}, {"stackable_bin", c.bins}}, 150, 90, 1);
  };
  const std::vector<Count> counts = {
      {"one more tag", 41, 20, 4, 2, true},      {"one more keychain", 41, 21, 4, 2, true},
      {"one more plate", 41, 21, 5, 2, false},   {"one more bin", 41, 21, 5, 3, false},
      {"one fewer tag", 40, 21, 5, 3, false},    {"one fewer bin", 40, 21, 5, 2, false},
      {"five more tags", 45, 21, 5, 2, true},    {"one fewer plate", 45, 21, 4, 2, false},
      {"the bins gone", 45, 21, 4, 0, false},    {"the bins back", 45, 21, 4, 2, false},
  };
  const SheetLayout sheet = laser_sheet(600, 400);
  auto last = run_job_nest(input_of(pieces_of({"", 40, 20, 4, 2, false}), nullptr), sheet, nullptr, {});
  ASSERT_TRUE(last) << last.error().text();
  ASSERT_GE(last->parts.size(), 60u);
  for (const Count& c : counts) {
    SCOPED_TRACE(c.name);
    auto sink = std::make_shared<Recorder>();
    const JobNestInput edited = input_of(pieces_of(c), sink);
    auto again = run_job_nest(edited, sheet, &*last, {});
    ASSERT_TRUE(again) << again.error().text();
    expect_valid_layout(*again);
    const JobNest scratch = nested_from_scratch(input_of(pieces_of(c), nullptr), sheet, *last);
    EXPECT_LE(again->boards.size(), scratch.boards.size());
    EXPECT_LE(again->unplaced.size(), scratch.unplaced.size());
    if (c.kept) {
      EXPECT_EQ(sink->reports.size(), 1u) << "a nest ran";
      ASSERT_GE(again->boards.size(), last->boards.size());
      for (std::size_t b = 0; b < last->boards.size(); ++b)
        for (const nest::Placement& p : last->boards[b].placements) {
          const auto& now = again->boards[b].placements;
          EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const nest::Placement& q) {
            return q.x == p.x && q.y == p.y && q.turns == p.turns;
          })) << "piece " << p.part << " moved on board " << b;
        }
    }
    last = std::move(*again);
  }
}

// The nest run given a stored layout and no previous nest, as a design's
// open gives it; `sink` records whether a nest ran.
Result<JobNest, nest::NestError> nested_with_stored(const JobNestInput& input, const SheetLayout& sheet,
                                                    const StoredNest& stored) {
  return run_job_nest_leading(
      input, sheet, nullptr, [] { return Result<std::vector<std::string>, nest::NestError>(std::vector<std::string>{}); },
      &stored);
}

// The stored record as the file holds it: through the block's value and back.
StoredNest through_the_file(const StoredNest& stored) {
  const auto read = read_stored_nests(std::make_unique<document::ValueTree>(
                                          stored_nests_value({{"stock-1", stored}}))
                                          .get());
  EXPECT_EQ(read.size(), 1u);
  return read.empty() ? StoredNest{} : read.begin()->second;
}

// A layout the edits made is the one kind a nest from scratch would not give
// again; through the file's block and back, it is the layout of the design
// opened again, with no nest run, and stays the edits' (the next save keeps
// it). A nest from scratch has no record. Edits of one piece, of a board's
// pieces that a save empties, and among the catalog's holed and curved
// pieces.
TEST(StoredLayout, TheLayoutTheEditsMadeComesBackFromTheFile) {
  struct Case {
    const char* name;
    SheetLayout sheet;
    std::vector<part::JobPart> before, after;
  };
  const auto catalog_with = [](double base_w) {
    return catalog_pieces_and_base({{"tray", 2u}, {"plate", 6u}, {"tag", 10u}, {"stackable_bin", 1u}}, base_w, 90, 1);
  };
  SheetLayout arrays = open_sheet();
  arrays.array_gap = 0.3;
  const auto strips = [](double strip_h) {
    return job_pieces({{{piece("strip", rect(0, 0, 300, strip_h)), 3}, {piece("filler", rect(0, 0, 2, 2)), 9}}});
  };
  const std::vector<Case> cases = {
      {"a wider base", laser_sheet(600, 400), shop_pieces(200), shop_pieces(215)},
      {"a wider base on boards it fills", laser_sheet(420, 300), shop_pieces(200), shop_pieces(205)},
      {"a narrower base", laser_sheet(600, 400), shop_pieces(200), shop_pieces(170)},
      {"the emptiest board emptied", open_sheet(), strip_pieces(3, {300, 100}, {60}), strip_pieces(3, {230, 100}, {60})},
      {"two boards on one as an array", arrays, strips(97), strips(95)},
      {"among catalog pieces", laser_sheet(1220, 610), catalog_with(200), catalog_with(230)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = run_job_nest(input_of(c.before, nullptr), c.sheet, nullptr, {});
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_FALSE(first->kept_over_edits);
    EXPECT_FALSE(stored_nest_of(*first)) << "a nest from scratch gives its layout again";
    auto edited = run_job_nest(input_of(c.after, nullptr), c.sheet, &*first, {});
    ASSERT_TRUE(edited) << edited.error().text();
    ASSERT_TRUE(edited->kept_over_edits) << "the edit went to a nest from scratch";
    const std::optional<StoredNest> stored = stored_nest_of(*edited);
    ASSERT_TRUE(stored);
    const StoredNest read = through_the_file(*stored);
    EXPECT_EQ(read, *stored);

    auto sink = std::make_shared<Recorder>();
    const test_support::ScopedOverride from_scratch(set_moved_pieces_renest_enabled, false);
    auto reopened = nested_with_stored(input_of(c.after, sink), c.sheet, read);
    ASSERT_TRUE(reopened) << reopened.error().text();
    EXPECT_EQ(reopened->boards, edited->boards);
    EXPECT_EQ(reopened->unplaced, edited->unplaced);
    EXPECT_EQ(reopened->board_marks, edited->board_marks);
    EXPECT_TRUE(reopened->kept_over_edits);
    EXPECT_EQ(sink->reports, (decltype(sink->reports){{"nest", c.after.size(), c.after.size()}})) << "a nest ran";
    // The layout of a nest from scratch holds by the same tests too: the fit
    // test judges what the nest makes, arrays and pieces in holes among it.
    const NestKey& key = std::get<NestKey>(first->key);
    auto fresh = restore_stored_layout(key, {nest_key_digest(key), first->boards, first->unplaced},
                                       order_nest_options(c.sheet));
    ASSERT_TRUE(fresh) << fresh.error().text();
    ASSERT_TRUE(*fresh) << "a nest's own layout was refused";
    EXPECT_EQ((*fresh)->boards, first->boards);
  }
}

// A record that does not hold for the design opened is never taken, whatever
// it says: the design is nested from scratch, as it would be without it. The
// untouched record is taken; every other row changes one thing.
TEST(StoredLayout, ARecordThatDoesNotHoldIsNestedAfresh) {
  const SheetLayout sheet = laser_sheet(600, 400);
  const std::vector<part::JobPart> pieces = shop_pieces(200);
  auto first = run_job_nest(input_of(pieces, nullptr), sheet, nullptr, {});
  ASSERT_TRUE(first) << first.error().text();
  auto edited = run_job_nest(input_of(shop_pieces(215), nullptr), sheet, &*first, {});
  ASSERT_TRUE(edited && edited->kept_over_edits);
  const StoredNest good = *stored_nest_of(*edited);
  ASSERT_GE(good.boards.front().placements.size(), 3u);
  const JobNest scratch = nested_from_scratch(input_of(shop_pieces(215), nullptr), sheet, JobNest{});
  ASSERT_NE(scratch.boards, edited->boards) << "the case shows nothing: the edit's layout is the fresh one";

  using Change = std::function<void(StoredNest&)>;
  const auto at = [](StoredNest& s, std::size_t i) -> nest::Placement& { return s.boards.front().placements[i]; };
  const std::vector<std::pair<const char*, Change>> cases = {
      {"as stored", [](StoredNest&) {}},
      {"for another key", [](StoredNest& s) { s.key[0] = s.key[0] == '0' ? '1' : '0'; }},
      {"for no key", [](StoredNest& s) { s.key.clear(); }},
      {"a piece twice", [&](StoredNest& s) { s.boards.front().placements.push_back(at(s, 0)); }},
      {"a piece missing", [](StoredNest& s) { s.boards.front().placements.pop_back(); }},
      {"a piece past the list", [&](StoredNest& s) { at(s, 0).part = 16; }},
      {"a piece of a negative index", [&](StoredNest& s) { at(s, 0).part = -1; }},
      {"a piece left off and placed", [&](StoredNest& s) { s.unplaced.push_back(static_cast<std::uint32_t>(at(s, 0).part)); }},
      {"a turn of five", [&](StoredNest& s) { at(s, 0).turns = 5; }},
      {"a place not a number", [&](StoredNest& s) { at(s, 0).x = std::numeric_limits<double>::quiet_NaN(); }},
      {"a place at infinity", [&](StoredNest& s) { at(s, 0).y = std::numeric_limits<double>::infinity(); }},
      {"a board of another size", [](StoredNest& s) { s.boards.front().size.width += 1; }},
      {"an empty board", [](StoredNest& s) { s.boards.push_back({{}, s.boards.front().size}); }},
      {"off the board", [&](StoredNest& s) { at(s, 0).x = -80; }},
      {"past the board's far edge", [&](StoredNest& s) { at(s, 0).y = 390; }},
      {"on another piece", [&](StoredNest& s) {
         at(s, 1).x = at(s, 0).x + 1;
         at(s, 1).y = at(s, 0).y + 1;
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    StoredNest stored = good;
    change(stored);
    const bool holds = std::string_view(name) == "as stored";
    auto sink = std::make_shared<Recorder>();
    auto reopened = nested_with_stored(input_of(shop_pieces(215), sink), sheet, through_the_file(stored));
    ASSERT_TRUE(reopened) << reopened.error().text();
    EXPECT_EQ(reopened->boards, holds ? edited->boards : scratch.boards);
    EXPECT_EQ(reopened->kept_over_edits, holds);
    expect_valid(*reopened);
  }
}

// The block as another program or a damaged file may hold it: an entry that
// does not read whole is left out, the others read; numbers come back to the
// bit.
TEST(StoredLayout, TheBlockReadsOnlyWholeRecords) {
  using document::ValueTree;
  const auto entry = [](std::string key, std::vector<std::string> boards, std::string unplaced) {
    ValueTree::List list;
    for (std::string& b : boards) list.push_back(ValueTree::text(std::move(b)));
    ValueTree::Map map;
    map.insert_or_assign("key", ValueTree::text(std::move(key)));
    map.insert_or_assign("boards", ValueTree::list(std::move(list)));
    map.insert_or_assign("unplaced", ValueTree::text(std::move(unplaced)));
    return ValueTree::map(std::move(map));
  };
  ValueTree::Map block;
  block.insert_or_assign("whole", entry("k", {"600 400;0 1 0.30000000000000004 1e-310;2 0 -0 7"}, "1 3"));
  block.insert_or_assign("no placements", entry("k", {"600 400"}, ""));
  for (const auto& [name, board] : std::vector<std::pair<std::string, std::string>>{
           {"a field short", "600 400;0 1 5"},
           {"a field over", "600 400;0 1 5 6 7"},
           {"two spaces", "600  400;0 1 5 6"},
           {"a trailing separator", "600 400;0 1 5 6;"},
           {"a word", "600 400;zero 1 5 6"},
           {"a fraction for a piece", "600 400;0.5 1 5 6"},
           {"a piece past 32 bits", "600 400;4294967296 1 5 6"},
           {"no size", ";0 1 5 6"},
       })
    block.insert_or_assign(name, entry("k", {board}, ""));
  block.insert_or_assign("an unplaced word", entry("k", {"600 400;0 1 5 6"}, "1 x"));
  block.insert_or_assign("an unplaced trailing space", entry("k", {"600 400;0 1 5 6"}, "1 "));
  block.insert_or_assign("a board not text", [] {
    ValueTree::Map map;
    map.insert_or_assign("key", ValueTree::text("k"));
    map.insert_or_assign("boards", ValueTree::list({ValueTree::integer(5)}));
    map.insert_or_assign("unplaced", ValueTree::text(""));
    return ValueTree::map(std::move(map));
  }());
  block.insert_or_assign("not a map", ValueTree::text("600 400"));
  // More pieces than one nest places, on one board or as many left off.
  std::string crowded = "600 400;0 0 1 1";
  std::string left_off = "0";
  for (std::size_t i = 0; i < MAX_NEST_PIECES; ++i) {
    crowded += ";0 0 1 1";
    left_off += " 0";
  }
  block.insert_or_assign("more pieces than a nest places", entry("k", {crowded}, ""));
  block.insert_or_assign("more left off than a nest places", entry("k", {}, left_off));
  const ValueTree value = ValueTree::map(std::move(block));
  const std::map<std::string, StoredNest> read = read_stored_nests(&value);
  ASSERT_EQ(read.size(), 2u);
  ASSERT_TRUE(read.contains("whole"));
  const StoredNest& whole = read.at("whole");
  ASSERT_EQ(whole.boards.size(), 1u);
  ASSERT_EQ(whole.boards[0].placements.size(), 2u);
  EXPECT_EQ(whole.boards[0].size, (nest::BoardSize{600, 400}));
  EXPECT_EQ(whole.boards[0].placements[0], (nest::Placement{0.1 + 0.2, 1e-310, 0, 1}));
  EXPECT_TRUE(std::signbit(whole.boards[0].placements[1].x));
  EXPECT_EQ(whole.unplaced, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_TRUE(read.contains("no placements"));
  EXPECT_TRUE(read_stored_nests(nullptr).empty());
  const ValueTree text = ValueTree::text("x");
  EXPECT_TRUE(read_stored_nests(&text).empty());
  // And back: the record writes as it read.
  const ValueTree again = stored_nests_value({{"whole", whole}});
  EXPECT_EQ(read_stored_nests(&again).at("whole"), whole);
}

}  // namespace job_nest_moved_test
}  // namespace kolvo::job
