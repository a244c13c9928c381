// The Royal Game of Ur box layout and the fitting of running text: the
// worked box sizes, the trial heights, the rules rectangle, the white space
// of word splitting and the bounded fitting of degenerate starts and boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/kinds/text_block_fit.h"
#include "product/builders/kinds/ur_box_layout.h"

namespace kolvo::product {
namespace ur_box_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// The second part leaves out depth, to show that a missing number is reported by name.
constexpr std::string_view kBox = R"toml(
[parts.lid]
ur_box = { role = "lid", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.short]
ur_box = { role = "lid", cell = 20, dice_edge = 18 }
)toml";

// The arguments come in a different order from the struct's fields: joint fit is first here but
// fifth there, after thickness, kerf, clearance and tab recess. Check the order when adding a
// case, since swapped doubles still compile.
definition::CutParams stock(double joint_fit = 0.2, double clearance = 0.2, double kerf = 0.0, bool laser = false) {
  return definition::CutParams{3.0, kerf, clearance, 1.0, joint_fit, 1.6375, laser};
}

// A box with a given tool size, mark switch, stock and cell; the defaults give the worked cell-20
// box on 3 mm stock.
KindFixture box(double tool, std::string mark = "no", definition::CutParams cut = stock(), double cell = 20) {
  return KindFixture(kBox, {{"CELL", num(cell)}, {"TOOL", num(tool)}, {"MAKER_MARK", text(std::move(mark))}}, cut);
}

// Errors from reading the section and from the layout both come back in the Result, so tests can
// check their messages. The fixture is a non-const reference, so callers have to keep it in a
// named variable.
Result<UrBoxLayout> resolve(KindFixture& fixture, std::string_view part = "lid") {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(*fixture.definition, part, "ur_box", "not Ur"));
  return ur_box_layout(*fixture, section);
}

// With tool 3.175 the inset is 9, so the outside is 65 + 18 = 83 by 165 + 18 = 183. The front is
// 16 + 3 = 19 high, and the whole box is the depth, three thicknesses and the clearance: 16 + 9 +
// 0.2 = 25.2.
TEST(UrBox, WorkedBoxes) {
  auto fixture = box(3.175);
  auto layout = resolve(fixture);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->spec.inset, 9, 1e-9);
  EXPECT_NEAR(ur_outside_across(layout->spec), 83, 1e-9);
  EXPECT_NEAR(ur_outside_along(layout->spec), 183, 1e-9);
  EXPECT_NEAR(layout->spec.box.front_height, 19, 1e-9);
  EXPECT_NEAR(ur_outside_height(layout->spec), 25.2, 1e-9);
  EXPECT_TRUE(layout->spec.box.lid);
  EXPECT_TRUE(layout->spec.box.deep_side_notches);
  EXPECT_EQ(layout->spec.box.finger_width, 18);
  EXPECT_EQ(layout->inside_across, 65);
  EXPECT_EQ(layout->inside_along, 165);
  EXPECT_EQ(layout->dice_edge, 18);
  EXPECT_FALSE(layout->maker_mark);

  // The smaller tool brings the inset down to 8 and each outside size down by 2, with the inside
  // unchanged.
  auto narrow = box(2);
  auto small = resolve(narrow);
  ASSERT_TRUE(small);
  EXPECT_NEAR(small->spec.inset, 8, 1e-9);
  EXPECT_NEAR(ur_outside_across(small->spec), 81, 1e-9);
  EXPECT_NEAR(ur_outside_along(small->spec), 181, 1e-9);

  // A negative joint fit does not reach the layout: −0.2 comes out as 0.2. Both copies of the cut
  // have to agree, since the spec and its finger box each hold one.
  auto tight = box(3.175, "no", stock(-0.2, 0.2));
  EXPECT_EQ(resolve(tight)->spec.cut.joint_fit, 0.2);
  EXPECT_EQ(resolve(tight)->spec.box.cut.joint_fit, 0.2);

  auto laser = box(3.175, "no", stock(0.1, 0.1, 0.15, true));
  // On the laser stock the kerf comes off the clearance: 0.1 − 0.15 = −0.05.
  EXPECT_NEAR(ur_outside_height(resolve(laser)->spec), 9 + 16 - 0.05, 1e-9);

  // Only the exact text "yes" turns the mark on; another case or a trailing space leaves it off.
  for (const char* off : {"Yes", "yes ", "no"}) {
    auto marked = box(3.175, off);
    EXPECT_FALSE(resolve(marked)->maker_mark) << off;
  }
  auto on = box(3.175, "yes");
  EXPECT_TRUE(resolve(on)->maker_mark);

  auto missing = box(3.175);
  EXPECT_EQ(resolve(missing, "short").error().message, "ur_box has no depth");
  // A recess as deep as the stock is refused, since a tab would then stand 3 − 3 = 0 mm proud.
  auto bad = box(3.175, "no", definition::CutParams{3.0, 0.0, 0.2, 3.0, 0.2, 1.6375, false});
  EXPECT_EQ(resolve(bad).error().message, "tabRecess must be in [0, materialThickness), got 3.0 for thickness 3.0");
}

