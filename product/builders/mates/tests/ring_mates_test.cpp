// The mates of a regular ring of walls: T-slide feet, corners, mortised
// plates, captured and laid parts and pivots, in their fixed order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "product/builders/mates/ring_mates.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/mates/wall_t_slide_mates.h"
#include "product/builders/joinery/ring_panel.h"

namespace kolvo::product {
namespace ring_mates_test {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using testing::expected_mate;
using testing::expect_mates_near;
using testing::MateFixture;
using testing::num;
using testing::Values;

// 6 mm router stock, joint fit and slide fit 0.1, tab recess 1.
definition::CutParams ring_cut(bool laser = false, double kerf = 0) { return definition::CutParams{6, kerf, 0.1, 1, 0.1, 1.6375, laser}; }

// Builds the TOML the ring fixtures share: a regular plan of the given sides and apothem, walls
// 120 high, three fingers a corner. The fixed height is where each expected 120 below comes from.
// `wall_sides` is pasted in as raw TOML. `rest` lands while the [walls] table is still open, so it
// has to start with a table header of its own, or its keys would become keys of walls.
std::string ring_toml(std::uint32_t sides, double apothem, std::string_view wall_sides, std::string_view rest = "") {
  return "[walls]\nplan = { regular = { sides = " + std::to_string(sides) + ", apothem = " + std::to_string(apothem) +
         " } }\nheight = 120\ncorner = { finger = { count = 3 } }\nsides = " + std::string(wall_sides) + "\n" +
         std::string(rest);
}

// An entry without `at` fills the sides that no other entry names, so this one alone puts a panel
// on the whole ring.
constexpr std::string_view kPanels = R"([{ part = "panel" }])";

// Wraps plain doubles as a list value, the form in which a fixture supplies values such as
// "feet.centres".
definition::ExprValue numbers(std::vector<double> xs) {
  definition::ExprValue::List list;
  for (double x : xs) list.push_back(definition::ExprValue::num(x));
  return definition::ExprValue::list(std::move(list));
}

// A hand-made slot list: slot i has depth 10 + i and slides (i, −i).
std::vector<TSlideSlot> made_slots(std::size_t count) {
  // The outline is the same unit square for each slot, so a slot line that matches the expected
  // geometry can't have been read from these outlines. The depth and slide differ per slot, so
  // they tell which slot a mate was given: slot 2 has depth 12 and slides (2, −2).
  std::vector<TSlideSlot> slots;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i);
    slots.push_back(TSlideSlot{geometry::Polygon::rect(0, 0, 1, 1).value(), 0, 10 + x, 10 + x, {0, 0}, {x, -x}, {0, 0}});
  }
  return slots;
}

// The context is declared after the fixture it is filled from, so it is destroyed first.
struct SlideRing {
  MateFixture fixture;
  RingContext context;
};

// Sets up three joints but a slot list for `feet` only. `crown` leaves from the other edge, and a
// test that asks for walls.top has to add its slots first. `stray` leaves from walls.bottom as the
// feet do but is a capture, so it must add no mate. `values` overrides evaluated values such as
// fit.slide.
SlideRing slide_ring(std::uint32_t n, double apothem, std::size_t slots, bool face_up = false,
                     Values values = {}) {
  SlideRing ring{MateFixture(ring_toml(n, apothem, kPanels, R"(
[joints.feet]
t_slide = { from = "walls.bottom", into = "base" }
[joints.crown]
t_slide = { from = "walls.top", into = "lid" }
[joints.stray]
capture = { from = "walls.bottom", part = "x" }
)"),
                             values, ring_cut()),
                 {}};
  // The context is filled by hand here, without t_slide_slot_map, so these tests depend on the
  // made slots and not on a plate builder.
  ring.context.sides = ring.fixture.scope->wall_sides().value();
  ring.context.joints = joints_list(*ring.fixture.definition);
  ring.context.tslides["feet"] = TSlideSlots{made_slots(slots), face_up};
  return ring;
}

