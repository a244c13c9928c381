#include "assembly/assembly_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assembly/tests/planner_fixtures.h"

namespace kolvo::assembly {
namespace assembly_moves_test {

using namespace fixtures;
using product::StepPose;

constexpr double kDegree = std::numbers::pi / 180;

// A base and three pegs of one part standing on it.
std::vector<PlacedPart> pegs_on_base() {
  auto peg = std::make_shared<const part::PartGeometry>("peg", Polygon::rect(0, 0, 5, 5).value(), 3.0);
  std::vector<PlacedPart> out{rect_board("base", 100, 100, 3)};
  for (int k = 0; k < 3; ++k) {
    out.push_back(PlacedPart{"peg_" + std::to_string(k), peg,
                             frame({10.0 + 20 * k, 10, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})});
  }
  return out;
}

SequenceStep seq_step(std::vector<std::string> copies, std::vector<std::string> before) {
  SequenceStep s;
  s.step = AssemblyStep::from_parts(copies);
  s.copies = std::move(copies);
  s.placed_before = std::move(before);
  return s;
}

StepMotion up_motion(const std::vector<PlacedPart>& assembled, const std::string& copy, NameSet others,
                     double distance = 0, std::string name = "") {
  StepMotion m;
  m.start = assembled;
  m.copies = {copy};
  m.others = std::move(others);
  m.moving = {copy};
  m.direction = {0, 0, 1};
  m.distance = distance;
  m.name = std::move(name);
  return m;
}

MoveInput pegs_input() {
  MoveInput in;
  in.placed = pegs_on_base();
  in.steps = {seq_step({"base"}, {}), seq_step({"peg_0"}, {"base"}), seq_step({"peg_1"}, {"base", "peg_0"}),
              seq_step({"peg_2"}, {"base", "peg_0", "peg_1"})};
  std::vector<std::optional<StepMotion>> motions{std::nullopt, up_motion(in.placed, "peg_0", {"base"}),
                                                 up_motion(in.placed, "peg_1", {"base", "peg_0"}),
                                                 up_motion(in.placed, "peg_2", {"base", "peg_0", "peg_1"})};
  in.model = ExplodedModel::over(in.placed, std::move(motions), {0, 40, 40, 40});
  in.clearance = 0.2;
  return in;
}

std::vector<std::string> names_of(const std::vector<AssemblyMove>& moves) {
  std::vector<std::string> out;
  for (const AssemblyMove& m : moves) out.push_back(m.name);
  return out;
}

const PlacedPart& part_named(const AssemblyMove& move, const std::string& name) {
  for (const PlacedPart& p : move.parts) {
    if (p.name == name) return p;
  }
  ADD_FAILURE() << "no " << name << " in " << move.name;
  return move.parts.front();
}

TEST(AssemblyMoves, AnItemWithoutStepsIsOneExplodedMove) {
  MoveInput in;
  in.placed = pegs_on_base();
  in.model = ExplodedModel::over(in.placed, {}, {});
  auto moves = plan_assembly_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  ASSERT_EQ(moves->size(), 1u);
  EXPECT_EQ((*moves)[0].name, "exploded");
  EXPECT_FALSE((*moves)[0].step);
  EXPECT_FALSE((*moves)[0].view);
  EXPECT_EQ((*moves)[0].hold, 0.6);
}

TEST(AssemblyMoves, PegsComeInFromTheSpreadAndTheThirdIsQuick) {
  MoveInput in = pegs_input();
  in.steps[1].step.view = std::array<double, 3>{1, 0, 0};
  auto moves = plan_step_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  EXPECT_EQ(names_of(*moves), (std::vector<std::string>{"exploded", "ready", "ready", "pushed in", "ready",
                                                         "pushed in", "ready", "pushed in"}));
  // The exploded start has every peg 40 mm up; each "ready" keeps the step's
  // own spread, its "pushed in" brings the peg home.
  EXPECT_EQ(part_named((*moves)[0], "peg_2").frame.origin, (Vec3{50, 10, 43}));
  EXPECT_EQ(part_named((*moves)[2], "peg_0").frame.origin, (Vec3{10, 10, 43}));
  EXPECT_EQ(part_named((*moves)[3], "peg_0").frame.origin, (Vec3{10, 10, 3}));
  EXPECT_EQ(part_named((*moves)[3], "peg_1").frame.origin, (Vec3{30, 10, 43}));
  EXPECT_FALSE((*moves)[0].view);  // the first step's view: none
  EXPECT_EQ((*moves)[2].view, (std::optional<std::array<double, 3>>{{1, 0, 0}}));
  EXPECT_EQ((*moves)[3].step, std::optional<std::uint64_t>(1));
  // The third peg's part went in twice before: every move of its step is quick.
  for (std::size_t k = 0; k < moves->size(); ++k) {
    const bool third = k >= 6;
    EXPECT_EQ((*moves)[k].quick, third) << k;
    EXPECT_EQ((*moves)[k].hold, third ? 0.1 : 0.6) << k;
  }
}

TEST(AssemblyMoves, ASubAssemblyIsNeverQuickAndAddsNothingSeen) {
  MoveInput in = pegs_input();
  in.steps[2].step.name = "pair";
  auto moves = plan_step_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  for (const AssemblyMove& m : *moves) EXPECT_FALSE(m.quick) << m.name << " " << m.step.value_or(99);
}

TEST(AssemblyMoves, NamedMotionsSpreadsAndStraightening) {
  MoveInput in = pegs_input();
  // Step 1 slides, with a turn about its first peg; step 2 is a spread step
  // whose ladder has three rungs; the base's step straightens.
  in.model.motions[1] = up_motion(in.placed, "peg_0", {"base"}, 0, "slid");
  in.model.motions[1]->turn = MoveTurn{{"peg_0"}, {1, 2, 3}, {0, 0, 1}, 0.5};
  in.model.motions[2] = up_motion(in.placed, "peg_1", {"base", "peg_0"}, 9);
  in.steps[2].step.pose = StepPose{StepPose::Kind::Spread, 10 * kDegree};
  in.steps[0].step.pose = StepPose{StepPose::Kind::Straighten, 5 * kDegree};
  in.flex.records["peg_1"].flex_angle = 15 * kDegree;
  auto moves = plan_step_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  EXPECT_EQ(names_of(*moves),
            (std::vector<std::string>{"exploded", "ready", "straightened", "ready", "pushed in", "slid", "ready",
                                      "pushed in", "spread", "spread", "spread", "spread", "ready", "pushed in"}));
  // The slide's turn pivot is carried by its peg's spread from later steps: none.
  ASSERT_TRUE((*moves)[5].turn);
  EXPECT_EQ((*moves)[5].turn->pivot, (Vec3{1, 2, 3}));
  // In-between spreads push by 1 − (k/3)² of the 9 mm distance, held 0.
  for (int k = 1; k <= 3; ++k) {
    const AssemblyMove& m = (*moves)[7 + k];
    EXPECT_EQ(m.hold, 0.0);
    EXPECT_NEAR(part_named(m, "peg_1").frame.origin[2], 3 + 9 * (1 - (k / 3.0) * (k / 3.0)), 1e-12);
  }
  EXPECT_EQ((*moves)[11].hold, 0.6);
  EXPECT_EQ(part_named((*moves)[11], "peg_1").frame.origin[2], 3.0);
  // A spread step whose ladder is empty still gets its final "spread".
  in.flex.records.clear();
  auto plain = plan_step_moves(in);
  ASSERT_TRUE(plain);
  const std::vector<std::string> names = names_of(*plain);
  EXPECT_EQ(std::count(names.begin(), names.end(), "spread"), 1);
}

TEST(AssemblyMoves, AStepCopyMissingFromThePlacedCopiesFails) {
  MoveInput in = pegs_input();
  in.steps[0].copies = {"lid"};  // a step without a motion
  auto moves = plan_assembly_moves(in);
  ASSERT_FALSE(moves);
  EXPECT_EQ(moves.error().message, "no part lid");
}

BentMember member(const std::string& name, std::string tag = "") {
  return BentMember{name, Polygon::rect(0, 0, 5, 5).value(), std::move(tag), {0, 0}, {5, 0}, 3, 1, 0, false};
}

TEST(AssemblyMoves, BentMemberEquality) {
  const BentMember a = member("peg_0");
  BentMember point = a;
  point.outline = Polygon::create({{0, 0}, {5, 0}, {5, 5}, {0, 5.5}}).value();
  BentMember zero = a;
  zero.hinge_start.x = -0.0;
  BentMember nan_a = a;
  nan_a.hinge_end.y = std::numeric_limits<double>::quiet_NaN();
  BentMember nan_b = a;
  nan_b.hinge_end.y = -std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(bent_member_eq(a, a));
  EXPECT_FALSE(bent_member_eq(a, point));
  EXPECT_FALSE(bent_member_eq(a, zero));
  EXPECT_TRUE(bent_member_eq(nan_a, nan_b));
}

TEST(AssemblyMoves, BentMembersAreCarriedAlongTheMoves) {
  MoveInput in = pegs_input();
  // Step 1's own peg bends from the start until its step springs it back;
  // step 2 bends the base's member itself ("bent") and springs it; step 3
  // adds a tagged member of another copy when it is pushed in.
  in.steps[1].step.bent_members = {member("peg_0")};
  in.steps[2].step.bent_members = {member("base")};
  in.steps[3].step.bent_members = {member("peg_1", "rail")};
  auto moves = plan_assembly_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  std::vector<std::string> seen;
  for (const AssemblyMove& m : *moves) {
    std::string names;
    for (const BentMember& b : m.members) names += b.name + (b.into.empty() ? "" : "+") + " ";
    seen.push_back(m.name + ": " + names);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"exploded: peg_0 ", "ready: peg_0 ", "ready: peg_0 ",
                                             "pushed in: peg_0 ", "sprung: ", "ready: ", "bent: base ",
                                             "pushed in: base ", "sprung: ", "ready: ", "pushed in: peg_1+ ",
                                             "sprung: "}));
}

