/*
 * Checks what a `t_slide` joint answers to dotted names such as `feet.head_width`, and the lean
 * geometry behind a bent slide. The helpers build a small polygonal product in memory and wrap it
 * in an `EvalScope`; most tests then resolve names through that scope and compare either the value
 * or the whole error text. The lean tests instead call `lean_room`, `max_lift` and
 * `corner_lift_limit` directly, and one final test rebuilds a slide from those three to confirm
 * that the joint combines them. Every `Definition` sits in a local declared before its scope,
 * because the scope goes on reading it while names are resolved.
 */
#include "definition/expr/t_slide.h"
#include "definition/expr/t_slide_lean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kolvo::definition {
namespace t_slide_test {

TomlValue num(double v) { return TomlValue::floating(v); }

// Entries are appended in the given order with no check for repeated keys. Tests add their own
// keys to the result with `push_back`, so a key that is already in `kFoot` would end up in the
// table twice.
SpecTable named_table(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  SpecTable s;
  s.name = std::move(name);
  for (const auto& [k, v] : entries) s.table.push_back(TomlEntry{k, v, {}});
  return s;
}

// Builds the value of the `heads` key: one subtable per head name, holding nothing but its
// `width`.
TomlValue heads(std::initializer_list<std::pair<std::string, double>> widths) {
  TomlTable table;
  for (const auto& [name, width] : widths) {
    table.push_back(TomlEntry{name, TomlValue::table({TomlEntry{"width", num(width), {}}}), {}});
  }
  return TomlValue::table(std::move(table));
}

// A hexagonal ring of that apothem holding the joint `feet`; t 6, TOOL 3,
// fit.joint 0.1, fit.slide 0.2, corner radius 1.6375.
Definition ring_with(SpecTable feet, double apothem = 100) {
  // Expected values elsewhere depend on these constants. BentSlideCombinesTheLimits starts from
  // the height of 80, and the angles of kPi / 6 come from the six sides.
  Definition d;
  d.walls = Walls{named_table("regular", {{"sides", num(6)}, {"apothem", num(apothem)}}), Scalar::number(80),
                  named_table("finger", {{"count", num(3)}}), {}};
  d.joints.insert_or_assign("feet", std::move(feet));
  return d;
}

// `CutParams` is filled by position: the board thickness first, the slide fit 0.2 third, the joint
// fit 0.1 fifth and the corner radius 1.6375 sixth. Swapping the two fits would still compile but
// change the expected hooks and reaches.
EvalScope scope_over(const Definition& d, double t = 6) {
  ValueMap values;
  values.insert_or_assign("TOOL", ExprValue::num(3));
  return EvalScope(d, std::move(values), CutParams{t, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
}

// Folds a failure into text, so one table of strings can hold both values and errors, and an
// unexpected failure shows its message in the test output.
std::string shown(const Result<ExprValue>& r) { return r ? r->to_text() : "error: " + r.error().message; }

// Shared base of most feet here. `named_table` copies the entries, so a test can extend its own
// table without touching this list. The slide is the expression `t`, which is why it comes out as
// 6 on the default board.
const std::initializer_list<std::pair<std::string, TomlValue>> kFoot = {
    {"neck", num(10)}, {"catch", num(3)}, {"head", num(4)}, {"slide", TomlValue::string("t")}};

TEST(TSlide, FootOfTheSection) {
  // The head is 10 + 2 × (3 + 1.6375) = 19.275: the neck plus, on each side, the catch and the
  // round. The rise of 10 is neck height 6 plus head height 4, and the reach of 6.1 is the slide
  // of 6 plus the joint fit of 0.1. The single centre is half of the side, 100 × tan(30°).
  const Definition d = ring_with(named_table("t_slide", kFoot));
  EvalScope scope = scope_over(d);
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"feet.head_width", "19.275"}, {"feet.neck_width", "10"}, {"feet.neck_height", "6"},
      {"feet.head_height", "4"},     {"feet.rise", "10"},       {"feet.round", "1.6375"},
      {"feet.slide", "6"},           {"feet.turn", "0"},        {"feet.room", "0"},
      {"feet.reach", "6.1"},         {"feet.count", "1"},       {"feet.centres", "[57.735026918962575]"},
      {"feet.depth", "error: feet.depth: t_slide gives no depth"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(scope.resolve(c.name)), c.value) << c.name;
  // A failed lookup turns into -1, which is far from any expected value, so the comparison fails
  // without a separate check. The slot starts at the inner face, 100 - 6 = 94, less the joint fit.
  EXPECT_NEAR(scope.number("feet.slot_inner").value_or(-1), 94 - 0.1, 1e-12);
  // 110.2739 is the panel width, the side of 115.4701 less the corner reach of 5.1962. The reach
  // is taken off once more and the rest divided by 4, giving about 26.27.
  EXPECT_NEAR(scope.number("feet.spacing").value_or(-1), (110.2739 - 5.1962) / 4, 1e-4);

  // 2 × 1.6375 > 3: no room for the round on a 3 mm board.
  EvalScope thin = scope_over(d, 3);
  EXPECT_EQ(shown(thin.resolve("feet.round")), "0");
  // Without a round the hook only needs the catch and half the fit.
  EXPECT_EQ(shown(thin.resolve("feet.head_width")), "16.2");
}

// Deeper grip shortens the hook until a lower bound takes over. At grip 0.2 the arc gives back
// sqrt(0.615) = 0.784, leaving a hook of 3.853 a side. At grip 1 it would leave 3.129, below twice
// the round (3.275), so the head becomes 10 + 2 × 3.275 = 16.55. Grips of 5 and -1 make the square
// root's argument negative, and the head is still expected to be 16.55, not NaN.
TEST(TSlide, GripDepthSetsTheHook) {
  // neck 10, catch 3, fit.slide 0.2, corner radius 1.6375.
  const struct {
    double grip;
    double head_width;
  } cases[] = {
      {0.0, 19.275},                                                  // the whole arc
      {0.2, 10 + 2 * (3 + 1.6375 - std::sqrt(2 * 1.6375 * 0.2 - 0.04))},  // part of it
      {1.0, 10 + 4 * 1.6375},                                         // twice the round wins
      {5.0, 10 + 4 * 1.6375},                                         // past the arc
      {-1.0, 10 + 4 * 1.6375},                                        // no arc depth: fit / 2
  };
  for (const auto& c : cases) {
    SpecTable feet = named_table("t_slide", kFoot);
    feet.table.push_back(TomlEntry{"grip", num(c.grip), {}});
    const Definition d = ring_with(feet);
    EvalScope scope = scope_over(d);
    EXPECT_NEAR(scope.number("feet.head_width").value_or(-1), c.head_width, 1e-12) << c.grip;
  }
}

TEST(TSlide, FeetAlongThePanel) {
  auto with_count = [](double count) {
    SpecTable feet = named_table("t_slide", kFoot);
    feet.table.push_back(TomlEntry{"count", num(count), {}});
    return feet;
  };
  // Two feet sit symmetrically around the middle of the side, one spacing away from it each way.
  const Definition wide = ring_with(with_count(2));
  EvalScope wide_scope = scope_over(wide);
  EXPECT_EQ(shown(wide_scope.resolve("feet.count")), "2");
  const double middle = 100 * std::tan(kPi / 6);
  const double spacing = wide_scope.number("feet.spacing").value_or(0);
  auto centres = wide_scope.resolve("feet.centres");
  ASSERT_TRUE(centres);
  // Must stop the test on a mismatch, since the next lines index both elements.
  ASSERT_EQ(centres->as_list().size(), 2u);
  EXPECT_NEAR(centres->as_list()[0].as_num(), middle - spacing, 1e-9);
  EXPECT_NEAR(centres->as_list()[1].as_num(), middle + spacing, 1e-9);

  // At apothem 20 the side is about 23.1 and the panel about 17.9, narrower than even one head of
  // 19.275, yet the count comes back as 1 and not as an error. A fractional count of 1.5 also
  // gives 1.
  const Definition narrow = ring_with(with_count(2), 20);
  EvalScope narrow_scope = scope_over(narrow);
  EXPECT_EQ(shown(narrow_scope.resolve("feet.count")), "1");
  const Definition fractional = ring_with(with_count(1.5));
  EvalScope fractional_scope = scope_over(fractional);
  EXPECT_EQ(shown(fractional_scope.resolve("feet.count")), "1");
}

// A named head replaces only the width; neck, round and rise still come from the joint. Width 24
// hooks 7 a side and keeps its round. Width 14 hooks 2, less than 3.275, so the round drops to 0.
// Width 10 equals the neck and hooks nothing, which is an error even with round 0.
TEST(TSlide, NamedHeads) {
  SpecTable feet = named_table("t_slide", kFoot);
  feet.table.push_back(TomlEntry{"heads", heads({{"ear_panel", 24}, {"narrow", 14}, {"flush", 10}}), {}});
  const Definition d = ring_with(feet);
  EvalScope scope = scope_over(d);
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"feet.ear_panel.head_width", "24"},
      {"feet.ear_panel.round", "1.6375"},
      {"feet.ear_panel.rise", "10"},
      // A hook of 2 is less than twice the round: no round, still a foot.
      {"feet.narrow.round", "0"},
      {"feet.ear_panel.depth", "error: feet.ear_panel.depth: t_slide head gives no depth"},
      {"feet.flush.head_width",
       "error: feet.flush.head_width: the head must hook twice its round past the neck: a 10.0 mm head on a 10.0 "
       "mm neck hooks 0.0 mm a side, round 0.0"},
      {"feet.missing.head_width", "error: feet.missing.head_width: no head for missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(scope.resolve(c.name)), c.value) << c.name;
}

// Full messages are compared, so these cases also fix the order of the checks. The second joint
// lacks both `head` and `slide`, and asking for the slide reports the head first. In the last case
// `heads` is a number instead of a table, which reads as having no such head.
TEST(TSlide, Failures) {
  const struct {
    SpecTable joint;
    const char* name;
    const char* result;
  } cases[] = {
      {named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}, {"head", num(4)}}), "slide",
       "error: feet.slide: t_slide has no slide"},
      {named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}}), "slide", "error: feet.slide: t_slide has no head"},
      {named_table("t_slide", {{"neck", num(0)}, {"catch", num(3)}, {"head", num(4)}}), "rise",
       "error: feet.rise: a foot needs a neck, a head and a round of at least 0, got neck 0.0 x 6.0, head height "
       "4.0, round 1.6375"},
      {named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}, {"head", num(4)},
                        {"slide", TomlValue::table({TomlEntry{"most", num(9), {}}})}}),
       "slide", "error: feet.slide: slide has no least"},
      {named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}, {"head", num(4)}, {"slide", TomlValue::string("'x'")}}),
       "reach", "error: feet.reach: expected a number, got x"},
      {named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}, {"head", num(4)}, {"heads", num(1)}}), "a.rise",
       "error: feet.a.rise: no head for a"},
  };
  for (const auto& c : cases) {
    const Definition d = ring_with(c.joint);
    EvalScope scope = scope_over(d);
    EXPECT_EQ(shown(scope.resolve(std::string("feet.") + c.name)), c.result) << c.name;
  }
}

