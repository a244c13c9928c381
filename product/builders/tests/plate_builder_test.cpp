// The plate builder: the face, the outline's choice, the press of captured
// and ribbed plates, the t_slide joints it cuts, and the fixture product whose
// every plate is built through the part builder, each hole inside its plate
// and clear of the others.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/boolean_ops.h"
#include "product/builders/plate_builder.h"
#include "product/builders/elements/plate_outline.h"
#include "product/builders/elements/ring_walk.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/plate_test_support.h"
#include "product/builders/part_builder.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::product {
namespace plate_test {

using geometry::Polygon;

// Parses a product around a ring made with 4 and 100, the test's own parts and joints appended as
// text, and opens a scope over it holding the given values. The tests build through `build`, which
// calls the plate builder directly; only the fixture product at the end goes through `build_part`.
struct PlateFixture {
  explicit PlateFixture(const std::string& rest, std::initializer_list<std::pair<std::string, double>> values = {})
      : definition(test::definition_of(test::ring_product(4, 100, rest, "[{ part = \"panel\" }]"))),
        scope(test::scope_with(definition, values)) {}
  Result<part::PartGeometry> build(const std::string& part) {
    const definition::PartDef* def = definition.parts.find(part);
    // A misspelt part, or one without a plate section, comes back as an error and not as a null
    // dereference.
    if (def == nullptr || !def->plate) return fail(part + " has no plate");
    return build_plate(scope, part, *def->plate, settings);
  }
  // `scope` is initialised from `definition`, and members are initialised in the order they are
  // declared, so `definition` has to stay first.
  definition::Definition definition;
  definition::EvalScope scope;
  mark_base::Settings settings;
};

TEST(PlateFace, UpDownOrAnError) {
  const struct {
    std::string table;
    std::optional<bool> up;  // none: the error
  } cases[] = {{"{}", false},      {"{ face = 'down' }", false}, {"{ face = 'up' }", true},
               {"{ face = true }", false}, {"{ face = 3 }", false}, {"{ face = 'Up' }", std::nullopt}};
  // Values that are not strings (true, 3) read as down, just like a missing face. A string has to
  // match exactly: 'Up' with a capital is refused, not folded to lower case.
  for (const auto& c : cases) {
    auto up = plate_face_up(test::toml(c.table).as_table());
    // This asks whether an answer is expected at all, not whether it is up: the down cases hold
    // `false` and still take this branch.
    if (c.up) {
      ASSERT_TRUE(up) << c.table;
      EXPECT_EQ(*up, *c.up) << c.table;
    } else {
      ASSERT_FALSE(up) << c.table;
      EXPECT_EQ(up.error().message, "a plate's face is up or down, not Up");
    }
  }
}

TEST(BuildPlate, FaceAndLobesChooseTheOutline) {
  PlateFixture f(R"(
[parts.down]
plate = { offset = -10, round = 5, lobed = 0 }
[parts.up]
plate = { offset = -10, round = 5, face = "up" }
marks = [{ text = { text = "'UP'", at = [0, 20], height = 5, length = 30 } }]
[parts.lobes]
plate = { offset = -10, round = 5, lobed = "LOBE" }
[parts.odd]
plate = { offset = -10, face = "Up" }
[parts.bad_lobes]
plate = { offset = -10, lobed = "'big'" }
)",
                 {{"LOBE", 8.5}});
  auto down = f.build("down");
  ASSERT_TRUE(down) << down.error().message;
  EXPECT_EQ(down->name, "down");
  EXPECT_EQ(down->thickness, 5);
  EXPECT_EQ(down->press, 0);
  // The offset is added to the ring's 100, so -10 gives the 90 here. `lobed = 0` counts as no
  // lobes: the plain rounded ring, with no edge marks.
  EXPECT_EQ(down->outline, *ring_polygon(4, 90, 5, false));
  EXPECT_TRUE(down->edge_marks.empty());
  EXPECT_TRUE(down->holes.empty());

  auto up = f.build("up");
  ASSERT_TRUE(up) << up.error().message;
  EXPECT_EQ(up->outline, *ring_polygon(4, 90, 5, true));
  EXPECT_FALSE(up->score_paths.empty());  // the text mark

