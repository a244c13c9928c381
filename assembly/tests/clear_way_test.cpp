/*
 * Tests the sweep that moves named pieces away from others in small steps and tells whether the
 * way is clear, along with the name, centroid, sample count and text helpers beside it. The sweep
 * asks a poser callback for the poses at each distance, so two tests wrap the usual poser to
 * record or count the samples without changing the outcome. A blocked way is a successful result
 * whose clear flag is false, while an error means the sweep could not be made. The bending test
 * calls its function directly and compares it with bends of a known share.
 */
#include "assembly/clear_way.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assembly/tests/planner_fixtures.h"

namespace kolvo::assembly {
namespace clear_way_test {

using namespace fixtures;

// The first number is the reach of 30 mm and the second the sampling step of 1.5 mm; the travels
// and sample counts expected below follow from these two.
const MotionLengths kLengths{30, 1.5, 0.2};

TEST(ClearWay, BaseNamesCutAtTheFirstFreeMarker) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"lid~free", "lid"}, {"lid~free1", "lid"}, {"lid", "lid"}, {"~free", ""}, {"a~free~free", "a"}};
  for (const auto& c : cases) EXPECT_EQ(base_name(c.name), c.base) << c.name;
  const std::vector<PlacedPart> poses{board("lid", Polygon::rect(0, 0, 1, 1).value(), 1),
                                      board("lid~free", Polygon::rect(0, 0, 1, 1).value(), 1),
                                      board("lidded", Polygon::rect(0, 0, 1, 1).value(), 1)};
  // Names match by their whole base, so the freed piece of the lid is found and "lidded" is not,
  // though it begins with the same letters.
  EXPECT_EQ(scene_names_in(poses, {"lid"}), (NameSet{"lid", "lid~free"}));
}

TEST(ClearWay, CentroidOfNamedPieces) {
  const std::vector<PlacedPart> poses = wall_on_base();
  // The mean of the two pieces' centres, each counting the same whatever its size: in z, (1.5 +
  // 28) / 2 = 14.75.
  const Vec3 c = names_centroid(poses, {"base", "wall"});
  EXPECT_NEAR(c[0], 50, 1e-12);
  EXPECT_NEAR(c[1], (50 + 50) / 2.0, 1e-12);
  EXPECT_NEAR(c[2], (1.5 + 28) / 2.0, 1e-12);
  // With no piece of that name the result is the origin, not a division by a count of zero.
  EXPECT_EQ(names_centroid(poses, {"lid"}), (Vec3{0, 0, 0}));
}

TEST(ClearWay, AWallOnABaseLeavesUpwardsOnlyAndFaceToFaceIsClear) {
  const std::vector<PlacedPart> poses = wall_on_base();
  auto up = sweep_clear_way(kLengths, poses, {"wall"}, {"base"}, {0, 0, 1}, shift_poser());
  ASSERT_TRUE(up) << up.error().message;
  EXPECT_TRUE(up->clear);
  // The wall's box touches the base's only after d ≥ reach ends the sweep
  // (boxes meeting face to face do not overlap), at the first sample past 30.
  EXPECT_GE(up->travel, 30.0);
  // The sweep ends at a sample, not at the exact reach, so it may overshoot by less than one step
  // of 1.5 mm.
  EXPECT_LT(up->travel, 31.5);
  auto down = sweep_clear_way(kLengths, poses, {"wall"}, {"base"}, {0, 0, -1}, shift_poser());
  ASSERT_TRUE(down);
  EXPECT_FALSE(down->clear);
  // Sliding across the base stays on it for 100 mm, but touching is not overlapping.
  auto across = sweep_clear_way(kLengths, poses, {"wall"}, {"base"}, {1, 0, 0}, shift_poser());
  ASSERT_TRUE(across);
  EXPECT_TRUE(across->clear);
}

TEST(ClearWay, EverySampleIsTakenWhileTheBoxesOverlap) {
  // A square in the notch of an L: the boxes overlap, the pieces do not, and
  // the square never moves, so every sample up to the whole travel is tested.
  const Polygon l = Polygon::create({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 44}, {0, 44}}).value();
  const std::vector<PlacedPart> poses{board("l", l, 8), board("sq", Polygon::rect(20, 20, 10, 10).value(), 8)};
  std::vector<double> samples;
  // Records each distance and hands the call on to the usual poser, so the sweep runs as it would
  // without the recording.
  const ShiftPoser counting = [&](std::span<const PlacedPart> p, const NameSet& m, const Vec3& dir, double d) {
    samples.push_back(d);
    return shift_poser()(p, m, dir, d);
  };
  auto way = sweep_clear_way(kLengths, poses, {"sq"}, {"l"}, {0, 0, 0}, counting);
  ASSERT_TRUE(way) << way.error().message;
  // The longest travel is the reach plus the diagonals of both boxes. The L's box of 40 x 44 x 8
  // has a diagonal of exactly 60, the square's of 10 x 10 x 8 about 16.25, which gives about
  // 106.25 mm.
  const double total = 30 + 60 + std::sqrt(100 + 100 + 64.0);
  EXPECT_TRUE(way->clear);
  EXPECT_DOUBLE_EQ(way->travel, total);
  // 106.25 / 1.5 is about 70.8, rounded up to 71 intervals; both ends are sampled, hence one more,
  // 72.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::ceil(total / 1.5)) + 1);
  EXPECT_EQ(samples.front(), 0.0);
  EXPECT_DOUBLE_EQ(samples.back(), total);
}

