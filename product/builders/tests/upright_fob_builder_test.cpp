// The upright fob's piece: the outline with its holes and nothing else when
// no face is active, faces in list order, back faces only on the back record
// (a second one keeping the first), and the refusal of a `back` that is not
// a truth value.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/upright_fob_builder.h"

namespace kolvo::product {
namespace upright_fob_builder_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// The marks are listed in the order they are applied. The first face has no back key and so
// belongs to the front; the other two share the BACK value. Each face has its own switch, and
// "'AB'" is a literal text where FRONT_TEXT is a parameter.
constexpr std::string_view kKeychain = R"toml(
[parts.keychain]
upright_fob = { shape = "'rounded'", l = 55, w = 25, corner_r = 4, inset = 6, hole_d = 5, reserve = 6 }
holes = [{ circle = { d = 5, at = [12.5, 49] } }]
[[parts.keychain.marks]]
maker_mark = { size = 10 }
[[parts.keychain.marks]]
upright_face = { mode = "foot_text", text = "FRONT_TEXT", text_h = 4, when = "FRONT_ON" }
[[parts.keychain.marks]]
upright_face = { mode = "foot_text", text = "BACK_TEXT", text_h = 4, back = "BACK", when = "BACK_ON" }
[[parts.keychain.marks]]
upright_face = { mode = "up_text", text = "'AB'", text_h = 3, back = "BACK", when = "SECOND_BACK" }
)toml";

// By default no face is active. back is an expression value and not a bool, so that a test can
// also supply something that is not a truth value.
struct Keychain {
  bool front = false, back_on = false, second = false;
  definition::ExprValue back = definition::ExprValue::boolean(true);
};

KindFixture keychain(const Keychain& v) {
  return KindFixture(kKeychain, {{"t", num(3)},
                                 {"FRONT_TEXT", text("ABC")},
                                 {"BACK_TEXT", text("XY")},
                                 {"FRONT_ON", definition::ExprValue::boolean(v.front)},
                                 {"BACK_ON", definition::ExprValue::boolean(v.back_on)},
                                 {"SECOND_BACK", definition::ExprValue::boolean(v.second)},
                                 {"BACK", v.back}});
}

Result<part::PartGeometry> build(const Keychain& v) {
  KindFixture f = keychain(v);
  return build_upright_fob(*f, "keychain", mark_base::Settings{});
}

TEST(UprightFobBuilder, WithoutFacesTheOutlineAndItsHoles) {
  auto piece = build({});
  ASSERT_TRUE(piece) << piece.error().message;
  EXPECT_EQ(piece->name, "keychain");
  EXPECT_EQ(piece->thickness, 3);
  // The shape's numbers describe the same spot as the holes entry: 25 / 2 = 12.5 across and 55 − 6
  // = 49 up. A count of one shows the hole is not cut twice.
  EXPECT_EQ(piece->holes.size(), 1u);
  // The maker_mark entry has no effect on a fob.
  EXPECT_TRUE(piece->score_paths.empty());
  EXPECT_TRUE(piece->fill_areas.empty());
  EXPECT_TRUE(piece->engrave_contours.empty());
  EXPECT_FALSE(piece->back);
  // The fob stands upright: its length l = 55 runs along y, starting from 0.
  EXPECT_NEAR(piece->outline.bounds().max_y, 55, 1e-9);
}

// Builds the same fob with more and more back faces and compares each with the front-only piece,
// so a back face that leaked onto the front would show.
TEST(UprightFobBuilder, BackFacesLeaveTheFrontAsItWas) {
  auto front = build({.front = true});
  ASSERT_TRUE(front) << front.error().message;
  ASSERT_FALSE(front->score_paths.empty());
  EXPECT_FALSE(front->back);

  auto both = build({.front = true, .back_on = true});
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_EQ(both->score_paths, front->score_paths);
  EXPECT_EQ(both->outline, front->outline);
  EXPECT_EQ(both->holes, front->holes);
  ASSERT_TRUE(both->back);
  // Kept as the baseline for the two-face build below, which must have more paths than this if the
  // second face is added and does not replace the first.
  const std::size_t one_back = both->back->score_paths.size();
  EXPECT_GT(one_back, 0u);

  // A second back face adds to the first.
  auto two = build({.front = true, .back_on = true, .second = true});
  ASSERT_TRUE(two) << two.error().message;
  ASSERT_TRUE(two->back);
  EXPECT_GT(two->back->score_paths.size(), one_back);
  EXPECT_EQ(two->score_paths, front->score_paths);

  // The face has to be switched on for this, because its back value matters just for a face that
  // applies.
  auto wrong = build({.back_on = true, .back = text("yes")});
  EXPECT_EQ(wrong.error().message, "expected true or false, got yes");
}

TEST(UprightFobBuilder, RefusesWhatTheShapeRefuses) {
  // No parameter is set, not even the thickness, so the refusal has to come before any of them is
  // read.
  KindFixture f(kKeychain, {});
  EXPECT_EQ(build_upright_fob(*f, "ghost", mark_base::Settings{}).error().message, "ghost is not an upright fob");
}

}  // namespace
}  // namespace kolvo::product
