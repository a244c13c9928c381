/*
 * Measures the pictograms at known frames, given as centre x, centre y and size, and compares
 * boxes, areas and ring counts with values worked out by hand. Most tests use size 1 about the
 * origin, so the numbers are the pictogram's own proportions; one test then checks that moving and
 * scaling the frame carries over exactly.
 */
#include "mark/sign/pictograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mark/sign/tests/sign_test_support.h"

namespace kolvo::mark {
namespace pictograms_test {

using geometry::PolygonSet;

// Reports a failure with its message and goes on with an empty set.
PolygonSet drawn(SymbolKind kind, SymbolFrame frame) {
  auto set = symbol_pictogram(kind, frame);
  EXPECT_TRUE(set.has_value()) << (set ? "" : set.error().message);
  return set ? std::move(set).value() : PolygonSet();
}

// Counts only counter-clockwise rings, the separate dark pieces. The size of the set would count
// holes as well.
std::size_t outer_rings(const PolygonSet& set) {
  std::size_t n = 0;
  for (const auto& ring : set.polygons()) n += ring.signed_area() > 0.0 ? 1 : 0;
  return n;
}

TEST(SymbolPictogram, NoneIsEmptyWhateverTheFrame) {
  EXPECT_TRUE(drawn(SymbolKind::None, {0, 0, 1}).empty());
  // A negative size is accepted here, although the other kinds but Electricity fail even at size
  // 0.
  EXPECT_TRUE(drawn(SymbolKind::None, {5, 5, -3}).empty());
}

TEST(SymbolPictogram, ExclamationBarAndDot) {
  const PolygonSet set = drawn(SymbolKind::Exclamation, {0, 0, 10});
  ASSERT_EQ(set.size(), 2u);
  // The order of the two rings is not relied on. The bar reaches above the centre and the dot ends
  // at -2.7, so the top edge tells them apart.
  const auto bar = set.polygons()[0].bounds().max_y > 0 ? set.polygons()[0] : set.polygons()[1];
  const auto dot = set.polygons()[0].bounds().max_y > 0 ? set.polygons()[1] : set.polygons()[0];
  EXPECT_NEAR(bar.bounds().min_y, -1.4, 1e-9);
  EXPECT_NEAR(bar.bounds().max_y, 4.8, 1e-9);
  EXPECT_NEAR(bar.bounds().max_x - bar.bounds().min_x, 1.6, 1e-9);
  EXPECT_TRUE(bar.has_arcs());  // corners of radius 0.6
  // The full rectangle 1.6 × 6.2 = 9.92 less what four corners of radius 0.6 cut away, (4 - π) ·
  // 0.36 ≈ 0.309, leaves about 9.611.
  EXPECT_NEAR(bar.signed_area(), 1.6 * 6.2 - (4 - std::numbers::pi) * 0.36, 1e-6);
  EXPECT_NEAR(dot.bounds().min_y, -4.7, 1e-9);
  EXPECT_NEAR(dot.bounds().max_y, -2.7, 1e-9);
  // The dot is 2 high, from -4.7 to -2.7, so its radius is 1 and its area π.
  EXPECT_NEAR(dot.signed_area(), std::numbers::pi, 1e-6);
}

TEST(SymbolPictogram, LaserSpansFromItsLongestRayToTheBeamEnd) {
  const PolygonSet set = drawn(SymbolKind::LaserBeam, {0, 0, 1});
  // One outer ring means that the rays and the beam have been merged into a single piece.
  ASSERT_EQ(outer_rings(set), 1u);
  EXPECT_NEAR(set.bounds().min_x, -0.6, 1e-9);
  EXPECT_NEAR(set.bounds().max_x, 0.5, 1e-9);
  // The highest and lowest points are the long rays' tips at 60° and 240°.
  EXPECT_NEAR(set.bounds().max_y, 0.4 * std::sin(std::numbers::pi / 3), 1e-9);
  EXPECT_NEAR(set.bounds().min_y, -0.4 * std::sin(std::numbers::pi / 3), 1e-9);
}

TEST(SymbolPictogram, RingCountsAndReach) {
  EXPECT_EQ(drawn(SymbolKind::Electricity, {0, 0, 1}).size(), 1u);
  const PolygonSet eye = drawn(SymbolKind::EyeProtection, {0, 0, 1});
  EXPECT_EQ(outer_rings(eye), 2u);
  const PolygonSet cross = drawn(SymbolKind::FirstAid, {0, 0, 1});
  ASSERT_EQ(cross.size(), 1u);
  // A plain cross has 12 corners; more would mean leftover points where its two bars were joined.
  EXPECT_EQ(cross.polygons()[0].size(), 12u);
  EXPECT_FALSE(cross.polygons()[0].has_arcs());
  // Two bars of 0.8 × 0.26 share a centre square of 0.26 × 0.26, which must count once: 0.416 -
  // 0.0676 = 0.3484.
  EXPECT_NEAR(test::area_of(cross.polygons()), 2 * 0.26 * 0.8 - 0.26 * 0.26, 1e-9);
  const PolygonSet hand = drawn(SymbolKind::Hand, {0, 0, 1});
  EXPECT_EQ(outer_rings(hand), 1u);
  EXPECT_NEAR(hand.bounds().max_y, 0.45, 1e-9);
  EXPECT_NEAR(hand.bounds().min_y, -0.46, 1e-9);
}

TEST(SymbolPictogram, FollowsItsFrame) {
  for (SymbolKind kind : {SymbolKind::Exclamation, SymbolKind::LaserBeam, SymbolKind::Electricity, SymbolKind::Hand,
                          SymbolKind::EyeProtection, SymbolKind::FirstAid}) {
    const PolygonSet one = drawn(kind, {0, 0, 1});
    const PolygonSet two = drawn(kind, {3, -2, 2});
    // Twice the size gives four times the area. Edges follow centre + size × edge at size 1: the
    // laser's left end at -0.6 moves to 3 - 1.2 = 1.8.
    EXPECT_NEAR(test::area_of(two.polygons()), 4 * test::area_of(one.polygons()), 1e-6) << int(kind);
    EXPECT_NEAR(two.bounds().min_x, 3 + 2 * one.bounds().min_x, 1e-9) << int(kind);
    EXPECT_NEAR(two.bounds().max_y, -2 + 2 * one.bounds().max_y, 1e-9) << int(kind);
  }
}

TEST(SymbolPictogram, AFlatFrameFailsAtTheFirstPiece) {
  for (SymbolKind kind :
       {SymbolKind::Exclamation, SymbolKind::LaserBeam, SymbolKind::Hand, SymbolKind::EyeProtection, SymbolKind::FirstAid}) {
    auto set = symbol_pictogram(kind, {0, 0, 0});
    ASSERT_FALSE(set.has_value()) << int(kind);
    EXPECT_FALSE(set.error().message.empty());
  }
  // Electricity is left out of the loop because at size 0 it returns a value and not a failure.
  EXPECT_TRUE(symbol_pictogram(SymbolKind::Electricity, {0, 0, 0}).has_value());
}

}  // namespace
}  // namespace kolvo::mark