// With apothem 50 a side is 100 long and a panel 100 − 6 = 94. Side 0 therefore runs from its
// corner at x = −50 to −50 + 94 = 44, at y = −(50 − 3) = −47. The other three lines are that one
// turned by 90 degrees a side.
TEST(WallTSlideMates, SlotLinesRunAPanelWidthAlongEachSideHalfABoardIn) {
  const double r = 50 / std::cos(std::numbers::pi / 4);
  EXPECT_NEAR(r, 70.71067811865476, 1e-12);
  auto ring = slide_ring(4, 50, 4);
  const testing::MateLine lines[] = {{-50, -47, 44, -47}, {47, -50, 47, 44}, {50, 47, -44, 47}, {-47, 50, -47, -44}};
  for (std::size_t e = 0; e < 4; ++e) {
    SCOPED_TRACE(e);
    auto mates = wall_t_slide_mates(*ring.fixture, ring.context, e, "walls.bottom", 0);
    ASSERT_TRUE(mates) << mates.error().message;
    // The tab edge is the same for the four sides because it is in the panel's own coordinates;
    // only the slot line, slot, and copy change with e. The base is a single plate, hence kAnyCopy
    // for it.
    TabSlotMate want = expected_mate(MateKind::TSlide, "panel", {0, 0, 94, 0}, "base", lines[e], 0.1, 10.0 + e,
                                     static_cast<std::int32_t>(e), kAnyCopy);
    // Entries 2 and 3 of `further` hold the slot's slide vector, (e, −e) for the made slots.
    want.further = {0, 0, static_cast<double>(e), -static_cast<double>(e), 0, 0};
    expect_mates_near(*mates, {want});
    testing::expect_sound(*mates);
  }
  // A plate whose face is up has its slots mirrored in y.
  auto up = slide_ring(4, 50, 4, true);
  // Only y changes sign: the line starts at y = 47 instead of −47, and its end keeps x = 44.
  auto mirrored = wall_t_slide_mates(*up.fixture, up.context, 0, "walls.bottom", 0);
  ASSERT_TRUE(mirrored);
  EXPECT_NEAR((*mirrored)[0].slotLine[0].y, 47, 1e-9);
  EXPECT_NEAR((*mirrored)[0].slotLine[1].x, 44, 1e-9);
  // The top edge's feet: only the joints from walls.top, at the walls' height.
  up.context.tslides["crown"] = TSlideSlots{made_slots(4), false};
  // The `feet` slots in this context are still face up while `crown` is added face down, and the
  // line comes out at y = −47. The flag is therefore taken from the joint's own slot list. The
  // size of 1 shows that `feet` is left out for the top edge.
  auto top = wall_t_slide_mates(*up.fixture, up.context, 0, "walls.top", 120);
  ASSERT_TRUE(top) << top.error().message;
  ASSERT_EQ(top->size(), 1u);
  EXPECT_EQ((*top)[0].slotPart, "lid");
  EXPECT_EQ((*top)[0].tabEdge[0].y, 120);
  EXPECT_EQ((*top)[0].tabEdge[1].y, 120);
  EXPECT_NEAR((*top)[0].slotLine[0].y, -47, 1e-9);
}

TEST(WallTSlideMates, HexagonalRing) {
  // A side is 2 · 80 · tan 30° = 92.376 long and loses 6 · sin 60° = 5.196 at the corner, which
  // leaves the 87.180 panel. Side 1 starts at the corner (46.188, −80) moved 3 inwards along
  // (−0.866, 0.5), which gives (43.590, −78.5). A ring that isn't square shows up an offset taken
  // along an axis instead of along the side's normal.
  auto ring = slide_ring(6, 80, 6);
  const testing::MateLine lines[] = {{-46.18802153517004, -77, 40.99186911246345, -77},
                                     {43.58994532381675, -78.5, 87.17989064763348, -3}};
  for (std::size_t e = 0; e < 2; ++e) {
    auto mates = wall_t_slide_mates(*ring.fixture, ring.context, e, "walls.bottom", 0);
    ASSERT_TRUE(mates) << mates.error().message;
    EXPECT_NEAR((*mates)[0].tabEdge[1].x, 87.17989064763348, 1e-9);
    EXPECT_NEAR((*mates)[0].slotLine[0].x, lines[e].x0, 1e-9);
    EXPECT_NEAR((*mates)[0].slotLine[0].y, lines[e].y0, 1e-9);
    EXPECT_NEAR((*mates)[0].slotLine[1].x, lines[e].x1, 1e-9);
    EXPECT_NEAR((*mates)[0].slotLine[1].y, lines[e].y1, 1e-9);
  }
}

