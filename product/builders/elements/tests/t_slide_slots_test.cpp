// T-slide slots: the worked square, the lean, grip, fit and slide rules, the
// heads of named sides, the mirror of a plate whose face is up, and the
// joints that slide into a plate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/elements/t_slide_slots.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "definition/expr/definition_values.h"
#include "product/builders/elements/tests/plate_test_support.h"

namespace kolvo::product {
namespace t_slide_slots_test {

// A square ring of walls 100 out, t 5, fit.slide 0.2, corner radius 1.6375;
// the ear panel on side 1 has a wider head.
std::string slide_product(const std::string& joint_keys) {
  return test::ring_product(4, 100, R"(
[parts.base]
plate = { offset = 0 }
[joints.slide]
t_slide = { into = "base", neck = 8, catch = 2, head = 4, slide = 3, heads = { ear_panel = { width = 20 } })" +
                                            joint_keys + R"( }
[joints.other]
t_slide = { into = "lid", neck = 8, catch = 2, head = 4, slide = 3 }
[joints.late]
t_slide = { into = "base", neck = 8, catch = 2, head = 4, slide = 3, when = false }
)",
                           "[{ part = \"panel\" }, { part = \"ear_panel\", at = [1] }]");
}

struct SlideCase {
  std::string joint_keys = "";
  double slide = 3;
  double turn = 0;
  std::vector<double> centres = {100};
};

Result<std::vector<TSlideSlot>> slots_of(const SlideCase& c, bool face_up = false) {
  const definition::Definition definition = test::definition_of(slide_product(c.joint_keys));
  definition::ValueMap values;
  values.insert_or_assign("slide.slide", definition::ExprValue::num(c.slide));
  values.insert_or_assign("slide.turn", definition::ExprValue::num(c.turn));
  values.insert_or_assign("fit.joint", definition::ExprValue::num(0.5));
  definition::ExprValue::List centres;
  for (double x : c.centres) centres.push_back(definition::ExprValue::num(x));
  values.insert_or_assign("slide.centres", definition::ExprValue::list(centres));
  definition::EvalScope scope(definition, std::move(values), definition::CutParams{});
  return t_slide_slots(scope, NamedJoint{"slide", *definition::spec_table(definition, "slide")}, face_up);
}

TEST(TSlideSlots, WorkedSquare) {
  auto slots = slots_of({});
  ASSERT_TRUE(slots) << slots.error().message;
  ASSERT_EQ(slots->size(), 4u);
  const TSlideSlot& bottom = (*slots)[0];
  test::expect_sound_ring(bottom.outline, "bottom slot");
  // The wall's middle line at y = −97.5; the pocket from 5.6 outside it to
  // 0.4 outside, the neck slot to 2.6 inside; pocket 9.375 to each side.
  const geometry::Rect box = bottom.outline.bounds();
  EXPECT_NEAR(box.min_y, -103.1, 1e-9);
  EXPECT_NEAR(box.max_y, -94.9, 1e-9);
  EXPECT_NEAR(box.min_x, -9.375, 1e-9);
  EXPECT_NEAR(box.max_x, 9.375, 1e-9);
  EXPECT_TRUE(test::has_vertex(bottom.outline, {5.6375, -94.9}));  // the neck slot's half width, round receded
  EXPECT_TRUE(test::has_vertex(bottom.outline, {-5.6375, -97.9}));
  EXPECT_EQ(bottom.outline.size(), 12u);  // four rounded pocket corners and four sharp neck corners
  EXPECT_EQ(bottom.slide, 3);
  EXPECT_NEAR(bottom.pocket_depth, 5.2, 1e-12);  // t + fit with no lean
  EXPECT_NEAR(bottom.travel, 8.2, 1e-12);
  EXPECT_NEAR(bottom.slide_vector.x, 0, 1e-12);
  EXPECT_NEAR(bottom.slide_vector.y, 3, 1e-12);
  EXPECT_EQ(bottom.before_slide, (std::array<double, 2>{0, 0}));
  EXPECT_EQ(bottom.after_slide, (std::array<double, 2>{0, 0}));
  // The ear panel's wider head on side 1 (the right side): 20 + fit + 2r across.
  const geometry::Rect right = (*slots)[1].outline.bounds();
  EXPECT_NEAR(right.max_y - right.min_y, 20 + 0.2 + 2 * 1.6375, 1e-9);
  EXPECT_NEAR((*slots)[1].slide_vector.x, -3, 1e-12);
  // The top slot is the bottom one turned a half turn.
  const geometry::Rect top = (*slots)[2].outline.bounds();
  EXPECT_NEAR(top.min_y, 94.9, 1e-9);
  EXPECT_NEAR(top.max_y, 103.1, 1e-9);
}

TEST(TSlideSlots, FaceUpMirrorsAndKeepsWinding) {
  auto down = slots_of({});
  auto up = slots_of({}, true);
  ASSERT_TRUE(down && up);
  for (std::size_t i = 0; i < 4; ++i) {
    test::expect_sound_ring((*up)[i].outline, "face up " + std::to_string(i));
    EXPECT_NEAR((*up)[i].outline.signed_area(), (*down)[i].outline.signed_area(), 1e-9);
    EXPECT_NEAR((*up)[i].outline.bounds().max_y, -(*down)[i].outline.bounds().min_y, 1e-9);
    EXPECT_NEAR((*up)[i].slide_vector.y, -(*down)[i].slide_vector.y, 1e-12);
  }
}

TEST(TSlideSlots, LeanGripFitAndSlide) {
  auto leaning = slots_of({.turn = 0.2});
  ASSERT_TRUE(leaning) << leaning.error().message;
  const double lean = 9 * std::tan(0.2) + 5 * (1 / std::cos(0.2) - 1);
  EXPECT_NEAR((*leaning)[0].pocket_depth, 5.2 + lean, 1e-12);
  EXPECT_NEAR((*leaning)[0].outline.bounds().min_y, -103.1 - lean, 1e-9);
  EXPECT_EQ(slots_of({.turn = 1.6}).error().message,
            "a foot leans from 0 up to square and passes a length of at least 0, got 1.6 rad over 9.0 mm");

  // A grip larger than the round is taken as the round: the neck slot keeps
  // only half the fit.
  auto gripped = slots_of({.joint_keys = ", grip = 5"});
  ASSERT_TRUE(gripped) << gripped.error().message;
  EXPECT_TRUE(test::has_vertex((*gripped)[0].outline, {4.1, -94.9}));
  EXPECT_EQ(slots_of({.joint_keys = ", grip = -1"}).error().message,
            "a grip of -1.0 mm is not within the round 1.6375");

  const struct {
    std::string keys;
    double depth;
  } fits[] = {{", fit = \"joint\"", 5.5}, {", fit = \"slide\"", 5.2}, {", fit = 3", 5.2}, {"", 5.2}};
  for (const auto& c : fits) {
    auto slots = slots_of({.joint_keys = c.keys});
    ASSERT_TRUE(slots) << c.keys << ": " << slots.error().message;
    EXPECT_NEAR((*slots)[0].pocket_depth, c.depth, 1e-12) << c.keys;
  }
  EXPECT_EQ(slots_of({.slide = 0.1}).error().message,
            "a slide of 0.1 mm leaves nothing of the head under the plate at fit 0.2");
  // Without centres no slot is made, so neither test can fail.
  auto none = slots_of({.slide = 0.1, .centres = {}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto two = slots_of({.centres = {60, 140}});
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 8u);
  EXPECT_NEAR((*two)[0].outline.bounds().min_x + 9.375, -40, 1e-9);  // side 0, first centre
  EXPECT_NEAR((*two)[1].outline.bounds().min_x + 9.375, 40, 1e-9);
}

TEST(TSlideSlots, JointsIntoAPlate) {
  const definition::Definition definition = test::definition_of(slide_product(""));
  const auto joints = t_slide_joints_into(definition, "base");
  ASSERT_EQ(joints.size(), 2u);
  EXPECT_EQ(joints[0].first, "slide");
  EXPECT_EQ(joints[1].first, "late");
  EXPECT_TRUE(t_slide_joints_into(definition, "ghost").empty());
  definition::Definition bare;
  definition::EvalScope scope = test::scope_with(bare);
  EXPECT_EQ(t_slide_slots(scope, joints[0], false).error().message, "the product has no walls");
}

}  // namespace
}  // namespace kolvo::product