TEST(UrBox, RulesRectangleAndMembers) {
  auto fixture = box(3.175);
  auto layout = resolve(fixture);
  ASSERT_TRUE(layout);
  const UrTextFrame frame = ur_text_frame(*layout);
  // The margin is 4% of the 65 mm inside width, 2.6 on every side, which leaves 65 − 5.2 = 59.8 by
  // 165 − 5.2 = 159.8.
  const auto [x0, y0, x1, y1] = ur_rules_rect(frame, false);
  EXPECT_NEAR(x1 - x0, 59.8, 1e-9);
  EXPECT_NEAR(y1 - y0, 159.8, 1e-9);
  EXPECT_NEAR(x0, 5.8 + 2.6, 1e-9);
  EXPECT_NEAR(y0, 9 + 2.6, 1e-9);
  const auto marked = ur_rules_rect(frame, true);
  // The mark lifts only the bottom edge, by its 20 mm band and two thicknesses of space; the top
  // edge stays where it was.
  EXPECT_NEAR(marked[1] - y0, 20 + 2 * 3, 1e-9);
  EXPECT_EQ(marked[3], y1);
  EXPECT_NEAR(frame.outside_along, 183, 1e-9);

  auto fit = ur_rules_text(frame, false);
  // The value offered to definitions has to agree with the fitting itself, whether or not the
  // rules fit.
  EXPECT_EQ(ur_box_value(*layout, "rules_fit")->as_bool(), fit.has_value());
  if (fit) {
    // Each of the six paragraphs of the rules begins a line of its own, so fewer lines would mean
    // lost text.
    EXPECT_GE(fit->lines.size(), 6u);
    EXPECT_LE(text_block_height(fit->paragraph_starts, fit->height), y1 - y0);
  }
  EXPECT_EQ(ur_box_value(*layout, "across")->as_num(), ur_outside_across(layout->spec));
  EXPECT_EQ(ur_box_value(*layout, "lid").error().message, "the Royal Game of Ur gives no lid");
}