TEST(ClearWay, SampleCountsAndTheirCap) {
  // The count is of intervals, rounded up: 130 / 1.5 is about 86.7, so 87. An endless step, a
  // length that is not a number and a negative length all give 0.
  EXPECT_EQ(sweep_sample_count(130, 1.5).value(), 87);
  EXPECT_EQ(sweep_sample_count(30, std::numeric_limits<double>::infinity()).value(), 0);
  EXPECT_EQ(sweep_sample_count(std::numeric_limits<double>::quiet_NaN(), 1).value(), 0);
  EXPECT_EQ(sweep_sample_count(-5, 1).value(), 0);
  EXPECT_EQ(sweep_sample_count(100000, 1).value(), 100000);
  // The cap of 100000 is itself allowed, as the line above shows. A step of 0.99999 needs just
  // over 100001 intervals and is refused, as is a step of zero.
  for (const double step : {0.0, 1e-300, 0.99999}) {
    auto n = sweep_sample_count(100000, step);
    ASSERT_FALSE(n) << step;
    // Not blocked means a fault of the input, which a caller must not take for a piece that cannot
    // get out.
    EXPECT_FALSE(n.error().blocked);
  }
  EXPECT_EQ(sweep_sample_count(130, 0).error().message,
            "a way in of 130 mm in steps of 0 mm needs more than 100000 samples");
  // A zero-thickness board makes the step 0: the sweep fails, not blocked.
  auto way = sweep_clear_way({30, 0, 0.2}, wall_on_base(), {"wall"}, {"base"}, {0, 0, 1}, shift_poser());
  ASSERT_FALSE(way);
  EXPECT_FALSE(way.error().blocked);
}

TEST(ClearWay, NoPosesTakeOneSampleAndEndClearAtReach) {
  int calls = 0;
  const ShiftPoser counting = [&](std::span<const PlacedPart> p, const NameSet& m, const Vec3& dir, double d) {
    ++calls;
    // The endless step leaves no intervals, and the single sample comes at a distance that is not
    // a number, so a poser has to bear one. The travel reported below is still the plain reach.
    EXPECT_TRUE(std::isnan(d));
    return shift_poser()(p, m, dir, d);
  };
  auto way = sweep_clear_way({30, std::numeric_limits<double>::infinity(), 0.2}, {}, {"a"}, {"b"}, {0, 0, 1},
                             counting);
  ASSERT_TRUE(way);
  EXPECT_TRUE(way->clear);
  EXPECT_EQ(way->travel, 30.0);
  EXPECT_EQ(calls, 1);
}

TEST(ClearWay, ShiftAndBendBendsTaggedMembersLessAsTheyTravel) {
  const std::vector<PlacedPart> poses{board("lid", Polygon::rect(0, 0, 100, 20).value(), 3)};
  // The bend runs from x = 40 to x = 100, a length of 60 mm, and the travel at which it eases is
  // measured against that length.
  BentMember m{"lid", Polygon::rect(40, 0, 60, 20).value(), "rail", {40, 10}, {100, 10}, 3, 10, 0, false};
  const auto free_frame = [&](double d) {
    auto posed = shift_and_bend(poses, std::vector<BentMember>{m, m}, {}, {0, 0, 1}, d);
    EXPECT_TRUE(posed);
    EXPECT_EQ(posed->size(), 2u);  // the repeated member is bent once
    return posed->back().frame;
  };
  auto full = bend_placed_parts(poses, std::vector<MemberBend>{{m, 1.0}});
  ASSERT_TRUE(full);
  EXPECT_EQ(free_frame(0), full->back().frame);
  // Before the start of the travel the bend stays full; it does not grow beyond it.
  EXPECT_EQ(free_frame(-5), full->back().frame);
  auto half = bend_placed_parts(poses, std::vector<MemberBend>{{m, 0.5}});
  // After 0.85 x 60 = 51 mm of travel half the bend is left. The frames are compared exactly, so
  // the share must come out as 0.5 without rounding.
  EXPECT_EQ(free_frame(0.85 * 60), half->back().frame);
}

TEST(ClearWay, DirectionsReadAsVec3Text) {
  // Whole numbers keep their ".0", minus zero keeps its sign, and very small or large values are
  // written with an exponent.
  EXPECT_EQ(vec3_text({0, 0, 1}), "Vec3 { x: 0.0, y: 0.0, z: 1.0 }");
  EXPECT_EQ(vec3_text({-0.0, 6.123233995736766e-17, 2.5e16}),
            "Vec3 { x: -0.0, y: 6.123233995736766e-17, z: 2.5e16 }");
}

}  // namespace
}  // namespace kolvo::assembly
