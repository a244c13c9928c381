/*
 * Checks when two placed copies count as filling the same place, and how a copy gets a
 * right-handed frame. A small board is posed by a frame, and two poses are compared through the
 * points that their outlines and holes land on. The second test feeds its result back into that
 * comparison, so the new frame must still cover the same body.
 */
#include "assembly/same_placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace kolvo::assembly {
namespace same_placement_test {

using geometry::Polygon;
using part::Frame3;
using part::PartGeometry;

std::shared_ptr<const PartGeometry> square(std::vector<Polygon> holes = {}) {
  PartGeometry p("square", Polygon::rect(0, 0, 40, 40).value(), 6);
  p.holes = std::move(holes);
  return std::make_shared<const PartGeometry>(std::move(p));
}

Frame3 moved(double dx) { return Frame3{{dx, 0, 0}}; }

TEST(SamePlacement, ComparesWhereTheKeyPointsLand) {
  const auto plain = square();
  const auto holed = square({Polygon::rect(5, 5, 4, 4).value()});
  // Turning about the centre (20, 20) sends (x, y) to (40 - y, x): the corners land on one
  // another, but the hole at x 5..9 moves to x 31..35.
  const Frame3 quarter = part::turn_placement(Frame3{}, {20, 20, 0}, {0, 0, 1}, std::numbers::pi / 2);
  auto triangle = std::make_shared<const PartGeometry>(
      PartGeometry("tri", Polygon::create({{0, 0}, {40, 0}, {0, 40}}).value(), 6));
  struct Case {
    const char* what;
    CopyPlacement a, b;
    bool same;
  };
  const Case cases[] = {
      {"itself", {plain, Frame3{}}, {plain, Frame3{}}, true},
      {"a square turned about its centre", {plain, Frame3{}}, {plain, quarter}, true},
      {"with an off-centre hole", {holed, Frame3{}}, {holed, quarter}, false},
      {"moved 2e-6", {plain, Frame3{}}, {plain, moved(2e-6)}, false},
      {"moved 5e-7", {plain, Frame3{}}, {plain, moved(5e-7)}, true},
      {"across a cell border", {plain, moved(0.0005)}, {plain, moved(0.00049999)}, true},
      {"other vertex counts", {plain, Frame3{}}, {triangle, Frame3{}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(same_placement(c.a, c.b), c.same);
  }
  // A hole adds one point, not its four corners, so the count is 10.
  EXPECT_EQ(placement_points({holed, Frame3{}}).size(), 2u * (4 + 1));
}

TEST(TurnedOverPlacement, AlwaysRightHanded) {
  const auto p = square();
  // Left-handed, as u × v is +z but w is -z. The 6 mm body spans z 3 down to -3, so an origin at z
  // = -3 with w = +z covers the same span.
  const Frame3 down{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  const PlacedPart up = turned_over_placement({p, down}, "side_1");
  EXPECT_EQ(up.name, "side_1");
  EXPECT_EQ(up.part.get(), p.get());
  EXPECT_EQ(up.frame, (Frame3{{1, 2, -3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_TRUE(same_placement({p, down}, {p, up.frame}));

  const Frame3 right{{1, 2, 3}};
  EXPECT_EQ(turned_over_placement({p, right}, "a").frame, right);
  // A NaN axis counts as not right-handed, so w is flipped instead of kept.
  Frame3 nan = right;
  nan.u[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(turned_over_placement({p, nan}, "a").frame.w, (part::Vec3{0, 0, -1}));
}

}  // namespace
}  // namespace kolvo::assembly