// The wording is written out again here so that a change to the rules has to be made on purpose in
// both places. The size is asserted first because the loop indexes both lists.
TEST(UrBox, RulesTextAsWritten) {
  const std::vector<std::string> expected = {
      "HOW TO PLAY",
      "Two players, seven pieces each. Throw four four-sided dice and count the marked tips that land up: move one piece that many squares. A throw of none is no move.",
      "Your pieces come on at the inner end of your own row of four and run along it, up the whole middle row, then back along your own row of two to go off. A piece goes off only by an exact throw.",
      "Land on your rival's piece in the middle row to send it off the board, to start again. You may not land on your own piece.",
      "A rosette is safe: no piece is taken there, and landing on one gives another throw.",
      "The first to take all seven pieces off the board wins.",
  };
  ASSERT_EQ(kUrRules.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(kUrRules[i], expected[i]) << i;
}

TEST(TextBlockFit, TrialHeightsAndBlockHeights) {
  const std::vector<std::string_view> two = {"A", "B"};
  // Two one-line paragraphs take 1.4 h + 2 h = 3.4 h, which is 20.4 at height 6. With 20.3 the
  // first trial fails and the next, 6 × 0.97 = 5.82, needs only 19.788.
  auto tall = fit_text_block(two, 1000, 20.4, 6, 2.5);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->height, 6);
  EXPECT_EQ(tall->lines, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(tall->paragraph_starts, (std::vector<bool>{true, true}));
  auto lower = fit_text_block(two, 1000, 20.3, 6, 2.5);
  ASSERT_TRUE(lower);
  EXPECT_DOUBLE_EQ(lower->height, 5.82);

  // The 29th and last height tried from 6 down to 2.5.
  const double last = 2.5571712310117394;
  auto at_last = fit_text_block({"A"}, 1000, 1.4 * last, 6, 2.5);
  ASSERT_TRUE(at_last);
  EXPECT_EQ(at_last->height, last);
  EXPECT_FALSE(fit_text_block({"A"}, 1000, 1.4 * last * 0.999, 6, 2.5));

  // A word wider than the width at every height: none, however tall the box.
  EXPECT_FALSE(fit_text_block({"WIDEWORD"}, 1, 1e6, 6, 2.5));
  // The rules in a box one line tall: none.
  const std::vector<std::string_view> rules(kUrRules.begin(), kUrRules.end());
  // Six paragraphs need at least 1.4 h + 5 × 2 h = 11.4 h, about 29 mm at the lowest height tried,
  // against 9 here.
  EXPECT_FALSE(fit_text_block(rules, 60, 9, 6, 2.5));

  // Words that do not fit together break onto lines of the same paragraph.
  const double w = line_text_width("one two", 5);
  auto broken = fit_text_block({"one two three"}, w, 1000, 5, 1);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->lines, (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(broken->paragraph_starts, (std::vector<bool>{true, false}));
  EXPECT_DOUBLE_EQ(text_block_height(broken->paragraph_starts, 5), 5 + 7.5 + 2);

  // White space only: one empty line that starts a paragraph and counts.
  auto blank = fit_text_block({"A", " \t "}, 1000, 1000, 6, 2.5);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->lines, (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(blank->paragraph_starts, (std::vector<bool>{true, true}));
}

// These calls have to return at all. Infinity times 0.97 stays infinite, and with a minimum of 0
// or −1 the shrinking height does not drop below it, so the finite check and the cap on trials end
// them.
TEST(TextBlockFit, DegenerateStartsAndBoxesEnd) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(fit_text_block({"A"}, 1000, 1000, inf, 2.5));
  EXPECT_FALSE(fit_text_block({"A"}, 1000, 1000, std::nan(""), 2.5));
  EXPECT_FALSE(fit_text_block({"A"}, 1000, -1, 6, 0));
  EXPECT_FALSE(fit_text_block({"A"}, 1000, -1, 6, -1));
}

TEST(TextBlockFit, SplitWordsAtUnicodeWhiteSpace) {
  // Covers white space of one, two and three bytes in UTF-8.
  EXPECT_EQ(split_words("  a\u00A0b\tc\u3000d\u2009e\u0085f  "),
            (std::vector<std::string_view>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_TRUE(split_words(" \u2028 \n").empty());
  // Here é and Â are encoded as C3 A9 and C3 82. Neither may be split, although the second byte A9
  // also ends the line separator U+2028's neighbour, E2 80 A9.
  EXPECT_EQ(split_words("caf\u00E9 \u00C2x"), (std::vector<std::string_view>{"caf\u00E9", "\u00C2x"}));
  auto joined = fit_text_block({"a\u00A0b"}, 1000, 1000, 6, 2.5);
  ASSERT_TRUE(joined);
  // A no-break space separates words like any other, and the line is put together again with a
  // plain space.
  EXPECT_EQ(joined->lines, (std::vector<std::string>{"a b"}));
}

}  // namespace
}  // namespace kolvo::product
