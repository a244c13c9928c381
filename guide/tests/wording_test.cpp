// How the guide names copies and words each step: noun phrases by count and
// copies, groups, joint phrases, and every instruction form with its extra lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/tests/planner_fixtures.h"
#include "guide/wording.h"

namespace kolvo::guide {
namespace wording_test {

using assembly::PlacedJoint;
using assembly::SequenceStep;
using assembly::fixtures::placed_joint;
using assembly::fixtures::rect_board;
using part::MateKind;

// The copy counts decide the wording in the tests below: one lid and one base, two ends, three
// back panels and four sides. The drawer group takes only two of the four sides, so a set of sides
// alone can't match it.
PartNaming box_naming() {
  PartNaming naming;
  naming.part_of = {{"lid", "lid"},       {"base", "base"},       {"side_0", "side"},     {"side_1", "side"},
                    {"side_2", "side"},   {"side_3", "side"},     {"end_0", "end"},       {"end_1", "end"},
                    {"back_panel_0", "back_panel"}, {"back_panel_1", "back_panel"}, {"back_panel_2", "back_panel"}};
  naming.groups = {PartGroup{"drawer", {"base", "side_0", "side_1"}}};
  return naming;
}

TEST(DescribeParts, NamesCopiesByCountAndNumber) {
  PartNaming numbered = box_naming();
  // Keyed by the part's name, so every copy of the side shows the same number.
  numbered.numbers = {{"side", 3}};
  struct Case {
    std::vector<std::string> names;
    std::string want;
    // Defaults to false, so a case that leaves it out runs against the naming without numbers.
    bool with_numbers = false;
  } cases[] = {
      {{"lid"}, "the lid"},
      {{"side_0"}, "one side"},
      {{"end_0", "end_1"}, "both ends"},
      {{"side_0", "side_2"}, "2 sides"},
      {{"side_0", "side_1", "side_2", "side_3"}, "the 4 sides"},
      {{"lid", "side_1"}, "the lid and one side (no. 3)", true},
      {{"lid", "side_1", "base"}, "the lid, one side and the base"},
      {{"back_panel_0", "back_panel_2"}, "2 back panels"},
      {{"back_panel_0", "back_panel_1", "back_panel_2"}, "the 3 back panels"},
      {{"loose_pin"}, "the loose pin"},
      {{}, ""},
  };
  // Each count is weighed against the known copies: 2 of 4 sides gives "2 sides", 2 of 2 ends
  // gives "both ends", and 4 of 4 gives "the 4 sides". A name with no known part stands for
  // itself, its underscore shown as a space.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(describe_parts(c.with_numbers ? numbered : box_naming(), c.names), c.want);
  }
  // With no copies known at all, even a numbered copy is "the".
  PartNaming bare;
  // The number is keyed by the copy here. With no part known for side_0, its own name serves as
  // the noun, and the number is found under that.
  bare.numbers = {{"side_0", 4}};
  EXPECT_EQ(describe_parts(bare, std::vector<std::string>{"side_0"}), "the side 0 (no. 4)");
}

TEST(GroupPhrase, MatchesOnlyTheExactSet) {
  const PartNaming naming = box_naming();
  // Order and the repeated "base" don't matter, since names are compared as sets. One copy short
  // or one too many gives no group.
  EXPECT_EQ(group_phrase(naming, std::vector<std::string>{"side_1", "base", "side_0", "base"}), "the drawer");
  EXPECT_EQ(group_phrase(naming, std::vector<std::string>{"side_1", "base"}), std::nullopt);
  EXPECT_EQ(group_phrase(naming, std::vector<std::string>{"side_1", "base", "side_0", "lid"}), std::nullopt);
}

TEST(ContactPhrases, EachKindOnceInOrder) {
  // Three of the four contacts share a kind, so its wording appears once, at the place where it
  // was first met.
  const std::vector<StepContact> contacts{{"a", "b", 0}, {"c", "b", 0}, {"a", "c", 7}, {"a", "d", 0}};
  EXPECT_EQ(contact_phrases(contacts), "tabs into slots and edge against face");
  EXPECT_EQ(contact_phrases(std::span<const StepContact>(contacts).first(2)), "tabs into slots");
  EXPECT_EQ(contact_phrases({}), "");
}

// Fills the entries of `further` that step_contact reads back: 2 as the first direction component,
// 4 as the turn and 5 as the swing. An instruction looks only at whether they are non-zero, so the
// sizes used in the cases don't affect the text.
PlacedJoint moving_joint(const std::string& tab, const std::string& slot, MateKind kind, double dx, double turn,
                         double swing) {
  PlacedJoint joint = placed_joint(tab, slot, kind);
  joint.mate.further[2] = dx;
  joint.mate.further[4] = turn;
  joint.mate.further[5] = swing;
  return joint;
}

// Leaves the step's own `steps` empty, so it counts as loose copies and not as a ready-made piece.
// A test that wants a piece sets that afterwards.
SequenceStep step_of(std::vector<std::string> copies, std::vector<std::string> before,
                     std::vector<PlacedJoint> closed) {
  SequenceStep step;
  step.copies = std::move(copies);
  step.placed_before = std::move(before);
  step.closed = std::move(closed);
  return step;
}

// Runs the step as a sequence of one, so its index is 0 and any pose meant for it must carry step
// 0. The text is copied out before the temporary list of lines goes away.
std::string instruction_of(const SequenceStep& step, std::span<const AssemblyPose> poses = {}) {
  const std::vector<SequenceStep> steps{step};
  return step_lines(steps, poses, box_naming(), 0).front().text;
}

TEST(StepLines, InstructionForms) {
  const std::vector<std::string> before{"base", "end_0"};
  // No poses are passed with this step, so a downward move can't be found and the wording falls
  // back to "Slide".
  SequenceStep built = step_of({"side_0"}, before, {placed_joint("side_0", "base")});
  built.step.built_moves = true;
  // The copies are exactly the drawer group, which gives "the drawer". The swing of 1 picks the
  // keyhole sentence, and the non-empty `steps` set below makes the three copies one piece.
  SequenceStep piece = step_of({"base", "side_0", "side_1"}, {"end_0"},
                               {moving_joint("base", "end_0", MateKind::TabSlot, 0, 0, 1)});
  piece.step.steps = {product::AssemblyStep::from_parts({"side_0"})};
  struct Case {
    SequenceStep step;
    std::string want;
  } cases[] = {
      {step_of({"base"}, {}, {}), "Start with the base."},
      {step_of({"side_0", "end_0"}, {}, {}), "Start by fitting one side and one end together."},
      {step_of({"side_0"}, before, {placed_joint("side_0", "base"), placed_joint("end_0", "side_0", MateKind::Finger)}),
       "Fit one side to the base and one end: tabs into slots and fingers between fingers."},
      // A contact with a turn decides even after one that moves nothing.
      {step_of({"side_0"}, before, {placed_joint("side_0", "base"),
                                    moving_joint("side_0", "base", MateKind::TwistLock, 0, 1.5, 0)}),
       "Drop one side onto the base, the feet through the slots, then turn the base until it locks."},
      {step_of({"side_0"}, before, {moving_joint("side_0", "base", MateKind::TSlide, 5, 0, 0)}),
       "Drop one side onto the base, the feet through the bars of the slots, then slide it out along the stems "
       "until the feet catch."},
      {step_of({"side_0", "side_2"}, before, {moving_joint("side_0", "base", MateKind::TabSlot, 5, 0, 0)}),
       "Hang 2 sides on the base, the hooks through the slots, then slide them down until the hooks catch."},
      {step_of({"side_0"}, before, {moving_joint("side_0", "base", MateKind::Pivot, 0, 0, 0.5)}),
       "Spring the feet of one side into the keyholes in the base with it level, then swing it up."},
      {built, "Slide what you have built into one side: tabs into slots."},
      // A piece is "it" even of several copies.
      {piece, "Spring the feet of the drawer into the keyholes in one end with it level, then swing it up."},
      {step_of({"side_0", "side_1"}, before, {placed_joint("side_0", "side_1"), placed_joint("side_0", "base", MateKind::Butt)}),
       "Fit 2 sides together first: tabs into slots. Fit 2 sides to the base: edge against face."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(instruction_of(c.step), c.want);
  }
}

// The built item drops from 50 to 10, a move of 40 straight down, well over half its length, so it
// is lowered. Rising from 50 to 80 gives the sliding form instead.
TEST(StepLines, LowersTheBuiltItemWhenItsMoveGoesDown) {
  SequenceStep step = step_of({"lid"}, {"base"}, {placed_joint("lid", "base")});
  step.step.built_moves = true;
  std::vector<AssemblyPose> poses;
  const auto at = [](double z) {
    return std::vector<PlacedPart>{rect_board("base", 10, 10, 3, {{0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})};
  };
  poses.push_back(assembly::new_assembly_move("ready", at(50), 0.6, 0));
  poses.push_back(assembly::new_assembly_move("pushed in", at(10), 0.6, 0));
  EXPECT_EQ(instruction_of(step, poses), "Lower what you have built onto the lid: tabs into slots.");
  poses[1] = assembly::new_assembly_move("pushed in", at(80), 0.6, 0);
  EXPECT_EQ(instruction_of(step, poses), "Slide what you have built into the lid: tabs into slots.");
}

TEST(StepLines, TurnOverTapesAndNoteInOrder) {
  SequenceStep step = step_of({"side_0", "side_1"}, {"base"}, {placed_joint("side_0", "base")});
  step.step.tape_on = {{"side_0", "base"}};
  // The pair isn't named in the text, so the expected line is the same whatever tape comes off.
  step.step.tape_off = {{"end_0", "base"}};
  step.step.note = "Mind the grain.";
  // What counts is the third component of the last axis: 1 here means the copy has to be turned
  // over, and -1 below means it goes in as cut. The second axis is negated along with it, so the
  // flipped frame stays a rotation and not a mirror image.
  const part::Frame3 face_up{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const part::Frame3 face_down{{0, 0, 3}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  std::vector<AssemblyPose> poses{assembly::new_assembly_move(
      "ready", {rect_board("side_0", 10, 10, 3, face_up), rect_board("side_1", 10, 10, 3, face_down)}, 0.6, 0)};
  const std::vector<SequenceStep> steps{step};
  const std::vector<GuideLine> lines = step_lines(steps, poses, box_naming(), 0);
  const std::vector<GuideLine> want{
      {"Fit 2 sides to the base: tabs into slots.", GuideLineKind::Plain},
      {"Turn over one side: it goes in with the face that was up on the sheet facing down.", GuideLineKind::TurnOver},
      {"Hold one side and the base together with painter's or masking tape.", GuideLineKind::TapeOn},
      {"Take the tape off.", GuideLineKind::TapeOff},
      {"Mind the grain.", GuideLineKind::Note},
  };
  EXPECT_EQ(lines, want);
  // Now both copies face the same way, which switches the line to the plural, "they go".
  poses[0].parts[1].frame = face_up;
  EXPECT_EQ(step_lines(steps, poses, box_naming(), 0)[1].text,
            "Turn over 2 sides: they go in with the face that was up on the sheet facing down.");
  // A piece never turns over.
  std::vector<SequenceStep> piece = steps;
  // With no turn-over line the tape line moves up to index 1, right after the instruction.
  piece[0].step.steps = {product::AssemblyStep::from_parts({"side_0"})};
  EXPECT_EQ(step_lines(piece, poses, box_naming(), 0)[1].kind, GuideLineKind::TapeOn);
}

TEST(PartNaming, GroupsInFirstOrderAndCopiesOfTheFirstPose) {
  std::vector<SequenceStep> steps(4);
  const char* scopes[] = {"box", "", "lid", "box"};
  // "b" comes back in a later step of the same scope and "e" is listed twice in one step. Both
  // must end up in the box group once. The second step has an empty scope, so "c" joins no group.
  const std::vector<std::vector<std::string>> copies{{"a", "b"}, {"c"}, {"d"}, {"b", "e", "e"}};
  for (std::size_t k = 0; k < 4; ++k) {
    steps[k].scope = scopes[k];
    steps[k].copies = copies[k];
  }
  std::vector<AssemblyPose> poses{assembly::new_assembly_move(
      "exploded",
      {rect_board("side", 1, 1, 1), rect_board("x", 1, 1, 1), rect_board("top", 1, 1, 1)}, 0.6, std::nullopt)};
  // Only the copies' names change; the part each one points to keeps the name given to rect_board.
  // That is how side_1 comes out as a "side" and side_0 as a "top".
  poses[0].parts[0].name = "side_1";
  poses[0].parts[1].name = "side_0";
  poses[0].parts[2].name = "side_0";  // named alike: the later one's part wins
  const PartNaming naming = part_naming(steps, poses, {{"side", 2}});
  ASSERT_EQ(naming.groups.size(), 2u);
  EXPECT_EQ(naming.groups[0].name, "box");
  EXPECT_EQ(naming.groups[0].parts, (NameSet{"a", "b", "e"}));
  EXPECT_EQ(naming.groups[1].name, "lid");
  EXPECT_EQ(naming.part_of, (std::map<std::string, std::string>{{"side_0", "top"}, {"side_1", "side"}}));
  EXPECT_EQ(naming.numbers.at("side"), 2);
  // Copies are learned from the first pose alone, so without poses no copy has a known part,
  // though the groups would still be filled from the steps.
  EXPECT_TRUE(part_naming(steps, {}, {}).part_of.empty());
}

}  // namespace wording_test
}  // namespace kolvo::guide