  auto lobes = f.build("lobes");
  ASSERT_TRUE(lobes) << lobes.error().message;
  // `lobed` is an expression: LOBE is looked up in the scope and arrives as 8.5.
  EXPECT_EQ(lobes->outline, *lobed_ring_outline(4, 90, 5, 8.5, false));
  ASSERT_EQ(lobes->edge_marks.size(), 4u);
  EXPECT_TRUE(lobes->edge_marks[0].tab);

  EXPECT_EQ(f.build("odd").error().message, "a plate's face is up or down, not Up");
  // The inner quotes make this expression a string, so it evaluates without trouble and fails only
  // when a number is asked of it.
  EXPECT_EQ(f.build("bad_lobes").error().message, "expected a number, got big");
}

TEST(BuildPlate, TabbedPlatesAndTheirRound) {
  PlateFixture f(R"(
[parts.base]
plate = { offset = 0, round = 4, lobed = 3 }
[parts.plain]
plate = { offset = 0 }
[joints.tabs]
tab_mortise = { from = "base", tab_width = 12, tab_length = 6, underside = 0 }
[joints.more]
tab_mortise = { from = "plain", tab_width = 12, tab_length = 6, underside = 0 }
)");
  auto base = f.build("base");
  ASSERT_TRUE(base) << base.error().message;
  // The tabs win over the lobes, but the straight edges are still flagged.
  EXPECT_EQ(test::arc_count(base->outline), 4u * 3u);
  EXPECT_EQ(base->edge_marks, straight_edge_marks(base->outline));
  // Five straight edges a side make 20 marks, against the single mark a side of the lobed plate
  // above.
  EXPECT_EQ(base->edge_marks.size(), 4u * 5u);
  // The tabs reach past the ring by their length: 100 + 0 offset + 6 = 106 below the centre.
  EXPECT_NEAR(base->outline.bounds().min_y, -106, 1e-9);
  // Unlike `base`, `plain` has neither `round` nor `lobed`, and its tab joint does not save it
  // from the refusal. The plates below that give only an offset do build, because a capture or
  // t_slide joint names them.
  EXPECT_EQ(f.build("plain").error().message, "plain: a plate no joint shapes needs a plan");
}

TEST(BuildPlate, PressOfCapturedAndRibbedPlates) {
  PlateFixture f(R"(
[parts.cap]
plate = { offset = 0 }
[parts.ribbed]
plate = { offset = 0 }
features = [{ ribs = { width = 6, height = 0.6 }, when = false }]
[parts.no_nub]
plate = { offset = 0 }
[parts.no_rib]
plate = { offset = 0 }
features = [{ ribs = { width = 6 } }]
[parts.sunk]
plate = { offset = 0 }
[joints.first]
capture = { part = "cap", heads = "x", nub_height = 0.8, when = false }
[joints.second]
capture = { part = "cap", heads = "x", nub_height = 0.3 }
[joints.held]
capture = { part = "ribbed", heads = "x", nub_height = 0.8 }
[joints.bare]
capture = { part = "no_nub", heads = "x" }
[joints.deep]
capture = { part = "sunk", heads = "x", nub_height = -1 }
)");
  // The first capture joint in definition order, whatever its `when`.
  auto cap = f.build("cap");
  ASSERT_TRUE(cap) << cap.error().message;
  // The value comes from `first`, which is switched off. A press of 0.3 would mean that `when` had
  // been applied, or that a later joint had replaced an earlier one.
  EXPECT_EQ(cap->press, 0.8);
  // A ribs feature's height replaces the capture's, even with a false `when`.
  auto ribbed = f.build("ribbed");
  ASSERT_TRUE(ribbed) << ribbed.error().message;
  // The joint `held` offers 0.8 and the ribs 0.6. The ribs win by replacing the value, not by
  // being larger or by adding to it.
  EXPECT_EQ(ribbed->press, 0.6);
  EXPECT_EQ(f.build("no_nub").error().message, "capture has no nub_height");
  // No capture names this plate, so the ribs entry by itself is enough to demand a height.
  EXPECT_EQ(f.build("no_rib").error().message, "ribs has no height");
  EXPECT_EQ(f.build("sunk").error().message, "a part's press must not be negative, got -1.0");
}

