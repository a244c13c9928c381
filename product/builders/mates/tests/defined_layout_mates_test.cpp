// The assembly jig's mates and the general producer, which chooses between
// box, ring and layer mates from the walls and their cut parts.
#include "product/builders/mates/defined_layout_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/assembly_grid_mates.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"

namespace kolvo::product {
namespace defined_layout_mates_test {

using part::MateKind;
using part::TabSlotMate;
using testing::expected_mate;
using testing::expect_mates_near;
using testing::MateFixture;
using testing::num;

// With laser set, the second cut parameter is 0.15 instead of 0, which pulls the joints'
// clearances below the fit of 0.1. crown_half moves the places where the bars cross.
AssemblyGrid grid(double crown_half = 0, bool laser = false) {
  return AssemblyGrid{"long", "cross", "wall", definition::CutParams{6, laser ? 0.15 : 0, 0.2, 1, 0.1, 1.6375, laser},
                      300, 200, 80, 50, crown_half};
}

// The six wanted mates in the order the comparison needs: four half laps, cross bar by cross bar,
// then two straddles into wall copy 1. m and 200 - m are mirrored positions across the width, so m
// = 53 stands for 53 and 147 before the 6 mm shift.
Mates grid_want(double m, double notch, double straddle) {
  Mates want;
  const double cross_at[] = {m + 6, 200 - m + 6};
  // A quarter and three quarters of 300, each moved on by the 6 mm stock: 75 + 6 and 225 + 6.
  const double long_at[] = {81, 231};
  for (std::int32_t p = 0; p < 2; ++p) {
    for (std::int32_t k = 0; k < 2; ++k) {
      want.push_back(expected_mate(MateKind::HalfLap, "long", {long_at[k] - 6, 30, long_at[k] + 6, 30}, "cross",
                                   {cross_at[p] - 6, 0, cross_at[p] + 6, 0}, notch, 6, p, k));
    }
  }
  // The straddling edge stands back from 300 by its own clearance, so 0.1 puts it at 299.9.
  const double x = 300 - straddle;
  for (std::int32_t i = 0; i < 2; ++i) {
    const double q = (i == 0 ? m : 200 - m) - 3;
    // The joint takes the top 18 mm of the 80 mm wall, hence 62 to 80.
    want.push_back(expected_mate(MateKind::Straddle, "long", {x, 0, x, 18}, "wall", {q, 62, q, 80}, straddle, 6, i, 1));
  }
  return want;
}

TEST(AssemblyGridMates, BarsCrossAtQuartersAndMidwayToTheCrown) {
  auto mates = assembly_grid_mates(grid());
  ASSERT_TRUE(mates) << mates.error().message;
  expect_mates_near(*mates, grid_want(53, 0.1, 0.1));  // cross positions 59 and 153, straddles at 50 and 144
  testing::expect_sound(*mates);
  EXPECT_NEAR((*mates)[4].tabEdge[0].x, 299.9, 1e-12);
  // The laser's 0.15 comes off the half lap's clearance whole but off the straddle's by half: 0.1
  // - 0.15 = -0.05 and 0.1 - 0.075 = 0.025.
  expect_mates_near(assembly_grid_mates(grid(0, true)).value(), grid_want(53, -0.05, 0.025));
  auto crowned = assembly_grid_mates(grid(5));
  ASSERT_TRUE(crowned);
  // Half of crown_half comes off m: 53 - 5 / 2 = 50.5.
  expect_mates_near(*crowned, grid_want(50.5, 0.1, 0.1));  // cross positions 56.5 and 155.5
  // A half lap's slot line starts 6 before the middle of the crossing, so adding 6 recovers it.
  // Index 2 below is the first mate of the second cross bar.
  EXPECT_NEAR((*crowned)[0].slotLine[0].x + 6, 56.5, 1e-12);
  EXPECT_NEAR((*crowned)[2].slotLine[0].x + 6, 155.5, 1e-12);

  AssemblyGrid narrow = grid();
  // A width of 1 puts the first crossing at 1 / 4 + 3 + 6 = 9.25 on an edge of 1 + 2·6 = 13. The
  // stretch would end at 15.25, past the edge, so the call must fail.
  narrow.outer_width = 1;
  EXPECT_EQ(assembly_grid_mates(narrow).error().message, "a stretch of 6 each way about 9.25 leaves this 13 mm edge");
}

// The two parts alternate round the box, "front" on sides 0 and 2 and "end" on 1 and 3, so its
// four corners come down to two distinct pairs.
constexpr std::string_view kBoxWalls = R"(
[walls]
plan = { rect = { length = 200, width = 100 } }
height = 80
corner = { finger = { count = 3 } }
sides = [{ part = "front", at = [0, 2] }, { part = "end", at = [1, 3] }]
)";

// These numbers have to agree with kBoxWalls: in 6 mm stock the 200 by 100 plan leaves 188 by 88
// inside. The flats and the apothem serve the ring cases.
testing::Values box_values() {
  return {{"t", num(6)},
          {"fit.joint", num(0.1)},
          {"tool", num(3.175)},
          {"walls.height", num(80)},
          {"walls.finger_count", num(3)},
          {"walls.inside_length", num(188)},
          {"walls.inside_width", num(88)},
          {"lid_notch.notch_width", num(12)},
          {"base.cavity_height", num(70)},
          {"collar.flats", num(30)},
          {"base_plate.flats", num(50)},
          {"walls.apothem", num(60)}};
}

std::vector<MateKind> kinds_of(const Mates& mates) {
  std::vector<MateKind> kinds;
  for (const TabSlotMate& m : mates) kinds.push_back(m.kind);
  return kinds;
}

// The joints are written in a different order from the one expected, with the layer first and the
// captured bottom last. The result must follow the order of the families, not that of the joints.
TEST(DefinedLayoutMates, ABoxGivesBottomCornersNotchGridThenLayers) {
  MateFixture fixture(std::string(kBoxWalls) + R"(
[parts.front]
[parts.end]
[parts.bottom]
[parts.lid]
[parts.long]
[parts.cross]
[parts.label]
[joints.layer_first]
layer = { part = "label", on = "lid" }
[joints.jig]
assembly_grid = { long = "long", cross = "cross" }
[joints.lid_notch]
edge_notch = { plate = "lid", tab_width = 10, sides = [1] }
[joints.base]
captured_bottom = { style = "'rabbet'", plate = "bottom" }
)",
                      box_values());
  auto mates = defined_layout_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  using K = MateKind;
  // Four butts for the bottom, two corners, two lid notches, four half laps, two straddles and the
  // layer. The index checks below count on this: 4 + 2 = 6 is the first notch and 6 + 2 + 4 = 12
  // the first straddle.
  EXPECT_EQ(kinds_of(*mates), (std::vector<MateKind>{K::Butt, K::Butt, K::Butt, K::Butt, K::Finger, K::Finger,
                                                     K::EdgeNotch, K::EdgeNotch, K::HalfLap, K::HalfLap, K::HalfLap,
                                                     K::HalfLap, K::Straddle, K::Straddle, K::Layer}));
  // The notch is asked for on side 1, which kBoxWalls gives to "end".
  EXPECT_EQ((*mates)[6].slotPart, "end");
  EXPECT_EQ((*mates)[12].slotPart, "end");  // the jig straddles the second wall side's part
  testing::expect_sound(*mates);
  // A second call on the same fixture must give an equal list, so nothing may carry over from the
  // first.
  EXPECT_EQ(defined_layout_mates(*fixture).value(), *mates);
  // The same box through the producers' table.
  MateAnswer answer = producer_mates(*fixture);
  ASSERT_TRUE(answer.has_mates());
  EXPECT_EQ(answer.list(), *mates);
}

