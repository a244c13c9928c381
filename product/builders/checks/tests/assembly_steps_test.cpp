// A product's own assembly steps: the groups a plain step puts in (parts,
// numbered copies, wall sides), its directions and pose, sub-assemblies, notes
// and bent members, and the failures that end the whole evaluation.

#include "product/builders/checks/assembly_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/float_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace assembly_steps_test {

using testing::KindFixture;
using testing::num;

// Five ring positions: front, back and two sides, the fifth left empty.
constexpr std::string_view kRing =
    "[walls]\nplan = { regular = { sides = 5, apothem = 20 } }\nheight = 80\ncorner = { finger = { count = 3 } }\n"
    "sides = [{ part = \"front\", at = [0] }, { part = \"back\", at = [1] }, { part = \"side\", at = [2, 3] }]\n"
    "[joints.arm]\npivot = { part = \"arm\", arm = [10, 30], foot_width = 8, hook = 3, head_end = 20, arch = 40 }\n"
    "[joints.slide]\nt_slide = { slide = { held = 30 }, into = \"base\" }\n";

KindFixture fixture(std::string_view assembly, std::string_view rest = kRing) {
  return KindFixture("assembly = " + std::string(assembly) + "\n" + std::string(rest),
                     {{"n", num(3)}, {"fit.slide", num(0.2)}, {"slide.slide", num(1.5)}, {"LABEL", testing::text("x")}});
}

std::string triple(const std::array<double, 3>& v) {
  return "(" + format_display(v[0]) + "," + format_display(v[1]) + "," + format_display(v[2]) + ")";
}

// One record as text: its parts joined by '+' (or '-' for none), a
// sub-assembly as name{children}, then whatever else it carries.
std::string describe(const AssemblyStep& s) {
  std::string out;
  for (const std::string& part : s.parts) out += (out.empty() ? "" : "+") + part;
  if (s.name) {
    out += *s.name + "{";
    for (std::size_t i = 0; i < s.steps.size(); ++i) out += (i ? "; " : "") + describe(s.steps[i]);
    out += "}";
  }
  if (out.empty()) out = "-";
  if (s.pose) {
    out += s.pose->kind == StepPose::Kind::Lean ? " lean " : " spread ";
    out += format_display(s.pose->angle);
  }
  if (s.view) out += " view" + triple(*s.view);
  if (s.going_in) out += " in" + triple(*s.going_in);
  if (!s.note.empty()) out += " '" + s.note + "'";
  for (const BentMember& m : s.bent_members) out += " <" + m.name + (m.into.empty() ? "" : ">" + m.into) + ">";
  if (s.built_moves) out += " built";
  EXPECT_TRUE(s.tape_on.empty() && s.tape_off.empty());
  return out;
}

std::string evaluate(std::string_view assembly, std::string_view rest = kRing) {
  KindFixture f = fixture(assembly, rest);
  auto records = evaluate_assembly_steps(f.definition->assembly, *f);
  if (!records) return "error: " + records.error().message;
  std::string out;
  for (const AssemblyStep& r : *records) out += (out.empty() ? "" : " | ") + describe(r);
  return out;
}