// The expected depths fit slot e · (slots / 4) with whole-number division. Eight slots make two a
// side, so side 3 takes slot 6 at depth 16. Six slots still make one a side, and the last two go
// unused. Two slots make 0 a side, so each side falls back on slot 0. An empty list is an error.
TEST(WallTSlideMates, EachSideTakesItsFirstFoot) {
  const struct {
    std::size_t slots;
    std::vector<double> depths;  // per side; empty: no slot
  } cases[] = {{8, {10, 12, 14, 16}}, {6, {10, 11, 12, 13}}, {2, {10, 10, 10, 10}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slots);
    auto ring = slide_ring(4, 50, c.slots);
    for (std::size_t e = 0; e < 4; ++e) {
      auto mates = wall_t_slide_mates(*ring.fixture, ring.context, e, "walls.bottom", 0);
      // The message names both the joint and the side, so each of the four sides has its own text
      // to match.
      if (c.depths.empty()) {
        EXPECT_EQ(mates.error().message, "feet has no slot for side " + std::to_string(e));
        continue;
      }
      ASSERT_TRUE(mates) << mates.error().message;
      EXPECT_EQ((*mates)[0].depth, c.depths[e]);
    }
  }
  // A slide fit below zero is held at 0, so −0.2 gives a clearance of 0 and not a negative one.
  auto ring = slide_ring(4, 50, 4, false, {{"fit.slide", num(-0.2)}});
  EXPECT_EQ(wall_t_slide_mates(*ring.fixture, ring.context, 0, "walls.bottom", 0).value()[0].clearance, 0);
  // Sides count from 0, so on a ring of four, index 4 is the first one out of range and is refused
  // by number.
  EXPECT_EQ(wall_t_slide_mates(*ring.fixture, ring.context, 4, "walls.bottom", 0).error().message, "no side 4");
}

TEST(WallTSlideMates, CopyIndexCountsEarlierSidesOfTheSamePart) {
  // Copies are numbered per part name: side 3 is the third panel, hence copy 2, and the ear
  // between doesn't count. Index 4 is one past the end of the list and still gives 0 instead of an
  // error.
  const std::vector<std::string> sides = {"panel", "panel", "ear", "panel"};
  const std::int32_t want[] = {0, 1, 0, 2, 0};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(side_copy_index(sides, i).value(), want[i]) << i;
}

TEST(WallTSlideMates, SlotMapKeepsTheJointsThatApply) {
  MateFixture fixture(ring_toml(4, 100, kPanels, R"(
[parts.base]
plate = { offset = 0, face = "up" }
[joints.feet]
t_slide = { from = "walls.bottom", into = "base", neck = 8, catch = 2, head = 4, slide = 3 }
[joints.off]
t_slide = { from = "walls.bottom", into = "base", neck = 8, catch = 2, head = 4, slide = 3 }
when = false
[joints.loose]
t_slide = { from = "walls.top", into = "nowhere", neck = 8, catch = 2, head = 4, slide = 3 }
)"),
                      {{"feet.slide", num(3)},
                       {"feet.turn", num(0)},
                       {"feet.centres", numbers({100})},
                       {"loose.slide", num(3)},
                       {"loose.turn", num(0)},
                       {"loose.centres", numbers({100})}},
                      ring_cut());
  // `off` is dropped because its `when` is false, and the fixture holds no values for it. `loose`
  // stays although no part is called nowhere, which makes two entries. One centre on each of four
  // sides gives `feet` its four slots.
  auto map = t_slide_slot_map(*fixture, joints_list(*fixture.definition));
  ASSERT_TRUE(map) << map.error().message;
  ASSERT_EQ(map->size(), 2u);
  EXPECT_TRUE(map->at("feet").face_up);
  EXPECT_EQ(map->at("feet").slots.size(), 4u);
  EXPECT_FALSE(map->at("loose").face_up);  // a part the definition lacks faces down
}