TEST(AssemblyMoves, FlexingCopiesBendNoFurtherThanTheSpreadsAllow) {
  MoveInput in = pegs_input();
  in.model.motions[2] = up_motion(in.placed, "peg_1", {"base", "peg_0"}, 9);
  in.steps[2].step.pose = StepPose{StepPose::Kind::Spread, 10 * kDegree};
  // The base bends about its own x axis by its flex angle, capped by the limit.
  FlexRecord record;
  record.hinge_from = {0, 0, 0};
  record.hinge_to = {1, 0, 0};
  record.flex_angle = 15 * kDegree;
  in.flex.records["base"] = record;
  auto moves = plan_assembly_moves(in);
  ASSERT_TRUE(moves) << moves.error().message;
  const auto bend_of = [](const AssemblyMove& m) {
    const part::Vec3 v = part_named(m, "base").frame.v;
    return std::atan2(v[2], v[1]) / kDegree;
  };
  std::vector<double> expected{15, 15, 15, 15, 15, 15, 13.333333333333334, 11.666666666666666, 10, 10, 10, 10};
  ASSERT_EQ(moves->size(), expected.size());
  for (std::size_t k = 0; k < moves->size(); ++k) {
    EXPECT_NEAR(bend_of((*moves)[k]), expected[k], 1e-9) << k << " " << (*moves)[k].name;
  }
}

}  // namespace
}  // namespace kolvo::assembly
