// Bent members of a flexing step: the two members of a pivot, one member per
// named wall side of a t-slide, the names sides carry in steps, and the member
// check that refuses every NaN.

#include "product/builders/checks/bent_member.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace bent_member_test {

using testing::KindFixture;
using testing::num;

// NaN compares false with everything, itself included, so a range test written as "refuse if too
// large" would let it through. It is fed in two ways here: as the scope value NANV that joint text
// can name, and directly into a member's fields.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A five-sided ring whose last position stays empty; the joint under test is
// appended as [joints.j].
std::string ring_with(std::string_view joint, double apothem = 20) {
  // The joint text lands right under the [joints.j] header, so it has to be keys of that table.
  // Positions 0 to 3 of the five are filled, and "side" takes two of them, which makes its members
  // need numbered names.
  return "[walls]\nplan = { regular = { sides = 5, apothem = " + std::to_string(apothem) +
         " } }\nheight = 80\ncorner = { finger = { count = 3 } }\n"
         "sides = [{ part = \"front\", at = [0] }, { part = \"back\", at = [1] }, { part = \"side\", at = [2, 3] }]\n"
         "[joints.j]\n" +
         std::string(joint) + "\n";
}

KindFixture fixture(std::string_view joint, double apothem = 20) {
  return KindFixture(ring_with(joint, apothem),
                     {{"fit.slide", num(0.2)}, {"j.slide", num(1.5)}, {"NANV", num(kNaN)}, {"LABEL", testing::text("x")}});
}

Result<std::vector<BentMember>> members_of(KindFixture& f) { return flex_members("j", f.definition->joints, *f); }

// Success comes back as "ok", so a joint that should fail but does not shows up as a plain text
// mismatch. The fixture is a named local because members_of takes it by non-const reference.
std::string error_of(std::string_view joint) {
  KindFixture f = fixture(joint);
  auto members = members_of(f);
  return members ? "ok" : members.error().message;
}

// From arm = [10, 30] come L = 30 - 10 = 20 and M = (10 + 30) / 2 = 20. M equals the default
// apothem, so those two cancel and only fit.slide = 0.2 is left to bend the member: 34 x 0.2 / 27
// is about 0.252 mm.
constexpr std::string_view kPivot =
    "pivot = { part = \"arm\", arm = [10, 30], foot_width = 8, hook = 3, head_end = 20, arch = 40 }";

TEST(FlexMembers, PivotGivesTwoMirroredMembers) {
  KindFixture f = fixture(kPivot);
  auto members = members_of(f);
  ASSERT_TRUE(members) << members.error().message;
  ASSERT_EQ(members->size(), 2u);
  const BentMember& first = (*members)[0];
  const BentMember& second = (*members)[1];
  // L = 20, M = 20; c = 7 and R = 34 put the head level with the middle, so
  // the tip is R x (fit.slide + apothem - M) / (R - c).
  const double tip = 34 * 0.2 / 27;
  for (const BentMember* m : {&first, &second}) {
    EXPECT_EQ(m->name, "arm");
    EXPECT_EQ(m->into, "");
    EXPECT_FALSE(m->sliding);
    EXPECT_EQ(m->depth, 20);
    EXPECT_EQ(m->yoke, 20);
    EXPECT_EQ(m->length(), 40);  // the arch
  }
  // The hinges stand at x = M and x = -M and run from the arch's height down to 0, which is where
  // the length of 40 comes from.
  EXPECT_EQ(first.hinge_start, (geometry::Point{20, 40}));
  EXPECT_EQ(first.hinge_end, (geometry::Point{20, 0}));
  EXPECT_EQ(second.hinge_start, (geometry::Point{-20, 40}));
  EXPECT_EQ(second.hinge_end, (geometry::Point{-20, 0}));
  // The first tip is computed, so it gets a tolerance. Negation changes only the sign, so the
  // second can be compared exactly.
  EXPECT_NEAR(first.tip, tip, 1e-12);
  EXPECT_EQ(second.tip, -first.tip);
  // Rectangles of width L + a1 = 50 and height arch + fw/2 + L = 64 from y = -24.
  const geometry::Polygon a = geometry::Polygon::rect(0, -24, 50, 64).value();
  // The mirrored outline covers x from -50 to 0 and is compared with a fresh rect. The corners
  // must therefore come in rect's own order, not in the reversed order a point-by-point reflection
  // gives.
  const geometry::Polygon b = geometry::Polygon::rect(-50, -24, 50, 64).value();
  EXPECT_EQ(first.outline.vertices(), a.vertices());
  EXPECT_EQ(second.outline.vertices(), b.vertices());
}