// The slot lines against the plate builder's own T-slots: on an odd ring and
// with the plate either way up, each side's slots sit along its mate's line
// at the joint's centres, within a board of it.
TEST(WallTSlideMates, SlotLinesRunThroughThePlatesSlots) {
  for (bool face_up : {false, true}) {
    SCOPED_TRACE(face_up ? "face up" : "face down");
    // Five sides with two centres each make ten slots, in side order: side e owns slots 2e and 2e
    // + 1. An odd ring has no side opposite another, so a line placed on the wrong side, or
    // mirrored when it should not be, can't land on another side's slots by symmetry.
    MateFixture fixture(ring_toml(5, 60, kPanels,
                                  std::string("[parts.base]\nplate = { offset = 0, face = \"") +
                                      (face_up ? "up" : "down") + R"(" }
[joints.feet]
t_slide = { from = "walls.bottom", into = "base", neck = 8, catch = 2, head = 4, slide = 3 }
)"),
                        {{"feet.slide", num(3)}, {"feet.turn", num(0)}, {"feet.centres", numbers({20, 50})}},
                        ring_cut());
    RingContext context;
    context.sides = fixture.scope->wall_sides().value();
    context.joints = joints_list(*fixture.definition);
    auto map = t_slide_slot_map(*fixture, context.joints);
    ASSERT_TRUE(map) << map.error().message;
    context.tslides = *map;
    const std::vector<TSlideSlot>& slots = context.tslides.at("feet").slots;
    ASSERT_EQ(slots.size(), 10u);
    for (std::size_t e = 0; e < 5; ++e) {
      SCOPED_TRACE(e);
      auto mates = wall_t_slide_mates(*fixture, context, e, "walls.bottom", 0);
      ASSERT_TRUE(mates) << mates.error().message;
      const TabSlotMate& mate = (*mates)[0];
      // With two slots a side, the depth and slide vector have to come from slot 2e, the first
      // foot of the side.
      EXPECT_EQ(mate.depth, slots[2 * e].pocket_depth);
      EXPECT_EQ(mate.further[2], slots[2 * e].slide_vector.x);
      EXPECT_EQ(mate.further[3], slots[2 * e].slide_vector.y);
      const geometry::Point a = mate.slotLine[0];
      const geometry::Point b = mate.slotLine[1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // The unit vector along the slot line. The dot product with it below gives the distance from
      // the line's start, and the cross product gives the signed distance off the line.
      const geometry::Point u{(b.x - a.x) / len, (b.y - a.y) / len};
      for (std::size_t j = 0; j < 2; ++j) {
        const geometry::Polygon& outline = slots[2 * e + j].outline;
        // The mean of the outline's vertices stands for the slot's position. It needn't be the
        // centre of area, which is why the distance across is only held to under one 6 mm board.
        geometry::Point mid{0, 0};
        for (const geometry::Point& v : outline.vertices()) {
          mid.x += v.x / static_cast<double>(outline.size());
          mid.y += v.y / static_cast<double>(outline.size());
        }
        const double along = (mid.x - a.x) * u.x + (mid.y - a.y) * u.y;
        const double across = (mid.x - a.x) * u.y - (mid.y - a.y) * u.x;
        // The distance along has to equal the joint's centres, 20 and 50, so it also checks where
        // the line starts and which way it runs.
        EXPECT_NEAR(along, j == 0 ? 20 : 50, 1e-6) << "slot " << j;
        EXPECT_LT(std::fabs(across), 6.0) << "slot " << j;
      }
    }
  }
}

