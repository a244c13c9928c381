#include "product/builders/mates/rack_manager_mates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/rack_manager.h"

namespace kolvo::product {
namespace rack_manager_mates_test {

using testing::expected_mate;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kManager = R"(
[parts.face]
rack_panel = { u = "U" }
[parts.finger]
rack_manager = { face = "face", pitch = "PITCH", reach = 80, count = "COUNT" }
)";

KindFixture manager(double pitch, double count, definition::CutParams cut = definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6, false}) {
  return KindFixture(kManager, {{"U", num(1)}, {"PITCH", num(pitch)}, {"COUNT", num(count)}, {"TOOL", num(3.175)}},
                     cut);
}

// One mate per finger the builder cuts, centred on the face's field: 11 at a
// 40 mm pitch on a 1U face, n = 2 at ± pitch / 2, none without a pitch, and a
// tiny pitch bounded by the builder's cap.
TEST(RackManagerMates, OneMatePerFingerTheBuilderCuts) {
  const struct {
    double pitch, count;
    std::vector<double> offsets;  // from the field's centre; empty with `many`
    std::size_t many = 0;
  } cases[] = {
      {40, 0, {-200, -160, -120, -80, -40, 0, 40, 80, 120, 160, 200}},
      {40, 2, {-20, 20}},
      {25, 3, {-25, 0, 25}},
      {0, 0, {}},
      {-3, 0, {}},
      {1e-9, 0, {}, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pitch) + " x " + std::to_string(c.count));
    KindFixture fixture = manager(c.pitch, c.count);
    auto finger = cable_manager_finger(*fixture, "finger");
    ASSERT_TRUE(finger) << finger.error().message;
    MateAnswer answer = rack_manager_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    EXPECT_EQ(answer, producer_mates(*fixture));
    const Mates& mates = answer.list();
    if (c.many != 0) {
      EXPECT_EQ(mates.size(), c.many);
      continue;
    }
    ASSERT_EQ(mates.size(), c.offsets.size());
    const geometry::Rect& f = finger->field;
    const double centre = (f.min_x + f.max_x) / 2;
    EXPECT_NEAR(centre, 241.3, 1e-9);
    for (std::size_t j = 0; j < mates.size(); ++j) {
      SCOPED_TRACE(j);
      auto hooks = rack_manager_finger_hooks(*finger, static_cast<std::uint32_t>(j));
      ASSERT_TRUE(hooks && !hooks->empty());
      const double x = centre + c.offsets[j];
      part::TabSlotMate want = expected_mate(part::MateKind::TwistLock, "finger", {0, f.max_y - f.min_y, 0, 0}, "face",
                                       {x, f.max_y, x, f.min_y}, 0.2, 6.2, static_cast<std::int32_t>(j));
      want.further = {0, 0, 0, -5.1, 0, 0};  // the first hook's slide down
      want.flags[0] = 1;
      testing::expect_mate_near(mates[j], want, 1e-9);
      EXPECT_EQ(mates[j].further[3], (*hooks)[0].slide.y);
      // The finger's line runs through its foot slot in the plate.
      const geometry::Rect& slot = (*hooks)[0].outline.bounds();
      EXPECT_NEAR((slot.min_x + slot.max_x) / 2, x, 1e-9);
    }
    testing::expect_sound(mates);
  }
}

TEST(RackManagerMates, ATightJointKeepsNoClearanceAndAShallowerDepth) {
  // A 0.3 mm tight joint fit and a slide clearance that is not a number:
  // the fit play is the joint's, −0.3.
  KindFixture fixture = manager(40, 1, definition::CutParams{6, 0, std::nan(""), 1, -0.3, 1.6, false});
  MateAnswer answer = rack_manager_mates(*fixture);
  ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
  ASSERT_EQ(answer.list().size(), 1u);
  EXPECT_EQ(answer.list()[0].clearance, 0.0);
  EXPECT_NEAR(answer.list()[0].depth, 5.7, 1e-12);
}

TEST(RackManagerMates, DeclinesUnlessTheFaceIsATextAndFailsWithTheLayout) {
  for (std::string_view toml : {"[parts.box]\n", "[parts.f]\nrack_manager = { pitch = 40 }\n",
                                "[parts.f]\nrack_manager = { face = 3 }\n",
                                "[parts.f]\nrack_manager = { face = [\"a\"] }\n"}) {
    KindFixture fixture(toml, {});
    EXPECT_TRUE(rack_manager_mates(*fixture).is_declined()) << toml;
  }
  KindFixture no_pitch("[parts.face]\nrack_panel = { u = 1 }\n[parts.f]\nrack_manager = { face = \"face\" }\n",
                       {{"TOOL", num(3)}});
  MateAnswer answer = rack_manager_mates(*no_pitch);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "rack_manager has no pitch");
}

}  // namespace
}  // namespace kolvo::product
