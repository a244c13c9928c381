// Faces wound outward from a centre, and tetrahedra that the solid builder
// accepts for any non-degenerate corners in either winding.

#include "product/builders/checks/hardware_solids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace kolvo::product {
namespace hardware_solids_test {

using formats::Face;
using formats::Rgb;
using formats::Vec3;

// Six times the volume the faces enclose (divergence theorem over fans):
// positive exactly when every face is wound outward.
double six_volume(const std::vector<Face>& faces) {
  double sum = 0;
  for (const Face& f : faces) {
    for (std::size_t i = 1; i + 1 < f.size(); ++i) sum += dot(f[0], cross(f[i], f[i + 1]));
  }
  return sum;
}

TEST(FaceOutward, WindsAwayFromTheCentre) {
  const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0}, p3{0, 0, 1};
  const Vec3 c{0.25, 0.25, 0.25};
  EXPECT_EQ(face_outward({p0, p1, p2}, c), (Face{p2, p1, p0}));
  EXPECT_EQ(face_outward({p1, p2, p3}, c), (Face{p1, p2, p3}));
  for (const Face& face : {Face{p0, p1, p2}, Face{p0, p2, p3}, Face{p0, p3, p1}, Face{p1, p2, p3}}) {
    const Face out = face_outward(face, c);
    const Vec3 n = cross(out[1] - out[0], out[2] - out[0]);
    EXPECT_GT(dot(n, out[0] - c), 0);
  }
  // The first corner at the centre: the product is 0 and the order stays.
  EXPECT_EQ(face_outward({c, p1, p2}, c), (Face{c, p1, p2}));
  // A NaN corner gives a NaN product: the order stays too.
  const Face with_nan = face_outward({p0, p1, {std::nan(""), 0, 0}}, c);
  ASSERT_EQ(with_nan.size(), 3u);
  EXPECT_EQ(with_nan[0], p0);
  EXPECT_EQ(with_nan[1], p1);
  // A five-corner face wound towards the centre comes back fully reversed.
  const Face pentagon{{0, 0, 1}, {0, 2, 1}, {1, 3, 1}, {2, 2, 1}, {2, 0, 1}};  // clockwise seen from above
  EXPECT_EQ(face_outward(pentagon, {1, 1, 0}), (Face{{2, 0, 1}, {2, 2, 1}, {1, 3, 1}, {0, 2, 1}, {0, 0, 1}}));
  EXPECT_EQ(face_outward(pentagon, {1, 1, 2}), pentagon);
  // Too few corners to have a winding: returned as they are.
  EXPECT_EQ(face_outward({p0, p1}, c), (Face{p0, p1}));
  EXPECT_EQ(face_outward({}, c), Face{});
}

TEST(TetrahedronSolid, ClosesForAnyNonDegenerateCorners) {
  std::mt19937 random(47);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  const auto point = [&] { return Vec3{coordinate(random), coordinate(random), coordinate(random)}; };
  int built = 0;
  while (built < 200) {
    const Vec3 p0 = point(), p1 = point(), p2 = point(), p3 = point();
    const double det = dot(p1 - p0, cross(p2 - p0, p3 - p0));
    if (std::fabs(det) < 100) continue;  // nearly flat: not what this test is about
    ++built;
    // Either winding: p1 and p2 swapped turns the corners the other way.
    for (const bool swapped : {false, true}) {
      const Rgb colour{0.5, 0.25, 1};
      auto solid = swapped ? tetrahedron_solid(p0, p2, p1, p3, colour) : tetrahedron_solid(p0, p1, p2, p3, colour);
      ASSERT_TRUE(solid) << solid.error().message;
      ASSERT_TRUE(solid->faceted());
      EXPECT_EQ(solid->colour, colour);
      const std::vector<Face>& faces = solid->faceted()->faces;
      ASSERT_EQ(faces.size(), 4u);
      EXPECT_NEAR(six_volume(faces), std::fabs(det), 1e-9 * std::fabs(det) + 1e-6);
    }
  }
}

TEST(TetrahedronSolid, DegenerateCornersFailWithTheBuildersMessage) {
  const Rgb grey{0.5, 0.5, 0.5};
  const auto error_of = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    auto solid = tetrahedron_solid(p0, p1, p2, p3, grey);
    return solid ? std::string("ok") : solid.error().message;
  };
  const std::string flat = error_of({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  EXPECT_EQ(flat.rfind("invalid argument: the faces do not close the solid at the edge ", 0), 0u) << flat;
  const std::string repeated = error_of({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(repeated.rfind("invalid argument: a face repeats a corner: ", 0), 0u) << repeated;
  const std::string nan = error_of({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, std::nan("")});
  EXPECT_EQ(nan.rfind("invalid argument: ", 0), 0u) << nan;
}

}  // namespace
}  // namespace kolvo::product
