// Setup sheets against golden texts written by hand from the sheet's
// templates: a stock without settings, a scored router_laser job with a
// pinned trimmed board and a two-sided unpinned one, a laser-only pinned
// board, a board no pair of the row seats, panel numbers across stocks.
#include "export/panel_svg/setup_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::exporting {
namespace setup_sheet_test {

// Compares setup sheets with the full wording an operator would read, either whole or from a
// chosen heading to the end. Each call takes the settings (or null), the number of panels that
// came before this stock and a scoring value, then the export plan, the board's index, the tab
// report and sometimes pockets. The shared paragraphs are constants, so a change of wording is
// made once here for all the tests that use it. Many numbers in the expected text are derived from
// pinned_plan, and the two must be changed together.
const std::string kRing =
    "     The laser first traces a ring round each pin hole and pauses: each ring must sit evenly round its hole. If "
    "one does not, re-zero the laser and restart the file.\n";
// This is the text for an empty tab report; a report with notes puts its own lines under the same
// heading.
const std::string kHeld = "Holding tabs\n------------\nEvery part is held on at least two opposed sides.\n";
// The text starts in the middle of a file name, so the tests put the panel in front of it, as in
// "panel-1" + kCombined. kSkeleton works in the same way.
const std::string kCombined =
    "-combined.svg\n  combined: every layer in one file for a CAM program that takes one: through cuts (class cut), "
    "pockets (cut pocket, cut countersink), engraving (engrave) and veneer scoring (veneer), told apart by those class "
    "words; the run order above still holds.\n";
const std::string kRunOrder = "Run order (the board front up in the datum corner unless a step says otherwise):\n";
const std::string kAlso = "Also in the folder:\n";
const std::string kSkeleton =
    "-skeleton.svg\n  skeleton: the strips the holding tabs hang the parts from; reference only, do not machine.\n";

// Cuts at the first place the start occurs, so the start must not turn up earlier in the sheet. If
// it is missing the result is empty, which fails against any expected text instead of throwing.
std::string tail_from(const std::string& text, const std::string& start) {
  const std::size_t at = text.find(start);
  return at == std::string::npos ? std::string() : text.substr(at);
}

// With three panels before this stock, board index 0 becomes panel 3 + 0 + 1 = 4. The settings are
// empty, so the material, thickness, board size and cutter in the text are the defaults. The plan
// has no pinned boards, so there is no pin-row paragraph.
TEST(WriteSetupSheet, NoSettingsOnTheFourthPanel) {
  const mark_base::Settings none;
  BoardExportContext plan;
  const std::string sheet = write_setup_sheet({&none, 3, 0}, plan, 0, {});
  EXPECT_EQ(sheet,
            "Panel 4\n=======\n\n"
            "Stock: Baltic birch ply, 5.0 mm, board 800 x 1200 mm\nCutter: 3.175 mm\n\n" + kRunOrder +
            "  1. panel-4-engrave.svg\n"
            "     engrave: score/fill the branding + panel marks; do not cut through.\n"
            "  2. panel-4-cut.svg\n"
            "     cut: last, once everything above is done: profile-cut the outlines (contour_outside) + interior "
            "features (contour_inside).\n" + kAlso + "panel-4" + kCombined + "panel-4" + kSkeleton + "\n" + kHeld);
}

// Builds a plan with one pinned board, panel index 0, and flags for its machines, scoring and
// trimmed corner. The score is set both on the plan and on the board, and the two are kept equal
// here.
BoardExportContext pinned_plan(bool laser_only, bool router_only, std::uint8_t score, bool trim) {
  BoardExportContext plan;
  // The holes are 200 mm apart, so only pins 200, 400 or 600 mm apart can be seated on the row.
  plan.pin_row.holes = {100, 300, 500, 700};
  plan.pin_row.row_y = 50;
  plan.pin_row.d = 6;
  // The holes are written as 6 + 0.1 = 6.10 mm wide.
  plan.pin_row.fit = 0.1;
  plan.pin_row.depth = 10;
  // The pin holes go through the board and a little further: 6 + 0.5 = 6.5 mm deep in the text.
  plan.pin_row.overcut = 0.5;
  plan.thickness = 6;
  plan.score_edges = score;
  // Index 1 is panel 2, which has a back file but no entry among the pinned boards.
  plan.back_boards = {1};
  PinnedBoard board;
  // The corner is trimmed 2 mm off each edge for 40 mm along it, when trim is true.
  board.trim = {trim, 2, 40};
  // On a board 800 wide the centre is at 400, so these pins lie 100 mm either side of it and fit
  // the row's holes at 300 and 500. Being even about the centre, they fit the same two holes when
  // the board is turned over.
  board.pins = {{300, 40}, {500, 40}};
  board.panel = 0;
  board.sheet_w = 800;
  board.laser_only = laser_only;
  board.router_only = router_only;
  board.score_edges = score;
  plan.pinned_boards.push_back(board);
  return plan;
}

// The hole count, diameter, depth, positions and line are all taken from the pin row in
// pinned_plan, whose values must agree with this text.
const std::string kPinParagraph =
    "Pinned boards register on the spoilboard's pin row: 4 holes of 6.10 mm, 10.0 mm deep, at X 100.0, 300.0, 500.0, "
    "700.0 on the line Y 50.0, drilled once from spoilboard-pins.svg (at the top of the job folder) on the router "
    "and never drilled into again. A board's pin holes need only the row's spacing, not its position: the board is cut anywhere, then seated on the "
    "dowels. The 6.0 mm dowels only register a board: take them out before any cutting or engraving.\n\n";

TEST(WriteSetupSheet, ScoredRouterLaserJobPinnedTrimmedAndTwoSided) {
  const mark_base::Settings settings(mark_base::Settings::Map{{"MACHINING", "router_laser"},
                                                    {"SCORE_EDGES", "front_back"},
                                                    {"MATERIAL", "MDF"},
                                                    {"T", 6.0},
                                                    {"SHEET_W", 800.0},
                                                    {"SHEET_L", 600.0},
                                                    {"TOOL", 6.35}});
  const BoardExportContext plan = pinned_plan(false, false, 2, true);
  // This part stands between the title and the pinned steps. The veneer warning appears because a
  // router is used and the edges are scored, and it says both faces because scoring is set to
  // front_back.
  const std::string head =
      "Stock: MDF, 6.0 mm, board 800 x 600 mm\nCutter: 6.350 mm\n\n"
      "Veneered board: a router tears the veneer at a cut edge. Run each panel's veneer file on the laser first, at "
      "cutting power, on both faces, then route the cut file. (Or cut the whole job on a laser.)\n\n" +
      kPinParagraph;
  // The order of the steps is what matters: pin holes first, then the veneer before the engraving,
  // then the back, and the cut last while the dowel holes can still place the board. After the
  // trim the real corner lies 2 mm in from the old one on both axes, so each machine sets X and Y
  // to 2.0 when it first touches off there. The ring check follows the first laser file after the
  // board is seated or turned, and the cut on the router has none.
  EXPECT_EQ(
      write_setup_sheet({&settings, 0, 2}, plan, 0, {}),
      "Panel 1\n=======\n\n" + head +
          "panel-1: pinned — pin holes 100.0 mm either side of the board's centre, 40.0 mm up from its bottom edge, "
          "seated on the spoilboard's holes at X 300.0 and 500.0. Reference corner: the board's bottom-left with the "
          "front up, bottom-right with the back up.\n"
          "  1. panel-1-pins.svg on the router: lay the board front up anywhere on the bed, touch off the reference "
          "corner, and cut the pin holes through it (6.5 mm deep), then trim the reference corner square, 2.0 mm off "
          "each edge for 40 mm along it, in the same zero.\n"
          "  2. Lift the board, put dowels in the spoilboard's holes at X 300.0 and 500.0, seat the board on them "
          "front up, clamp it, and pull the dowels.\n"
          "  3. panel-1-veneer.svg on the laser: zero the laser on the trimmed reference corner, then set X and Y to "
          "2.0, then score the veneer at cutting power.\n" +
          kRing +
          "     panel-1-engrave.svg on the laser: keep the laser's zero, then engrave the front.\n"
          "  4. Unclamp, turn the board over end for end onto the dowels, clamp it, and pull the dowels.\n"
          "     panel-1-back.svg: score its veneer lines on the laser at cutting power, keeping the laser's zero, then "
          "engrave its marks.\n" +
          kRing +
          "  5. Turn the board back onto the dowels, front up, clamp it, and pull the dowels.\n"
          "     panel-1-cut.svg on the router: touch off the trimmed reference corner, then set X and Y to 2.0, then "
          "cut the outlines (contour_outside) and interior features (contour_inside).\n"
          "panel-1" + kCombined + "panel-1" + kSkeleton + "\n" + kHeld);

  // Board 2 is not pinned but has a back file; the pin-row paragraph is on its sheet too.
  const std::string second = write_setup_sheet({&settings, 0, 2}, plan, 1, {});
  // The title, its underline and the blank line are 8 + 8 + 1 = 17 characters.
  EXPECT_EQ(second.substr(0, 17), "Panel 2\n=======\n\n");
  EXPECT_NE(second.find(kPinParagraph), std::string::npos);
  // The unpinned board's files in the order they run: veneer first, then
  // the engraving and the back while the board is whole, the cut last.
  EXPECT_EQ(tail_from(second, kRunOrder),
            kRunOrder +
            "  1. panel-2-veneer.svg\n"
            "     veneer: laser line 0.1 mm inside each cut edge, run first at cutting power; do not route.\n"
            "  2. panel-2-veneer-back.svg\n"
            "     veneer back: turn the board over end for end (about its short axis), butt it into the same datum "
            "corner and run this file at cutting power (with the back engrave, if any); turn it back before "
            "cutting.\n"
            "  3. panel-2-engrave.svg\n"
            "     engrave: score/fill the branding + panel marks; do not cut through.\n"
            "  4. panel-2-back.svg\n"
            "     back: after engraving the front, turn the board over end for end (about its short axis), butt it "
            "into the same datum corner and engrave this file; turn it back before cutting.\n"
            "  5. panel-2-cut.svg\n"
            "     cut: last, once everything above is done: profile-cut the outlines (contour_outside) + interior "
            "features (contour_inside).\n" + kAlso + "panel-2" + kCombined + "panel-2" + kSkeleton + "\n" + kHeld);
}

// Pockets run after the engraving and before the cut, with the cut file's
// tool; a laser-only stock's pockets are no laser's work, and the sheet says
// so in place of a router's instruction.
TEST(WriteSetupSheet, PocketsRunBeforeTheCutAndALaserCannotClearThem) {
  // The depth 2.5 is printed as 2.50, and the final true gives "from the front".
  const std::vector<PocketLine> pockets{{"item 1, lid", 2.5, std::nullopt, true}};
  for (const bool laser : {false, true}) {
    BoardExportContext plan;
    plan.laser_only = laser;
    // Null settings are accepted here. With no scoring and no back file the run order has three
    // steps: engrave, pocket, cut.
    const std::string sheet = write_setup_sheet({nullptr, 0, 0}, plan, 0, {}, pockets);
    const std::string pocket =
        laser ? "the laser cannot clear a pocket to a depth: clear each blue area on a router, to its depth (listed "
                "under Pockets), before the cut file, or leave the pockets out; never cut them through. The cut file "
                "holds no pockets."
              : "clear each blue area to its depth (listed under Pockets), with the cut file's tool and zero, before "
                "the cut file; never cut them through. The cut file holds no pockets.";
    // Starting at step 2 leaves out the stock lines, which differ between the two machines. The
    // Pockets section comes after the folder list and before the holding tabs.
    EXPECT_EQ(tail_from(sheet, "  2."), "  2. panel-1-pocket.svg\n     pocket: " + pocket +
                                            "\n  3. panel-1-cut.svg\n     cut: last, once everything above is done: "
                                            "profile-cut the outlines (contour_outside) + interior features "
                                            "(contour_inside).\n" + kAlso + "panel-1" + kCombined + "panel-1" +
                                            kSkeleton + "\nPockets\n-------\n  item 1, lid: pocket 2.50 mm deep, "
                                            "from the front\n\n" + kHeld)
        << laser;
    // A laser has no cutter: only a board the router works names one.
    EXPECT_EQ(sheet.find("Cutter:") != std::string::npos, !laser) << sheet;
  }
}

// The same pinned steps with other machines: a router that leaves the veneer to the laser, then a
// laser that does everything. Neither board is trimmed, so the text speaks of the plain reference
// corner and gives no X and Y to set.
TEST(WriteSetupSheet, RouterOnlyAndLaserOnlyPinnedBoards) {
  const mark_base::Settings router(mark_base::Settings::Map{{"MACHINING", "router"}, {"SCORE_EDGES", "front"}});
  // Both machines take their zero in step 3 while the front is up, and the later steps only keep
  // it. The back is engraved before any work on the front, so after the last turn the veneer, the
  // engraving and the cut follow one another without lifting the board again.
  std::string sheet = write_setup_sheet({&router, 0, 1}, pinned_plan(false, true, 1, false), 0, {});
  EXPECT_EQ(tail_from(sheet, "  3."),
            "  3. On the router, with the board front up, touch off the reference corner.\n"
            "     On the laser, with the board front up, zero the laser on the reference corner.\n"
            "  4. Unclamp, turn the board over end for end onto the dowels, clamp it, and pull the dowels.\n"
            "     panel-1-back.svg on the router: keep the router's zero, then engrave its marks.\n"
            "  5. Turn the board back onto the dowels, front up, clamp it, and pull the dowels.\n"
            "     panel-1-veneer.svg on the laser: keep the laser's zero, then score the veneer at cutting power.\n" +
                kRing +
                "     panel-1-engrave.svg on the router: keep the router's zero, then engrave the front.\n"
                "     panel-1-cut.svg on the router: keep the router's zero, then cut the outlines (contour_outside) "
                "and interior features (contour_inside).\n"
                "panel-1" + kCombined + "panel-1" + kSkeleton + "\n" + kHeld);

  // A laser job: no veneer paragraph whatever SCORE_EDGES says, everything on the laser.
  const mark_base::Settings laser(mark_base::Settings::Map{{"MACHINING", "laser"}, {"SCORE_EDGES", "front_back"}});
  // The score passed in is 0 although the settings ask for both faces, as scoring does not apply
  // to a laser job. There is a ring check after the front engraving and after the back, but none
  // before the final cut, even though that also runs on the laser.
  sheet = write_setup_sheet({&laser, 0, 0}, pinned_plan(true, false, 0, false), 0, {});
  EXPECT_EQ(sheet.find("Veneered board"), std::string::npos);
  EXPECT_EQ(tail_from(sheet, "  1."),
            "  1. panel-1-pins.svg on the laser: lay the board front up anywhere on the bed, zero the laser on the "
            "reference corner, and cut the pin holes through it (6.5 mm deep).\n"
            "  2. Lift the board, put dowels in the spoilboard's holes at X 300.0 and 500.0, seat the board on them "
            "front up, clamp it, and pull the dowels.\n"
            "  3. panel-1-engrave.svg on the laser: zero the laser on the reference corner, then engrave the front.\n" +
                kRing +
                "  4. Unclamp, turn the board over end for end onto the dowels, clamp it, and pull the dowels.\n"
                "     panel-1-back.svg on the laser: keep the laser's zero, then engrave its marks.\n" +
                kRing +
                "  5. Turn the board back onto the dowels, front up, clamp it, and pull the dowels.\n"
                "     panel-1-cut.svg on the laser: keep the laser's zero, then cut the outlines (contour_outside) and "
                "interior features (contour_inside).\n"
                "panel-1" + kCombined + "panel-1" + kSkeleton + "\n" + kHeld);
}

TEST(WriteSetupSheet, ABoardNoPairOfTheRowSeatsSaysSo) {
  BoardExportContext plan = pinned_plan(false, false, 0, false);
  // The pins are still even about the centre at 400, so only their distance apart is wrong for the
  // row.
  plan.pinned_boards[0].pins = {{310, 40}, {490, 40}};  // 90 either side: no two holes 180 apart
  const std::string sheet = write_setup_sheet({nullptr, 0, 0}, plan, 0, {});
  // No numbered steps are written for such a board, so nobody is led to drill it; the folder list
  // and the holding tabs still follow.
  EXPECT_EQ(tail_from(sheet, "panel-1:"),
            "panel-1: pinned, but no two holes of the pin row seat it; re-plan the pin row before cutting.\n"
            "panel-1" + kCombined + "panel-1" + kSkeleton + "\n" + kHeld);
  // A board with no pins at all gets the same message as one whose pins do not fit.
  plan.pinned_boards[0].pins.clear();
  EXPECT_NE(write_setup_sheet({nullptr, 0, 0}, plan, 0, {}).find("pinned, but no two holes"), std::string::npos);
}

// Ten panels before this stock and board index 1 give 10 + 1 + 1 = 12. The two-digit number also
// makes the underline one character longer, so the title takes 9 + 9 + 1 = 19 characters.
TEST(WriteSetupSheet, PanelTwelveAndItsTabReport) {
  TabReports report;
  // The report's lines are printed as they stand, only indented. The weakly held parts come first
  // and a blank line parts them from the scale-edge pieces; the sentence that every part is held
  // is left out.
  report.notes = {"panel 12, item 1, lid: weakly held"};
  report.scale_edge_pieces = {"panel 12, item 2, ruler"};
  const std::string sheet = write_setup_sheet({nullptr, 10, 0}, {}, 1, report);
  EXPECT_EQ(sheet.substr(0, 19), "Panel 12\n========\n\n");
  EXPECT_EQ(tail_from(sheet, "Holding tabs"),
            "Holding tabs\n------------\n"
            "Weakly held — add a manual tab or re-nest before cutting:\n"
            "  panel 12, item 1, lid: weakly held\n\n"
            "Parts tabbed on a scale edge, having no other — sand the nib flush after cutting:\n"
            "  panel 12, item 2, ruler\n");
}

}  // namespace
}  // namespace kolvo::exporting
