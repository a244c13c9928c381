// The setup notes: the turn-over note read from a panel's setup sheet, the
// two facts read back out of it by pattern, and the shop-flow notes of a
// pinned panel for each machining mode.
#include "server/export/text/setup_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::server {
namespace setup_notes_test {

// Expected when the map holds "panel-1-back.svg" but the sheet has no pair of lines for this
// panel, as in the row with panel 12's pair.
const std::string kEngrave =
    "After engraving the front, turn the board over, butt it into the same datum corner and engrave this back face; "
    "turn it back before cutting.";
// Expected when the map has no back drawing, down to a wholly empty map. A sheet that merely
// mentions "panel-1-back.svg" on its last line gets this too: with no line after it there is no
// pair, and a name in the text is not a file in the map.
const std::string kVeneer =
    "After the front's veneer scoring, turn the board over, butt it into the same datum corner and score this back "
    "face; turn it back before cutting.";

// The drawings go in ahead of the sheet. The sheet's entry is added even when setup is empty, so
// the rows called "no sheet" have an empty text under that name, not a missing one.
PanelFileMap with_setup(const std::string& panel, const std::string& setup, std::vector<std::string> others = {}) {
  PanelFileMap files;
  for (std::string& name : others) files.emplace_back(std::move(name), "<svg/>");
  files.emplace_back(panel + "-setup.txt", setup);
  return files;
}

TEST(SetupNotes, TurnOverNoteFromTheSetupSheet) {
  struct Case {
    const char* what;
    std::string setup;
    std::vector<std::string> others;
    std::string note;
  };
  // A pair is a line with the drawing's name and then the line with its note. Among veneer pairs
  // the last one counts ("two", not "one"), but a back pair beats them whether it comes before or
  // after. Indents and carriage returns are dropped from the note. Capitalising can lengthen the
  // text, as one sharp s becomes "SS", so it cannot be done by replacing a single byte.
  const std::vector<Case> cases = {
      {"back pair, rest capitalised",
       "Stock: ply\n  panel-1-back.svg\n    back: after engraving the front, turn the board over\n",
       {},
       "After engraving the front, turn the board over"},
      {"back wins over a veneer pair before it",
       "panel-1-veneer-back.svg\nveneer back: score it\npanel-1-back.svg\nback: flip it\n",
       {},
       "Flip it"},
      {"back wins over a veneer pair after it",
       "panel-1-back.svg\nback: flip it\npanel-1-veneer-back.svg\nveneer back: score it\n",
       {},
       "Flip it"},
      {"the last veneer pair", "panel-1-veneer-back.svg\nveneer back: one\npanel-1-veneer-back.svg\nveneer back: two",
       {}, "Two"},
      {"an empty back rest", "panel-1-back.svg\nback:   \n", {}, kEngrave},
      {"an empty veneer rest", "panel-1-veneer-back.svg\nveneer back:\n", {}, kEngrave},
      {"CR line ends", "panel-1-back.svg\r\n  back: turn it\r\n", {}, "Turn it"},
      {"full upper-casing", "panel-1-back.svg\nback: \u00dfe first\n", {}, "SSe first"},
      {"another panel's pair", "panel-12-back.svg\nback: not mine\n", {"panel-1-back.svg"}, kEngrave},
      {"no sheet, a back drawing", "", {"panel-1-back.svg"}, kEngrave},
      {"no sheet, veneer lines only", "", {"panel-1-veneer-back.svg"}, kVeneer},
      {"a name line alone at the end", "panel-1-back.svg", {}, kVeneer},
  };
  for (const Case& c : cases) EXPECT_EQ(back_turn_note(with_setup("panel-1", c.setup, c.others), "panel-1"), c.note) << c.what;
  // Here even the sheet's entry is missing, which with_setup cannot produce.
  EXPECT_EQ(back_turn_note({}, "panel-1"), kVeneer);
}

TEST(SetupNotes, PinPositionsAndTrimAreReadFromTheirFirstMatchingLine) {
  // For panel 1 the second line is passed over because it names no holes, and the indented third
  // gives 42.5 and 1180; the bracketed pair after them and the 7 and 8 on the next line are
  // ignored. The trim works alike: "cut the holes" has no amount, so 2.5 is taken and the later 3
  // is not. Panel 12's lines stand first to show that "panel-1" does not match them as a prefix.
  const std::string sheet =
                                        "panel-12: pinned on X 10 and 20\n"
                                        "panel-1: pinned, no holes named here\n"
                                        "  panel-1: pinned on the spoilboard holes at X 42.5 and 1180 (X 1 and 2)\n"
                                        "panel-1: pinned on X 7 and 8\n"
                                        "panel-12-pins.svg: trim the reference corner square, 9 mm off each edge\n"
                                        "panel-1-pins.svg: cut the holes\n"
                                        "panel-1-pins.svg: trim the reference corner square, 2.5 mm off each edge\n"
                                        "panel-1-pins.svg: trim the reference corner square, 3 mm off each edge\n";
  // Both panels' sheets hold the same lines: each reads only its own.
  PanelFileMap files = with_setup("panel-1", sheet);
  files.emplace_back("panel-12-setup.txt", sheet);
  EXPECT_EQ(pinned_pin_positions(files, "panel-1"), "X 42.5 and X 1180");
  EXPECT_EQ(pins_trim_amount(files, "panel-1"), "2.5");
  EXPECT_EQ(pinned_pin_positions(files, "panel-12"), "X 10 and X 20");
  EXPECT_EQ(pins_trim_amount(files, "panel-12"), "9");
  // The map has no sheet for panel 2, which gives no value and not an empty string.
  EXPECT_EQ(pinned_pin_positions(files, "panel-2"), std::nullopt);
  EXPECT_EQ(pins_trim_amount(files, "panel-2"), std::nullopt);
  // A number must have digits on both sides of its point.
  const PanelFileMap odd = with_setup("panel-3", "panel-3: pinned at X 5. and 6\npanel-3-pins.svg: trim the reference "
                                                 "corner square, .5 mm off each edge\n");
  // Neither number is repaired: "5." is not read as 5, and ".5 mm" does not come back as "5",
  // which would be ten times the trim.
  EXPECT_EQ(pinned_pin_positions(odd, "panel-3"), std::nullopt);
  EXPECT_EQ(pins_trim_amount(odd, "panel-3"), std::nullopt);
}

// The two calls differ in all three arguments. The router touches off Z on the spoilboard, and the
// trim is cut in the same zero as the holes, before the board is lifted.
TEST(SetupNotes, PinsStepNoteByMachineTrimAndPositions) {
  EXPECT_EQ(pins_step_note("X 100 and X 1100", false, "3"),
            "On the router: load the board front up anywhere on the bed and clamp it. Touch off X/Y on the reference "
            "corner, bottom-left with the front up, and Z on the spoilboard, then cut the pin holes through it, then "
            "trim the reference corner square, 3 mm off each edge, in the same zero.\n\nThen lift the board, put "
            "dowels in the spoilboard holes at X 100 and X 1100, seat the board front up on them through its pin "
            "holes, clamp it and pull the dowels. From here on the board only turns end for end on the dowels; its "
            "edges are never a reference but the trimmed corner.");
  // A laser job sets Z on the board's top instead. Without positions the note tells the operator
  // to find two holes as far apart as the pin holes, and without a trim the closing words about
  // the trimmed corner go too.
  EXPECT_EQ(pins_step_note(std::nullopt, true, std::nullopt),
            "On the laser: load the board front up anywhere on the bed and clamp it. Zero the laser on the reference "
            "corner, bottom-left with the front up, and Z on its top, then cut the pin holes through it.\n\nThen lift "
            "the board, put dowels in the two spoilboard holes as far apart as the pin holes, seat the board front up "
            "on them through its pin holes, clamp it and pull the dowels. From here on the board only turns end for "
            "end on the dowels; its edges are never a reference.");
}

// Expected after the engraving steps of the mixed and laser jobs, not on a cut and not in the
// router job, even where that one scores veneer on the laser. These constants are joined with
// single blanks below and compared whole, so none may end in a blank.
const std::string kRing =
    "The laser marks a ring round each pin hole first, then stops: check each ring sits evenly round its hole. If one "
    "does not, the board is not down on its dowels: press it down onto both and restart this program. Never zero the "
    "laser again on this face. If the rings are still off, the laser's zero was lost: turn the board front up, zero "
    "the laser on the reference corner as at the first step, and run the board's laser programs again from the first.";
// The turning sentences belong only to steps that need the other face up from the step before.
const std::string kToBack = "Turn the board end for end (about its short axis) onto the dowels, back up, clamp it and pull the dowels.";
const std::string kToFront = "Turn the board end for end (about its short axis) onto the dowels, front up, clamp it and pull the dowels.";
// Both zeroing sentences take the board as lying front up, so a machine has to be zeroed before
// the board is turned back up.
const std::string kZeroLaser =
    "On the laser, the board front up on the dowels: zero the laser on the reference corner, bottom-left with the front up.";
const std::string kZeroRouter =
    "On the router, the board front up on the dowels: touch off X/Y on the reference corner, bottom-left with the "
    "front up, and Z on the spoilboard.";
const std::string kKeepLaser = "On the laser: keep the laser's zero; do not zero it again.";
const std::string kKeepRouter = "On the router: keep the router's zero; do not zero it again.";

TEST(SetupNotes, PinnedStepNotesZeroEachMachineOnceAndTurnTheBoard) {
  using K = StepKind;
  // Front engraving, back engraving, then the cut. The laser is zeroed in the first step and kept
  // in the second; the router is first used for the cut, so it is zeroed there, after the board
  // has been turned front up again.
  const std::vector<StepFlags> mixed = {{false, true, K::Engrave}, {false, true, K::Back}, {false, false, K::Cut}};
  EXPECT_EQ(pinned_step_notes(mixed, false, false, std::nullopt),
            (std::vector<std::string>{kZeroLaser + " " + kRing, kToBack + " " + kKeepLaser + " " + kRing,
                                      kToFront + " " + kZeroRouter}));

  // A router job runs its back first: zeroed front up, then turned; no rings.
  const std::vector<StepFlags> router = {{false, true, K::Back}, {true, true, K::Engrave}, {false, false, K::Cut}};
  // The first step needs the back up, yet the router is zeroed before the turn, while the front is
  // still up. The second step brings in the laser for the veneer, so it zeroes that and keeps the
  // router. The cut finds the front up already and needs no turn.
  EXPECT_EQ(pinned_step_notes(router, false, true, std::nullopt),
            (std::vector<std::string>{
                kZeroRouter + " " + kToBack + " " + kKeepRouter,
                kToFront + " " + kZeroLaser + " " + kKeepRouter +
                    " Score the veneer on the laser first, then engrave on the router.",
                kKeepRouter}));

  // A laser job: the laser alone, zeroed once; the cut carries no ring text.
  const auto laser = pinned_step_notes(mixed, true, false, std::nullopt);
  // The cut runs on the laser too, so it keeps the zero from the first step where the mixed job
  // zeroes its router.
  EXPECT_EQ(laser, (std::vector<std::string>{kZeroLaser + " " + kRing, kToBack + " " + kKeepLaser + " " + kRing,
                                             kToFront + " " + kKeepLaser}));
  for (const std::string& note : laser) EXPECT_EQ(note.find("router"), std::string::npos) << note;
  // The zeroing text leaves a blank after each sentence, so a note that ends with one must have
  // that blank taken off.
  for (const std::string& note : pinned_step_notes(mixed, false, false, "3")) EXPECT_NE(note.back(), ' ') << note;

  // With a trim the zeroing names the trimmed corner and sets X and Y.
  EXPECT_EQ(pinned_step_notes(std::vector<StepFlags>{{false, false, K::Cut}}, false, false, "2.5"),
            (std::vector<std::string>{"On the router, the board front up on the dowels: touch off X/Y on the trimmed "
                                      "reference corner, bottom-left with the front up, then set X and Y to 2.5, and "
                                      "Z on the spoilboard."}));
}

}  // namespace
}  // namespace kolvo::server