TEST(FlexMembers, PivotBeyondItsReachFailsOnItsNaNTip) {
  // fit.slide + apothem - M is above d = 27: the asin argument leaves -1..1.
  KindFixture f = fixture(kPivot, 100);
  // With apothem 100 the offset is 0.2 + 100 - 20 = 80.2, and 80.2 / 27 is about 2.97, which no
  // angle has as its sine. The NaN travels on as the tip until the member check turns it into an
  // error.
  auto members = members_of(f);
  ASSERT_FALSE(members);
  EXPECT_EQ(members.error().message, "arm: a 40 mm member's hinged end cannot carry its tip NaN mm");
  // d = 0: the hook's end (c = R = 17) sits level with the arm's middle.
  EXPECT_EQ(error_of("pivot = { part = \"arm\", arm = [10, 30], foot_width = 8, hook = 13, head_end = 20, "
                     "arch = 20 }"),
            "arm: a 20 mm member's hinged end cannot carry its tip NaN mm");
}

TEST(FlexMembers, TSlideGivesOneMemberPerNamedSide) {
  KindFixture f = fixture("t_slide = { slide = { held = 30 }, into = \"base\" }");
  auto members = members_of(f);
  ASSERT_TRUE(members) << members.error().message;
  // The middle, panel width and thickness are read from the same scope the members are built from,
  // so the expected values follow the fixture's walls.
  const double mid = *f.scope->number("walls.middle");
  const double pw = *f.scope->number("walls.panel_width");
  const double t = *f.scope->number("t");
  // This must stop the test on a mismatch, since the loop below indexes four members.
  ASSERT_EQ(members->size(), 4u);  // the empty fifth position has no member
  const char* names[] = {"front", "back", "side_0", "side_1"};
  // The outline starts at the held height 30, spans one panel width to either side of the panel,
  // and is twice the walls' height of 80 tall. The hinge covers only the part from 30 up to 80.
  const geometry::Polygon rect = geometry::Polygon::rect(-pw, 30, 3 * pw, 160).value();
  for (std::size_t i = 0; i < 4; ++i) {
    const BentMember& m = (*members)[i];
    EXPECT_EQ(m.name, names[i]);
    EXPECT_EQ(m.into, "base");
    EXPECT_TRUE(m.sliding);
    EXPECT_EQ(m.hinge_start, (geometry::Point{mid, 30}));
    EXPECT_EQ(m.hinge_end, (geometry::Point{mid, 80}));
    EXPECT_EQ(m.depth, t);
    EXPECT_EQ(m.tip, 1.5);
    EXPECT_EQ(m.yoke, 0);
    EXPECT_EQ(m.outline.vertices(), rect.vertices());
  }
}

TEST(FlexMembers, TSlideReachIsTheHighestHead) {
  // Returns the outline's height or the error text, so both kinds of case compare as strings. The
  // cast to int truncates, which suits only heights that come out whole.
  const auto height_of = [](std::string_view heads) {
    KindFixture f = fixture("t_slide = { slide = { held = 30 }, heads = " + std::string(heads) + " }");
    auto members = members_of(f);
    if (!members) return members.error().message;
    const auto& v = members->front().outline.vertices();
    double low = v[0].y, high = v[0].y;
    for (const auto& p : v) low = std::min(low, p.y), high = std::max(high, p.y);
    return std::to_string(static_cast<int>(high - low));
  };
  EXPECT_EQ(height_of("[{ extend_to = 50 }, { extend_to = 70 }]"), "160");  // below the walls: their height
  // The highest head gives 2 x 120 = 240; the entry without extend_to and the bare 4 are skipped
  // without an error.
  EXPECT_EQ(height_of("[{ extend_to = 50 }, { extend_to = 120 }, {}, 4]"), "240");
  EXPECT_EQ(height_of("[{ extend_to = \"NANV\" }, { extend_to = 90 }]"), "180");  // NaN passed over
  EXPECT_EQ(height_of("{ top = { extend_to = 500 } }"), "160");                    // not a list
  // Unlike NaN, text in extend_to is an error and ends the whole call.
  EXPECT_EQ(height_of("[{ extend_to = \"LABEL\" }]"), "expected a number, got x");
}