// The feet name `deck` through `into`, which ties their slots to the mark on that part. A square
// of half size h extends h × (|cos| + |sin|) in a given direction, so the limit is 93.9 / 1.3660 -
// 3 = 65.74.
TEST(TSlide, HoldsTheMakerMarkInsideItsSlots) {
  SpecTable feet = named_table("t_slide", kFoot);
  feet.table.push_back(TomlEntry{"into", TomlValue::string("deck"), {}});
  Definition d = ring_with(feet);
  PartDef deck;
  SpecTable mark;
  mark.name = "maker_mark";
  deck.marks = {mark};
  d.parts.insert_or_assign("deck", deck);
  EvalScope scope = scope_over(d);
  // slot_inner 93.9 over the worst side direction (|cos| + |sin| largest at 30 degrees).
  const double expected = 93.9 / (std::cos(kPi / 6) + std::sin(kPi / 6)) - 3.0;
  EXPECT_NEAR(scope.number("deck.maker_mark.field_half").value_or(-1), expected, 1e-9);
}

TEST(TSlideLean, LeanRoomAndLift) {
  // The lean angle is asin(lift / (0.85 × 100)). A lift of 20 gives about 0.2375 rad, and the room
  // is 6 × 0.0289 + 10 × 0.2421 = 2.594.
  const LeanGeometry g{100, 10, 6};
  EXPECT_EQ(*lean_room(g, 0), 0.0);
  const double theta = std::asin(20 / 85.0);
  EXPECT_NEAR(*lean_room(g, 20), (1 / std::cos(theta) - 1) * 6 + 10 * std::tan(theta), 1e-12);
  EXPECT_EQ(lean_room(g, -1).error().message,
            "a foot leans from 0 up to square and passes a length of at least 0, got -0.011764977288089794 rad over "
            "10.0 mm");
  // A lift of 90 exceeds 85, so the asin is NaN; the range check has to reject NaN as well as
  // negative angles.
  EXPECT_EQ(lean_room(g, 90).error().message,
            "a foot leans from 0 up to square and passes a length of at least 0, got NaN rad over 10.0 mm");
  EXPECT_EQ(*max_lift(g, -5), 0.0);
  EXPECT_EQ(*max_lift(g, 0), 0.0);
  // `max_lift` must return the largest lift whose own lean room still fits in the length: the
  // result fits, and 1e-6 more does not.
  for (double length : {1.0, 7.5, 30.0}) {
    const double lift = *max_lift(g, length);
    EXPECT_GT(lift, 0.0);
    EXPECT_LE(lift + *lean_room(g, lift), length) << length;
    EXPECT_GT(lift + 1e-6 + *lean_room(g, lift + 1e-6), length) << length;
  }
}