TEST(BuildPlate, SlotsOfTheJointsThatHold) {
  PlateFixture f(R"(
[parts.lid]
plate = { offset = 8 }
[joints.slide]
t_slide = { into = "lid", neck = 8, catch = 2, head = 4, slide = 3 }
[joints.off]
t_slide = { into = "lid", neck = 8, catch = 2, head = 4, slide = 3, when = false }
[joints.elsewhere]
t_slide = { into = "base", neck = 8, catch = 2, head = 4, slide = 3 }
)");
  auto lid = f.build("lid");
  ASSERT_TRUE(lid) << lid.error().message;
  // Counting `off` as well would give 8 holes, and `elsewhere`, which cuts into `base`, another 4.
  ASSERT_EQ(lid->holes.size(), 4u);  // one head a side, only from the joint whose `when` holds
  for (std::size_t i = 0; i < 4; ++i) {
    // Groups and tokens are lists parallel to `holes`: entry i of each describes hole i, so
    // whatever adds a hole must add to all of them.
    EXPECT_EQ(lid->holes_groups[i], "");
    EXPECT_EQ(lid->block_tokens[i], 0);
    EXPECT_EQ(lid->glyph_tokens[i], 1);
  }
  EXPECT_TRUE(lid->windows.empty());
}

std::string fixture_text() {
  return test_support::file_text(std::string(KOLVO_SOURCE_DIR) +
                                 "/product/builders/elements/tests/data/plate_fixture.toml");
}

double area_of(const geometry::PolygonSet& set) { return geometry::polygons_area(set.polygons()); }

TEST(BuildPlate, FixtureProductBuildsEveryPlate) {
  const definition::Definition definition = test::definition_of(fixture_text());
  definition::ValueMap values;
  values.insert_or_assign("TOOL", definition::ExprValue::num(3.175));
  definition::EvalScope scope(definition, std::move(values), definition::CutParams{});
  const mark_base::Settings settings;
  const struct {
    std::string part;
    std::size_t holes;
    double press;
  } plates[] = {
      {"base", 0, 0.6},   // tabbed, with ribs
      {"deck", 12, 0},    // lobed, two vent slots a side
      {"cap", 1, 0.8},    // the capture opening
      {"collar", 1, 0},   // the nubbed opening with its reliefs
      {"lid", 6 + 4, 0},  // a slot a side, two hook cut-outs and two side slots
  };
  for (const auto& plate : plates) {
    auto part = build_part(scope, plate.part, settings);
    ASSERT_TRUE(part) << plate.part << ": " << part.error().message;
    EXPECT_EQ(part->holes.size(), plate.holes) << plate.part;
    EXPECT_EQ(part->press, plate.press) << plate.part;
    test::expect_sound_ring(part->outline, plate.part);
    const geometry::PolygonSet outline({part->outline});
    for (std::size_t i = 0; i < part->holes.size(); ++i) {
      const Polygon& hole = part->holes[i];
      auto inside = geometry::polygon_intersection(outline, geometry::PolygonSet({hole}));
      ASSERT_TRUE(inside) << plate.part << " hole " << i;
      // The part of a hole that lies within the outline has the hole's full area only if no piece
      // of it sticks out. The absolute value drops the sign that a ring's winding gives its area.
      EXPECT_NEAR(area_of(*inside), std::fabs(hole.signed_area()), 1e-6) << plate.part << " hole " << i;
      // Starting at i + 1 compares each pair once and never a hole with itself.
      for (std::size_t j = i + 1; j < part->holes.size(); ++j) {
        auto both = geometry::polygon_intersection(geometry::PolygonSet({hole}), geometry::PolygonSet({part->holes[j]}));
        ASSERT_TRUE(both);
        // Overlap is measured as area, so two holes that merely touch along an edge still pass.
        EXPECT_NEAR(area_of(*both), 0, 1e-9) << plate.part << " holes " << i << " and " << j;
      }
    }
  }
  auto deck = build_part(scope, "deck", settings);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->edge_marks.size(), 6u);
  auto collar = build_part(scope, "collar", settings);
  ASSERT_TRUE(collar);
  EXPECT_EQ(collar->windows.size(), 1u);
  // The leading 1 and the trailing 1 cancel, leaving 6 sides × 9 = 54 vertices in the opening's
  // ring.
  EXPECT_EQ(collar->holes[0].size(), 1u + 6u * (2 * 2 + 4 + 1) - 1u);  // nubs and a relief a side
  auto lid = build_part(scope, "lid", settings);
  ASSERT_TRUE(lid);
  EXPECT_FALSE(lid->score_paths.empty());  // the text
}

}  // namespace
}  // namespace kolvo::product