// Corners: the next side's copy, the interior angle, the corner's reach.
TEST(RingMates, CornersMeetTheNextSideAtTheInteriorAngle) {
  // The reach is 6 · sin(360° / n): 6 for a square, 3 for twelve sides, 5.196 for six. The panel
  // is the side length less that reach, 100 − 6 = 94 for the square. The interior angle is 180° −
  // 360° / n, so twelve sides give 150°, or 5π/6. On the laser the kerf comes off the joint fit:
  // 0.1 − 0.2 = −0.1.
  const struct {
    std::uint32_t n;
    double apothem;
    bool laser;
    double panel, reach, clearance, angle;
  } cases[] = {
      {4, 50, false, 94, 6, 0.1, std::numbers::pi / 2},
      {4, 50, true, 94, 6, -0.1, std::numbers::pi / 2},  // kerf 0.2
      {12, 50, false, 2 * 50 * std::tan(std::numbers::pi / 12) - 3, 3, 0.1, 5 * std::numbers::pi / 6},
      {6, 80, false, 87.17989064763348, 5.196152422706632, 0.1, 2.0943951023931953},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    MateFixture fixture(ring_toml(c.n, c.apothem, kPanels), {}, ring_cut(c.laser, c.laser ? 0.2 : 0));
    auto mates = ring_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    ASSERT_EQ(mates->size(), c.n);
    for (std::size_t e = 0; e < c.n; ++e) {
      // Corner e joins the far edge of side e, at x = panel, to a line one reach in from the near
      // edge of the next side. The depth is the reach less the tab recess of 1. The modulo closes
      // the ring, so the last side meets copy 0.
      TabSlotMate want = expected_mate(MateKind::Finger, "panel", {c.panel, 0, c.panel, 120}, "panel",
                                       {c.reach, 0, c.reach, 120}, c.clearance, c.reach - 1,
                                       static_cast<std::int32_t>(e), static_cast<std::int32_t>((e + 1) % c.n));
      want.angle = c.angle;
      testing::expect_mate_near((*mates)[e], want);
    }
    testing::expect_sound(*mates);
  }
  // Forty sides leave a reach of 6 · sin 9° = 0.9386, less than the recess of 1, so the depth is
  // −0.0614 and the mate is refused. rfind with position 0 tests the start of the message only and
  // leaves the last digits free.
  MateFixture narrow(ring_toml(40, 50, kPanels), {}, ring_cut());
  EXPECT_EQ(ring_mates(*narrow).error().message.rfind("depth must be > 0, got -0.0613932097586", 0), 0u)
      << ring_mates(*narrow).error().message;

  // Side 0 goes to the face panel, so the panels on sides 1 to 3 are copies 0 to 2: the copy
  // number is not the side number. The list is read twice per corner, at e for the tab and at e +
  // 1 for the slot.
  MateFixture face(ring_toml(4, 50, R"([{ part = "panel" }, { part = "face_panel", at = [0] }])"), {}, ring_cut());
  auto mates = ring_mates(*face);
  ASSERT_TRUE(mates) << mates.error().message;
  const std::pair<std::string, std::int32_t> ends[] = {{"face_panel", 0}, {"panel", 0}, {"panel", 1}, {"panel", 2}};
  for (std::size_t e = 0; e < 4; ++e) {
    EXPECT_EQ((*mates)[e].tabPart, ends[e].first);
    EXPECT_EQ((*mates)[e].tabCopy, ends[e].second);
    EXPECT_EQ((*mates)[e].slotPart, ends[(e + 1) % 4].first);
    EXPECT_EQ((*mates)[e].slotCopy, ends[(e + 1) % 4].second);
  }
  // Side 3 has no part. Corner 2 comes before corner 3 and has side 3 as its slot, so the error is
  // about slotPart and not tabPart.
  MateFixture gap(ring_toml(4, 50, R"([{ part = "panel", at = [0, 1, 2] }])"), {}, ring_cut());
  EXPECT_EQ(ring_mates(*gap).error().message, "slotPart must name a part");
}

