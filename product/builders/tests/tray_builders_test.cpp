// The tray, divider and divider-tray kind builders through the part builder:
// every role reaches its panel operation, every refused role gives its exact
// sentence, and the built pieces mate: each divider's floor tab stands in a
// slot of the built bottom, each egg-crate board is notched where the other
// set stands. Boost.Geometry is the independent judge of the mating.

#include "product/builders/tray_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/divider.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/kinds/tray.h"
#include "product/builders/part_builder.h"
#include "product/builders/kinds/tray_dividers.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace tray_builders_test {

using part::CutListEntry;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;

// Quoted capitals such as "L" or "GW" are expressions that the fixture fills in, while plain
// numbers are fixed here. Sections of one kind repeat the same sizes, so a layout resolved from
// one part also serves its neighbours, and a refused variant differs from a good one in its role
// or in one dropped key. tray_without_layout has a bad role as well as no layout, which lets the
// refusal test see which of the two is checked first.
constexpr std::string_view kBoards = R"(
[parts.bottom]
tray = { role = "bottom", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.front]
tray = { role = "front", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.back]
tray = { role = "back", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.left_side]
tray = { role = "left_side", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.right_side]
tray = { role = "right_side", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.tray_lid]
tray = { role = "lid", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.tray_capital]
tray = { role = "Front", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.tray_numbered]
tray = { role = 2, l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.tray_roleless]
tray = { l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.tray_without_layout]
tray = { role = "lid", l = "L", w = "W", h = "H" }

[parts.divider_long]
divider = { role = "long", length = "GL", width = "GW", height = "GH", above = "ABOVE", x = "X", y = "Y" }
[parts.divider_cross]
divider = { role = "cross", length = "GL", width = "GW", height = "GH", above = "ABOVE", x = "X", y = "Y" }
[parts.divider_capital]
divider = { role = "Long", length = "GL", width = "GW", height = "GH", x = "X", y = "Y" }
[parts.divider_numbered]
divider = { role = 1, length = "GL", width = "GW", height = "GH", x = "X", y = "Y" }
[parts.divider_roleless]
divider = { length = "GL", width = "GW", height = "GH", x = "X", y = "Y" }
[parts.divider_quoted]
divider = { role = 'say "long"', length = "GL", width = "GW", height = "GH", x = "X", y = "Y" }

[parts.dt_bottom]
divider_tray = { role = "bottom", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_front]
divider_tray = { role = "front", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_back]
divider_tray = { role = "back", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_left_side]
divider_tray = { role = "left_side", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_right_side]
divider_tray = { role = "right_side", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_comb]
divider_tray = { role = "comb", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_divider]
divider_tray = { role = "divider", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_lid]
divider_tray = { role = "lid", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_capital]
divider_tray = { role = "Comb", l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_numbered]
divider_tray = { role = 7, l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_roleless]
divider_tray = { l = "L", w = "W", h = "H", pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.dt_without_pitch]
divider_tray = { role = "comb", l = "L", w = "W", h = "H", dividers = 4, finger_pitch = 18 }

[parts.plain]
outline = { rectangle = [10, 10] }
)";

// Wraps the bay counts as the list value that LAYOUT resolves to. An empty vector gives an empty
// list, which the tests use for a tray with no bays.
definition::ExprValue counts_list(const std::vector<double>& counts) {
  definition::ExprValue::List items;
  for (double c : counts) items.push_back(num(c));
  return definition::ExprValue::list(std::move(items));
}