TEST(FlexMembers, Failures) {
  const struct {
    std::string_view joint;
    // Owned rather than a view, because one expected message is built at run time from the error
    // rect itself gives.
    std::string message;
  } cases[] = {
      {"tab_mortise = { part = \"p\" }", "a tab_mortise has no bend"},
      {"pivot = { part = \"arm\" }", "pivot has no arm"},
      {"pivot = { part = \"arm\", arm = 5 }", "expected a list of numbers, got 5"},
      {"pivot = { part = \"arm\", arm = [10, 20, 30] }", "a pivot's arm is two distances"},
      {"pivot = { part = \"arm\", arm = [10] }", "a pivot's arm is two distances"},
      {"pivot = { part = \"arm\", arm = [10, \"LABEL\"] }", "expected a number, got x"},
      {"pivot = { arm = [10, 30] }", "a pivot names the part it turns"},
      {"pivot = { part = 3, arm = [10, 30] }", "a pivot names the part it turns"},
      {"pivot = { part = \"arm\", arm = [10, 30], hook = 3 }", "pivot has no foot_width"},
      // A reversed arm: the rectangle's width L + a1 = -10 is not above 0.
      {"pivot = { part = \"arm\", arm = [30, 10], foot_width = 8, hook = 3, head_end = 20, arch = 40 }",
       geometry::Polygon::rect(0, 16, -10, 24).error().text()},
      {"t_slide = { into = \"base\" }", "j: a bend needs a slide with a held height"},
      {"t_slide = { slide = 3 }", "j: a bend needs a slide with a held height"},
      {"t_slide = { slide = { most = 3 } }", "j: a bend needs a slide with a held height"},
      {"t_slide = { slide = { held = \"LABEL\" } }", "expected a number, got x"},
      // Held at the walls' height: every member has length 0.
      {"t_slide = { slide = { held = 80 } }", "front: a bent member needs a length, a depth and a yoke of at "
                                              "least 0, got 0 x 6, yoke 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.joint), c.message) << c.joint;
  // The joint here is valid, so the unknown name alone causes the failure.
  KindFixture f = fixture(kPivot);
  EXPECT_EQ(flex_members("gone", f.definition->joints, *f).error().message, "no joint gone");
  KindFixture no_walls("[joints.j]\nt_slide = { slide = { held = 30 } }\n", {});
  // Compared with the scope's own error, which must come through flex_members unchanged.
  EXPECT_EQ(members_of(no_walls).error().message, no_walls.scope->wall_sides().error().message);
}

TEST(BentMemberCheck, AcceptsOnlySoundMembers) {
  const auto check = [](double length, double depth, double yoke, double tip) {
    // The hinge runs from (0, 0) to (0, length), so its length is the value under test. The
    // initializer is positional and takes tip before yoke, the reverse of the lambda's parameters.
    BentMember m{"p", geometry::Polygon::rect(0, 0, 1, 1).value(), "", {0, 0}, {0, length}, depth, tip, yoke, false};
    const Status s = check_bent_member(m);
    return s ? std::string("ok") : s.error().message;
  };
  const std::string needs = "p: a bent member needs a length, a depth and a yoke of at least 0, got ";
  // For this 10 mm member the limit lies between 8.4 and 8.5, and it holds for either sign of the
  // tip.
  EXPECT_EQ(check(10, 2, 0, 8.4), "ok");
  EXPECT_EQ(check(10, 2, 0, -8.4), "ok");
  EXPECT_EQ(check(10, 2, 0, 8.5), "p: a 10 mm member's hinged end cannot carry its tip 8.5 mm");
  EXPECT_EQ(check(10, 2, 0, -9), "p: a 10 mm member's hinged end cannot carry its tip -9 mm");
  EXPECT_EQ(check(10, 2, 0, kNaN), "p: a 10 mm member's hinged end cannot carry its tip NaN mm");
  EXPECT_EQ(check(10, 2, 0, INFINITY), "p: a 10 mm member's hinged end cannot carry its tip inf mm");
  // The tip is 0 from here on, so only the sizes can be at fault. Zero is refused for length and
  // depth but allowed for yoke, as the accepted cases above show.
  EXPECT_EQ(check(0, 2, 0, 0), needs + "0 x 2, yoke 0");
  EXPECT_EQ(check(10, 0, 0, 0), needs + "10 x 0, yoke 0");
  EXPECT_EQ(check(10, 2.5, -0.5, 0), needs + "10 x 2.5, yoke -0.5");
  EXPECT_EQ(check(kNaN, 2, 0, 0), needs + "NaN x 2, yoke 0");
  EXPECT_EQ(check(10, kNaN, 0, 0), needs + "10 x NaN, yoke 0");
  EXPECT_EQ(check(10, 2, kNaN, 0), needs + "10 x 2, yoke NaN");
}

TEST(WallSideName, SharedNamesAreCounted) {
  const std::vector<std::string> ring = {"front", "back", "side", "side"};
  // A name used once stays bare; one used more than once gets a number from 0 in ring order, the
  // first one included.
  EXPECT_EQ(wall_side_name(ring, 0), "front");
  EXPECT_EQ(wall_side_name(ring, 2), "side_0");
  EXPECT_EQ(wall_side_name(ring, 3), "side_1");
  // Empty positions name nothing and count for no side.
  const std::vector<std::string> gaps = {"a", "", "a", "", "b"};
  EXPECT_EQ(wall_side_name(gaps, 0), "a_0");
  // Position 2 is the second "a", hence a_1: the suffix counts earlier sides of the same name, not
  // positions. The two empty entries do not become a shared name either.
  EXPECT_EQ(wall_side_name(gaps, 2), "a_1");
  EXPECT_EQ(wall_side_name(gaps, 1), "");
  EXPECT_EQ(wall_side_name(gaps, 4), "b");
}

}  // namespace
}  // namespace kolvo::product