TEST(AssemblySteps, PlainStepGroups) {
  const struct {
    std::string_view assembly;
    std::string_view records;
  } cases[] = {
      {"[]", ""},
      {"[{ part = \"base\" }, { parts = [\"a\", \"b\"] }]", "base | a+b"},
      // A false step reads nothing else, however invalid.
      {"[{ when = false, part = \"leg\", copies = \"LABEL\", note = \"{\", flex = \"gone\", view = [\"LABEL\"] }]", ""},
      {"[{ when = \"n > 2\", part = \"leg\", copies = \"n\" }]", "leg_0+leg_1+leg_2"},
      {"[{ part = \"leg\", copies = 0 }]", "-"},
      {"[{ part = \"leg\", copies = 2.0 }]", "leg_0+leg_1"},
      // parts wins over part; copies without part leaves the wall rule.
      {"[{ parts = [\"a\"], part = \"b\", copies = 3 }]", "a"},
      {"[{ copies = 3, walls = \"all\" }]", "front | back | side_0 | side_1"},
      {"[{ walls = \"last\" }]", "side_1"},
      {"[{ walls = \"all_but_last\" }]", "front | back | side_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.assembly), c.records) << c.assembly;
  // The bound itself: 1000 numbered copies, the last leg_999.
  KindFixture f = fixture("[{ part = \"leg\", copies = 1000 }]");
  auto records = evaluate_assembly_steps(f.definition->assembly, *f);
  ASSERT_TRUE(records) << records.error().message;
  ASSERT_EQ(records->size(), 1u);
  ASSERT_EQ(records->front().parts.size(), 1000u);
  EXPECT_EQ(records->front().parts.back(), "leg_999");
}

TEST(AssemblySteps, WallRuleSkipsUnfilledPositions) {
  // Three positions and no sides: nothing to hold, and the per-group keys are
  // never read.
  constexpr std::string_view empty_ring =
      "[walls]\nplan = { regular = { sides = 3, apothem = 20 } }\nheight = 80\ncorner = { finger = { count = 3 } }\n"
      "sides = []\n";
  EXPECT_EQ(evaluate("[{ walls = \"all\", lean = \"LABEL\", view = [\"LABEL\"] }]", empty_ring), "");
  EXPECT_EQ(evaluate("[{ walls = \"last\" }, { walls = \"all_but_last\" }]", empty_ring), "");
}

TEST(AssemblySteps, DirectionsPoseAndFlags) {
  const struct {
    std::string_view assembly;
    std::string_view records;
  } cases[] = {
      {"[{ part = \"p\", view = [0, 0, 2] }]", "p view(0,0,1)"},
      {"[{ part = \"p\", view = [0, 0, 0] }]", "p"},
      {"[{ part = \"p\", view = [1, 2] }]", "p"},
      {"[{ part = \"p\", going_in = [3, \"n + 1\", 0], built_moves = true }]", "p in(0.6,0.8,0) built"},
      {"[{ part = \"p\", lean = 0.25 }]", "p lean 0.25"},
      {"[{ part = \"p\", spread = \"n / 10\", lean = 0.25 }]", "p spread 0.3"},
      // Read once per group: every record of the step carries them.
      {"[{ walls = \"all_but_last\", lean = 1, view = [1, 0, 0] }]",
       "front lean 1 view(1,0,0) | back lean 1 view(1,0,0) | side_0 lean 1 view(1,0,0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.assembly), c.records) << c.assembly;
}

TEST(AssemblySteps, NotesAndMembersGoOnEveryRecordOfTheStep) {
  EXPECT_EQ(evaluate("[{ walls = \"all\", note = \"{n} shelves\", flex = \"slide\" }]"),
            "front '3 shelves' <front>base> <back>base> <side_0>base> <side_1>base> | "
            "back '3 shelves' <front>base> <back>base> <side_0>base> <side_1>base> | "
            "side_0 '3 shelves' <front>base> <back>base> <side_0>base> <side_1>base> | "
            "side_1 '3 shelves' <front>base> <back>base> <side_0>base> <side_1>base>");
  EXPECT_EQ(evaluate("[{ part = \"arm\", copies = 2, flex = \"arm\", note = \"turn {n:.1}\" }]"),
            "arm_0+arm_1 'turn 3.0' <arm> <arm>");
  // The members keep what flex_members built.
  KindFixture f = fixture("[{ part = \"arm\", flex = \"arm\" }]");
  auto records = evaluate_assembly_steps(f.definition->assembly, *f);
  ASSERT_TRUE(records) << records.error().message;
  auto members = flex_members("arm", f.definition->joints, *f);
  ASSERT_TRUE(members);
  ASSERT_EQ(records->at(0).bent_members.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const BentMember& got = records->at(0).bent_members[i];
    EXPECT_EQ(got.tip, (*members)[i].tip);
    EXPECT_EQ(got.hinge_start, (*members)[i].hinge_start);
    EXPECT_EQ(got.outline.vertices(), (*members)[i].outline.vertices());
  }
}

TEST(AssemblySteps, SubAssemblies) {
  const struct {
    std::string_view assembly;
    std::string_view records;
  } cases[] = {
      {"[{ piece = \"frame\", parts = [\"a\", \"b\"] }]", "frame{a; b}"},
      // steps wins over parts; the child steps are evaluated in full.
      {"[{ piece = \"frame\", parts = [\"x\"], steps = [{ part = \"a\", lean = 2 }, { walls = \"last\" }] }]",
       "frame{a lean 2; side_1}"},
      // Two deep, with the outer step's own keys on its record only.
      {"[{ piece = \"box\", note = \"{n}\", going_in = [0, 0, -5], built_moves = true, flex = \"slide\", "
       "steps = [{ part = \"base\" }, { piece = \"lid\", parts = [\"top\", \"hinge\"] }] }]",
       "box{base; lid{top; hinge}} in(0,0,-1) '3' <front> <back> <side_0> <side_1> built"},
      // part, copies, walls, lean, spread and view are not read here.
      {"[{ piece = \"frame\", parts = [\"a\"], part = \"p\", copies = \"LABEL\", walls = \"odd\", lean = \"LABEL\", "
       "spread = \"LABEL\", view = [\"LABEL\"] }]",
       "frame{a}"},
      // The name is kept as written; only an all-blank one is refused.
      {"[{ piece = \" frame \", parts = [\"a\"] }]", " frame {a}"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.assembly), c.records) << c.assembly;
}

TEST(AssemblySteps, FailuresEndTheWholeEvaluation) {
  const struct {
    std::string_view assembly;
    std::string message;
  } cases[] = {
      {"[{ part = \"a\" }, { when = 3, part = \"b\" }]", "expected true or false, got 3"},
      {"[{ part = \"a\", note = \"{n\" }]", "unclosed brace in '{n'"},
      {"[{ part = \"a\", flex = \"gone\" }]", "no joint gone"},
      {"[{ part = \"leg\", copies = 2.5 }]", "2.5 is not a whole number from 0 to 1000"},
      {"[{ part = \"leg\", copies = 1001 }]", "1001 is not a whole number from 0 to 1000"},
      {"[{ part = \"leg\", copies = -1 }]", "-1 is not a whole number from 0 to 1000"},
      {"[{ part = \"leg\", copies = \"LABEL\" }]", "expected a number, got x"},
      {"[{ part = \"p\", lean = \"LABEL\" }]", "expected a number, got x"},
      {"[{ part = \"p\", spread = true }]", "expected a number, got true"},
      {"[{ part = \"p\", view = [1, \"LABEL\"] }]", "expected a number, got x"},
      {"[{ part = \"p\", going_in = [1, 2, \"LABEL\"] }]", "expected a number, got x"},
      {"[{ part = \"p\", view = [\"gone + 1\"] }]", KindFixture("", {}).scope->resolve("gone").error().message},
      {"[{ note = \"x\" }]", "a step names a part or walls, not None"},
      {"[{ walls = \"every\" }]", "a step names a part or walls, not Some(\"every\")"},
      {"[{ walls = \"a\\\"b\\\\c\\n\" }]", "a step names a part or walls, not Some(\"a\\\"b\\\\c\\n\")"},
      {"[{ piece = \" \\t\", steps = [{ part = \"a\" }] }]", "a sub-assembly needs a name"},
      {"[{ piece = \"\", parts = [\"a\"] }]", "a sub-assembly needs a name"},
      // The child is evaluated before the name is checked.
      {"[{ piece = \" \", steps = [{ part = \"leg\", copies = 2.5 }] }]", "2.5 is not a whole number from 0 to 1000"},
      {"[{ piece = \"frame\" }]", "frame has no steps"},
      {"[{ piece = \"frame\", steps = [{ when = false, part = \"a\" }] }]", "frame has no steps"},
      {"[{ piece = \"frame\", steps = [{ piece = \"inner\", steps = [{ walls = \"x\" }] }] }]",
       "a step names a part or walls, not Some(\"x\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.assembly), "error: " + c.message) << c.assembly;

  // Without walls the wall rule fails with the walls' own message, whatever walls says.
  const std::string no_walls = "error: " + KindFixture("", {}).scope->wall_sides().error().message;
  EXPECT_EQ(evaluate("[{ walls = \"every\" }]", ""), no_walls);
  EXPECT_EQ(evaluate("[{ note = \"x\" }]", ""), no_walls);
  EXPECT_EQ(evaluate("[{ part = \"a\" }]", ""), "a");
}

}  // namespace
}  // namespace kolvo::product