// 5 mm router stock with a 0.2 joint fit; the egg-crate grid is 3 × 2 in a
// 340 × 205 × 90 box with 40 clear above it.
KindFixture boards(std::vector<double> counts = {3, 1, 2}, double l = 328, double w = 193, double h = 40,
                   double x = 3, double y = 2, double joint_fit = 0.2) {
  // GL, GW, GH and ABOVE are fixed, so a test varies the egg-crate through x and y alone, and the
  // tray through counts, l, w and h. The one set of values feeds the tray, divider and
  // divider-tray sections, each of which picks out the names it mentions.
  return KindFixture(kBoards,
                     {{"L", num(l)}, {"W", num(w)}, {"H", num(h)}, {"LAYOUT", counts_list(counts)},
                      {"GL", num(340)}, {"GW", num(205)}, {"GH", num(90)}, {"ABOVE", num(40)}, {"X", num(x)},
                      {"Y", num(y)}, {"tool", num(3.175)}, {"TOOL", num(3.175)}},
                     definition::CutParams{5, 0, 0.2, 1.0, joint_fit, 1.6375, false});
}

// Labels a failure with its bay counts. The text is still empty at the first count, which
// therefore gets the bracket, and later ones get a comma: {3, 1, 2} reads [3, 1, 2].
std::string counts_text(const std::vector<double>& counts) {
  std::string text;
  for (double c : counts) text += (text.empty() ? "[" : ", ") + std::to_string(static_cast<int>(c));
  return text + "]";
}

// Turns off the maker mark and the sizing. The role tests pass these same settings to the builder
// and to the direct panel call, so a mismatch there comes from the panel and not from differing
// settings.
mark_base::Settings unmarked() {
  return mark_base::Settings(mark_base::Settings::Map{{"MAKER_MARK", std::string("no")}, {"SIZING", std::string("no")}});
}

