// The cable manager: the finger layout, how many fingers fit (bounded for any
// pitch), and each finger's hooks as the faceplate's slots, checked against
// the hooks grown on a finger's back edge.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "product/builders/joinery/twist_lock/grow.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_manager_test {

using geometry::Point;
using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kManager = R"(
[parts.face]
rack_panel = { u = "U" }
[parts.finger]
rack_manager = { face = "face", pitch = "PITCH", reach = 80, count = "COUNT" }
[parts.numbered]
rack_manager = { face = 5, pitch = 40, reach = 80, count = 0 }
[parts.loose]
rack_manager = { face = "nowhere", pitch = 40, reach = 80, count = 0 }
)";

KindFixture manager(double u, double pitch, double count, double corner = 1.6) {
  return KindFixture(kManager, {{"U", num(u)}, {"PITCH", num(pitch)}, {"COUNT", num(count)}, {"TOOL", num(3.175)}},
                     definition::CutParams{6, 0, 0.2, 1, 0.2, corner, false});
}

TEST(CableManager, OneUnitRowOfElevenFingers) {
  auto fixture = manager(1, 40, 0);
  auto finger = cable_manager_finger(*fixture, "finger");
  ASSERT_TRUE(finger) << finger.error().message;
  EXPECT_NEAR(finger->field.max_x - finger->field.min_x, 443.65, 1e-9);
  EXPECT_NEAR(finger->field.max_y - finger->field.min_y, 37.31, 1e-9);
  EXPECT_NEAR(finger->slide_allowance, 0.2, 1e-12);
  EXPECT_EQ(cable_manager_max_fingers(*finger), 11u);
  EXPECT_EQ(cable_manager_value(*finger, "fingers")->as_num(), 11);
  EXPECT_TRUE(cable_manager_value(*finger, "hook_room")->as_bool());
  EXPECT_EQ(cable_manager_value(*finger, "reach").error().message, "a manager gives no reach");

  // Finger 0 stands at 241.3 − 5 × 40; one hook, midway between 14.8 and
  // 28.31 below the field's top.
  auto hooks = rack_manager_finger_hooks(*finger, 0);
  ASSERT_TRUE(hooks) << hooks.error().message;
  ASSERT_EQ(hooks->size(), 1u);
  const Rect& slot = (*hooks)[0].outline.bounds();
  EXPECT_NEAR((slot.min_x + slot.max_x) / 2, 41.3, 1e-9);
  EXPECT_NEAR(slot.max_x - slot.min_x, 6.2, 1e-9);
  const double p = finger->field.max_y - 21.555;
  EXPECT_NEAR(slot.max_y, p + 8 + 5 + 0.2 + 1.6, 1e-9);
  EXPECT_NEAR(slot.min_y, p - (8 - 5 + 0.1), 1e-9);
  EXPECT_NEAR((*hooks)[0].slide.y, -5.1, 1e-12);

  // A field 60 high takes two hooks, 14.8 and 51 below its top.
  CableManagerFinger tall = *finger;
  tall.field = *Rect::create(0, 0, 400, 60);
  auto two = rack_manager_finger_hooks(tall, 3);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_NEAR((*two)[0].outline.bounds().max_y, 60 - 14.8 + 14.8, 1e-9);
  EXPECT_NEAR((*two)[1].outline.bounds().max_y, 60 - 51 + 14.8, 1e-9);
}

TEST(CableManager, FingerCountsStayBoundedForAnyPitch) {
  const struct {
    double pitch;
    std::uint32_t want;
  } cases[] = {{0, 0}, {-5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1e-9, 1000}, {1, 438}, {1e9, 1}};
  auto fixture = manager(1, 40, 0);
  const CableManagerFinger base = *cable_manager_finger(*fixture, "finger");
  for (const auto& c : cases) {
    CableManagerFinger f = base;
    f.pitch = c.pitch;
    EXPECT_EQ(cable_manager_max_fingers(f), c.want) << c.pitch;
  }
  // A field narrower than t + slide allowance fits none.
  CableManagerFinger narrow = base;
  narrow.field = *Rect::create(0, 0, 6.1, 37);
  EXPECT_EQ(cable_manager_max_fingers(narrow), 0u);
  // A count asked for is kept.
  auto asked = manager(1, 40, 7);
  EXPECT_EQ(cable_manager_fingers(*cable_manager_finger(*asked, "finger")), 7u);
}

TEST(CableManager, Refusals) {
  auto fixture = manager(1, 40, 0);
  EXPECT_EQ(cable_manager_finger(*fixture, "face").error().message, "face is not a cable manager finger");
  EXPECT_EQ(cable_manager_finger(*fixture, "numbered").error().message, "a finger names its face");
  EXPECT_EQ(cable_manager_finger(*fixture, "loose").error().message, "nowhere is not a rack panel");
  auto many = manager(1, 40, 1001);
  EXPECT_EQ(cable_manager_finger(*many, "finger").error().message, "1001 is not a count from 0 to 1000");
  // A corner radius of 11 leaves the 16 mm head no neck.
  auto round = manager(1, 40, 0, 11);
  auto finger = cable_manager_finger(*round, "finger");
  ASSERT_TRUE(finger);
  EXPECT_EQ(cable_manager_value(*finger, "hook_room").error().message,
            "hook must be > 0 and leave a neck: got 5 on a 16 head");
  // A tight joint still gives a neck of exactly t and no ramp.
  CableManagerFinger tight = *cable_manager_finger(*fixture, "finger");
  tight.slide_allowance = -0.3;
  auto profile = cable_manager_hook_profile(tight);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->neck_height, 6);
  EXPECT_EQ(profile->ramp, 0);
}

TEST(CableManager, EveryHookOfAFingerEntersItsSlotAndIsCaught) {
  for (double u : {1.0, 2.0, 3.0}) {
    auto fixture = manager(u, 40, 0);
    const CableManagerFinger finger = *cable_manager_finger(*fixture, "finger");
    const HookProfile profile = *cable_manager_hook_profile(finger);
    const double h = finger.field.max_y - finger.field.min_y;
    // The finger's back edge is edge 3 of its strip, run from its top down.
    auto strip = geometry::Polygon::rect(0, 0, 80, h);
    ASSERT_TRUE(strip);
    const std::uint32_t n = cable_manager_fingers(finger);
    for (std::uint32_t i : {0u, n - 1}) {
      auto hooks = rack_manager_finger_hooks(finger, i);
      ASSERT_TRUE(hooks) << hooks.error().message;
      geometry::Polygon grown = *strip;
      for (std::size_t k = hooks->size(); k-- > 0;) {
        const FootSlot& slot = (*hooks)[k];
        // The slot's centre less its asymmetry gives the hook's distance.
        const double top = slot.outline.bounds().max_y;
        const double p = top - (8 + 5 + 0.2 + finger.cut.corner_radius);
        auto next = grow_twist_lock(grown, 3, finger.field.max_y - p, true, profile);
        ASSERT_TRUE(next) << next.error().message;
        grown = *next;
        // Lifted by the slide the 16 mm head passes; dropped, the hook hangs
        // below the slot's floor.
        const double lift = -slot.slide.y;
        EXPECT_GE(p - 8 + lift, slot.outline.bounds().min_y - 1e-9);
        EXPECT_LE(p + 8 + lift, slot.outline.bounds().max_y + 1e-9);
        EXPECT_LT(p - 8, slot.outline.bounds().min_y);
        EXPECT_NEAR(slot.width, 6.2, 1e-12);
      }
      testing::expect_flat_ring(grown, true, "finger " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace kolvo::product
