// The board-fit rule against the job's own nest: for pieces at the edges of
// a board's room (the border and cut, extra borders, the datum corner and
// its label, the squares round the alignment pins, both turns, a rounded
// outline), the rule's answer is what the nest does with the piece alone, and
// what the nest places passes the nest's independent layout check.
#include "job/board_fit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/offset.h"
#include "job/board_plan.h"
#include "job/job_nest.h"
#include "job/sheet_setup.h"
#include "job/tests/job_test_pieces.h"
#include "nest/tests/layout_check/layout_check.h"

namespace kolvo::job {
namespace board_fit_test {

using mark_base::Settings;

// A w × l rectangle, its corners rounded by r; it may turn a quarter or not.
part::PartGeometry plate(double w, double l, double r, bool may_turn) {
  geometry::Polygon outline = testing::rect(0, 0, w, l);
  if (r > 0) {
    geometry::OffsetOptions round;
    round.join = geometry::JoinType::Round;
    auto grown = geometry::offset_polygon_set(geometry::PolygonSet::create({testing::rect(r, r, w - 2 * r, l - 2 * r)}),
                                              r, round);
    EXPECT_TRUE(grown);
    if (grown) outline = grown->polygons().front().clone();
  }
  part::PartGeometry piece = testing::piece("plate", std::move(outline));
  piece.orientation = may_turn ? 2 : 0;
  return piece;
}

// The stock's board as its job plans it for the piece alone.
SheetLayout sheet_for(const Settings& settings, const part::PartGeometry& piece) {
  const PartOrder order{document::OrderPlacing::automatic(), ""};
  const std::vector<part::JobPart> pieces = testing::job_pieces({{{piece, 1}}});
  auto sheet = plan_board(settings, sheet_setup(settings, std::span<const PartOrder>(&order, 1)), pieces);
  EXPECT_TRUE(sheet) << (sheet ? "" : sheet.error().message);
  return sheet ? *sheet : SheetLayout{};
}

Settings stock(Settings::Map values) {
  values.emplace("MACHINING", std::string("router"));
  return Settings(std::move(values));
}

TEST(BoardFit, TheRuleIsWhatTheNestDoesWithThePieceAlone) {
  const std::string yes = "yes", align = "align", no = "no";
  struct Case {
    const char* what;
    Settings settings;
    part::PartGeometry piece;
    BoardFit fit;
  };
  auto board = [](double w, double l, const std::string& marks, Settings::Map more = {}) {
    more.emplace("SHEET_W", w);
    more.emplace("SHEET_L", l);
    more.emplace("SHEET_FURNITURE", marks);
    return stock(std::move(more));
  };
  // The router keeps outlines 8.175 mm from the board's edges and 9.35 mm
  // from the 10 mm high datum corner and label.
  const Settings::Map laser{{"MACHINING", std::string("laser")}};
  const Settings::Map pinned{{"SCORE_EDGES", std::string("front_back")}};
  const Settings::Map bordered{{"BORDER_LEFT", 50.0}};
  const Case cases[] = {
      {"past the border and cut", board(516.3, 316.3, yes), plate(500, 300, 0, true), BoardFit::larger},
      {"in the room, on the label", board(516.5, 316.5, yes), plate(500, 300, 0, true), BoardFit::marks},
      {"in the room, no marks", board(516.5, 316.5, no), plate(500, 300, 0, true), BoardFit::fits},
      {"just short of the label's top", board(527.4, 327.4, yes), plate(500, 300, 0, true), BoardFit::marks},
      {"clear of the label's top", board(527.6, 327.6, yes), plate(500, 300, 0, true), BoardFit::fits},
      {"upright, turned into the room", board(516.5, 316.5, no), plate(300, 500, 0, true), BoardFit::fits},
      {"upright, kept so", board(516.5, 316.5, no), plate(300, 500, 0, false), BoardFit::larger},
      // The spacing is a distance: a corner passes the datum square
      // diagonally (a rounded one the nearer), never its label.
      {"rounded, beside the datum square alone", board(525, 325, align), plate(500, 300, 3, true), BoardFit::fits},
      {"square, beside the datum square alone", board(525, 325, align), plate(500, 300, 0, true), BoardFit::fits},
      {"square, on the datum square", board(523, 323, align), plate(500, 300, 0, true), BoardFit::marks},
      {"rounded, on the label", board(525, 325, yes), plate(500, 300, 3, true), BoardFit::marks},
      // A 50 mm extra border keeps outlines 58.175 mm from the left edge.
      {"an extra border, short", board(566.3, 400, no, bordered), plate(500, 300, 0, false), BoardFit::larger},
      {"an extra border, room", board(566.4, 400, no, bordered), plate(500, 300, 0, false), BoardFit::fits},
      // The laser's 0.2 mm kerf keeps 5.2 mm from the edges, 3.4 mm from the label.
      {"laser, on the label", board(518.5, 318.5, yes, laser), plate(500, 300, 0, true), BoardFit::marks},
      {"laser, clear of it", board(518.7, 318.7, yes, laser), plate(500, 300, 0, true), BoardFit::fits},
      // The pins' 20.1 mm squares reach 30.05 mm up the bottom edge.
      {"over the pins", board(1200, 600, no, pinned), plate(1150, 560, 0, false), BoardFit::pins},
      {"clear of the pins", board(1200, 600, no, pinned), plate(1150, 550, 0, false), BoardFit::fits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetLayout sheet = sheet_for(c.settings, c.piece);
    EXPECT_EQ(sheet.pin_row.has_value(), c.settings.text("SCORE_EDGES", "none") == "front_back");
    const document::BoardRoom room = document::board_room(c.settings);
    auto fit = board_fit(c.piece, sheet, room);
    ASSERT_TRUE(fit) << fit.error().text();
    EXPECT_EQ(*fit, c.fit);
    auto sentence = board_fit_sentence(c.piece, sheet, room);
    ASSERT_TRUE(sentence) << sentence.error().text();
    EXPECT_EQ(sentence->has_value(), c.fit != BoardFit::fits);
    if (*sentence) {
      EXPECT_NE((*sentence)->find("The part \"plate\" ("), std::string::npos) << **sentence;
      EXPECT_NE((*sentence)->find(" board leaves "), std::string::npos) << **sentence;
    }

    // The job's nest of the piece alone.
    JobNestInput input;
    input.parts = testing::job_pieces({{{c.piece, 1}}});
    input.part_orders.assign(1, PartOrder{document::OrderPlacing::automatic(), ""});
    auto nested = run_job_nest(input, sheet, nullptr, {});
    ASSERT_TRUE(nested) << nested.error().text();
    EXPECT_EQ(nested->unplaced.empty(), c.fit == BoardFit::fits);
    if (nested->boards.empty()) continue;
    auto parts = to_nest_parts(nested->parts);
    ASSERT_TRUE(parts);
    // The job's own options, the margin the edge clearance its search keeps.
    nest::NestOptions options = nest_options_of(order_nest_options(sheet), sheet.width, sheet.length);
    options.margin = sheet_search_settings(sheet).edge_clearance;
    const nest::NestResult result{nested->boards, nested->unplaced};
    const auto problems = nest::layout_check::check_layout(*parts, options, result);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

// What the sentences say: the piece, the room, what takes it and the way out
// that would work.
TEST(BoardFit, TheSentenceNamesThePieceTheRoomAndTheWayOut) {
  const Settings settings = stock({{"SHEET_W", 520.0}, {"SHEET_L", 320.0}});
  const part::PartGeometry square = plate(500, 300, 0, true);
  auto said = board_fit_sentence(square, sheet_for(settings, square), document::board_room(settings));
  ASSERT_TRUE(said) << said.error().text();
  ASSERT_TRUE(*said);
  EXPECT_EQ(**said,
            "The part \"plate\" (500 × 300 mm) fits the 503.7 × 303.7 mm a 520 × 320 mm board leaves inside its 5 mm "
            "clamping border and 3.2 mm cut, but not clear of the board's datum corner and label (the first 35.7 mm "
            "of its bottom edge, 10 mm deep, kept 9.4 mm from parts): beside them the board leaves 466.8 × 303.7 mm "
            "and above them 503.7 × 292.5 mm; it will not nest on this stock: set Board marks to “None”, or use a "
            "larger board.");
  // A rounded plate clears the datum square alone: both ways out are named.
  const Settings wider = stock({{"SHEET_W", 525.0}, {"SHEET_L", 325.0}});
  const part::PartGeometry rounded = plate(500, 300, 3, true);
  said = board_fit_sentence(rounded, sheet_for(wider, rounded), document::board_room(wider));
  ASSERT_TRUE(said) << said.error().text();
  ASSERT_TRUE(*said);
  EXPECT_TRUE((*said)->ends_with("set Board marks to “Alignment” or “None”, or use a larger board.")) << **said;
  // Too large for the room: the stock's own sentence, as the product's check words it.
  const Settings small = stock({{"SHEET_W", 510.0}, {"SHEET_L", 310.0}});
  said = board_fit_sentence(square, sheet_for(small, square), document::board_room(small));
  ASSERT_TRUE(said) << said.error().text();
  ASSERT_TRUE(*said);
  EXPECT_EQ(**said, "The part \"plate\" (500 × 300 mm) is larger than the 493.7 × 293.7 mm a 510 × 310 mm board "
                    "leaves inside its 5 mm clamping border and 3.2 mm cut: it will not nest on this stock.");
}

}  // namespace board_fit_test
}  // namespace kolvo::job
