#include "geometry/clipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>

#include "geometry/clip_engine.h"
#include "geometry/tests/clip_checks.h"
#include "geometry/tests/clip_exact.h"
#include "tests/support/clip_reference.h"

namespace kolvo::geometry {
namespace clipper_test {

using namespace testing;
constexpr double kPi = 3.14159265358979323846;

TEST(ClipBasics, SingleSquareEitherOrientation) {
  for (bool reverse : {false, true}) {
    Polygon sq = rect(0, 0, 2, 2);
    if (reverse) sq = sq.reversed();
    ClipRun r = clip({sq}, {}, ClipOp::Union);
    expect_valid(r.result, r.succeeded);
    ASSERT_EQ(r.result.size(), 1u);
    EXPECT_EQ(r.result.polygons()[0].size(), 4u);
    EXPECT_NEAR(r.result.polygons()[0].signed_area(), 4.0, 1e-12);
  }
}


// Expected area and ring count for each fixture; every result also passes the
// shared invariant checks.
TEST(ClipBasics, FixturesWithKnownAnswers) {
  struct Case {
    const char* name;
    std::vector<Polygon> subject;
    std::vector<Polygon> clip;
    ClipOp op;
    FillRule fill;
    double area;
    std::size_t rings;
  };
  Polygon big = rect(0, 0, 10, 10);
  Polygon small = rect(3, 3, 2, 2);
  Case cases[] = {
      {"shared edge union", {rect(0, 0, 2, 2), rect(2, 0, 2, 2)}, {}, ClipOp::Union, FillRule::NonZero, 8, 1},
      {"shared edge union as clip", {rect(0, 0, 2, 2)}, {rect(2, 0, 2, 2)}, ClipOp::Union, FillRule::NonZero, 8, 1},
      {"nested same orientation NonZero", {big, small}, {}, ClipOp::Union, FillRule::NonZero, 100, 1},
      {"nested opposite orientation NonZero", {big, small.reversed()}, {}, ClipOp::Union, FillRule::NonZero, 96, 2},
      {"nested EvenOdd", {big, small}, {}, ClipOp::Union, FillRule::EvenOdd, 96, 2},
      {"nested EvenOdd reversed", {big, small.reversed()}, {}, ClipOp::Union, FillRule::EvenOdd, 96, 2},
      {"clip covers subject", {small}, {big}, ClipOp::Difference, FillRule::NonZero, 0, 0},
      {"hole punched", {big}, {small}, ClipOp::Difference, FillRule::NonZero, 96, 2},
      {"overlap intersection", {rect(0, 0, 4, 4)}, {rect(2, 2, 4, 4)}, ClipOp::Intersection, FillRule::NonZero, 4, 1},
      {"overlap union", {rect(0, 0, 4, 4)}, {rect(2, 2, 4, 4)}, ClipOp::Union, FillRule::NonZero, 28, 1},
      {"overlap difference", {rect(0, 0, 4, 4)}, {rect(2, 2, 4, 4)}, ClipOp::Difference, FillRule::NonZero, 12, 1},
      {"overlap xor", {rect(0, 0, 4, 4)}, {rect(2, 2, 4, 4)}, ClipOp::Xor, FillRule::NonZero, 24, 2},
      {"double copy EvenOdd cancels", {rect(0, 0, 4, 4), rect(0, 0, 4, 4)}, {}, ClipOp::Union, FillRule::EvenOdd, 0, 0},
      {"double copy NonZero stays", {rect(0, 0, 4, 4), rect(0, 0, 4, 4)}, {}, ClipOp::Union, FillRule::NonZero, 16, 1},
      {"Positive ignores clockwise", {rect(0, 0, 4, 4).reversed()}, {}, ClipOp::Union, FillRule::Positive, 0, 0},
      {"Negative takes clockwise", {rect(0, 0, 4, 4).reversed()}, {}, ClipOp::Union, FillRule::Negative, 16, 1},
      {"touching corners", {rect(0, 0, 2, 2), rect(2, 2, 2, 2)}, {}, ClipOp::Union, FillRule::NonZero, 8, 2},
      {"disjoint intersection", {rect(0, 0, 1, 1)}, {rect(5, 5, 1, 1)}, ClipOp::Intersection, FillRule::NonZero, 0, 0},
      {"triangle through square", {ring({{-1, 1}, {5, -1}, {5, 3}})}, {rect(0, 0, 4, 2)}, ClipOp::Intersection,
       FillRule::NonZero, 0, 1},
      {"collinear partial edges", {rect(0, 0, 4, 2)}, {rect(1, 0, 2, 3)}, ClipOp::Union, FillRule::NonZero, 10, 1},
      {"flat ring ignored", {ring({{0, 0}, {5, 1e-10}, {9, 0}}), rect(0, 0, 1, 1)}, {}, ClipOp::Union,
       FillRule::NonZero, 1, 1},
      {"one mm hole survives union", {rect(0, 0, 100, 100), rect(50, 0, 60, 100)}, {rect(10, 10, 1, 1)},
       ClipOp::Difference, FillRule::NonZero, 110 * 100 - 1, 2},
  };
  // triangle through square: area by hand
  cases[18].area = -1;
  for (Case& c : cases) {
    ClipRun r = clip(c.subject, c.clip, c.op, c.fill);
    expect_valid(r.result, r.succeeded, c.name);
    if (c.area >= 0) {
      EXPECT_NEAR(area(r.result), c.area, 1e-9) << c.name;
    }
    EXPECT_EQ(r.result.size(), c.rings) << c.name;
  }
}

// Collinear and touching lattice edges, and an edge passing 1.5e-16 from a
// vertex. Reference areas from Clipper 1 and Boost.Geometry.
TEST(ClipBasics, LatticeAndNearVertexReproducers) {
  struct Case {
    const char* name;
    std::vector<Polygon> subject;
    std::vector<Polygon> clip;
    ClipOp op;
    double area;
  };
  const Case cases[] = {
      {"clip rings only, collinear edges at y = 2",
       {},
       {ring({{2, 2}, {6, 2}, {5, 4}, {5, 3}}), ring({{4, 2}, {6, 4}, {4, 1}})},
       ClipOp::Union,
       33.0 / 14},
      {"self-crossing subject, touching triangle",
       {ring({{3, 2}, {1, 3}, {3, 0}}), ring({{0, 1}, {2, 3}, {0, 3}, {2, 0}})},
       {ring({{2, 1}, {1, 2}, {3, 3}})},
       ClipOp::Union,
       2143.0 / 420},
      {"lattice rings with many collinear edges",
       {ring({{3, -2}, {2, -1}, {1, -1}, {0, 1}, {-1, 1}, {-2, 2}, {-3, 1}, {-6, 0}, {-6, -1}, {3, -5}})},
       {ring({{4, 4}, {4, 6}, {2, 5}, {1, 6}, {1, 7}, {0, 4}, {1, 8}, {0, 5}, {-3, 6}, {-2, 5}, {-5, 0}, {-1, 2},
              {-3, 0}, {0, -1}, {4, -1}, {1, 3}})},
       ClipOp::Intersection,
       5.875},
      {"edge 1.5e-16 from a vertex",
       {ring({{4.0344568854053412e-16, 6.588768105570173},
              {-2.9998061459324128, 2.9998061459324132},
              {-7.6356464867236014, 9.3509700293867914e-16},
              {-5.8859077728789808, -5.885907772878979}})},
       {ring({{-7.0035705976268474, 4.9117740720248388},
              {-8.9968759359436525, -1.3112865753088903},
              {-0.46973043600629172, 4.8185928799836573}})},
       ClipOp::Intersection,
       1.6096544631318381},
  };
  for (const Case& c : cases) {
    ClipRun r = clip(c.subject, c.clip, c.op);
    expect_valid(r.result, r.succeeded, c.name);
    EXPECT_EQ(result_problem(r.result), "") << c.name;
    EXPECT_NEAR(area(r.result), c.area, 1e-9) << c.name;
  }
}

// Disagreements of the long differential run, reduced to the rings that show
// them: each result must be valid in Boost's sense with the slab reference's
// area. In the last Clipper 1 is wrong (28); Boost.Geometry, folding each
// role's rings by symmetric difference, also gives 26.
TEST(ClipBasics, DifferentialDisagreementsStayMended) {
  struct Case {
    const char* name;
    std::vector<Polygon> subject;
    std::vector<Polygon> clip;
    ClipOp op;
    FillRule fill;
  };
  const Case cases[] = {
      {"xor: a vertex on its own ring's edge",
       {ring({{0.003, 0}, {0, -0.001}, {-0.004, 0}, {-0.004, -0.001}, {-0.002, -0.001}, {0, -0.003}, {0, -0.005},
              {0.002, -0.006}, {0.005, -0.004}, {0.005, -0.001}})},
       {ring({{0.007, 0.001}, {0.002, 0.001}, {0.002, 0.002}, {-0.001, 0.003}, {-0.002, 0}, {-0.003, -0.002},
              {-0.004, -0.003}, {-0.001, -0.004}, {0, -0.004}, {-0.001, -0.006}, {0.002, -0.004}, {0.004, -0.004},
              {0.007, -0.003}})},
       ClipOp::Xor, FillRule::NonZero},
      {"crossing points a rounding apart around a hole",
       {ring({{-5e-05, -4e-05}, {-1e-05, -2e-05}, {-9e-05, -2e-05}}), ring({{-7e-05, -4e-05}, {-3e-05, 0}, {-0.00011, 0}}),
        ring({{-6e-05, -4e-05}, {-6e-05, -1e-05}, {-5e-05, -1e-05}, {-5e-05, -4e-05}})},
       {},
       ClipOp::Union, FillRule::NonZero},
      {"positive fill over squares sharing level edges",
       {ring({{0.001, 0.007}, {0.001, 0.008}, {0.004, 0.008}, {0.004, 0.007}}),
        ring({{0.001, 0.004}, {0.003, 0.004}, {0.003, 0.007}, {0.001, 0.007}}),
        ring({{0.001, 0.007}, {0.004, 0.007}, {0.004, 0.01}, {0.001, 0.01}})},
       {ring({{0.002, 0.005}, {0.003, 0.005}, {0.002, 0.008}})},
       ClipOp::Intersection, FillRule::Positive},
      {"float stars at 1e-5: edges passing close are not one edge",
       {ring({{3.3383095539819066e-05, -7.4904102576105275e-06}, {1.9965584929120533e-05, 9.9003244099373866e-06},
              {-8.1658337233765733e-06, 3.9272542803256687e-05}, {-2.566805215690165e-05, 3.3542013167014013e-05},
              {-2.0939762434102851e-06, -5.3964400884140161e-05}, {2.1723346122536687e-05, -2.4512706133738235e-05}})},
       {ring({{2.3623110075541968e-05, 2.5031055299543669e-05}, {2.7686819109071764e-05, 3.3248826370886322e-05},
              {-1.0653423374941702e-05, 2.7721694456927678e-05}, {-1.1968790828777965e-05, 2.7952979600666402e-05},
              {-6.7927789002721031e-06, 4.1360885072997765e-05}, {-5.6289650152944452e-06, 4.6777488284101618e-05},
              {-7.734413277384302e-06, 4.614774471397109e-05}, {-2.1957192425682634e-05, 5.4698229841372135e-05},
              {-4.1693370509630445e-05, 4.8281494139118872e-05}, {-5.0635582572144089e-05, 5.5689907670008804e-05},
              {-6.6277447117510729e-05, 4.9092113682030095e-05}, {-5.6357007266720811e-05, 1.8152892946019384e-05},
              {-6.9824670504579702e-05, 1.0539314185740867e-05}, {-5.8050118071848849e-05, -4.4535090448423234e-06},
              {-5.8988676143736735e-05, -1.6091958920372132e-05}})},
       ClipOp::Intersection, FillRule::EvenOdd},
      {"even-odd xor over coincident squares (Clipper 1 gives 28)",
       {ring({{1, 6}, {5, 6}, {1, 10}}), ring({{1, 5}, {5, 5}, {5, 9}, {1, 9}}), ring({{1, 8}, {1, 9}, {3, 9}, {3, 8}}),
        ring({{-2, 5}, {-2, 7}, {2, 7}, {2, 5}})},
       {ring({{1, 5}, {1, 9}, {5, 9}, {5, 5}}), ring({{-2, 7}, {2, 7}, {2, 11}, {-2, 11}})},
       ClipOp::Xor, FillRule::EvenOdd},
      {"steps the tolerance high at 1e6: level runs end there",
       {ring({{3000000, 2000000}, {-0, -1000000}, {-1000000, -1000000}, {-1000000, -999999.99999999895},
             {0, -7000000}, {0, -6999999.9999999991}, {2000000, -8000000}, {4000000, -7000000},
             {4000000.0000000009, -7000000}})},
       {ring({{4000000, 3000000}, {4000000, 3000000.0000000009}, {4000000, 5000000}, {3000000, 6000000},
             {3000000.0000000009, 6000000}, {4000000, 7000000}, {4000000, 7000000.0000000009}, {-1000000, 5000000},
             {-1000000, 6000000}, {-999999.99999999895, 6000000}, {-2000000, 7000000}, {-3000000, 5000000},
             {-3000000, 3000000}, {-2000000, 3000000}, {-1999999.9999999991, 3000000}, {-3000000, -1000000},
             {-3000000, -999999.99999999895}, {-1000000, 1000000}, {-1000000, 1000000.000000001}, {-1000000, -0},
             {-1000000, 1.0000000000000001e-09}, {1000000, -0}, {1000000, 1.0000000000000001e-09}, {2000000, -0}})},
       ClipOp::Difference, FillRule::NonZero},
      {"steps the tolerance high at 1e-3: the sweep ends cleanly",
       {ring({{-0.001, 0.0070000000000000001}, {-0.002, 0.0060000000000000001},
             {-0.0019999990000000001, 0.0060000000000000001}, {-0.002, 0.0040000000000000001},
             {-0.0030000000000000001, 0.0040000000000000001}, {-0.0029999990000000002, 0.0040000000000000001},
             {-0.001, 0.0030000000000000001}, {-0.001, 0.003000001}, {-0.0040000000000000001, 0.0030000000000000001},
             {-0.0040000000000000001, 0.003000001}, {-0.001, 0}, {-0.00099999900000000011, 0},
             {0.001, -0.0030000000000000001}, {0.002, -0}, {0.0020000009999999999, -0},
             {0.0030000000000000001, -0.001}, {0.0030000000000000001, -0.00099999900000000011},
             {0.0050000000000000001, 0.001}, {0.0050000010000000004, 0.001}, {0.0060000000000000001, 0.002},
             {0.0060000010000000005, 0.002}, {0.002, 0.0030000000000000001}, {0.002, 0.003000001}})},
       {ring({{-0.001, 0.0070000000000000001}, {-0.001, 0.0070000010000000005},
             {-0.0030000000000000001, 0.0050000000000000001}, {-0.0040000000000000001, 0.001},
             {-0.0039999989999999997, 0.001}, {-0.0030000000000000001, 0},
             {-0.0030000000000000001, 1.0000000000000001e-09}, {-0, -0}, {-0, 1.0000000000000001e-09}, {0.002, 0},
             {0.001, 0.002}, {0.0010000009999999999, 0.002}})},
       ClipOp::Union, FillRule::NonZero},
      {"a ring touching itself at 1e6: the loop cut off there is kept",
       {ring({{-4e6, -5e6}, {0, -5e6}, {-6e6, 1e6}, {5e6, -6e6}, {0, -6e6}, {-2e6, 5e6}})},
       {ring({{6e6, -2e6}, {-2e6, -6e6}, {-5e6, -6e6}})},
       ClipOp::Intersection, FillRule::Negative},
      {"float stars at 1e-5: a corner with legs of 5 nm is no spike",
       {ring({{-6.7930251911130344e-06, -7.923641786420095e-06}, {2.9470963518334617e-05, 1.2829330328491069e-05},
              {-1.2509986700119762e-05, 9.253585469421944e-07}, {-2.776634411735567e-05, 9.293376540417269e-06},
              {-4.304961765026675e-05, 1.971166524949573e-05}, {-4.5128945298669696e-05, -3.106560729100377e-05},
              {-2.9523788267712594e-05, -3.269659076059938e-05}, {2.288133991718622e-05, -3.8176854856099084e-05},
              {1.7445861336258533e-05, -1.577669849299533e-05}})},
       {ring({{-1.920741987850805e-05, 3.190679234136419e-05}, {-5.814721961761229e-05, -5.581007011224004e-06},
              {-4.324568969423732e-05, -2.7896958699450798e-05}, {-1.766763324080368e-05, -7.285260675104658e-05},
              {9.480257418450465e-06, -6.0095935995010156e-05}})},
       ClipOp::Intersection, FillRule::NonZero},
      {"vertices 1e-9 apart: a corner with legs of 1.3 and 2.8 nm is no spike",
       {ring({{5, 1}, {5, 1.000000001}, {2, 3}, {2, 3.000000001}, {1, -1}, {-1, -2}, {0, -2}, {-2, -4},
              {-2, -3.999999999}, {-0.0, -5}, {-0.0, -4.999999999}, {3, -4}, {3.000000001, -4}, {5, -4},
              {5, -3.999999999}, {4, -2}, {4.000000001, -2}, {4, -1}, {4, -0.999999999}})},
       {ring({{1, 2}, {1.000000001, 2}, {-1, 5}, {-1, 5.000000001}, {-1, 4}, {-1, 3}, {-1, 3.000000001}, {-1, 2},
              {-0.999999999, 2}, {-4, 4}, {-3.999999999, 4}, {-6, 2}, {-6, 2.000000001}, {-4, 0}, {-4, 1e-09},
              {-5, -1}, {-4.999999999, -1}, {-2, -2}, {-1.999999999, -2}, {-2, -3}, {-1.999999999, -3}, {-0.0, -5},
              {1, -3}, {1, -2.999999999}, {4, -3}, {4.000000001, -3}, {1, -0.0}, {1, 1e-09}, {3, -1},
              {3, -0.999999999}})},
       ClipOp::Union, FillRule::NonZero},
      {"a ring touching another's edge at 1e6: the touch is a shared vertex",
       {ring({{-4e6, -5e6}, {0, -5e6}, {-6e6, 1e6}, {5e6, -6e6}, {0, -6e6}, {-2e6, 5e6}})},
       {ring({{6e6, -2e6}, {-2e6, -6e6}, {-5e6, -6e6}})},
       ClipOp::Xor, FillRule::Negative},
      {"a subject and a clip edge within 1e-9 of each other meet at a corner: no wedge is left",
       {ring({{7, -0}, {7, 1e-09}, {6, 1}, {6, 1.000000001}, {3, -1}, {4, 2}, {4, 2.000000001}, {3, 1},
              {3, 1.000000001}, {1, -1}, {1, -0.999999999}, {-3, -1}, {-3, -0.999999999}, {-0, -4}, {2, -6},
              {2, -5.999999999}, {3, -6}, {3, -4}, {3, -3.999999999}, {4, -3}})},
       {ring({{2, 0}, {2.000000001, 0}, {1, -1}, {1.000000001, -1}, {5, -4}, {5.000000001, -4}})},
       ClipOp::Difference, FillRule::NonZero},
      {"the same at 1e6",
       {ring({{5e6, 4e6}, {5000000.0000000009, 4e6}, {3e6, 0}, {3e6, 2e6}, {3e6, 2000000.0000000009}, {2e6, 2e6},
              {2e6, 2000000.0000000009}, {2e6, 0}, {2e6, 1e-09}, {0, 2e6}, {1e-09, 2e6}, {-1e6, 1e6},
              {-1e6, 1000000.000000001}, {-2e6, 1e6}, {1e6, -1e6}, {1e6, -999999.99999999895}, {-3e6, -0},
              {-3e6, 1e-09}, {-2e6, -2e6}, {-3e6, -3e6}, {-2999999.9999999991, -3e6}, {-2e6, -4e6}, {-0, -3e6},
              {1e6, -5e6}, {4e6, -4e6}})},
       {ring({{3e6, -1e6}, {-0, 3e6}, {-0, 3000000.0000000009}, {-1e6, 2e6}, {-2e6, 1e6}, {-2e6, 1000000.000000001}})},
       ClipOp::Xor, FillRule::NonZero},
      {"a hole pinched to its outer ring, the pinch pushed across its edge by a merge of near points, stays a hole",
       {ring({{-5, 5}, {0, -1.999999999}, {-2, 2}, {0, 0}, {-1, 2}})},
       {ring({{2, 0}, {-1, 0}, {-1, 1e-9}, {-5, 4}, {-1, -1}})},
       ClipOp::Union, FillRule::NonZero},
      {"vertices 2e-9 apart at 1e3: two hot clip edges joined just short of their common top keep the wedge "
       "between them out",
       {ring({{-5999.999999998, 2000}, {-3999.999999998, -1000}, {-3000, -1000}, {-3000, -999.999999998},
              {-5000, -1999.999999998}, {2000.000000002, -1000}})},
       {ring({{-5000, 1000}, {-3000, -1000}, {-6000, 1000.000000002}, {-999.999999998, -6000}, {2000, -3000}})},
       ClipOp::Intersection, FillRule::NonZero},
      {"vertices 1e-9 apart at 4e6: a nanometre loop is debris, its area taken about its own vertex",
       {ring({{2e6, 2e6}, {2e6, 2000000.0000000009}, {1e6, 4e6}, {1e6, 4000000.0000000009}, {-0, 2e6}, {1e-09, 2e6},
              {-3e6, 3e6}, {-3e6, 3000000.0000000009}, {-0, 0}, {-0, 1e-09}, {-4e6, -1e6}, {-4e6, -999999.99999999895},
              {1e6, -2e6}, {1e6, -1999999.9999999991}})},
       {ring({{-2e6, -3e6}, {-2e6, -2999999.9999999991}, {-5e6, 2e6}, {-5e6, 2000000.0000000009}, {-4e6, 0}})},
       ClipOp::Union, FillRule::NonZero},
      {"vertices 1e-9 apart at 1e3: two rings both take the nanometre edge of a subject vertex on a clip edge",
       {ring({{0, 0}, {-2000, -0}, {-1999.999999999, -0}, {-1000, 3000}, {-3000, -0}, {-2999.999999999, -0},
              {-4000, 0}, {-4000, 1e-09}, {-5000, 1000}, {-4999.9999999989996, 1000}, {-6000, -2000},
              {-6000, -1999.999999999}, {-7000, -6000}, {-6999.9999999989996, -6000}, {-1000, -3000}})},
       {ring({{-7000, 2000}, {-6999.9999999989996, 2000}, {-6000, 1000}, {-5999.9999999989996, 1000}, {-5000, 0},
              {-2000, 0}, {-2000, 1e-09}})},
       ClipOp::Xor, FillRule::NonZero},
      {"vertices 1e-9 apart at 1e3: a subject and a clip edge cross within the tolerance, both rings take its end",
       {ring({{4000, 1000}, {4000.000000001, 1000}, {4000, 5000}, {-0, 3000}, {1e-09, 3000}, {0, -4000},
              {6000, -3000}})},
       {ring({{1000, 1000}, {3000, 3000}, {3000.000000001, 3000}, {0, 1000}, {1e-09, 1000}, {0, 3000},
              {0, 3000.000000001}, {-2000, 3000}, {-1999.999999999, 3000}, {-6000, 3000}, {-6000, 3000.000000001},
              {-4000, -0}, {-4000, 1e-09}, {-5000, -1000}, {-5000, -999.99999999900001}, {-5000, -3000},
              {-4999.9999999989996, -3000}, {-4000, -2000}, {-2000, -2000}})},
       ClipOp::Xor, FillRule::NonZero},
      {"vertices 1e-9 apart at 1e6: a vertex the tolerance from the end of a long edge is shared",
       {ring({{1e6, 1e6}, {1e6, 2e6}, {1000000.000000001, 2e6}, {-3e6, 2e6}})},
       {ring({{4e6, 2e6}, {4e6, 2000000.0000000009}, {1e6, 2e6}, {1000000.000000001, 2e6}, {1e6, -0}, {1e6, -1e6},
              {1000000.000000001, -1e6}, {-1e6, 2e6}, {-999999.99999999895, 2e6}, {-1e6, 1e6}, {0, -3e6},
              {4e6, -3e6}})},
       ClipOp::Xor, FillRule::NonZero},
      {"vertices 1e-9 apart: two rings meet over a nanometre leg, the edges either side of it cross",
       {ring({{-3, 2}, {-3, 2.000000001}, {-6, 2}, {-4, -1}, {-3.999999999, -1}, {-3, -2}, {-2.999999999, -2}})},
       {ring({{2, 2}, {-0, 3}, {-2, 3}, {-2, 3.000000001}, {-4, 5}, {-3.999999999, 5}, {-6, 5}, {-4, 3},
              {-3.999999999, 3}, {-6, 2}, {-6, 2.000000001}, {-3, 1}, {-2.999999999, 1}, {-3, -2}, {1, -3},
              {1.000000001, -3}, {1, -2}, {4, -1}, {4.000000001, -1}})},
       ClipOp::Xor, FillRule::NonZero},
      {"vertices 1e-8 apart at 6e6, closer than a point there counts as on an edge: they are one point",
       {ring({{5e6, 0}, {5e6, 1e-08}, {5e6, 1e6}, {3e6, -1e6}, {3000000.0000000098, -1e6}, {-0, -0}, {1e-08, -0},
              {0, -1e6}, {-2e6, -7e6}, {3e6, -8e6}, {3e6, -7999999.9999999898}, {3e6, -5e6}, {6e6, -6e6},
              {6000000.0000000102, -6e6}, {4e6, -5e6}, {4e6, -4999999.9999999898}})},
       {ring({{6e6, 2e6}, {6e6, 2000000.00000001}, {3e6, -0}, {3000000.0000000098, -0}, {4e6, 4e6}, {2e6, 3e6},
              {1e6, 1e6}, {1000000.00000001, 1e6}, {1e6, 2e6}, {1e6, 2000000.00000001}, {0, -2e6}, {1e-08, -2e6},
              {-0, -5e6}, {1e-08, -5e6}, {1e6, -3e6}, {1000000.00000001, -3e6}, {1e6, -6e6},
              {1e6, -5999999.9999999898}, {5e6, -6e6}, {5e6, -5999999.9999999898}})},
       ClipOp::Union, FillRule::NonZero},
      {"vertices 1e-8 apart at 1e3: a sliver 5 nm wide at most turns back at a tiny angle, yet is no spike",
       {ring({{-0, -1000}, {-1000, -0}, {-3000, 3000}, {-2999.9999999900001, 3000}, {-4000, 2000},
              {-4000, 2000.0000000099999}, {-6000, -2000}, {-3000, -2000}, {-3000, -5000}, {-3000, -6000}, {-2000, -4000},
              {-1999.9999999900001, -4000}, {0, -6000}, {-1000, -2000}, {-1000, -1999.9999999900001}, {2000, -4000},
              {2000.0000000099999, -4000}, {0, -2000}, {0, -1999.9999999900001}})},
       {ring({{-4000, 4000}, {-3999.9999999900001, 4000}, {-7000, 4000}, {-7000, 4000.0000000099999}, {-5000, -0},
              {-4999.9999999900001, -0}, {-6000, -2000}, {-5999.9999999900001, -2000}, {-4000, -1000},
              {-3999.9999999900001, -1000}, {-2000, -1000}, {2000, -0}, {2000.0000000099999, -0}})},
       ClipOp::Difference, FillRule::NonZero},
      {"vertices 1e-8 apart at 1e3: a wedge across the point a ring passes twice is trimmed before the rings are traced",
       {ring({{3000, -1000}, {5000, -0}, {1000, 1000}, {1000.00000001, 1000}, {-1000, 4000}, {-1000, 1000}, {-2000, 1000},
              {-1000, -0}, {-1000, 1e-08}, {-2000, -2000}, {-2000, -1999.9999999900001}, {-1000, -2000},
              {-1000, -1999.9999999900001}, {0, -2000}, {1000, -3000}, {1000, -2999.9999999900001}, {1000, -2000},
              {1000.00000001, -2000}, {5000, -4000}, {3000, -2000}, {3000, -1999.9999999900001}, {6000, -4000},
              {6000.0000000099999, -4000}, {4000, -2000}})},
       {ring({{1000, 3000}, {1000, 3000.0000000099999}, {-1000, 5000}, {-3000, 6000}, {-4000, 4000},
              {-3999.9999999900001, 4000}, {-6000, 5000}, {-6000, -1000}, {-6000, -999.99999998999999}, {-2000, -3000},
              {-1999.9999999900001, -3000}, {-2000, -0}, {-1999.9999999900001, -0}})},
       ClipOp::Xor, FillRule::NonZero},
      {"self-crossing lattice rings at 1e3: touching rings Boost calls overlapping at this scale only",
       {ring({{-2000, -3000}, {-2000, -2000}, {-4000, 2000}, {-3000, -4000}, {-2000, -1000}, {3000, 1000}, {2000, 3000},
              {-4000, 4000}, {-1000, -1000}, {2000, 1000}}),
        ring({{4000, 4000}, {-4000, 0}, {4000, 0}, {3000, -1000}, {1000, 3000}})},
       {ring({{-1000, -1000}, {4000, -4000}, {-4000, -2000}, {3000, 4000}, {-1000, 2000}, {-1000, 0}, {3000, 3000},
              {4000, 0}}),
        ring({{0, 3000}, {-2000, -1000}, {-4000, -2000}, {3000, 2000}, {4000, 0}, {2000, 4000}, {1000, 4000},
              {-1000, -2000}, {2000, -1000}})},
       ClipOp::Union, FillRule::EvenOdd},
      {"self-crossing lattice rings at 1e3: holes Boost calls cutting the interior apart at this scale only",
       {ring({{3000, -2000}, {-1000, 2000}, {-3000, 2000}, {-3000, 4000}, {2000, 1000}, {-1000, 2000}, {2000, 3000}}),
        ring({{1000, -1000}, {-1000, -4000}, {2000, -1000}, {4000, 4000}, {-4000, 4000}, {-4000, 3000}, {-1000, -4000},
              {0, 4000}, {-1000, -3000}, {3000, -2000}}),
        ring({{2000, 0}, {1000, -4000}, {-2000, -4000}, {-2000, 4000}, {-3000, -2000}})},
       {ring({{-1000, -2000}, {2000, 1000}, {0, -2000}, {-1000, 2000}, {1000, -4000}, {0, 2000}, {-3000, 1000},
              {-2000, 3000}, {-3000, -2000}, {2000, 3000}}),
        ring({{3000, -3000}, {-3000, 1000}, {1000, -2000}, {-3000, 3000}})},
       ClipOp::Union, FillRule::NonZero},
      {"xor: a trim at a shared vertex that the trace undoes",
       {ring({{0, -0.0}, {1.0000000000000001e-09, -0.0}, {1.0000000000000001e-05, 1.0000000000000001e-05},
              {-3.0000000000000004e-05, 2.0000000000000002e-05}, {-6.0000000000000008e-05, 3.0000000000000004e-05},
              {-6.0000000000000008e-05, 3.0001000000000003e-05}, {-6.0000000000000008e-05, 1.0000000000000001e-05},
              {-5.9999000000000006e-05, 1.0000000000000001e-05}, {-3.0000000000000004e-05, -7.0000000000000007e-05},
              {-3.0000000000000004e-05, -6.9999000000000005e-05}})},
       {ring({{-0.0, 7.0000000000000007e-05}, {-2.0000000000000002e-05, 5.0000000000000002e-05},
              {-7.0000000000000007e-05, 3.0000000000000004e-05}, {-6.9999000000000005e-05, 3.0000000000000004e-05},
              {-0.0, -2.0000000000000002e-05}})},
       ClipOp::Xor, FillRule::NonZero},
  };
  for (const Case& c : cases) {
    ClipRun r = clip(c.subject, c.clip, c.op, c.fill);
    expect_valid(r.result, r.succeeded, c.name);
    EXPECT_EQ(result_problem(r.result), "") << c.name;
    const double want = slab_area(c.subject, c.clip, c.op, c.fill);
    EXPECT_GT(want, 0) << c.name;
    // As in the differential test: 1e-9 of the area, plus what moving each
    // input edge by the tolerance can change.
    double perimeter = 0;
    for (const auto* set : {&c.subject, &c.clip}) {
      for (const Polygon& p : *set) {
        const auto& v = p.vertices();
        for (std::size_t i = 0; i < v.size(); ++i) perimeter += std::sqrt(dist2(v[i], v[(i + 1) % v.size()]));
      }
    }
    EXPECT_NEAR(area(r.result), want, 1e-9 * want + 4e-9 * perimeter) << c.name;
  }
  EXPECT_NEAR(slab_area(cases[4].subject, cases[4].clip, ClipOp::Xor, FillRule::EvenOdd), 26, 1e-12);
}

// A vertex within the tolerance of a hot edge beside it (seeds of the
// differential run) must become a point of that edge's ring: left off it, the
// rings cross by about 1e-9, just beyond the assembly's shared-vertex test.
// The first two end a level edge, where the row pass stops beside the other
// edge and a merge of near points moves that edge away. The rest lie 1e-9
// beside an edge, where taking the edge's x for the vertex's would put the
// vertex on its far side with neither a crossing nor a touch joining them.
TEST(ClipFixtures, AVertexWithinTheToleranceOfAnEdgeTheResultMoves) {
  struct Case {
    const char* name;
    std::vector<Polygon> subject;
    std::vector<Polygon> clip;
    ClipOp op;
  };
  const Case cases[] = {
      // The result's ring takes the clip edge 4e-10 to the right, where it
      // joins a subject edge at another subject vertex: it crossed itself.
      {"seed 1125898: a subject level edge ends 6e-10 left of a clip edge",
       {ring({{-3.999999999, 2}, {-2.999999999, -1}, {-4, -1}, {-3, -2}, {-3.999999999, -2}, {-4, -4},
              {2.000000001, -4}})},
       {ring({{-2, 6}, {-3.999999999, 1}, {-4, -3.999999999}})},
       ClipOp::Xor},
      {"seed 10873223: a clip level edge ends 8e-10 left of a subject edge",
       {ring({{3.000000001, -2}, {3, 3}, {1, -6.999999999}, {4, -3.999999999}})},
       {ring({{2, 1e-9}, {3, -1}, {3.000000001, -1}, {3, -2}, {8, -1}})},
       ClipOp::Xor},
      {"seed 1814404: a clip ring's highest vertex 1e-9 left of a subject edge at 1e-5",
       {ring({{1e-9, 0}, {1e-9, 2e-5}, {-2.9999000000000005e-05, -3.0000000000000004e-05}})},
       {ring({{2.0001e-05, -2e-05}, {-0.0, 1e-05}, {3.0000000000000004e-05, -2e-05}})},
       ClipOp::Xor},
      {"seed 1289026: the same at 1e-3, union",
       {ring({{1e-9, -0.0}, {1e-9, 0.002}, {-0.0009999990000000001, -0.007}})},
       {ring({{-0.0, 0.001000001}, {0.002, -0.004}, {0.004, -0.003}})},
       ClipOp::Union},
      {"seed 8293779: a subject ring's highest vertex 1e-9 left of a clip edge",
       {ring({{3.0000000000000004e-05, 1.0001000000000001e-05}, {0.0, 4.0001000000000005e-05}, {2.0001e-05, -4e-05}})},
       {ring({{3.0000000000000004e-05, 3.0000000000000004e-05}, {1e-9, 5e-05}, {1e-9, 3.0000000000000004e-05}})},
       ClipOp::Xor},
      {"seed 9362511: a clip ring's level top ending 1e-9 left of a subject edge",
       {ring({{1e-9, 0.002}, {1e-9, 0.006}, {-0.001, -0.0009999990000000001}})},
       {ring({{0.001000001, 0.003}, {0.003, 0.005}, {0.0, 0.005}})},
       ClipOp::Union},
      {"seed 10433021: a clip ring's highest vertex 1e-9 left of a subject edge",
       {ring({{1e-9, 0.001}, {-0.002999999, -0.004}, {1e-9, -0.001}})},
       {ring({{-0.0, 1e-9}, {0.001000001, -0.002}, {0.0070000010000000005, -0.004}})},
       ClipOp::Union},
  };
  for (const Case& c : cases) {
    ClipRun r = clip(c.subject, c.clip, c.op);
    EXPECT_TRUE(r.succeeded) << c.name;
    EXPECT_EQ(result_problem(r.result), "") << c.name;
    EXPECT_NEAR(area(r.result), slab_area(c.subject, c.clip, c.op, FillRule::NonZero), 1e-7) << c.name;
  }
}

// The validity check judges spikes by the tolerance, not by Boost's absolute
// epsilon: a ring turning back along its own line, or within 1e-9 of it, is
// a spike at any scale; a real corner with nanometre legs is none.
TEST(ClipChecks, SpikesAreJudgedByTheTolerance) {
  auto set_of = [](std::vector<Point> v) { return PolygonSet(std::vector<Polygon>{ring(std::move(v))}); };
  for (double s : {1e-5, 1.0, 1e3}) {
    SCOPED_TRACE(s);
    const std::vector<Point> doubled_back = {{0, 0}, {4 * s, 0}, {4 * s, 2 * s}, {6 * s, 2 * s}, {4 * s, 2 * s}, {0, 2 * s}};
    EXPECT_NE(result_problem(set_of(doubled_back)).find("spike"), std::string::npos);
    const std::vector<Point> sliver = {{0, 0}, {4 * s, 0}, {4 * s, 2 * s}, {6 * s, 2 * s + 4e-10}, {4 * s, 2 * s + 8e-10},
                                       {0, 2 * s}};
    EXPECT_NE(result_problem(set_of(sliver)).find("spike"), std::string::npos);
  }
  // A tooth 4 nm high on a ring at 1e-5 scale: Boost calls it a spike.
  const std::vector<Point> tooth = {{0, 0}, {4e-5, 0}, {4e-5, 2e-5}, {2e-5 + 2e-9, 2e-5}, {2e-5, 2e-5 + 4e-9},
                                    {2e-5 - 2e-9, 2e-5}, {0, 2e-5}};
  const std::string boost_says = reference::shapes_problem(to_boost(ring(tooth)));
  EXPECT_NE(boost_says.find("spikes"), std::string::npos) << boost_says;
  EXPECT_EQ(result_problem(set_of(tooth)), "");
  // A leg of 1e-9 meeting a 45-degree corner is a near-double point, no sliver.
  EXPECT_EQ(spike_problem({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {1 + 1e-9, 1}}), "");
}

// The exact validity check: each fault it must find, in a table, and rings it
// must pass that Boost, judging a copy rounded to 1e7 steps of the extent,
// rejects.
TEST(ClipChecks, ExactCheckFindsCrossingsTouchesAndNesting) {
  using Rings = std::vector<std::vector<Point>>;
  const std::vector<Point> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  auto hole = [](std::vector<Point> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  struct Case {
    const char* name;
    Rings rings;
    const char* finds;  // "" when valid
  };
  const Case cases[] = {
      {"a hole touching its outer ring once", {square, hole({{0, 2}, {2, 1}, {2, 3}})}, ""},
      {"outer rings meeting at a corner and an edge point", {square, {{4, 4}, {6, 4}, {6, 6}}, {{4, 2}, {6, 1}, {6, 3}}}, ""},
      {"an island in a hole", {square, hole({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), {{1.5, 1.5}, {2.5, 1.5}, {2, 2.5}}}, ""},
      {"a bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, "crosses itself"},
      {"overlapping squares", {square, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}}, "two rings cross"},
      {"squares sharing part of an edge", {square, {{4, 1}, {6, 1}, {6, 3}, {4, 3}}}, "edges overlap"},
      {"a vertex on its own ring's edge", {{{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}}, "touches itself"},
      {"a hole in no outer ring", {square, hole({{5, 5}, {6, 5}, {6, 6}})}, "no outer ring"},
      {"a hole in a hole", {square, hole({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), hole({{1.5, 1.5}, {2.5, 1.5}, {2, 2.5}})},
       "inside another hole"},
      {"an outer ring inside another", {square, {{1, 1}, {2, 1}, {2, 2}}}, "inside another outer"},
      {"a hole touching its outer ring twice", {square, hole({{0, 2}, {2, 1}, {4, 2}, {2, 3}})}, "cut apart"},
      {"three holes touching in a ring",
       {square, hole({{1, 1}, {2, 1}, {1.5, 2}}), hole({{2, 1}, {3, 1}, {2.5, 2}}), hole({{1.5, 2}, {2.5, 2}, {2, 3}})},
       "cut apart"},
      {"two holes meeting at a reflex corner of their outer ring",
       {{{-4, -4}, {4, -4}, {4, 2}, {0, 0}, {0, 4}, {-4, 4}}, hole({{0, 0}, {1, -3}, {3, 1}}),
        hole({{0, 0}, {-3, -1}, {-3, -1.5}})},
       ""},
      {"a hole and another polygon meeting on an outer ring's edge",
       {{{0, 0}, {4, 0}, {4, 2}, {4, 4}, {0, 4}}, hole({{2, 1.5}, {4, 2}, {2, 2.5}}), {{4, 2}, {6, 1}, {6, 3}}}, ""},
      {"rings passing through each other at two common points",
       {{{0, 0}, {4, 0}, {2, 2}}, {{2, 2}, {2, 0.5}, {4, 0}, {5, 0}, {5, 3}}}, "pass through each other"},
      {"a ring passing into another where a hole touches it",
       {square, hole({{2, 1.5}, {4, 2}, {2, 2.5}}), {{4, 2}, {6, 1}, {6, 4}, {4, 4}, {3, 3}}},
       "pass through each other"},
  };
  for (const Case& c : cases) {
    const std::string got = exact_ring_problem(c.rings);
    if (std::string(c.finds).empty()) {
      EXPECT_EQ(got, "") << c.name;
    } else {
      EXPECT_NE(got.find(c.finds), std::string::npos) << c.name << ": " << got;
    }
  }
  // Two squares 1.5e-9 apart at scale 1: Boost's rounded copy merges the
  // gap; the doubles have none, and the check passes them.
  const Rings apart = {square, {{4 + 1.5e-9, 0}, {8, 0}, {8, 4}, {4 + 1.5e-9, 4}}};
  EXPECT_EQ(exact_ring_problem(apart), "");
  reference::Shapes multi;
  for (const auto& r : apart) multi.parts.push_back(to_boost(ring(r)));
  EXPECT_NE(reference::shapes_problem(multi), "");
  EXPECT_TRUE(has_features_below_boost_resolution(apart));
  EXPECT_EQ(result_problem(PolygonSet({ring(apart[0]), ring(apart[1])})), "");
  // Three rings meeting at one point: a union of self-crossing lattice rings
  // at 1e6 whose two holes meet each other and a corner of their outer ring
  // at (0, 3e6). Boost calls its interior disconnected at every scale; the
  // sectors around the point are 90°–198°, 207°–291° and 18°–27° of the
  // polygon and the rest holes or outside, and the rings touch in no cycle.
  auto set_of = [](const Rings& rings) {
    std::vector<Polygon> ps;
    for (const auto& r : rings) ps.push_back(ring(r));
    return PolygonSet(std::move(ps));
  };
  const Rings meeting = {
      {{-4000000, -5000000}, {-1000000, -5000000}, {-1083333.333333333, -4166666.666666667}, {1000000, -5000000},
       {1864864.8648648649, -1972972.9729729732}, {1434782.6086956523, -826086.95652173914}, {3000000, -1000000},
       {6000000, 5000000}, {2400000, 4200000}, {0, 3000000}, {0, 3666666.6666666665}, {-840000, 3480000},
       {-1000000, 3000000}, {-1333333.3333333335, 3333333.3333333335}, {-1809523.8095238095, 3095238.0952380951},
       {-1826086.9565217393, 3260869.5652173916}, {-3000000, 3000000}, {-5000000, 2000000}, {-4200000, 1900000},
       {-6000000, 1000000}, {-3545454.5454545454, 1818181.8181818181}, {-2600000, 1700000}, {-6000000, 0},
       {-2275862.0689655175, -413793.10344827588}, {-4000000, -3000000}, {-2409090.9090909092, -3636363.6363636362}},
      {{0, 3000000}, {3000000, 4000000}, {2040000, 1120000}, {3000000, 1000000}, {1600000, -200000},
       {1411764.705882353, -764705.8823529412}},
      {{0, 3000000}, {-1714285.7142857143, 2142857.1428571432}, {-1741935.4838709678, 2419354.8387096776}},
      {{-1565217.3913043479, 652173.9130434785}, {-1658227.8481012657, 1582278.4810126582}, {-1000000, 1500000}}};
  reference::Shapes as_boost(reference::Shape(to_boost(ring(meeting[0])).outer));
  for (std::size_t r = 1; r < meeting.size(); ++r) as_boost.parts[0].holes.push_back(to_boost(ring(meeting[r])).outer);
  EXPECT_NE(reference::shapes_problem(as_boost).find("disconnected interior"), std::string::npos);
  EXPECT_EQ(exact_ring_problem(meeting), "");
  EXPECT_EQ(result_problem(set_of(meeting)), "");
  // A ring passing into another where a hole touches it: Boost is not asked
  // there, and the winding number finds it.
  EXPECT_NE(result_problem(set_of(cases[15].rings)).find("pass through each other"), std::string::npos);
}

// A union gives one ring per connected region, also where the pieces share
// level edges: every shared edge left in would be an extra cut line.
TEST(ClipBasics, SharedLevelEdgesMerge) {
  ClipRun two = clip({rect(0, 0, 2, 1), rect(0, 1, 2, 1)}, {}, ClipOp::Union);
  expect_valid(two.result, two.succeeded, "two strips");
  EXPECT_EQ(two.result.size(), 1u);
  EXPECT_NEAR(area(two.result), 4, 1e-12);
  std::vector<Polygon> tiles;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) tiles.push_back(rect(i, j, 1, 1));
  }
  ClipRun tiling = clip(tiles, {}, ClipOp::Union);
  EXPECT_TRUE(tiling.succeeded);
  EXPECT_EQ(tiling.result.size(), 1u);
  EXPECT_NEAR(area(tiling.result), 10000, 1e-9);
  EXPECT_EQ(result_problem(tiling.result), "");
}

// Small real features keep their area: the rule that drops rounding debris
// scales with the ring, so the same shapes at a hundred-thousandth of the size
// give the same answer scaled.
TEST(ClipBasics, SmallScaleKeepsItsArea) {
  for (double s : {1e-5, 1e-3, 1e3}) {
    auto scaled = [&](std::vector<Point> v) {
      for (Point& p : v) p = p * s;
      return ring(std::move(v));
    };
    ClipRun r = clip({}, {scaled({{2, 2}, {6, 2}, {5, 4}, {5, 3}}), scaled({{4, 2}, {6, 4}, {4, 1}})}, ClipOp::Union);
    expect_valid(r.result, r.succeeded, "scaled union");
    EXPECT_NEAR(area(r.result), 33.0 / 14 * s * s, 1e-9 * s * s) << s;
    ClipRun h = clip({scaled({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {scaled({{4, 4}, {6, 4}, {6, 6}, {4, 6}})},
                     ClipOp::Difference);
    EXPECT_TRUE(h.succeeded);
    EXPECT_EQ(h.result.size(), 2u) << s;
    EXPECT_NEAR(area(h.result), 96 * s * s, 1e-9 * s * s) << s;
  }
}

// The raw offset of a 100 x 50 rectangle by 1e-9: corners cut by steps exactly
// one tolerance high, which the sweep must not walk round for ever.
TEST(ClipBasics, StepsOfExactlyTheToleranceEnd) {
  const double t = 1e-9;
  Polygon octagon = ring({{-t, 0}, {0, -t}, {100, -t}, {100 + t, 0}, {100 + t, 50}, {100, 50 + t}, {0, 50 + t}, {-t, 50}});
  for (FillRule fill : {FillRule::NonZero, FillRule::Positive}) {
    ClipRun r = clip({octagon}, {}, ClipOp::Union, fill);
    EXPECT_TRUE(r.succeeded);
    EXPECT_NEAR(area(r.result), 5000, 1e-6);
    EXPECT_EQ(result_problem(r.result), "");
  }
}

TEST(ClipBasics, SpikesAndDuplicatesLeaveTheOutput) {
  // a square with a 180-degree spike on its top edge and a repeated corner
  Polygon spiky = ring({{0, 0}, {4, 0}, {4, 4}, {4, 4}, {2, 4}, {2, 6}, {2, 4}, {0, 4}});
  ClipRun r = clip({spiky}, {}, ClipOp::Union);
  expect_valid(r.result, r.succeeded);
  ASSERT_EQ(r.result.size(), 1u);
  EXPECT_NEAR(area(r.result), 16, 1e-12);
  for (const Point& v : r.result.polygons()[0].vertices()) EXPECT_LE(v.y, 4) << "the spike survived";
  EXPECT_EQ(r.result.polygons()[0].size(), 5u);  // (2, 4) continues the top edge
  // a level run that doubles back over its own edge, as snapping leaves a
  // step one tolerance high: swept once, not twice
  for (FillRule fill : {FillRule::NonZero, FillRule::Positive}) {
    ClipRun level = clip({ring({{0, 0}, {10, 0}, {10, 5}, {12, 5}, {0, 5}})}, {}, ClipOp::Union, fill);
    expect_valid(level.result, level.succeeded, "level spike");
    EXPECT_NEAR(area(level.result), 50, 1e-12);
    EXPECT_EQ(result_problem(level.result), "");
  }
  // collinear points where the direction continues stay
  Polygon collinear = ring({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});
  ClipRun c = clip({collinear}, {}, ClipOp::Union);
  ASSERT_EQ(c.result.size(), 1u);
  EXPECT_EQ(c.result.polygons()[0].size(), 5u);
}

TEST(ClipBasics, HeightsWithinTheToleranceBecomeOneScanline) {
  // the top of one square 0.6e-9 above the other's: one outline
  ClipRun r = clip({rect(0, 0, 2, 2), rect(2, 0, 2, 2 + 0.6e-9)}, {}, ClipOp::Union);
  expect_valid(r.result, r.succeeded);
  ASSERT_EQ(r.result.size(), 1u);
  for (const Point& v : r.result.polygons()[0].vertices()) EXPECT_TRUE(v.y == 0 || v.y == 2) << v.y;
  EXPECT_NEAR(area(r.result), 8, 1e-12);
  // local minima 1e-10 apart
  ClipRun m = clip({rect(0, 0, 2, 2), rect(1, 1e-10, 2, 2)}, {}, ClipOp::Union);
  expect_valid(m.result, m.succeeded);
  EXPECT_NEAR(area(m.result), 6, 1e-8);
}

TEST(ClipBasics, ManyEdgesThroughOnePoint) {
  // a fan of thin triangles meeting at the origin, alternating roles
  std::vector<Polygon> subject, clip_rings;
  for (int k = 0; k < 12; ++k) {
    double a0 = k * kPi / 6, a1 = a0 + kPi / 9;
    Polygon t = ring({{0, 0}, {10 * std::cos(a0), 10 * std::sin(a0)}, {10 * std::cos(a1), 10 * std::sin(a1)}});
    (k % 2 ? clip_rings : subject).push_back(t);
  }
  double fan = 12 * 0.5 * 100 * std::sin(kPi / 9);
  ClipRun u = clip(subject, clip_rings, ClipOp::Union);
  expect_valid(u.result, u.succeeded, "union");
  EXPECT_NEAR(area(u.result), fan, 1e-9);
  ClipRun i = clip(subject, clip_rings, ClipOp::Intersection);
  expect_valid(i.result, i.succeeded, "intersection");
  EXPECT_NEAR(area(i.result), 0, 1e-9);
}

// Hundreds of minima, two on every scanline of each row of cells, shuffled:
// each cell holds two unit squares overlapping by half. Rows lie either side
// of y = 0 at heights that are no short binary fractions (keys differing in
// sign and low bytes) and at whole heights (low bytes all ones below 0, all
// zeros above), minima in any order of x. A minimum out of height order or a
// bound misplaced in the active list shows in the union (one ring of 1.5 per
// cell) and the even-odd fill (the halves only one square covers).
TEST(ClipBasics, ManyMinimaOnSharedScanlinesInAnyOrder) {
  for (const double pitch : {1.7, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "pitch " << pitch);
    std::vector<Polygon> squares;
    const int columns = 20, rows = 15;
    for (int j = 0; j < rows; ++j) {
      const double y = (j - 7) * pitch + (pitch == 2.0 ? 0.0 : 0.1);
      for (int i = 0; i < columns; ++i) {
        squares.push_back(rect(2.0 * i, y, 1, 1));
        squares.push_back(rect(2.0 * i + 0.5, y, 1, 1));
      }
    }
    std::mt19937 rng(7);
    std::shuffle(squares.begin(), squares.end(), rng);
    const double cells = columns * rows;
    ClipRun u = clip(squares, {}, ClipOp::Union);
    expect_valid(u.result, u.succeeded, "union");
    EXPECT_EQ(u.result.size(), static_cast<std::size_t>(cells));
    EXPECT_NEAR(area(u.result), 1.5 * cells, 1e-9);
    ClipRun odd = clip(squares, {}, ClipOp::Union, FillRule::EvenOdd);
    expect_valid(odd.result, odd.succeeded, "even-odd");
    EXPECT_EQ(odd.result.size(), static_cast<std::size_t>(2 * cells));
    EXPECT_NEAR(area(odd.result), cells, 1e-9);
    // the same squares as subject and clip, half each: their intersection is
    // the overlap of each cell's pair where the pair's squares differ in role
    std::vector<Polygon> left, right;
    for (const Polygon& s : squares) (std::fmod(s.vertices()[0].x, 2.0) == 0 ? left : right).push_back(s);
    ClipRun both = clip(left, right, ClipOp::Intersection);
    expect_valid(both.result, both.succeeded, "intersection");
    EXPECT_EQ(both.result.size(), static_cast<std::size_t>(cells));
    EXPECT_NEAR(area(both.result), 0.5 * cells, 1e-9);
  }
}

TEST(ClipInput, RingsAreReadWithSnappingMergingAndArcSplits) {
  ClipEngine e;
  // one vertex, and all vertices within 1e-9 of the first: nothing added
  e.add_paths({ring({{0, 0}, {1e-10, 1e-10}, {0, 5e-10}})}, PathRole::Subject);
  EXPECT_TRUE(e.minima.empty());
  // closing vertex equal to the first is left out
  ClipEngine c;
  c.add_paths({ring({{0, 0}, {2, 0}, {2, 2}, {0, 2 + 0}, {0, 0}})}, PathRole::Subject);
  EXPECT_EQ(c.vertices.size(), 5u);
  EXPECT_EQ(c.vertices[3].next, 0u);
  EXPECT_EQ(c.minima.size(), 1u);
  // a two-arc circle gets its top and bottom points as split vertices
  ClipEngine a;
  a.add_paths({two_arc_circle(1, 1, 2)}, PathRole::Subject);
  ASSERT_EQ(a.vertices.size(), 4u);
  EXPECT_TRUE(a.vertices[2].is(SweepVertex::kSplit));
  EXPECT_NEAR(a.vertices[2].y, 3, 1e-12);
  EXPECT_NEAR(a.vertices[3].y, -1, 1e-12);
  EXPECT_EQ(a.succ(0), 2u);
  EXPECT_EQ(a.succ(2), 1u);
  EXPECT_EQ(a.pred(1), 2u);
  // an arc whose top lies within 1e-9 of its end is not split there
  ClipEngine t;
  EdgeArc ccw = EdgeArc::arc({0, 0}, false);
  t.add_paths({std::move(Polygon::with_arcs({{1, 0}, {1e-10, 1}, {-1, -1}}, {ccw, EdgeArc{}, EdgeArc{}})).value()},
              PathRole::Subject);
  EXPECT_EQ(t.vertices.size(), 3u);
  // y values 0.6e-9 apart end up equal; x is kept
  ClipEngine y;
  y.add_paths({ring({{0, 0}, {3, 0.6e-9}, {3, 1}})}, PathRole::Subject);
  EXPECT_EQ(y.vertices[1].y, 0.0);
  EXPECT_EQ(y.vertices[1].x, 3.0);
}

// The scanline queue against a set of the heights still to come: each comes
// out once, largest first, however often it was given. Heights are pushed
// again while they wait, again just after they came out, and in numbers far
// above the queue's slots of keys it holds (so that keys share slots); some
// are among the sorted ones it starts with, and ±0 are two heights.
TEST(ClipSweep, ScanlineQueueGivesEachHeightOnceLargestFirst) {
  std::mt19937_64 rng(11);
  for (const int spread : {3, 40, 400, 5000}) {
    SCOPED_TRACE(::testing::Message() << "spread " << spread);
    std::uniform_int_distribution<int> level(-spread, spread);
    auto height = [&] {
      const int k = level(rng);
      return k == 0 && rng() % 2 ? -0.0 : k * 0.37;
    };
    std::vector<double> start;
    for (int k = 0; k < 50; ++k) start.push_back(height());
    std::sort(start.begin(), start.end(), [](double a, double b) { return total_less(b, a); });
    ScanlineQueue q;
    q.assign_sorted_keys(start.begin(), start.end(), [](double y) { return canonical_order_key(y); });
    std::set<std::uint64_t> ahead;
    for (const double y : start) ahead.insert(canonical_order_key(y));
    double last = NAN;
    for (int step = 0; step < 20000 && !::testing::Test::HasFailure(); ++step) {
      const std::uint64_t r = rng() % 8;
      if (r < 4 || ahead.empty()) {
        // a new height, one waiting, or the one that just came out
        const double y = r == 0 && !std::isnan(last) ? last : height();
        q.push(y);
        ahead.insert(canonical_order_key(y));
        continue;
      }
      ASSERT_FALSE(q.empty());
      const double y = q.pop();
      ASSERT_EQ(canonical_order_key(y), *ahead.rbegin());
      ahead.erase(std::prev(ahead.end()));
      last = y;
    }
    while (!ahead.empty() && !::testing::Test::HasFailure()) {
      ASSERT_FALSE(q.empty());
      ASSERT_EQ(canonical_order_key(q.pop()), *ahead.rbegin());
      ahead.erase(std::prev(ahead.end()));
    }
    EXPECT_TRUE(q.empty());
  }
}

// The engine's minimum and maximum without a branch against those with one,
// over NaNs, signed zeros and infinities on either side.
TEST(ClipEngineMath, BranchlessMinAndMaxGiveTheSameBits) {
  const double values[] = {-0.0, 0.0, 1.0, -2.5, INFINITY, -INFINITY, NAN, -NAN, 1e-300};
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const double a : values) {
    for (const double b : values) {
      SCOPED_TRACE(::testing::Message() << a << " " << b);
      EXPECT_EQ(bits(branchless_min_of(a, b)), bits(min_of(a, b)));
      EXPECT_EQ(bits(branchless_max_of(a, b)), bits(max_of(a, b)));
    }
  }
}

OutputLoop straight_loop(std::vector<Point> pts) {
  const std::size_t n = pts.size();
  return {std::move(pts), std::vector<EdgeArc>(n, EdgeArc::straight())};
}

// Tracing the result again: loops simple and apart come back as they were,
// a loop through one point twice comes back as two, opposite edges cancel,
// a hole touching its ring at two points splits it.
TEST(ClipAssembly, TracingSplitsPinchesAndCancelsSharedEdges) {
  struct Case {
    const char* what;
    std::vector<OutputLoop> loops;
    std::vector<std::vector<Point>> expected;  // each from the first vertex traced
  };
  const std::vector<Point> left{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Point> apart{{3, 0}, {4, 0}, {4, 1}, {3, 1}};
  const std::vector<Point> right{{1, 0}, {2, 0}, {2, 1}, {1, 1}};
  const std::vector<Case> cases{
      {"apart", {straight_loop(left), straight_loop(apart)}, {left, apart}},
      {"pinched at (1,1)",
       {straight_loop({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}})},
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
      {"sharing an edge", {straight_loop(left), straight_loop(right)}, {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}}},
      // (1,0) twice in a row, the copy exact: it goes with the edge between
      {"a point repeated", {straight_loop({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}), straight_loop(right)},
       {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}}},
      // (1,1) is met once, by the lower square, and lies on the tall one's
      // edge: inserted there, it is a vertex of both, and the shared part of
      // that edge cancels.
      {"a corner on another loop's edge",
       {straight_loop({{0, 0}, {1, 0}, {1, 2}, {0, 2}}), straight_loop(right)},
       {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}},
      // The diamond's corners lie on the square's bottom and top edges: at
      // each, the ring turns into the hole's nearest edge, which cuts the
      // square in two. Each corner meets edges along the x axis both ways
      // and two edges in one half-plane, whose order decides the turns.
      {"a hole touching its ring at two points",
       {straight_loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), straight_loop({{2, 0}, {1, 2}, {2, 4}, {3, 2}})},
       {{{0, 0}, {2, 0}, {1, 2}, {2, 4}, {0, 4}}, {{2, 0}, {4, 0}, {4, 4}, {2, 4}, {3, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TracedLoops traced = untangled_loops(c.loops);
    EXPECT_TRUE(traced.closed);
    ASSERT_EQ(traced.loops.size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(traced.loops[k].pts, c.expected[k]);
  }
}

// Loops that touch nothing come back as they are, in the place a trace of
// every loop gives them: before or after the pieces of the loops that do
// touch, as their first edges come; with no edge list where every edge is
// straight, and with their arcs where one is not.
TEST(ClipAssembly, LoopsApartKeepTheirPlaceAmongTracedOnes) {
  const std::vector<Point> first{{-5, 0}, {-4, 0}, {-4, 1}};
  const std::vector<Point> left{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Point> between{{3, 0}, {4, 0}, {4, 1}, {3, 1}};
  const std::vector<Point> right{{1, 0}, {2, 0}, {2, 1}, {1, 1}};
  const std::vector<Point> last{{6, 0}, {8, 0}, {7, 1}};
  std::vector<EdgeArc> bulge(last.size(), EdgeArc::straight());
  bulge[2] = EdgeArc::arc({7, 0}, false);  // the chord from (7,1) to (6,0) bent round (7,0)
  const TracedLoops traced = untangled_loops(
      {straight_loop(first), straight_loop(left), straight_loop(between), straight_loop(right), {last, bulge}});
  EXPECT_TRUE(traced.closed);
  const std::vector<std::vector<Point>> expected{first, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}, between, last};
  ASSERT_EQ(traced.loops.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(traced.loops[k].pts, expected[k]);
    EXPECT_EQ(traced.loops[k].arcs, k == 3 ? bulge : std::vector<EdgeArc>());
  }
}

// The tracing skips runs it proves clear of every other loop; these touches
// among thousands of far-apart edges (a 4000-gon, edges about 0.16 long) must
// not be skipped: a triangle's corner mid-edge, a corner 4e-10 from a vertex,
// and the ring again, turned round and 4e-10 aside. Near the origin and about
// (1e6, 1e6), where the on-edge tolerance is rounding's rather than 1e-9.
TEST(ClipAssembly, TouchesAmongManyFarApartEdgesAreTraced) {
  for (const Point centre : {Point{0, 0}, Point{1e6, 1e6}}) {
    SCOPED_TRACE(centre.x);
    constexpr int kSides = 4000;
    std::vector<Point> gon;
    for (int k = 0; k < kSides; ++k) {
      const double a = 2 * 3.14159265358979323846 * k / kSides;
      gon.push_back({centre.x + 100 * std::cos(a), centre.y + 100 * std::sin(a)});
    }
    // loops of straight edges carry no edge list, as the sweep leaves them
    auto loop = [](std::vector<Point> pts) { return OutputLoop{std::move(pts), {}}; };
    auto count = [](const TracedLoops& t, Point p) {
      std::size_t n = 0;
      for (const OutputLoop& l : t.loops) n += static_cast<std::size_t>(std::count(l.pts.begin(), l.pts.end(), p));
      return n;
    };
    // a triangle outside the ring with its corner p on the ring: out from p
    // and on round the ring's way
    auto triangle = [&](Point p) {
      const Point r{(p.x - centre.x) / 100, (p.y - centre.y) / 100};
      const Point out = p + r;
      return loop({p, out, out + Point{-r.y, r.x} * 0.5});
    };
    {
      const Point a = gon[500], b = gon[501];
      const Point m{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
      const TracedLoops t = untangled_loops({loop(gon), triangle(m)});
      EXPECT_TRUE(t.closed);
      std::size_t points = 0;
      for (const OutputLoop& l : t.loops) points += l.pts.size();
      EXPECT_EQ(points, kSides + 4u) << "the corner is a vertex of the edge it lies on";
      EXPECT_EQ(count(t, m), 2u);
    }
    {
      const Point v = gon[2500];
      const Point near{v.x + 4e-10, v.y};
      const TracedLoops t = untangled_loops({loop(gon), triangle(near)});
      EXPECT_TRUE(t.closed);
      EXPECT_EQ(count(t, near), 0u) << "the corner merges into the vertex it is near";
      EXPECT_EQ(count(t, v), 2u);
    }
    {
      std::vector<Point> back(gon.rbegin(), gon.rend());
      for (Point& p : back) p.x += 4e-10;
      const TracedLoops t = untangled_loops({loop(gon), loop(back)});
      EXPECT_TRUE(t.closed);
      EXPECT_TRUE(t.loops.empty()) << "every edge cancels against its copy turned round";
    }
  }
}

// A unit square with a wedge narrower than the tolerance at (1,1): a 1.6e-9
// leg out to t, turning back. The tracing leaves it (t is neither near (1,1)
// nor on an edge); the trim removes it and the next round finds nothing.
// Rounds running out while a trim still changes the loops report unsound.
TEST(ClipAssembly, SliverTrimmingReportsRoundsThatDoNotSettle) {
  const Point t{1 + 1.2e-9, 1 + 1.1e-9};
  const OutputLoop wedged = straight_loop({{0, 0}, {1, 0}, {1, 1}, t, {0, 1}});
  const SettledLoops settled = settled_loops({wedged});
  EXPECT_TRUE(settled.settled);
  EXPECT_TRUE(settled.closed);
  ASSERT_EQ(settled.loops.size(), 1u);
  EXPECT_EQ(settled.loops[0].pts, (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));

  const SettledLoops cut_short = settled_loops({wedged}, 1);
  EXPECT_FALSE(cut_short.settled);
  // a loop with nothing to trim settles in one round
  EXPECT_TRUE(settled_loops({straight_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}, 1).settled);
}

// Two loops sharing the origin, where the first leaves it along a leg of
// 1e-9 and turns back over it by a hair: the trim cuts the origin off the
// first loop, and the trace puts it back, as the second loop's vertex lies on
// the new edge. Trimming again would go round for ever; the loops as traced
// are settled, each keeping the shared vertex.
TEST(ClipAssembly, ATrimTheTraceUndoesIsSettled) {
  const std::vector<Point> first{{0, 0}, {1e-9, 0}, {1e-5, 1e-5}, {3.3881317890172014e-21, 1.25e-5}};
  const std::vector<Point> second{{0, -2e-5}, {0, 0}, {-6.5625498047515809e-06, -1.5312397459426867e-05}};
  for (const int rounds : {kSliverRounds, 64}) {
    SCOPED_TRACE(rounds);
    const SettledLoops settled = settled_loops({straight_loop(first), straight_loop(second)}, rounds);
    EXPECT_TRUE(settled.settled);
    EXPECT_TRUE(settled.closed);
    ASSERT_EQ(settled.loops.size(), 2u);
    EXPECT_EQ(settled.loops[0].pts, first);
    EXPECT_EQ(settled.loops[1].pts, second);
  }
}

TEST(ClipArcs, CirclesComeOutAsArcs) {
  // two half-circle arcs: one ring of the two end points, split points dropped
  ClipRun one = clip({two_arc_circle(0, 0, 1)}, {}, ClipOp::Union);
  expect_valid(one.result, one.succeeded, "two-arc circle");
  ASSERT_EQ(one.result.size(), 1u);
  const Polygon& c = one.result.polygons()[0];
  EXPECT_EQ(c.size(), 2u);
  EXPECT_TRUE(c.has_arcs());
  EXPECT_NEAR(c.signed_area(), kPi, 1e-9);

  ClipRun quad = clip({circle(0, 0, 1)}, {}, ClipOp::Union);
  expect_valid(quad.result, quad.succeeded, "circle");
  ASSERT_EQ(quad.result.size(), 1u);
  EXPECT_NEAR(quad.result.polygons()[0].signed_area(), kPi, 1e-9);
}

TEST(ClipArcs, OverlappingCircles) {
  // lens of two unit circles whose centres are 1 apart
  const double lens = 2 * kPi / 3 - std::sqrt(3.0) / 2;
  struct Case {
    ClipOp op;
    double area;
    std::size_t rings;
  } cases[] = {
      {ClipOp::Union, 2 * kPi - lens, 1},
      {ClipOp::Intersection, lens, 1},
      {ClipOp::Difference, kPi - lens, 1},
      {ClipOp::Xor, 2 * kPi - 2 * lens, 2},
  };
  for (const Case& k : cases) {
    ClipRun r = clip({circle(0, 0, 1)}, {circle(1, 0, 1)}, k.op);
    std::string name = "op " + std::to_string(static_cast<int>(k.op));
    expect_valid(r.result, r.succeeded, name);
    EXPECT_NEAR(area(r.result), k.area, 1e-9) << name;
    EXPECT_EQ(r.result.size(), k.rings) << name;
    for (const Polygon& p : r.result.polygons()) {
      EXPECT_TRUE(p.has_arcs()) << name;
      for (const EdgeArc& a : p.edge_arcs()) EXPECT_TRUE(a.is_arc()) << name;
    }
  }
}

TEST(ClipArcs, TangentCoincidentAndNestedCircles) {
  struct Case {
    const char* name;
    std::vector<Polygon> subject, clip;
    ClipOp op;
    double area;
    std::size_t rings;
  } cases[] = {
      {"externally tangent union", {circle(0, 0, 1)}, {circle(2, 0, 1)}, ClipOp::Union, 2 * kPi, 2},
      {"externally tangent intersection", {circle(0, 0, 1)}, {circle(2, 0, 1)}, ClipOp::Intersection, 0, 0},
      {"internally tangent difference", {circle(0, 0, 2)}, {circle(1, 0, 1)}, ClipOp::Difference, 3 * kPi, 2},  // outer and hole touching at (2, 0)
      {"coincident union", {circle(0, 0, 1)}, {circle(0, 0, 1)}, ClipOp::Union, kPi, 1},
      {"coincident intersection", {circle(0, 0, 1)}, {circle(0, 0, 1)}, ClipOp::Intersection, kPi, 1},
      {"coincident difference", {circle(0, 0, 1)}, {circle(0, 0, 1)}, ClipOp::Difference, 0, 0},
      {"coincident two-arc and four-arc", {two_arc_circle(0, 0, 1)}, {circle(0, 0, 1)}, ClipOp::Union, kPi, 1},
      {"hole from a circle", {rect(-2, -2, 4, 4)}, {circle(0, 0, 1)}, ClipOp::Difference, 16 - kPi, 2},
      {"square inside circle", {circle(0, 0, 2)}, {rect(-1, -1, 2, 2)}, ClipOp::Intersection, 4, 1},
      {"square cutting circle", {circle(0, 0, 1)}, {rect(0, -2, 2, 4)}, ClipOp::Intersection, kPi / 2, 1},
      {"1 mm hole in a union", {rect(0, 0, 50, 50), rect(25, 0, 50, 50)}, {circle(10, 10, 0.5)},
       ClipOp::Difference, 75 * 50 - kPi / 4, 2},
  };
  for (const Case& c : cases) {
    ClipRun r = clip(c.subject, c.clip, c.op);
    expect_valid(r.result, r.succeeded, c.name);
    EXPECT_NEAR(area(r.result), c.area, 1e-8) << c.name;
    EXPECT_EQ(r.result.size(), c.rings) << c.name;
  }
}

// An arc that a straight edge crosses twice between two scanlines, the edge
// not its neighbour in the active list (two level edges lie between them at
// the beam's bottom): the beam must still be cut between the crossings. The
// same shapes with the arc finely sampled give the area to compare with.
TEST(ClipArcs, AnArcCrossedTwiceByAnEdgeFartherAlongTheList) {
  const double a60 = kPi / 3;
  const Point arc_top{std::cos(a60), std::sin(a60)}, arc_bottom{std::cos(a60), -std::sin(a60)};
  // the arc runs clockwise from 60 to -60 degrees about the origin, bulging to x = 1
  const std::vector<Point> around_arc{{0, 3}, arc_top, arc_bottom, {0, -3}, {-1, -2.5}, {-1, 2.5}};
  std::vector<EdgeArc> arcs(around_arc.size());
  arcs[1] = EdgeArc::arc({0, 0}, true);
  const Polygon with_arc = std::move(Polygon::with_arcs(around_arc, arcs)).value();
  std::vector<Point> sampled{{0, 3}};
  for (int k = 0; k <= 4096; ++k) {
    const double a = a60 - 2 * a60 * k / 4096;
    sampled.push_back({std::cos(a), std::sin(a)});
  }
  for (const Point p : {Point{0, -3}, Point{-1, -2.5}, Point{-1, 2.5}}) sampled.push_back(p);
  // the line through the arc's points at 10 and -50 degrees
  const Point p10{std::cos(kPi / 18), std::sin(kPi / 18)}, p50{std::cos(-5 * kPi / 18), std::sin(-5 * kPi / 18)};
  auto on_line = [&](double y) { return Point{p10.x + (p50.x - p10.x) * (y - p10.y) / (p50.y - p10.y), y}; };
  const Polygon crossing = std::move(Polygon::create({on_line(2), on_line(-2), {3, -2.2}})).value();
  const Polygon bar = rect(1.1, -2, 0.1, 4);
  ClipRun r = clip({with_arc, bar, crossing}, {}, ClipOp::Union);
  expect_valid(r.result, r.succeeded, "arc crossed twice");
  const ClipRun flat = clip({std::move(Polygon::create(sampled)).value(), bar, crossing}, {}, ClipOp::Union);
  ASSERT_TRUE(flat.succeeded);
  EXPECT_NEAR(area(r.result), area(flat.result), 1e-5);
}

// Active-edge primitives on hand-built edges.
ActiveEdge straight_edge(Point bottom, Point top) {
  ActiveEdge e;
  e.bottom = bottom;
  e.top = top;
  double dy = top.y - bottom.y;
  e.dx = dy == 0 ? (bottom.x < top.x ? -INFINITY : INFINITY) : (top.x - bottom.x) / dy;
  return e;
}

ActiveEdge arc_edge(Point bottom, Point top, Point centre, bool clockwise) {
  ActiveEdge e = straight_edge(bottom, top);
  e.arc = EdgeArc::arc(centre, clockwise);
  e.centre = centre;
  e.radius = std::hypot(bottom.x - centre.x, bottom.y - centre.y);
  e.right_half = clockwise;
  return e;
}

TEST(ClipEdges, SlopesPositionsAndOrder) {
  EXPECT_EQ(straight_edge({0, 0}, {1, 0}).dx, -INFINITY);  // level, heading right
  EXPECT_EQ(straight_edge({1, 0}, {0, 0}).dx, INFINITY);
  EXPECT_EQ(straight_edge({1, 1}, {1, 0}).dx, 0.0);
  // right half of the unit circle from its lowest point (sweep bottom, y = 1) down to y = 0
  ActiveEdge a = arc_edge({0, 1}, {1, 0}, {0, 0}, true);
  EXPECT_EQ(a.x_at(5e-10), 1.0);  // within tol of the top: top.x exactly
  EXPECT_NEAR(a.x_at(0.6), 0.8, 1e-12);
  // a straight edge leaving (0, 1) tangent to the arc lies outside it: the arc
  // curves away to the left of it just above the common point
  ActiveEdge t = straight_edge({0, 1}, {2, 0});
  ActiveEdge steep = straight_edge({0, 1}, {0.1, 0});
  // at the circle's sweep-bottom point the arc leaves level, heading right: the
  // steep edge runs to its left
  EXPECT_EQ(ActiveEdge::order_above(a, steep, 1.0), 1);
  EXPECT_EQ(ActiveEdge::order_above(steep, a, 1.0), -1);
  EXPECT_EQ(ActiveEdge::order_above(t, steep, 0.5), 1);
  EXPECT_EQ(ActiveEdge::order_above(steep, t, 0.5), -1);
}

TEST(ClipEdges, CrossingPoints) {
  ClipEngine e;
  auto crossings = [&](ActiveEdge x, ActiveEdge y) {
    e.edges = {x, y};
    return e.edge_crossings(0, 1);
  };
  // two arcs of one circle and side never cross
  EXPECT_TRUE(crossings(arc_edge({0, 1}, {0.6, 0.8}, {0, 0}, true), arc_edge({0.8, 0.6}, {1, 0}, {0, 0}, true)).empty());
  // tangent circles touch once: the coinciding second candidate is skipped
  auto tangent = crossings(arc_edge({0, 1}, {1, 0}, {0, 0}, true), arc_edge({2, 1}, {1, 0}, {2, 0}, false));
  ASSERT_EQ(tangent.size(), 1u);
  EXPECT_NEAR(tangent[0].x, 1, 1e-9);
  // a segment touching the arc at one point
  auto touch = crossings(arc_edge({0, 1}, {1, 0}, {0, 0}, true), straight_edge({1, 1}, {1, -1}));
  ASSERT_EQ(touch.size(), 1u);
  EXPECT_NEAR(touch[0].y, 0, 1e-6);
  auto x = crossings(straight_edge({0, 2}, {2, 0}), straight_edge({2, 2}, {0, 0}));
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0], (Point{1, 1}));
  EXPECT_TRUE(crossings(straight_edge({0, 2}, {2, 0}), straight_edge({1, 2}, {3, 0})).empty());  // parallel
}

}  // namespace
}  // namespace kolvo::geometry
