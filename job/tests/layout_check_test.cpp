// The checks of board layouts: the last guard before a nested job is drawn
// (every part and mark on its board, its messages to the byte), the verdict on
// every manual pose (a table of edge cases, and seeded layouts of
// rectangles, discs and holed parts judged against Boost.Geometry), and the
// overlaps of a nested job's manual layout.
#include "job/layout_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "job/tests/job_test_pieces.h"
#include "part/part_geometry.h"
#include "tests/support/boost_reference.h"

namespace kolvo::job {
namespace layout_check_test {

using document::BoardMark;
using geometry::Point;
using nest::NestErrorKind;
using testing::job_pieces;
using testing::piece;
using testing::rect;

// A NaN fails each ordered comparison, so a bounds or limit check has to treat it on purpose. The
// tables below use it both for marks and for poses.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three pieces of item 0: a 100 x 50 rectangle "a", a 40 x 40 square "b" and a
// disc "c" of radius 20 (ids 0/a#0, 0/b#0, 0/c#0).
std::vector<part::JobPart> three_pieces() {
  // The outer braces hold one item, so each label starts with "0/". The disc is centred on the
  // origin, yet placements still give the lower left corner of its extent: c put at (-0.25, 5) has
  // bounds x from -0.25 to 39.75.
  return job_pieces({{{piece("a", rect(0, 0, 100, 50)), 1},
                      {piece("b", rect(0, 0, 40, 40)), 1},
                      {piece("c", geometry::Polygon::circle(0, 0, 20).value()), 1}}});
}

// Each inner list is one board, and a placement reads x, y, piece index, quarter turns: {10, 1150,
// 0, 1} puts piece 0 at (10, 1150) turned by 90 degrees. The piece index counts into parts across
// all items.
JobNest nested_job(std::vector<part::JobPart> parts, std::vector<std::vector<nest::Placement>> boards,
                   std::vector<std::vector<BoardMark>> marks = {}) {
  JobNest job;
  job.parts = std::move(parts);
  for (auto& placements : boards) job.boards.push_back({std::move(placements), {800, 1200}});
  job.sheet.width = 800;
  job.sheet.length = 1200;
  // Marks are matched to boards by position. The list may be left empty while there are boards, as
  // most refusal cases do, so place_board_parts must not expect one entry per board.
  job.board_marks = std::move(marks);
  // This key stands for an automatic layout. A test of a manual layout has to replace it after the
  // call, as the ManualLayoutOverlaps test does.
  job.key = NestKey{};
  return job;
}

// An empty list of points is accepted here and gives a mark with an empty path. Such a mark is
// refused later, by place_board_parts, when its bounds are taken.
BoardMark mark(std::string id, std::vector<Point> points) {
  return BoardMark::create(part::path_from_points(std::move(points)), 0, id, "engrave", "engrave");
}

TEST(PlaceBoardParts, PartsAndMarksOnTheirBoardsPass) {
  // On the second board b ends at 760 + 40 = 800 and 1160 + 40 = 1200, flush with both far edges.
  // The "edge" mark has one NaN x beside a finite one and still passes, so a NaN coordinate is
  // passed over as long as another point gives that axis a bound. Piece 0 is placed three times,
  // which this check does not mind: it looks at bounds, not at copies or overlaps.
  const JobNest job = nested_job(three_pieces(),
                                 {{{0, 0, 0, 0}, {700, 1150, 0, 0}},  // a's corners on the board's corners
                                  {{0, 0, 0, 1}, {760, 1160, 1, 0}, {100, 100, 2, 3}}},
                                 {{mark("datum-bl", {{0, 0}, {10, 0}}), mark("edge", {{800, 1200}, {kNaN, 600}})}, {}});
  EXPECT_TRUE(place_board_parts(job));
  // No boards at all: nothing to refuse.
  EXPECT_TRUE(place_board_parts(nested_job(three_pieces(), {})));
}

TEST(PlaceBoardParts, TheFirstOffenderIsNamedWithItsPanelAndBounds) {
  // Each row is a job that must be refused, and its one message also pins the order of the walk:
  // board by board, and on each board the parts before the marks. Swapping those loops would still
  // refuse the last mixed rows but name another offender.
  const struct {
    const char* what;
    // An empty inner list is a board without parts, and it still counts: the part on the third
    // list is reported on "panel 3", one more than its index. At 1e300 the 100 mm width is lost in
    // a double's rounding, so both x bounds print alike.
    std::vector<std::vector<nest::Placement>> boards;
    // The bounds of a mark start out reversed, from inf to -inf, and shrink onto its points. With
    // no points they stay so and x is reported first. With x values 1 and 2 and NaN for both y
    // values, x is in order and the message is about y.
    std::vector<std::vector<BoardMark>> marks;
    // Input is for a placement whose index names no piece, which is -1 or 3 with three pieces.
    // Message covers geometry that was found but does not fit, or has no valid bounds.
    NestErrorKind kind;
    // Compared whole, so wording, the × sign and two-decimal rounding are all fixed. Rounding can
    // hide the cause: 1150 + 2e-6 + 50 is past the limit, yet prints as 1200.00, and a mark at
    // 1201.004 prints as 1201.00.
    std::string message;
  } cases[] = {
      {"a part 0.5 mm past the right edge of the third board",
       {{}, {{0, 0, 1, 0}}, {{700.5, 10, 0, 0}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 3 extends outside the 800 × 1200 mm board (bounds x[700.50, 800.50] y[10.00, 60.00])"},
      {"1e-6 past the top edge is on the board, 2e-6 is not",
       {{{0, 1150 + 1e-6, 0, 0}}, {{0, 1150 + 2e-6, 0, 0}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 2 extends outside the 800 × 1200 mm board (bounds x[0.00, 100.00] y[1150.00, 1200.00])"},
      {"a quarter-turned part stands 100 mm tall",
       {{{10, 1150, 0, 1}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 1 extends outside the 800 × 1200 mm board (bounds x[10.00, 60.00] y[1150.00, 1250.00])"},
      {"a part placed far past any board: its bounds in exponent form, not hundreds of digits",
       {{{1e300, -1e300, 0, 0}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 1 extends outside the 800 × 1200 mm board (bounds x[1e300, 1e300] y[-1e300, -1e300])"},
      {"below the datum corner", {{{-0.25, 5, 2, 0}}}, {}, NestErrorKind::Message,
       "part 'c' on panel 1 extends outside the 800 × 1200 mm board (bounds x[-0.25, 39.75] y[5.00, 45.00])"},
      {"a negative piece index", {{{0, 0, -1, 0}}}, {}, NestErrorKind::Input, "no part -1"},
      {"a piece index past the pieces", {{{0, 0, 0, 0}, {0, 0, 3, 0}}}, {}, NestErrorKind::Input, "no part 3"},
      {"a mark past the board's length",
       {{{0, 0, 0, 0}}},
       {{mark("datum-bl", {{0, 0}, {5, 0}}), mark("panel-1-label", {{10, 1199}, {12, 1201.004}})}},
       NestErrorKind::Message,
       "furniture 'panel-1-label' on panel 1 extends outside the 800 × 1200 mm board (bounds x[10.00, 12.00] "
       "y[1199.00, 1201.00])"},
      {"a mark of no points", {{}}, {{mark("empty", {})}}, NestErrorKind::Message, "minX (inf) must be <= maxX (-inf)"},
      {"a mark whose y coordinates are all NaN", {{}}, {{mark("nan-y", {{1, kNaN}, {2, kNaN}})}},
       NestErrorKind::Message, "minY (inf) must be <= maxY (-inf)"},
      {"a board's parts before its marks",
       {{{790, 0, 1, 0}}},
       {{mark("empty", {})}},
       NestErrorKind::Message,
       "part 'b' on panel 1 extends outside the 800 × 1200 mm board (bounds x[790.00, 830.00] y[0.00, 40.00])"},
      {"an earlier board's mark before a later board's part",
       {{}, {{790, 0, 1, 0}}},
       {{mark("empty", {})}, {}},
       NestErrorKind::Message,
       "minX (inf) must be <= maxX (-inf)"},
      {"a NaN position: the placing's own failure, passed on", {{{kNaN, 0, 1, 0}}}, {}, NestErrorKind::Message,
       "invalid argument: vertex 0 must be finite, got (NaN, 0.0)"},
  };
  for (const auto& c : cases) {
    auto placed = place_board_parts(nested_job(three_pieces(), c.boards, c.marks));
    // This has to stop the test rather than just record a failure, because the lines after it read
    // error(), which a successful result does not hold.
    ASSERT_FALSE(placed) << c.what;
    EXPECT_EQ(placed.error().kind, c.kind) << c.what;
    EXPECT_EQ(placed.error().message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace kolvo::job

namespace kolvo::job {
namespace layout_check_test {

// The board is a zero-based index, x and y are the lower left corner of the extent after turning,
// and the rotation is in degrees. The placements of nested_job count quarter turns instead, so the
// two forms must not be mixed.
ManualPlacement pose(std::string id, std::uint32_t board, double x, double y, std::int32_t rotation = 0) {
  return {std::move(id), board, x, y, rotation};
}

// Leaves out valid, which verdicts() checks against these two flags before dropping it.
struct Verdict {
  std::string id;
  bool on_board;
  bool overlaps;
};

std::vector<Verdict> verdicts(const LayoutCheck& check) {
  std::vector<Verdict> out;
  for (const PlacementCheck& c : check.placements) {
    // This equality holds for the check against a bare width and length. The check against a
    // SheetLayout also refuses poses for in_border and too_close, so its results must not be
    // passed through this helper.
    EXPECT_EQ(c.valid, c.on_board && !c.overlaps) << c.piece_id;
    out.push_back({c.piece_id, c.on_board, c.overlaps});
  }
  return out;
}

// Each verdict ends in "; ", the last one too, so the expected strings in the table carry a
// trailing space and no verdicts give an empty string.
std::string text_of(const std::vector<Verdict>& vs) {
  std::string s;
  for (const Verdict& v : vs)
    s += v.id + (v.on_board ? " on" : " off") + (v.overlaps ? " overlaps" : "") + "; ";
  return s;
}

// A 60 x 60 frame with a 40 x 40 hole at (10, 10): item 1's "frame" (1/frame#0),
// beside item 0's a, b and c.
std::vector<part::JobPart> pieces_with_frame() {
  part::PartGeometry frame = piece("frame", rect(0, 0, 60, 60));
  // The hole is reversed so that it winds against the outline. One entry goes into each of the
  // three lists below for this one hole, so that they grow together with holes. A second hole
  // would need the same four additions.
  frame.holes.push_back(rect(10, 10, 40, 40).reversed());
  frame.holes_groups.emplace_back();
  frame.block_tokens.push_back(0);
  frame.glyph_tokens.push_back(0);
  // The frame sits in a second item, hence its "1/" prefix. Its index in the flat list is 3, after
  // a, b and c, and that is also its place among the unplaced ids.
  return job_pieces({{{piece("a", rect(0, 0, 100, 50)), 1},
                      {piece("b", rect(0, 0, 40, 40)), 1},
                      {piece("c", geometry::Polygon::circle(0, 0, 20).value()), 1}},
                     {{std::move(frame), 1}}});
}

TEST(CheckLayout, VerdictsOfThePartsCases) {
  // The limits are tried from both sides. c at 760 + 0.9e-6 ends less than 1e-6 past 800 and is on
  // the board, while b at 760 + 2e-6 is off it. The highest board index accepted is 9999; poses on
  // 10000 are off the board but are still compared with each other.
  const struct {
    const char* what;
    // In the hole row the frame's hole spans 110 to 150 and b fills it exactly, yet both overlap,
    // because outlines are compared without their holes. The disc there spans x 320 to 360 and y
    // 305 to 345, inside a's 300 to 400 and 300 to 350, so a test that looked for crossing edges
    // alone would miss it.
    std::vector<ManualPlacement> poses;
    // Verdicts follow the order of the poses, and an unknown id leaves no entry. A piece posed
    // twice shares its overlap: b at (0, 0) touches nothing, but is marked because its other pose
    // at (520, 520) lies within a.
    std::string verdicts;
    // Ids come in the order of the pieces, not of the poses. A pose that is off the board, or even
    // has a NaN position, still counts as placing its piece.
    std::vector<std::string> unplaced;
  } cases[] = {
      {"no poses: every piece unplaced", {}, "", {"0/a#0", "0/b#0", "0/c#0", "1/frame#0"}},
      {"an unknown id is passed over and places nothing",
       {pose("0/a#7", 0, 0, 0), pose("0/b#0", 0, 0, 0)},
       "0/b#0 on; ",
       {"0/a#0", "0/c#0", "1/frame#0"}},
      {"ids differing in case are different pieces", {pose("0/A#0", 0, 0, 0)}, "",
       {"0/a#0", "0/b#0", "0/c#0", "1/frame#0"}},
      {"exactly on the board's edges, and less than 1e-6 past them",
       {pose("0/a#0", 0, 0, 0), pose("0/b#0", 0, 760, 1160), pose("0/c#0", 1, 760 + 0.9e-6, -0.9e-6)},
       "0/a#0 on; 0/b#0 on; 0/c#0 on; ",
       {"1/frame#0"}},
      {"2e-6 past the right edge, and past the bottom",
       {pose("0/b#0", 0, 760 + 2e-6, 0), pose("0/c#0", 0, 0, -2e-6)},
       "0/b#0 off; 0/c#0 off; ",
       {"0/a#0", "1/frame#0"}},
      {"side by side sharing an edge, and boxes overlapping by 1e-6 only",
       {pose("0/a#0", 0, 0, 0), pose("0/b#0", 0, 100, 0), pose("1/frame#0", 0, 100 - 0.5e-6, 40 - 0.5e-6)},
       "0/a#0 on; 0/b#0 on; 1/frame#0 on; ",
       {"0/c#0"}},
      {"overlapping poses on different boards do not overlap",
       {pose("0/a#0", 0, 0, 0), pose("0/b#0", 1, 10, 10)},
       "0/a#0 on; 0/b#0 on; ",
       {"0/c#0", "1/frame#0"}},
      {"a piece in another's hole, and a disc wholly inside a rectangle with no edge crossing",
       {pose("1/frame#0", 0, 100, 100), pose("0/b#0", 0, 110, 110), pose("0/a#0", 0, 300, 300),
        pose("0/c#0", 0, 320, 305)},
       "1/frame#0 on overlaps; 0/b#0 on overlaps; 0/a#0 on overlaps; 0/c#0 on overlaps; ",
       {}},
      {"270 degrees stands a 100 tall; -90 counts as no turn",
       {pose("0/a#0", 0, 0, 1101, 270), pose("0/b#0", 0, 0, 0, -90), pose("0/c#0", 0, 745, 0, -270)},
       "0/a#0 off; 0/b#0 on; 0/c#0 on; ",
       {"1/frame#0"}},
      {"90 degrees: a 50 wide fits where 100 would not",
       {pose("0/a#0", 0, 750, 0, 90), pose("0/b#0", 0, 0, 0, 450)},
       "0/a#0 on; 0/b#0 on; ",
       {"0/c#0", "1/frame#0"}},
      {"off the board and overlapping at once",
       {pose("0/a#0", 0, 750, 0), pose("0/b#0", 0, 760, 5)},
       "0/a#0 off overlaps; 0/b#0 on overlaps; ",
       {"0/c#0", "1/frame#0"}},
      {"two poses of one piece: the verdict belongs to the id",
       {pose("0/b#0", 0, 0, 0), pose("0/a#0", 0, 500, 500), pose("0/b#0", 0, 520, 520)},
       "0/b#0 on overlaps; 0/a#0 on overlaps; 0/b#0 on overlaps; ",
       {"0/c#0", "1/frame#0"}},
      {"a board past the cap is off the board, and overlaps there still count",
       {pose("0/a#0", 9999, 0, 0), pose("0/b#0", 10000, 0, 0), pose("0/c#0", 10000, 10, 10),
        pose("1/frame#0", 4294967295u, 0, 0)},
       "0/a#0 on; 0/b#0 off overlaps; 0/c#0 off overlaps; 1/frame#0 off; ",
       {}},
      {"a position that is not a number is off the board and overlaps nothing",
       {pose("0/a#0", 0, kNaN, 0), pose("0/b#0", 0, 0, std::numeric_limits<double>::infinity()),
        pose("0/c#0", 0, 0, 0)},
       "0/a#0 off; 0/b#0 off; 0/c#0 on; ",
       {"1/frame#0"}},
  };
  const std::vector<part::JobPart> pieces = pieces_with_frame();
  for (const auto& c : cases) {
    auto check = check_layout(pieces, c.poses, 800, 1200);
    ASSERT_TRUE(check) << c.what << ": " << check.error().text();
    EXPECT_EQ(text_of(verdicts(*check)), c.verdicts) << c.what;
    EXPECT_EQ(check->unplaced, c.unplaced) << c.what;
  }
}

TEST(CheckLayout, CopiesThePoseAndNamesThePart) {
  auto check = check_layout(three_pieces(), std::vector{pose("0/c#0", 2, 12.5, 7.25, 180)}, 800, 1200);
  ASSERT_TRUE(check);
  ASSERT_EQ(check->placements.size(), 1u);
  // The pose comes back as given, with the rotation still in degrees and x and y not moved by the
  // turn. Board 2 needs no boards before it, since check_layout is not told how many there are.
  // The whole struct is compared, so flags not listed here must hold their defaults.
  EXPECT_EQ(check->placements[0], (PlacementCheck{"0/c#0", 2, 12.5, 7.25, 180, "c", true, false, true}));
}

TEST(CheckLayout, NoPiecesPassesOverEveryPose) {
  // With no pieces each id is unknown, so the pose is skipped rather than refused with an error,
  // and there is nothing to list as unplaced.
  auto check = check_layout({}, std::vector{pose("0/a#0", 0, 0, 0)}, 800, 1200);
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->placements.empty());
  EXPECT_TRUE(check->unplaced.empty());
}

TEST(CheckLayout, OfPiecesSharingAnIdTheLastIsFound) {
  std::vector<part::JobPart> pieces = three_pieces();
  // The copy keeps the label 0/a#0, which makes the duplicate id.
  pieces.push_back(pieces[0]);
  // Only the copy's pointer is replaced. The geometry it shared with the first piece is const and
  // stays 100 x 50.
  pieces.back().geometry = std::make_shared<const part::PartGeometry>(piece("late", rect(0, 0, 10, 10)));
  // The late piece is 10 x 10, so a pose at 795 is off the board only for the early one.
  auto check = check_layout(pieces, std::vector{pose("0/a#0", 0, 785, 0)}, 800, 1200);
  ASSERT_TRUE(check);
  ASSERT_EQ(check->placements.size(), 1u);
  EXPECT_EQ(check->placements[0].part, "late");
  // From x = 785 the late piece ends at 795, on the 800 mm board; the early one would end at 885.
  // The verdict therefore shows which geometry was measured, not just which name was reported.
  EXPECT_TRUE(check->placements[0].on_board);
  // The one pose accounts for both pieces that share the id, so neither is listed.
  EXPECT_EQ(check->unplaced, (std::vector<std::string>{"0/b#0", "0/c#0"}));
}

TEST(CheckLayout, InvalidPlacementsPointAtTheRefusedEntries) {
  // Only b is refused: 790 + 40 = 830 is past the 800 mm width.
  auto check = check_layout(three_pieces(),
                            std::vector{pose("0/a#0", 0, 0, 0), pose("0/b#0", 0, 790, 0), pose("0/c#0", 0, 300, 300)},
                            800, 1200);
  ASSERT_TRUE(check);
  const auto invalid = invalid_placements(check->placements);
  ASSERT_EQ(invalid.size(), 1u);
  // Addresses are compared, not values. The result points into the placements it was given, so
  // those must outlive it and must not be reallocated while it is in use.
  EXPECT_EQ(invalid[0], &check->placements[1]);
  EXPECT_TRUE(invalid_placements({}).empty());
}

TEST(ManualLayoutOverlaps, TheManualLayoutsOverlappingIdsAndNothingForAnAutomaticOne) {
  // a covers (0, 0) to (100, 50) and b starts at (10, 10), so they do overlap. An empty answer can
  // therefore only come from the key.
  JobNest job = nested_job(three_pieces(), {{{0, 0, 0, 0}, {10, 10, 1, 0}}});
  // The automatic layout is not checked, however its parts lie.
  auto automatic = manual_layout_overlaps(job);
  ASSERT_TRUE(automatic);
  EXPECT_TRUE(automatic->empty());

  // The poses now come from the key, not from job.boards, where a and b still overlap. Here c
  // spans 10 to 50 and b 0 to 40 on both axes, while a at x = 400 is clear of them. The result is
  // a set, so the order of the poses does not show in it.
  job.key = NoNestRunKey{{pose("0/c#0", 0, 10, 10), pose("0/b#0", 0, 0, 0), pose("0/a#0", 0, 400, 0)}};
  auto manual = manual_layout_overlaps(job);
  ASSERT_TRUE(manual);
  EXPECT_EQ(*manual, (std::set<std::string>{"0/b#0", "0/c#0"}));
}

// Seeded layouts of rectangles, discs and frames with a hole, every pair on a
// board either overlapping by more than 0.01 mm² or apart by more than 0.25 mm
// by Boost's measure of the true outlines (holes left out, so a piece in a
// frame's hole overlaps it): the verdicts agree with Boost, and the on-board
// verdict with the poses' own extents.
TEST(CheckLayout, OverlapsAgreeWithBoostOnSeededLayouts) {
  struct Kind {
    const char* name;
    double w, h;  // unturned extent
    bool disc;
  };
  const Kind kinds[] = {{"r", 70, 30, false}, {"s", 25, 25, false}, {"d", 36, 36, true}, {"f", 60, 60, false}};
  std::vector<std::pair<part::PartGeometry, std::uint32_t>> parts;
  for (const Kind& k : kinds) {
    part::PartGeometry g = piece(k.name, k.disc ? geometry::Polygon::circle(0, 0, k.w / 2).value()
                                                   : rect(0, 0, k.w, k.h));
    if (std::string(k.name) == "f") {
      g.holes.push_back(rect(10, 10, 40, 40).reversed());
      g.holes_groups.emplace_back();
      g.block_tokens.push_back(0);
      g.glyph_tokens.push_back(0);
    }
    // Three copies of each kind, kept together in the order of kinds. The lookup kinds[i / 3]
    // depends on this number: piece 7 gives 7 / 3 = 2, the disc. Change both together.
    parts.push_back({std::move(g), 3});
  }
  const std::vector<part::JobPart> pieces = job_pieces({parts});
  constexpr double W = 300, L = 200;

  // The generator's sequence is fixed by the C++ standard, but the distributions and the order in
  // which a call's arguments are evaluated are not. Layouts may thus differ between toolchains,
  // which the lower bounds at the end allow for and exact counts would not.
  std::mt19937_64 rng(20261219);
  // The range runs past the board on purpose: -10 is off the left or bottom edge, and 260 + 70 =
  // 330 is past the 300 mm width.
  std::uniform_real_distribution<double> coord(-10, 260);
  std::uniform_int_distribution<int> quarter(0, 3), coin(0, 1), which(0, 99);
  int overlapping_pairs = 0, hole_cases = 0, off_board = 0;
  for (int layout = 0; layout < 120; ++layout) {
    std::vector<ManualPlacement> poses;
    std::vector<reference::Ring> rings;  // the true outline of each pose
    std::vector<geometry::Rect> boxes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Kind& k = kinds[i / 3];
      // A piece that finds no clear spot in 50 draws is left out of this layout, so poses may be
      // shorter than pieces. That is why the results below are matched by the pose's own id.
      for (int attempt = 0; attempt < 50; ++attempt) {
        ManualPlacement p = pose(pieces[i].label, static_cast<std::uint32_t>(coin(rng)), coord(rng), coord(rng),
                                 90 * quarter(rng));
        // Now and then a small square dropped into a frame's hole.
        if (k.name[0] == 's' && which(rng) < 30 && !poses.empty()) {
          for (std::size_t j = 0; j < poses.size(); ++j)
            if (kinds[j / 3].name[0] == 'f') {
              p.board = poses[j].board;
              p.x = boxes[j].min_x + 17.5;
              p.y = boxes[j].min_y + 17.5;
              break;
            }
        }
        // 90 and 270 degrees give 1 and 3 quarter turns, both odd, and swap width and height. 0
        // and 180 keep them.
        const bool turned = (p.rotation / 90) % 2 == 1;
        const double w = turned ? k.h : k.w, h = turned ? k.w : k.h;
        const geometry::Rect box{p.x, p.y, p.x + w, p.y + h};
        const reference::Ring ring =
            k.disc ? reference::sagitta_ring(geometry::Polygon::circle(p.x + w / 2, p.y + h / 2, w / 2).value(), 0.001)
                   : reference::box_ring(box);
        bool clear = true;
        for (std::size_t j = 0; j < poses.size() && clear; ++j) {
          if (poses[j].board != p.board) continue;
          const double common = reference::boolean_area(ring, rings[j], geometry::ClipOp::Intersection);
          // Pairs that touch or nearly touch are refused, since there the flattening of arcs could
          // decide the verdict. Two squares 0.1 mm apart share no area and are nearer than 0.25,
          // so the pose is drawn again. Poses on different boards are never compared.
          clear = common > 0.01 || reference::distance(reference::Shapes(ring), reference::Shapes(rings[j])) > 0.25;
        }
        if (!clear) continue;
        poses.push_back(std::move(p));
        rings.push_back(ring);
        boxes.push_back(box);
        break;
      }
    }
    auto check = check_layout(pieces, poses, W, L);
    ASSERT_TRUE(check) << check.error().text();
    ASSERT_EQ(check->placements.size(), poses.size());
    std::set<std::string> expected;
    for (std::size_t i = 0; i < poses.size(); ++i)
      for (std::size_t j = i + 1; j < poses.size(); ++j)
        if (poses[i].board == poses[j].board &&
            reference::boolean_area(rings[i], rings[j], geometry::ClipOp::Intersection) > 0.01) {
          expected.insert(poses[i].piece);
          expected.insert(poses[j].piece);
          ++overlapping_pairs;
          // Counts pairs where one outline lies wholly inside the other. The rings leave out
          // holes, so a disc in a frame's hole counts, and so does a square inside a plain
          // rectangle.
          if (reference::within(reference::Shapes(rings[j]), reference::Shapes(rings[i])) ||
              reference::within(reference::Shapes(rings[i]), reference::Shapes(rings[j])))
            ++hole_cases;
        }
    for (std::size_t i = 0; i < poses.size(); ++i) {
      const PlacementCheck& c = check->placements[i];
      EXPECT_EQ(c.overlaps, expected.contains(poses[i].piece)) << "layout " << layout << ", " << c.piece_id;
      const geometry::Rect& b = boxes[i];
      // Compared exactly, while check_layout allows 1e-6 past an edge. Draws that put poses right
      // on the edges would need the same allowance here.
      const bool inside = b.min_x >= 0 && b.min_y >= 0 && b.max_x <= W && b.max_y <= L;
      EXPECT_EQ(c.on_board, inside) << "layout " << layout << ", " << c.piece_id;
      off_board += inside ? 0 : 1;
    }
  }
  // The seeds reach every kind of verdict.
  EXPECT_GT(overlapping_pairs, 120);
  // Without these floors a change to the ranges or sizes could leave the loop with hardly a case
  // of some kind, and the test would still pass.
  EXPECT_GT(hole_cases, 12);
  EXPECT_GT(off_board, 40);
}

// A hand-made layout judged against its sheet as the cut needs it: a 3.175
// mm cutter and a 5 mm clamped band keep outlines 8.175 mm from the edges,
// an extra border's strip is kept clear, and two pieces nearer each other
// than the cutter's width would each be cut into by the other's cut. The
// board alone (the older check) takes every one of these poses.
TEST(CheckLayoutOnASheet, KeepsTheCutOutOfTheBordersAndOffItsNeighbours) {
  const std::vector<part::JobPart> pieces = three_pieces();  // a 100 x 50, b 40 x 40, c a disc of radius 20
  SheetLayout plain;
  plain.width = 300;
  plain.length = 200;
  plain.cut_width = 3.175;
  // The sum of the 5 mm band and the 3.175 mm cut. It leaves a room from 8.175 to 291.825 in x and
  // to 191.825 in y, so a at (191.825, 141.825) ends exactly at its far corner and is valid.
  plain.cut_plus_edge = 8.175;
  SheetLayout strip = plain;
  // The strip reaches x = 20. A pose at 15 is clear of the 8.175 margin but not of the strip; one
  // at 20.5 is valid though just 0.5 mm away, so the cut's width is not added to a keep-out.
  strip.keep_outs = {{0, 0, 20, 200}};  // an extra border along the left edge
  struct Row {
    const char* what;
    const SheetLayout* sheet;
    std::vector<ManualPlacement> poses;
    // Gaps are measured from a's right side at x = 110: b at 113.2 leaves 3.2, more than 3.175,
    // and b at 113.1 leaves 3.1. The disc at (111, 61) has its box 1 mm from a's corner both ways,
    // but its centre (131, 81) is about 29.7 from that corner, which leaves 9.7 beyond the radius.
    // Comparing boxes would wrongly refuse it.
    std::vector<const char*> verdicts;  // "valid", "in_border", "too_close", "overlaps", per pose
  };
  const Row rows[] = {
      {"inside the room", &plain, {pose("0/a#0", 0, 10, 10)}, {"valid"}},
      {"at the margin exactly", &plain, {pose("0/a#0", 0, 8.175, 8.175)}, {"valid"}},
      {"at the far margin exactly", &plain, {pose("0/a#0", 0, 191.825, 141.825)}, {"valid"}},
      {"at the board's corner", &plain, {pose("0/a#0", 0, 0, 0)}, {"in_border"}},
      {"0.075 mm into the band", &plain, {pose("0/a#0", 0, 8.1, 10)}, {"in_border"}},
      {"flush with the far edges", &plain, {pose("0/a#0", 0, 200, 150)}, {"in_border"}},
      {"turned into the top band", &plain, {pose("0/a#0", 0, 10, 95, 90)}, {"in_border"}},
      {"on the extra border", &strip, {pose("0/a#0", 0, 15, 10)}, {"in_border"}},
      {"clear of the extra border", &strip, {pose("0/a#0", 0, 20.5, 10)}, {"valid"}},
      {"touching", &plain, {pose("0/a#0", 0, 10, 10), pose("0/b#0", 0, 110, 10)}, {"too_close", "too_close"}},
      {"a cut's width apart", &plain, {pose("0/a#0", 0, 10, 10), pose("0/b#0", 0, 113.2, 10)}, {"valid", "valid"}},
      {"just under a cut's width", &plain, {pose("0/a#0", 0, 10, 10), pose("0/b#0", 0, 113.1, 10)},
       {"too_close", "too_close"}},
      {"a disc just under a cut's width", &plain, {pose("0/a#0", 0, 10, 10), pose("0/c#0", 0, 113, 20)},
       {"too_close", "too_close"}},
      {"a disc clear of it", &plain, {pose("0/a#0", 0, 10, 10), pose("0/c#0", 0, 113.5, 20)}, {"valid", "valid"}},
      {"near only across its corner's gap", &plain, {pose("0/a#0", 0, 10, 10), pose("0/c#0", 0, 111, 61)},
       {"valid", "valid"}},
      {"overlapping", &plain, {pose("0/a#0", 0, 10, 10), pose("0/b#0", 0, 100, 10)}, {"overlaps", "overlaps"}},
      {"near, on other boards", &plain, {pose("0/a#0", 0, 10, 10), pose("0/b#0", 1, 110, 10)}, {"valid", "valid"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto check = check_layout(pieces, row.poses, *row.sheet);
    ASSERT_TRUE(check) << check.error().text();
    ASSERT_EQ(check->placements.size(), row.verdicts.size());
    for (std::size_t i = 0; i < row.verdicts.size(); ++i) {
      const PlacementCheck& c = check->placements[i];
      // Several flags may be set at once, and the first in this order is the one compared:
      // overlaps, then in_border, then too_close. A row that breaks two rules must expect the
      // earlier name.
      const std::string said = c.valid ? "valid" : c.overlaps ? "overlaps" : c.in_border ? "in_border"
                               : c.too_close                ? "too_close"
                                                            : "off_board";
      EXPECT_EQ(said, row.verdicts[i]) << c.piece_id;
    }
    // The same poses against the bare width and length. All of them lie on the board, so
    // overlapping is the one reason left to refuse any, and touching or border poses must come out
    // valid.
    auto board_alone = check_layout(pieces, row.poses, row.sheet->width, row.sheet->length);
    ASSERT_TRUE(board_alone);
    for (const PlacementCheck& c : board_alone->placements) EXPECT_EQ(c.valid, !c.overlaps) << c.piece_id;
  }
}

// Seeded layouts of rectangles and discs, no two overlapping and every pair
// on a board either nearer than the cut's width or farther by a margin
// beyond the flattening of the discs' arcs, by Boost's measure of the true
// outlines: too_close agrees with Boost, in_border with the poses' extents.
TEST(CheckLayoutOnASheet, NearnessAgreesWithBoostOnSeededLayouts) {
  struct Kind {
    const char* name;
    double w, h;
    bool disc;
  };
  const Kind kinds[] = {{"r", 70, 30, false}, {"s", 25, 25, false}, {"d", 36, 36, true}};
  std::vector<std::pair<part::PartGeometry, std::uint32_t>> parts;
  for (const Kind& k : kinds)
    parts.push_back({piece(k.name, k.disc ? geometry::Polygon::circle(0, 0, k.w / 2).value() : rect(0, 0, k.w, k.h)), 4});
  const std::vector<part::JobPart> pieces = job_pieces({parts});
  SheetLayout sheet;
  sheet.width = 300;
  sheet.length = 200;
  sheet.cut_width = 3.175;
  sheet.cut_plus_edge = 8.175;
  // Poses are drawn again when their nearest edge is within 0.15 of 8.175, or a gap within 0.15 of
  // 3.175. A gap of 3.1 is thus not used, while 3.0 and 3.4 are.
  constexpr double kBand = 0.15;  // the arcs' flattening lies within it

  std::mt19937_64 rng(20270104);
  // Starting at 0 keeps poses from crossing the left and bottom edges, and the extent check below
  // rejects those past the far ones. What remains is on the board, so a refusal here comes from
  // the border or from a neighbour.
  std::uniform_real_distribution<double> coord(0, 270);
  std::uniform_int_distribution<int> quarter(0, 3);
  int near_pairs = 0, in_border = 0, valid = 0;
  for (int layout = 0; layout < 80; ++layout) {
    std::vector<ManualPlacement> poses;
    std::vector<reference::Ring> rings;
    std::vector<geometry::Rect> boxes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Kind& k = kinds[i / 4];
      for (int attempt = 0; attempt < 50; ++attempt) {
        ManualPlacement p = pose(pieces[i].label, 0, coord(rng), coord(rng), 90 * quarter(rng));
        const bool turned = (p.rotation / 90) % 2 == 1;
        const double w = turned ? k.h : k.w, h = turned ? k.w : k.h;
        const geometry::Rect box{p.x, p.y, p.x + w, p.y + h};
        if (box.max_x > sheet.width || box.max_y > sheet.length) continue;
        // The smallest of the four distances to the board's edges. It alone decides whether the
        // pose is in the border, as this sheet has no keep-outs.
        const double edge = std::min({box.min_x, box.min_y, sheet.width - box.max_x, sheet.length - box.max_y});
        if (std::fabs(edge - sheet.cut_plus_edge) < kBand) continue;
        const reference::Ring ring =
            k.disc ? reference::sagitta_ring(geometry::Polygon::circle(p.x + w / 2, p.y + h / 2, w / 2).value(), 0.001)
                   : reference::box_ring(box);
        bool clear = true;
        for (std::size_t j = 0; j < rings.size() && clear; ++j) {
          const double apart = reference::distance(reference::Shapes(ring), reference::Shapes(rings[j]));
          // Overlapping or touching shapes have a distance of 0, so asking for more than 0.05
          // rules both out. The later expectation that nothing overlaps rests on this.
          clear = apart > 0.05 && std::fabs(apart - sheet.cut_width) > kBand;
        }
        if (!clear) continue;
        poses.push_back(std::move(p));
        rings.push_back(ring);
        boxes.push_back(box);
        break;
      }
    }
    auto check = check_layout(pieces, poses, sheet);
    ASSERT_TRUE(check) << check.error().text();
    ASSERT_EQ(check->placements.size(), poses.size());
    // Holds ids, not pairs: one near neighbour is enough to mark a piece, and both of the pair are
    // marked. All poses are on board 0, so boards need no comparing.
    std::set<std::string> near;
    for (std::size_t i = 0; i < poses.size(); ++i)
      for (std::size_t j = i + 1; j < poses.size(); ++j)
        if (reference::distance(reference::Shapes(rings[i]), reference::Shapes(rings[j])) < sheet.cut_width) {
          near.insert(poses[i].piece);
          near.insert(poses[j].piece);
          ++near_pairs;
        }
    for (std::size_t i = 0; i < poses.size(); ++i) {
      const PlacementCheck& c = check->placements[i];
      const geometry::Rect& b = boxes[i];
      const double m = sheet.cut_plus_edge;
      // Built from the drawn extents, independently of check_layout. Since poses near the margin
      // were drawn again, exact comparisons are enough here.
      const bool banded = !(b.min_x >= m && b.min_y >= m && b.max_x <= sheet.width - m && b.max_y <= sheet.length - m);
      EXPECT_FALSE(c.overlaps) << "layout " << layout << ", " << c.piece_id;
      EXPECT_EQ(c.too_close, near.contains(poses[i].piece)) << "layout " << layout << ", " << c.piece_id;
      EXPECT_EQ(c.in_border, banded) << "layout " << layout << ", " << c.piece_id;
      in_border += c.in_border ? 1 : 0;
      valid += c.valid ? 1 : 0;
    }
  }
  // The seeds reach every kind of verdict.
  EXPECT_GT(near_pairs, 40);
  EXPECT_GT(in_border, 40);
  EXPECT_GT(valid, 100);
}

}  // namespace
}  // namespace kolvo::job