TEST(RingMates, MortisedPlateTakesTheEdgeFacingEachSide) {
  // Side 0 takes edge n / 2, rounded down: 2 of a square, 3 of a hexagon, 2 of a pentagon. The
  // following sides step back by one and wrap, so the square's last side takes the edge 3 → 0.
  const struct {
    std::uint32_t n;
    std::vector<std::pair<std::size_t, std::size_t>> vertices;  // per side e, the plate edge k → k1
  } cases[] = {{4, {{2, 3}, {1, 2}, {0, 1}, {3, 0}}}, {6, {{3, 4}}}, {5, {{2, 3}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    MateFixture fixture(ring_toml(c.n, 50, kPanels, "[joints.deck]\ntab_mortise = { from = \"shelf\" }\nwhen = false\n"),
                        {{"shelf.flats", num(44)},
                         {"shelf.side", num(22)},
                         {"walls.middle", num(47)},
                         {"deck.band", num(10)},
                         {"deck.mortise_height", num(4)}},
                        ring_cut());
    auto mates = ring_mates(*fixture);  // a tab_mortise's `when` is not consulted
    ASSERT_TRUE(mates) << mates.error().message;
    // Each side gives its corner and then its mortise, so the mortise of side e is at 2e + 1.
    ASSERT_EQ(mates->size(), 2 * c.n);
    // The plate rebuilt from shelf.flats: 88 is twice 44, and the turn of −180/n − 90 puts the
    // square's first vertex at (−44, −44). The same construction as the builder's makes exact
    // comparison of the points possible below.
    const geometry::Polygon plate =
        regular_polygon(c.n, 0, 0, 88, -180.0 / c.n - 90).value();
    for (std::size_t e = 0; e < c.vertices.size(); ++e) {
      const TabSlotMate& m = (*mates)[2 * e + 1];
      EXPECT_EQ(m.kind, MateKind::TabSlot);
      EXPECT_EQ(m.tabPart, "shelf");
      EXPECT_EQ(m.tabEdge[0], plate.vertices()[c.vertices[e].first]) << e;
      EXPECT_EQ(m.tabEdge[1], plate.vertices()[c.vertices[e].second]) << e;
      // The mortise is centred on walls.middle and as long as shelf.side: 47 + 11 = 58 down to 47
      // − 11 = 36, at the height of deck.band. The depth of 4 is deck.mortise_height.
      EXPECT_EQ(m.slotLine[0], (geometry::Point{58, 10}));
      EXPECT_EQ(m.slotLine[1], (geometry::Point{36, 10}));
      EXPECT_EQ(m.clearance, 0.1);
      EXPECT_EQ(m.depth, 4);
      EXPECT_EQ(m.slotCopy, static_cast<std::int32_t>(e));
      EXPECT_EQ(m.tabCopy, kAnyCopy);
    }
    if (c.n == 4) {
      // The square plate's edges, side by side.
      const testing::MateLine edges[] = {{44, 44, -44, 44}, {44, -44, 44, 44}, {-44, -44, 44, -44}, {-44, 44, -44, -44}};
      for (std::size_t e = 0; e < 4; ++e) {
        const TabSlotMate& m = (*mates)[2 * e + 1];
        EXPECT_NEAR(m.tabEdge[0].x, edges[e].x0, 1e-9);
        EXPECT_NEAR(m.tabEdge[0].y, edges[e].y0, 1e-9);
        EXPECT_NEAR(m.tabEdge[1].x, edges[e].x1, 1e-9);
        EXPECT_NEAR(m.tabEdge[1].y, edges[e].y1, 1e-9);
      }
    }
  }
}

// Ears on sides 0 and 3 are copies 0 and 1 of their part. Putting them on sides that aren't
// neighbours keeps the copy number apart from the side number.
constexpr std::string_view kEars =
    R"([{ part = "panel" }, { part = "ear", at = [0, 3] }])";

Values pivot_values() {
  return {{"walls.middle", num(46)}, {"walls.inner", num(74)}, {"handle.keyhole_y", num(100)}};
}

TEST(RingMates, PivotPinsIntoTheLastThenTheFirstSideOfItsPart) {
  MateFixture fixture(
      ring_toml(6, 80, kEars,
                "[joints.handle]\npivot = { part = \"grip\", into = \"ear\", arm = [90, 3], foot_width = 8, swing = 30 "
                "}\n"),
      pivot_values(), ring_cut());
  auto mates = ring_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  ASSERT_EQ(mates->size(), 8u);
  // The arm's line runs from walls.inner, 74, to the first number of `arm`, 90, and the second
  // mate has it negated. The slot line starts at the keyhole, (46, 100), and covers the foot width
  // of 8: up to 108 for the first mate, down to 92 for the second. The second number of `arm`
  // shows in neither.
  TabSlotMate out = expected_mate(MateKind::Pivot, "grip", {74, 0, 90, 0}, "ear", {46, 100, 46, 108}, 0.1, 6,
                                  kAnyCopy, 1);
  TabSlotMate back = expected_mate(MateKind::Pivot, "grip", {-74, 0, -90, 0}, "ear", {46, 100, 46, 92}, 0.1, 6,
                                   kAnyCopy, 0);
  // Entry 5 of `further` is the swing in radians, 30 · π/180, with the same sign for both mates
  // although their lines are mirrored.
  out.further[5] = back.further[5] = 30 * 0.017453292519943295;
  // The six corners take the places 0 to 5, and the pivots follow them.
  expect_mates_near({(*mates)[6], (*mates)[7]}, {out, back});
  testing::expect_sound(*mates);

  const struct {
    std::string joint;
    std::string error;  // empty: no pivot mates and no error
  } cases[] = {
      {"pivot = { part = \"grip\", into = \"lid\" }", ""},  // into no side: not even the arm is read
      {"pivot = { part = \"grip\", into = \"ear\", foot_width = 8, swing = 30 }", "pivot has no arm"},
      {"pivot = { part = \"grip\", into = \"ear\", arm = [], foot_width = 8, swing = 30 }", "pivot has no arm"},
      {"pivot = { part = \"grip\", into = \"ear\", arm = 5, foot_width = 8, swing = 30 }",
       "expected a list of numbers, got 5"},
      {"pivot = { part = \"grip\", into = \"ear\", arm = [90], swing = 30 }", "pivot has no foot_width"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joint);
    MateFixture one(ring_toml(6, 80, kEars, "[joints.handle]\n" + c.joint + "\n"), pivot_values(), ring_cut());
    auto result = ring_mates(*one);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error().message;
      // The six corners alone: a pivot into a part that stands on no side is passed over.
      EXPECT_EQ(result->size(), 6u);
    } else {
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

// Three sides with feet in a base and a lid, a mortised deck, a captured cap,
// a laid collar and a handle: per side four mates, then the rest in order.
TEST(RingMates, EveryKindOfJointInItsPlace) {
  // The collar is written before the cap here, yet the cap's mate has to come first, so the order
  // is by kind of joint and not by place in the definition. `hidden` must add nothing, or there
  // would be a third Layer mate. The ear stands on side 1 only, so it is both the first and the
  // last side of its part and still takes two pivots.
  MateFixture fixture(ring_toml(3, 60, R"([{ part = "panel" }, { part = "ear", at = [1] }])", R"(
[parts.base]
plate = { offset = 0 }
[parts.lid]
plate = { offset = 0, face = "up" }
[joints.feet]
t_slide = { from = "walls.bottom", into = "base", neck = 8, catch = 2, head = 4, slide = 3 }
[joints.cap_feet]
t_slide = { from = "walls.top", into = "lid", neck = 8, catch = 2, head = 4, slide = 3 }
[joints.deck]
tab_mortise = { from = "shelf" }
[joints.collar]
layer = { part = "collar", on = "base" }
[joints.hidden]
capture = { part = "cap", on = "lid" }
when = false
[joints.cap]
capture = { part = "cap", on = "lid" }
[joints.handle]
pivot = { part = "grip", into = "ear", arm = [40], foot_width = 8, swing = 30 }
)"),
                      {{"feet.slide", num(3)},
                       {"feet.turn", num(0)},
                       {"feet.centres", numbers({30})},
                       {"cap_feet.slide", num(3)},
                       {"cap_feet.turn", num(0)},
                       {"cap_feet.centres", numbers({30})},
                       {"shelf.flats", num(50)},
                       {"shelf.side", num(20)},
                       {"deck.band", num(10)},
                       {"deck.mortise_height", num(4)},
                       {"cap.flats", num(40)},
                       {"lid.flats", num(55)},
                       {"collar.flats", num(30)},
                       {"base.flats", num(58)},
                       {"handle.keyhole_y", num(90)}},
                      ring_cut());
  auto mates = ring_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  std::vector<MateKind> kinds;
  std::vector<std::string> tabs;
  for (const TabSlotMate& m : *mates) {
    kinds.push_back(m.kind);
    tabs.push_back(m.tabPart);
  }
  const std::vector<MateKind> want = {
      MateKind::TSlide, MateKind::Finger, MateKind::TSlide, MateKind::TabSlot,  // side 0
      MateKind::TSlide, MateKind::Finger, MateKind::TSlide, MateKind::TabSlot,  // side 1
      MateKind::TSlide, MateKind::Finger, MateKind::TSlide, MateKind::TabSlot,  // side 2
      MateKind::Layer,  MateKind::Layer,  MateKind::Pivot,  MateKind::Pivot};
  EXPECT_EQ(kinds, want);
  // Index 4 is the first mate of side 1, whose wall is the ear, so a foot is named after the part
  // on its own side.
  EXPECT_EQ(tabs[4], "ear");
  EXPECT_EQ(tabs[12], "lid");     // the capture holds the cap: the lid is the tab side
  EXPECT_EQ(tabs[13], "collar");  // then the layer
  EXPECT_EQ((*mates)[2].slotPart, "lid");
  EXPECT_GT((*mates)[2].slotLine[0].y, 0);  // the lid faces up: its slots are mirrored
  testing::expect_sound(*mates);
  // A second run over the same fixture has to give an equal list, order included.
  EXPECT_EQ(ring_mates(*fixture).value(), *mates);
}

}  // namespace
}  // namespace kolvo::product