Definition square_ring(double apothem) {
  Definition d;
  d.walls = Walls{named_table("regular", {{"sides", num(4)}, {"apothem", num(apothem)}}), Scalar::number(80),
                  named_table("finger", {{"count", num(3)}}), {}};
  return d;
}

TEST(TSlideLean, CornerLimitOnASquareRing) {
  const Definition d = square_ring(50);
  const ValueMap none;
  // Overlap (b, b)-(a, a) with a = 6 and b = 1: m = 5.
  EvalScope scope(d, none, CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
  // The fit of 0.1 over m = 5 allows a ratio of 0.02, so the limit is 85 × 0.02 = 1.7. A fit of 20
  // would give a ratio of 4, which is capped at 1 and yields 85. With b = 7 above a = 6 there is
  // no overlap to work with, and the call fails.
  EXPECT_NEAR(*corner_lift_limit(scope, 100), 100 * 0.85 * (0.1 / 5), 1e-12);
  EvalScope loose(d, none, CutParams{6.0, 0.0, 0.2, 1.0, 20, 1.6375, false});
  EXPECT_NEAR(*corner_lift_limit(loose, 100), 85.0, 1e-12);
  EvalScope snug(d, none, CutParams{6.0, 0.0, 0.2, 1.0, 0.0, 1.6375, false});
  EXPECT_EQ(*corner_lift_limit(snug, 100), 0.0);
  EvalScope recessed(d, none, CutParams{6.0, 0.0, 0.2, 7.0, 0.1, 1.6375, false});
  auto recessed_limit = corner_lift_limit(recessed, 100);
  ASSERT_FALSE(recessed_limit);
  // Only the 17-character prefix is compared, so the rest of the message may change freely.
  EXPECT_EQ(recessed_limit.error().message.substr(0, 17), "invalid argument:");
}

TEST(TSlideLean, BentSlideCombinesTheLimits) {
  SpecTable feet = named_table("t_slide", {{"neck", num(10)}, {"catch", num(3)}, {"head", num(4)}, {"into", TomlValue::string("lid")}});
  feet.table.push_back(TomlEntry{"slide", TomlValue::table({TomlEntry{"most", num(30), {}}, TomlEntry{"least", num(1), {}},
                                                            TomlEntry{"rim", num(2), {}}, TomlEntry{"held", num(10), {}}}),
                                 {}});
  Definition d = ring_with(feet);
  PartDef lid;
  lid.plate = TomlTable{TomlEntry{"offset", num(12), {}}};
  d.parts.insert_or_assign("lid", lid);
  EvalScope scope = scope_over(d);
  // The lean length is the wall height of 80 less `held`, 10. The lift has to fit in the plate
  // offset of 12 less the joint fit and the rim, 9.9 in total.
  const LeanGeometry g{80 - 10, 10, 6};
  const double lift = *max_lift(g, 12 - 0.1 - 2);
  const double corner = *corner_lift_limit(scope, 70);
  // The lower bound is applied last, so `least` wins even when a geometric limit falls below 1.
  const double v = std::fmax(1, std::fmin(30, std::fmin(lift, corner)));
  EXPECT_EQ(scope.number("feet.slide").value_or(-1), v);
  EXPECT_EQ(scope.number("feet.turn").value_or(-1), std::asin(v / (70 * 0.85)));
  EXPECT_EQ(scope.number("feet.room").value_or(-1), *lean_room(g, v));
  // Compared exactly, so the grouping matters: adding the three terms in another order could
  // differ in the last bit.
  EXPECT_EQ(scope.number("feet.reach").value_or(-1), *lean_room(g, v) + (0.1 + v));

  Definition no_plate = ring_with(feet);
  no_plate.parts.insert_or_assign("lid", PartDef{});
  EvalScope no_plate_scope = scope_over(no_plate);
  EXPECT_EQ(shown(no_plate_scope.resolve("feet.slide")), "error: feet.slide: lid is not a plate");
}

}  // namespace
}  // namespace kolvo::definition