// Resolves a layout the way a builder would, from the part's own section, so that a test can call
// the panel operations directly. Layout is deduced from the resolver passed in. The part must have
// a section of the given kind. The checks are EXPECT because GoogleTest's ASSERT macros need a
// function that returns void.
template <class Layout>
Layout layout_of(KindFixture& fixture, std::string_view part, std::string_view kind,
                 Result<Layout> (*resolve)(definition::EvalScope&, const definition::SpecTable&)) {
  auto section = part_kind_section(*fixture.definition, part, kind, "not here");
  EXPECT_TRUE(section) << section.error().message;
  auto layout = resolve(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return std::move(layout).value();
}

// Runs the whole part builder afresh on each call. This is the actual side of the comparisons,
// with made() giving the expected side.
PartGeometry built(KindFixture& fixture, std::string_view part, const mark_base::Settings& settings = unmarked()) {
  auto piece = build_part(*fixture, part, settings);
  EXPECT_TRUE(piece) << part << ": " << piece.error().message;
  return piece ? std::move(piece).value() : PartGeometry("failed", geometry::Polygon::rect(0, 0, 1, 1).value(), 1);
}

// Unwraps the result of a panel operation called directly. It nests, so a wall face can be made
// first and then passed on to the step that slots it.
PartGeometry made(Result<PartGeometry> piece) {
  EXPECT_TRUE(piece) << piece.error().message;
  return std::move(piece).value();
}

// Builds each role through the part definition and compares the whole piece with the panel
// operations called by hand. A role wired to the wrong panel, or to the right one with the wrong
// bay or flag, shows up as an unequal piece.
TEST(TrayBuilders, EveryTrayRoleReachesItsPanel) {
  auto fixture = boards();
  // The layout read from "bottom" stands for the four walls as well, because their sections carry
  // the same l, w, h and layout expressions.
  const TrayLayout layout = layout_of(fixture, "bottom", "tray", tray_layout);
  const mark_base::Settings settings = unmarked();
  // The bottom takes its branding step as an argument, so the expected piece must be given the
  // default step that the part builder uses.
  EXPECT_EQ(built(fixture, "bottom"),
            made(tray_bottom(layout, settings, default_part_element_steps().engrave_bottom_branding)));
  EXPECT_EQ(built(fixture, "front"), made(tray_end_mortises(made(tray_wall_face(layout, "front")), layout, false)));
  EXPECT_EQ(built(fixture, "back"), made(tray_end_mortises(made(tray_wall_face(layout, "back")), layout, true)));
  // Bays are indexed from 0: the left side is slotted for bay 0 and the right side for bay 2, the
  // last of the three in [3, 1, 2].
  EXPECT_EQ(built(fixture, "left_side"),
            made(tray_side_mortises(made(tray_wall_face(layout, "left_side")), layout, 0, true)));
  EXPECT_EQ(built(fixture, "right_side"),
            made(tray_side_mortises(made(tray_wall_face(layout, "right_side")), layout, 2, false)));
  // Bays [3, 1, 2]: the left side takes the first bay's two row dividers,
  // the right side the last bay's one; each long wall both cross dividers.
  EXPECT_EQ(built(fixture, "left_side").holes.size(), 2u);
  // A bay with n compartments has n − 1 row dividers: the last bay's 2 gives one slot here, and
  // the first bay's 3 gave two on the left side.
  EXPECT_EQ(built(fixture, "right_side").holes.size(), 1u);
  EXPECT_EQ(built(fixture, "front").holes.size(), 2u);
  EXPECT_EQ(built(fixture, "back").holes.size(), 2u);
  // The cross dividers' two tabs each, the row dividers' floor tabs.
  EXPECT_GT(built(fixture, "bottom").holes.size(), 4u);

  // One bay: both sides are slotted for that bay.
  auto single = boards({3});
  // With [3] the first bay is also the last, so its 3 − 1 = 2 row dividers reach both sides.
  EXPECT_EQ(built(single, "left_side").holes.size(), 2u);
  EXPECT_EQ(built(single, "right_side").holes.size(), 2u);
  // No bay at all: nothing to slot, and no side reaches for a bay that is not there.
  auto empty = boards({});
  EXPECT_TRUE(built(empty, "right_side").holes.empty());
  EXPECT_TRUE(built(empty, "bottom").holes.empty());
}

// Does for the egg-crate boards and the divider tray what the tray test does for its panels: one
// layout per kind is resolved from a single part and used for the expected piece of each role.
TEST(TrayBuilders, EveryDividerAndDividerTrayRoleReachesItsPanel) {
  auto fixture = boards();
  const DividerLayout grid = layout_of(fixture, "divider_long", "divider", divider_layout);
  EXPECT_EQ(built(fixture, "divider_long"), made(divider_long_board(grid)));
  EXPECT_EQ(built(fixture, "divider_cross"), made(divider_cross_board(grid)));
  // Piece names are checked on their own because they come from the panel operation. Here they
  // happen to match the part names, but further down dt_comb yields a piece called "comb", so a
  // piece cannot be looked up by its part name in general.
  EXPECT_EQ(built(fixture, "divider_long").name, "divider_long");
  EXPECT_EQ(built(fixture, "divider_cross").name, "divider_cross");

  const DividerTrayLayout tray = layout_of(fixture, "dt_bottom", "divider_tray", divider_tray_layout);
  const mark_base::Settings settings = unmarked();
  EXPECT_EQ(built(fixture, "dt_bottom"), made(divider_tray_bottom(tray, settings)));
  // The face operation takes a thickness and a box instead of the divider-tray layout, so the
  // expected side derives the box from the layout first.
  for (const char* face : {"front", "back"}) {
    EXPECT_EQ(built(fixture, std::string("dt_") + face), made(divider_tray_face(tray.t, divider_tray_box(tray), face)))
        << face;
    // The long walls are plain faces: the combs stand clear of them.
    EXPECT_TRUE(built(fixture, std::string("dt_") + face).holes.empty()) << face;
  }
  for (const char* side : {"left_side", "right_side"}) {
    EXPECT_EQ(built(fixture, std::string("dt_") + side), made(divider_tray_end_wall(tray, side))) << side;
    EXPECT_EQ(built(fixture, std::string("dt_") + side).holes.size(), 2u) << side;
  }
  EXPECT_EQ(built(fixture, "dt_comb"), made(divider_tray_comb(tray)));
  EXPECT_EQ(built(fixture, "dt_divider"), made(divider_tray_divider(tray)));
  EXPECT_EQ(built(fixture, "dt_comb").name, "comb");
  EXPECT_EQ(built(fixture, "dt_divider").name, "divider");
}

// Pins the exact sentence of each refusal, since a reworded message or a check moved ahead of
// another would change what the user reads.
TEST(TrayBuilders, RefusedRolesAndPartsSayWhy) {
  struct Case {
    std::string part;
    std::string message;
  };
  // The kinds word a bad role differently. A tray names the bare role, while dividers and divider
  // trays print it as Some("...") with inner quotes escaped. For those two a numeric role and an
  // absent one both read as None. Roles are case-sensitive: "Front", "Long" and "Comb" are
  // refused.
  const std::vector<Case> cases{
      {"tray_lid", "no tray role lid"},
      {"tray_capital", "no tray role Front"},
      // The role reader's own sentence, not "no tray role".
      {"tray_numbered", "a tray part has a role"},
      {"tray_roleless", "a tray part has a role"},
      // The layout is resolved before the role is read.
      {"tray_without_layout", "a tray has a layout"},
      {"divider_capital", "no divider role Some(\"Long\")"},
      {"divider_numbered", "no divider role None"},
      {"divider_roleless", "no divider role None"},
      {"divider_quoted", "no divider role Some(\"say \\\"long\\\"\")"},
      {"dt_lid", "no divider tray role Some(\"lid\")"},
      {"dt_capital", "no divider tray role Some(\"Comb\")"},
      {"dt_numbered", "no divider tray role None"},
      {"dt_roleless", "no divider tray role None"},
      {"dt_without_pitch", "divider_tray has no pitch"},
  };
  auto fixture = boards();
  for (const Case& c : cases) {
    auto piece = build_part(*fixture, c.part, unmarked());
    // ASSERT, because the next line reads the error, and a part that was built has none.
    ASSERT_FALSE(piece) << c.part;
    EXPECT_EQ(piece.error().message, c.message) << c.part;
  }
  // Called for a part without their section (or not in the text at all).
  const mark_base::Settings settings = unmarked();
  // "plain" exists but has just an outline, and "missing" is not defined. Both get the same
  // sentence, so a caller cannot tell the two cases apart from the message.
  for (const char* part : {"plain", "missing"}) {
    EXPECT_EQ(build_tray_part(*fixture, part, settings).error().message, std::string(part) + " is not part of a tray");
    EXPECT_EQ(build_divider_part(*fixture, part, settings).error().message,
              std::string(part) + " is not part of a divider");
    EXPECT_EQ(build_divider_tray_part(*fixture, part, settings).error().message,
              std::string(part) + " is not part of a divider tray");
  }
  // A board's own refusal passes through: a joint 6 mm tight in 5 mm stock
  // leaves the crossing notches no width.
  auto thin = boards({3, 1, 2}, 328, 193, 40, 3, 2, -6);
  // The notch width is the stock thickness plus the joint fit: 5 + (−6) = −1, which the board
  // refuses and the part builder hands on unchanged.
  EXPECT_EQ(build_part(*thin, "divider_long", settings).error().message, "width must be > 0, got -1");
}

// The parts of a board's outline below y = 0 (its floor tabs), as x spans.
std::vector<std::pair<double, double>> floor_tab_spans(const PartGeometry& board) {
  // The clipping box reaches 1 mm past the outline on the left, the right and below, so the line y
  // = 0 is the one edge that cuts the board. Tabs at x 10 to 20 and 60 to 70 come back as two
  // separate pieces and give the spans (10, 20) and (60, 70).
  const geometry::Rect& box = board.outline.bounds();
  const reference::Ring below = reference::box_ring({box.min_x - 1, box.min_y - 1, box.max_x + 1, 0});
  const reference::Shapes pieces = reference::intersection(reference::ring_of(board.outline), below);
  std::vector<std::pair<double, double>> spans;
  for (const reference::Shape& piece : pieces.parts) {
    // Drops pieces with practically no area, such as a sliver left where the board merely touches
    // y = 0. Counted as tabs, they would upset the tally against the slots.
    if (reference::area(piece) < 1e-9) continue;
    const geometry::Rect b = reference::envelope(piece);
    spans.emplace_back(b.min_x, b.max_x);
  }
  // Puts the spans in order from left to right, whatever order the intersection returned its
  // pieces in.
  std::sort(spans.begin(), spans.end());
  return spans;
}

// The tab's footprint on the bottom panel, whose x is l − x of the tray.
reference::Ring footprint(double l, double x0, double x1, double y0, double y1) {
  // Mirroring swaps the ends, so x1 gives the left edge. With l = 328 a tab from 100 to 120 lands
  // at 208 to 228. The y values are not mirrored.
  return reference::box_ring({l - x1, y0, l - x0, y1});
}

// The tab has to lie wholly within a single slot; one lying across two slots does not count.
// Covering, unlike strict containment, allows shared edges, so a tab that fills its slot to the
// edge still passes.
bool in_some_slot(const reference::Ring& tab, const PartGeometry& bottom) {
  return std::any_of(bottom.holes.begin(), bottom.holes.end(), [&](const geometry::Polygon& hole) {
    return reference::covered_by(tab, reference::ring_of(hole));
  });
}

// Places each divider board where the layout puts it in the tray, projects its floor tabs onto the
// built bottom and looks for the slot under each one. The bottom and the dividers come from
// separate functions, so this catches the two drifting apart.
TEST(TrayBuilders, EveryDividerFloorTabStandsInASlotOfTheBuiltBottom) {
  // Equal bays, unequal bays, two bays, and a single bay, which has row dividers but no cross
  // divider.
  for (const std::vector<double>& counts : {std::vector<double>{2, 2, 2}, std::vector<double>{3, 1, 2},
                                            std::vector<double>{2, 3}, std::vector<double>{4}}) {
    auto fixture = boards(counts);
    const TrayLayout layout = layout_of(fixture, "bottom", "tray", tray_layout);
    const PartGeometry bottom = built(fixture, "bottom");
    auto section = part_kind_section(*fixture.definition, "bottom", "tray", "not here");
    auto dividers = tray_extra_parts(*fixture, *section);
    ASSERT_TRUE(dividers) << dividers.error().message;
    const double t = layout.t;
    // The runs tell where the row dividers stand. The cut list gives their shapes but no
    // positions, so the loop below needs both.
    const std::vector<TrayRowRun> runs = row_divider_runs(layout);
    std::size_t tabs = 0;
    std::size_t rows_seen = 0;
    for (const CutListEntry& entry : *dividers) {
      const PartGeometry& board = entry.geometry;
      const std::string where = counts_text(counts) + " " + board.name;
      // Cut-list entries are told apart by name. The prefix is 14 characters long and the rest is
      // the divider's number k, which puts the board's centre k bays past the left wall's
      // thickness.
      if (board.name.starts_with("cross_divider_")) {
        const std::uint64_t k = std::stoull(board.name.substr(14));
        const double x = t + static_cast<double>(k) * layout.bay_l;
        // A cross board's thickness lies along the tray's x, centred on the divider. With l = 328,
        // t = 5 and x = 100 the tab covers 225.5 to 230.5 on the mirrored bottom.
        for (auto [a, b] : floor_tab_spans(board)) {
          // Across the tray: the board's x is the tray's y from the long wall's inside face.
          const reference::Ring tab = reference::box_ring({layout.l - x - t / 2, t + a, layout.l - x + t / 2, t + b});
          EXPECT_TRUE(in_some_slot(tab, bottom)) << where << " tab " << a << " to " << b;
          ++tabs;
        }
        // Cross boards must not reach the code below, which would take them for row dividers and
        // shift the pairing with the runs.
        continue;
      }
      // Stops before runs is indexed past its end, should the cut list hold more row entries than
      // there are runs.
      ASSERT_LT(rows_seen, runs.size()) << where;
      // Pairs row entries with runs purely by order, so tray_extra_parts must list its row
      // dividers in the same order as row_divider_runs.
      const TrayRowRun& run = runs[rows_seen++];
      // One entry stands for several identical boards, one for each y in the run.
      EXPECT_EQ(entry.quantity, run.ys.size()) << where;
      const double start = tray_run_start(layout, run.start_bay);
      for (double y : run.ys) {
        // A row board lies the other way round from a cross board: its length runs along x from
        // the start of the run and its thickness is centred on y. The tabs are counted again for
        // each y, so the total is of tabs in the assembled tray and not of boards drawn.
        for (auto [a, b] : floor_tab_spans(board)) {
          EXPECT_TRUE(in_some_slot(footprint(layout.l, start + a, start + b, y - t / 2, y + t / 2), bottom))
              << where << " at y " << y << " tab " << a << " to " << b;
          ++tabs;
        }
      }
    }
    // A run without a board would go unnoticed in the loop, which visits just the entries that
    // exist.
    EXPECT_EQ(rows_seen, runs.size());
    // Every slot of the bottom takes one tab: none is cut for nothing.
    EXPECT_EQ(tabs, bottom.holes.size()) << counts_text(counts);
  }
}

// The centres of the notches cut down from a board's top edge: the pairs of
// floor corners at half its height.
std::vector<double> notch_centres(const PartGeometry& board, double height) {
  // Relies on a notch giving exactly two vertices at half height and on nothing else having a
  // vertex there. A notch with floor corners at 97.4 and 102.6 gives the centre 100.
  std::vector<double> xs;
  for (geometry::Point p : board.outline.vertices()) {
    if (std::fabs(p.y - height / 2) < 1e-9) xs.push_back(p.x);
  }
  // The outline lists its vertices in the order they go round the board, so sorting is what brings
  // the two corners of one notch next to each other.
  std::sort(xs.begin(), xs.end());
  std::vector<double> centres;
  // Writing the bound as i + 1 < size keeps an empty list from wrapping below zero, so a board
  // without notches gives no centres.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) centres.push_back((xs[i] + xs[i + 1]) / 2);
  return centres;
}

// Checks that the crossing boards meet: a long board must be notched where the cross boards stand,
// and the reverse. The expected places come from dividing the inner length and width evenly, not
// from the layout's own positions.
TEST(TrayBuilders, EggCrateNotchesStandWhereTheOtherBoardsDo) {
  // The bay counts {1} play no part here, since the divider sections do not read LAYOUT.
  for (auto [x, y] : {std::pair{3.0, 2.0}, std::pair{4.0, 3.0}, std::pair{2.0, 5.0}}) {
    auto fixture = boards({1}, 328, 193, 40, x, y);
    const DividerLayout grid = layout_of(fixture, "divider_long", "divider", divider_layout);
    const PartGeometry long_board = built(fixture, "divider_long");
    const PartGeometry cross_board = built(fixture, "divider_cross");
    const std::vector<double> along = notch_centres(long_board, grid.internal_height);
    const std::vector<double> across = notch_centres(cross_board, grid.internal_height);
    // Cells outnumber the boards between them by one: a 3 × 2 grid has two notches along the long
    // board and one across. Without this check an empty list would pass, because the loops below
    // would have nothing to compare.
    ASSERT_EQ(along.size(), static_cast<std::size_t>(x - 1));
    ASSERT_EQ(across.size(), static_cast<std::size_t>(y - 1));
    for (std::size_t j = 0; j < along.size(); ++j) {
      // For x = 3 the notches belong at one third and two thirds of the inner length.
      EXPECT_NEAR(along[j], grid.internal_length * (j + 1) / x, 1e-9) << x << " × " << y;
    }
    for (std::size_t i = 0; i < across.size(); ++i) {
      EXPECT_NEAR(across[i], grid.internal_width * (i + 1) / y, 1e-9) << x << " × " << y;
    }
    // The half-depth notches meet: together the two boards fill the height.
    EXPECT_NEAR(long_board.outline.bounds().max_y, grid.internal_height, 1e-9);
    testing::expect_sound_part(long_board, "long board");
    testing::expect_sound_part(cross_board, "cross board");
  }
}

}  // namespace
}  // namespace kolvo::product