TEST(DefinedLayoutMates, TheWallsDecideTheWay) {
  // The ring check after the loop picks its case by index 5, so a case added before that one must
  // move the index too. In that case the layer without a part and the capture joint add no mates.
  const struct {
    std::string toml;
    std::vector<MateKind> want;
  } cases[] = {
      // No walls and no layers: nothing to join.
      {"[parts.a]\n", {}},
      {"[parts.a]\n[parts.b]\n[joints.j]\nlayer = { part = \"a\", on = \"b\" }\n", {MateKind::Layer}},
      // A box without plates or layers: its two distinct corners.
      {std::string(kBoxWalls) + "[parts.front]\n[parts.end]\n", {MateKind::Finger, MateKind::Finger}},
      // The wall parts not cut: a rect product's layers only.
      {std::string(kBoxWalls) +
           "[parts.front]\ncut = false\n[parts.end]\ncut = false\n[parts.a]\n[parts.b]\n[joints.j]\nlayer = { part = "
           "\"a\", on = \"b\" }\n",
       {MateKind::Layer}},
      // A plan that is not exactly "rect" is a ring.
      {"[walls]\nplan = { Rect = { sides = 4, apothem = 50 } }\nheight = 80\ncorner = { finger = { count = 3 } }\n"
       "sides = [{ part = \"panel\" }]\n",
       {MateKind::Finger, MateKind::Finger, MateKind::Finger, MateKind::Finger}},
      // A ring whose walls are not cut: the layers between cut parts, one capture mate each.
      {"[walls]\nplan = { regular = { sides = 6, apothem = 60 } }\nheight = 80\ncorner = { finger = { count = 3 } "
       "}\nsides = [{ part = \"panel\" }]\n[parts.panel]\ncut = false\n[parts.collar]\n[parts.base_plate]\n"
       "[joints.lost]\nlayer = { on = \"base_plate\" }\n[joints.j]\nlayer = { part = \"collar\", on = \"base_plate\" "
       "}\n[joints.ring_only]\ncapture = { part = \"collar\", on = \"base_plate\" }\n",
       {MateKind::Layer}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    MateFixture fixture(c.toml, box_values());
    auto mates = defined_layout_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    EXPECT_EQ(kinds_of(*mates), c.want);
    testing::expect_sound(*mates);
  }
  // The ring's layer on a plate is capture_mate's line, out to the nearest flat.
  MateFixture ring(cases[5].toml, box_values());
  // The collar's flat lies at 30 and the base plate's at 50; the line stops at the nearer one.
  EXPECT_EQ(defined_layout_mates(*ring).value()[0].tabEdge[1].x, 30);
}

TEST(DefinedLayoutMates, AFailingGridEndsTheCallAfterTheBoxsOtherMates) {
  // The grid needs a captured bottom, which this box lacks.
  MateFixture fixture(std::string(kBoxWalls) +
                          "[parts.front]\n[parts.end]\n[joints.jig]\nassembly_grid = { long = \"long\", cross = "
                          "\"cross\" }\n",
                      box_values());
  auto mates = defined_layout_mates(*fixture);
  ASSERT_FALSE(mates);
  // "long" and "cross" have no parts here either, yet the message must name the captured bottom.
  EXPECT_EQ(mates.error().message, "the grid needs a captured bottom");
  MateAnswer answer = producer_mates(*fixture);
  // The table must pass the failure on as failed, with the same sentence, rather than decline or
  // hand back the corner mates.
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "the grid needs a captured bottom");
}

}  // namespace
}  // namespace kolvo::product
