/*
 * Runs build_assembly_sequence over one small box model and checks either the steps it returns or
 * the message it refuses with. The helpers build the model's copies and joints and the nested
 * steps; a test pairs these with a start part and reads back a flat list of steps, with the joints
 * that a step closes and the copies placed before it. Passing no steps asks for the default order,
 * found by following joints from the start part. The last test covers how the names in refusal
 * messages are sorted and quoted.
 */
#include "assembly/sequence_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::assembly {
namespace sequence_builder_test {

using part::PartGeometry;
using part::PlacedPart;

// All pieces have the same outline and box_model gives them default frames, so the copies lie on
// top of one another. Only names and joints tell them apart here, and the expected results follow
// from those.
std::shared_ptr<const PartGeometry> piece(const char* name) {
  return std::make_shared<const PartGeometry>(name, geometry::Polygon::rect(0, 0, 10, 10).value(), 3.0);
}

// The mate holds part names and the joint itself holds copy names: both side-to-base joints read
// "side" in the mate and differ only in side_0 or side_1. The tapes in the tests use either form.
PlacedJoint joint(const std::string& tab_part, const std::string& tab, const std::string& slot_part,
                  const std::string& slot) {
  PlacedJoint j;
  j.mate.tabPart = tab_part;
  j.mate.slotPart = slot_part;
  j.tab_copy = tab;
  j.slot_copy = slot;
  return j;
}

// A base with two sides standing on it and a lid over both sides, plus three
// loose pegs that no joint holds to one another.
AssemblyModel box_model(bool pegs = false) {
  AssemblyModel m;
  auto base = piece("base");
  auto side = piece("side");
  auto lid = piece("lid");
  // The order of this list is the model order that the default scan follows and that a step's
  // copies are listed in; reordering it changes the expected results. Parts cut once keep the bare
  // part name, while the two sides are numbered.
  m.built = {PlacedPart{"base", base, {}}, PlacedPart{"side_0", side, {}}, PlacedPart{"side_1", side, {}},
             PlacedPart{"lid", lid, {}}};
  m.joints = {joint("side", "side_0", "base", "base"), joint("side", "side_1", "base", "base"),
              joint("lid", "lid", "side", "side_0"), joint("lid", "lid", "side", "side_1")};
  if (pegs) {
    auto peg = piece("peg");
    for (const char* name : {"peg_0", "peg_1", "peg_2"}) {
      m.built.push_back(PlacedPart{name, peg, {}});
      m.joints.push_back(joint("peg", name, "base", "base"));
    }
  }
  m.drawn = m.built;
  return m;
}

AssemblyStep plain(std::vector<std::string> parts) { return AssemblyStep::from_parts(std::move(parts)); }

AssemblyStep sub(std::string name, std::vector<AssemblyStep> steps) {
  AssemblyStep s;
  s.name = std::move(name);
  s.steps = std::move(steps);
  return s;
}

// The tapes to put on come first in the arguments, but a step takes tapes off before it puts any
// on.
AssemblyStep with_tapes(AssemblyStep s, std::vector<Tape> on, std::vector<Tape> off = {}) {
  s.tape_on = std::move(on);
  s.tape_off = std::move(off);
  return s;
}

TEST(SequenceBuilder, DefaultOrderRescansFromTheFirstCopyAfterEachAddition) {
  // The lid joins only the sides, so from the lid the scan takes side_0, then
  // starts again and finds base (earlier in model order) before side_1.
  auto seq = build_assembly_sequence(box_model(), {}, "lid");
  ASSERT_TRUE(seq) << seq.error().message;
  std::vector<std::string> order;
  for (const SequenceStep& s : seq->steps) order.push_back(s.copies.at(0));
  EXPECT_EQ(order, (std::vector<std::string>{"lid", "side_0", "base", "side_1"}));
  // base closes its joint with side_0; side_1 closes two (base and lid).
  EXPECT_EQ(seq->steps[2].closed.size(), 1u);
  EXPECT_EQ(seq->steps[3].closed.size(), 2u);
  // Listed in the order of joining, not in model order, which would begin with base.
  EXPECT_EQ(seq->steps[3].placed_before, (std::vector<std::string>{"lid", "side_0", "base"}));
  // The steps close 0, 1, 1 and 2 joints, which accounts for all four.
  EXPECT_EQ(seq->joints.size(), 4u);
}

// As a start, "side" picks one copy. As an entry in a step it stands for both, which is why naming
// side_1 after it is refused as joining twice.
TEST(SequenceBuilder, StartPartMeansItsFirstCopy) {
  auto seq = build_assembly_sequence(box_model(), {}, "side");
  ASSERT_TRUE(seq) << seq.error().message;
  EXPECT_EQ(seq->steps[0].copies, (std::vector<std::string>{"side_0"}));
}

TEST(SequenceBuilder, TheFirstCopyOfAPartCutOnceIsThatPart) {
  // A step that counts copies names part_0 even for a part cut once, whose
  // one copy is named as the part.
  const std::vector<AssemblyStep> steps{plain({"base_0"}), plain({"side_0", "side_1"}), plain({"lid_0"})};
  auto seq = build_assembly_sequence(box_model(), steps, "base");
  ASSERT_TRUE(seq) << seq.error().message;
  ASSERT_EQ(seq->steps.size(), 3u);
  EXPECT_EQ(seq->steps[0].copies, (std::vector<std::string>{"base"}));
  // The entry is rewritten too: the returned step says base, not the base_0 that was passed in.
  EXPECT_EQ(seq->steps[0].step.parts, (std::vector<std::string>{"base"}));
  EXPECT_EQ(seq->steps[2].copies, (std::vector<std::string>{"lid"}));
  EXPECT_EQ(seq->steps[2].closed.size(), 2u);
}

TEST(SequenceBuilder, SubAssemblyStepsComeFirstAndCloseOnlyTheirJoints) {
  const std::vector<AssemblyStep> steps{plain({"base"}),
                                        sub("top", {plain({"lid"}), plain({"side_0"}), plain({"side_1"})})};
  auto seq = build_assembly_sequence(box_model(), steps, "base");
  ASSERT_TRUE(seq) << seq.error().message;
  // Two steps go in but five come out: base, the three steps inside top, then top itself as the
  // step that joins the finished group to base.
  ASSERT_EQ(seq->steps.size(), 5u);
  EXPECT_EQ(seq->steps[1].scope, "top");
  EXPECT_EQ(seq->steps[1].depth, 1u);
  // A sub-assembly starts from nothing, so base does not count as placed although its step comes
  // earlier in the list.
  EXPECT_TRUE(seq->steps[1].placed_before.empty());
  const SequenceStep& top = seq->steps[4];
  EXPECT_EQ(top.step.name, std::optional<std::string>("top"));
  // Copies of the whole group come in model order, although lid was the first to join inside it.
  EXPECT_EQ(top.copies, (std::vector<std::string>{"side_0", "side_1", "lid"}));
  // The two side-lid joints closed inside; the sub-assembly closes the two
  // sides' joints with the base.
  ASSERT_EQ(top.closed.size(), 2u);
  EXPECT_EQ(top.closed[0].slot_copy, "base");
  EXPECT_EQ(top.closed[1].slot_copy, "base");
  EXPECT_EQ(top.placed_before, (std::vector<std::string>{"base"}));
}

TEST(SequenceBuilder, TapesGoOnAndOffAcrossScopes) {
  // Goes on inside top once side_0 meets the lid and comes off in the outer sequence, so the tapes
  // that are on must be tracked across scopes rather than per sub-assembly.
  const Tape t{"lid", "side_0"};
  const std::vector<AssemblyStep> steps{
      plain({"base"}), sub("top", {plain({"lid"}), with_tapes(plain({"side_0"}), {t}), plain({"side_1"})}),
      with_tapes(plain({}), {}, {t})};
  auto seq = build_assembly_sequence(box_model(), steps, "base");
  ASSERT_TRUE(seq) << seq.error().message;
  // Off and on again in one step is allowed.
  const std::vector<AssemblyStep> again{plain({"base"}), with_tapes(plain({"side_0"}), {{"side", "base"}}),
                                        with_tapes(plain({"side_1"}), {{"side", "base"}}, {{"side", "base"}}),
                                        with_tapes(plain({"lid"}), {}, {{"side", "base"}})};
  // The third step lists the same tape as on and off. Handling "on" first would refuse it as
  // already on; with "off" first the tape is renewed, and the lid's step removes it for good.
  EXPECT_TRUE(build_assembly_sequence(box_model(), again, "base"));
}

// Messages are compared whole, so any change in wording, spacing or quoting fails here. Several
// cases also leave copies out of their steps: their own fault must be reported before the check
// that every copy joins.
TEST(SequenceBuilder, RefusalsWordedToTheByte) {
  const Tape lid_side{"lid", "side_0"};
  // Matches no joint, so the refusal prints it and shows the quote, the backslash and the line
  // feed escaped.
  const Tape quoted{"a\"b\\c\n", "x"};
  struct Case {
    const char* what;
    std::vector<AssemblyStep> steps;
    const char* start;
    bool pegs;
    std::string message;
  };
  // Some cases turn on small differences. A first step with built_moves set is refused even with
  // one copy. The lid has joints with the sides only, so it cannot follow base directly; in the
  // outer sequence that message ends in "already in " with no name after it. Inside top, side_1
  // fails after side_0 because their common neighbour, base, is outside that scope. A tape must
  // come off with its two names in the order they went on. An unknown start with no steps is
  // reported as leg_0 by the default order, not as an unknown name.
  const std::vector<Case> cases{
      {"unknown entry", {plain({"base"}), plain({"leg"})}, "base", false, "no part or copy named leg"},
      {"second copy of a part cut once", {plain({"base"}), plain({"side"}), plain({"lid_1"})}, "base", false,
       "no part or copy named lid_1"},
      {"copy past the last", {plain({"base"}), plain({"side_2"})}, "base", false, "no part or copy named side_2"},
      {"first copy of a part cut once, twice", {plain({"base"}), plain({"side"}), plain({"lid"}), plain({"lid_0"})},
       "base", false, "lid joins twice"},
      {"copy twice", {plain({"base"}), plain({"side_0"}), plain({"side_0"})}, "base", false, "side_0 joins twice"},
      {"part then its copy", {plain({"base"}), plain({"side"}), plain({"side_1"})}, "base", false,
       "side_1 joins twice"},
      {"unconnected first step", {plain({"peg"})}, "base", true,
       "the first step must be one piece: [\"peg_0\", \"peg_1\", \"peg_2\"]"},
      {"empty first step", {plain({})}, "base", false, "the first step must be one piece: []"},
      {"built moves first", {[] { auto s = plain({"base"}); s.built_moves = true; return s; }()}, "base", false,
       "the first step must be one piece: [\"base\"]"},
      {"sub-assembly first step",
       {plain({"base"}), sub("top", {plain({"side_0", "side_1"})})},
       "base", false, "top's first step must be one piece: [\"side_0\", \"side_1\"]"},
      {"two names", {plain({"base"}), sub("top", {plain({"side_1"})}), sub("x", {sub("top", {plain({"side_0"})})})},
       "base", false, "two sub-assemblies are named top"},
      {"mates into nothing", {plain({"base"}), plain({"lid"})}, "base", false,
       "{\"lid\"} mates into nothing already in "},
      {"empty sub-assembly later", {plain({"base"}), sub("top", {})}, "base", false,
       "{} mates into nothing already in "},
      {"mates into nothing in a scope", {plain({"base"}), sub("top", {plain({"side_0"}), plain({"side_1"})})},
       "base", false, "{\"side_1\"} mates into nothing already in top"},
      {"tape swapped",
       {plain({"lid"}), with_tapes(plain({"side_0"}), {lid_side}), with_tapes(plain({"base"}), {}, {{"side_0", "lid"}})},
       "lid", false, "Tape { a: \"side_0\", b: \"lid\" } is taken off before it is put on"},
      {"tape before its copy", {with_tapes(plain({"lid"}), {lid_side})}, "lid", false,
       "Tape { a: \"lid\", b: \"side_0\" } covers no joint that is there"},
      {"tape quoted", {with_tapes(plain({"lid"}), {quoted})}, "lid", false,
       "Tape { a: \"a\\\"b\\\\c\\n\", b: \"x\" } covers no joint that is there"},
      {"tape twice across scopes",
       {plain({"base"}), sub("top", {plain({"lid"}), with_tapes(plain({"side_0"}), {lid_side})}),
        with_tapes(plain({"side_1"}), {lid_side})},
       "base", false, "Tape { a: \"lid\", b: \"side_0\" } is already on"},
      {"tape left on",
       {plain({"base"}), plain({"side_0"}), plain({"side_1"}), with_tapes(plain({"lid"}), {lid_side})},
       "base", false, "tape never taken off: [Tape { a: \"lid\", b: \"side_0\" }]"},
      {"never joins", {plain({"base"}), plain({"side"})}, "base", false, "never joins: [\"lid\"]"},
      {"default order from nothing", {}, "leg", false, "no joint reaches the rest from {\"leg_0\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto seq = build_assembly_sequence(box_model(c.pegs), c.steps, c.start);
    // An ASSERT leaves the whole test, so one unexpected success also skips the cases after it;
    // the trace tells which case it was.
    ASSERT_FALSE(seq);
    EXPECT_EQ(seq.error().message, c.message);
  }
  // A model without copies knows no name at all.
  auto none = build_assembly_sequence(AssemblyModel{}, std::vector<AssemblyStep>{plain({"x"})}, "x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "no part or copy named x");
}

// A plain step without copies is accepted once something is placed, unlike an empty first step or
// an empty sub-assembly, which are refused. It closes nothing, and the steps after it carry on as
// usual.
TEST(SequenceBuilder, ALaterEmptyStepOnlyHandlesTape) {
  const Tape t{"side", "base"};
  const std::vector<AssemblyStep> steps{plain({"base"}), with_tapes(plain({"side_0"}), {t}),
                                        with_tapes(plain({}), {}, {t}), plain({"side_1"}), plain({"lid"})};
  auto seq = build_assembly_sequence(box_model(), steps, "base");
  ASSERT_TRUE(seq) << seq.error().message;
  EXPECT_TRUE(seq->steps[2].copies.empty());
  EXPECT_TRUE(seq->steps[2].closed.empty());
}

TEST(NameSets, SetsPrintInByteOrder) {
  const std::vector<std::string> names{"b", "B", "a", "b", "\xc3\xa9"};
  // The set drops the second "b" and sorts by unsigned bytes: B (0x42), a (0x61), b (0x62), then
  // the two-byte letter starting at 0xc3, which is printed unescaped. The list form keeps both
  // order and duplicates.
  EXPECT_EQ(name_set_text(names_to_set(names)), "{\"B\", \"a\", \"b\", \"\xc3\xa9\"}");
  EXPECT_EQ(name_list_text(names), "[\"b\", \"B\", \"a\", \"b\", \"\xc3\xa9\"]");
  // The explicit length 5 is needed to carry the zero byte; without it the string would end after
  // the carriage return. Control characters with no short escape print as hex in braces.
  EXPECT_EQ(quoted_name(std::string("t\t\r\0\x01", 5)), "\"t\\t\\r\\0\\u{1}\"");
}

}  // namespace
}  // namespace kolvo::assembly
