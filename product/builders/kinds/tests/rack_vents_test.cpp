// Vent grilles, fan rows and the acoustic baffle of a rack faceplate: each
// checked by hand on a 19-inch 1U face in 6 mm stock cut with a 3.175 bit.

#include "product/builders/kinds/rack_vents.h"

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace rack_vents_test {

using definition::ExprValue;
using geometry::Polygon;
using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

// Builds a small rack definition from the TOML below and compares the grille, fan and baffle
// builders with figures worked out by hand. The rack() helper turns a few values into the
// variables the table names, and each test passes the resulting fixture, a part name and often one
// of the face's marks to a builder. Builders return a value or an error, so tests check for
// success before reading the result, or compare the error's exact message. In the table, EDGE or
// BORDER names a variable, while an inner-quoted 'squares' is literal text.
constexpr std::string_view kRack = R"(
[parts.face]
rack_panel = { u = "U" }
marks = [
  { rack_vents = { pattern = "'squares'", web = 2, size = 6, edge = "EDGE", border = "BORDER", with_baffle = "BEHIND", baffle = "baffle" } },
  { rack_fans = { size = "FAN", count = "COUNT" } },
]
[parts.baffle]
rack_baffle = { role = "baffle", face = "face", gap = 20, vent_pattern = "'squares'", vent_web = 2, vent_size = 5, vent_edge = "'cut'" }
[parts.cheek]
rack_baffle = { face = "'face'", gap = 20 }
)";

// Holds the parsed definition that the marks come from, so a Rack has to outlive the references
// mark() returns.
struct Rack {
  KindFixture fixture;
  explicit Rack(std::initializer_list<std::pair<std::string, ExprValue>> values, definition::CutParams cut = testing::router_cut())
      : fixture(kRack, values, cut) {}
  // The index follows the order of marks in kRack: 0 is the grille, 1 the fan row. Reordering them
  // there breaks the tests.
  const definition::SpecTable& mark(std::size_t i) const { return fixture.definition->parts.find("face")->marks[i]; }
};

// The defaults give a grille with a 6 mm border, no baffle and cut edges, and 80 mm fans with
// count 0, which leaves the number of fans to the width. `behind` and `fan` are ExprValues so that
// a test can pass the wrong kind of value.
Rack rack(double border = 6, ExprValue behind = ExprValue::boolean(false), ExprValue fan = num(80), double count = 0,
          std::string edge = "cut") {
  return Rack({{"U", num(1)},
               {"TOOL", num(3.175)},
               {"MAKER_MARK", text("no")},
               {"BORDER", num(border)},
               {"BEHIND", behind},
               {"EDGE", text(edge)},
               {"FAN", fan},
               {"COUNT", num(count)}});
}

// Every vertex of every hole inside the rectangle.
void expect_inside(const std::vector<Polygon>& holes, const Rect& r) {
  // An empty list passes, so callers that need holes check for that separately.
  for (const Polygon& hole : holes) {
    const Rect& b = hole.bounds();
    EXPECT_GE(b.min_x, r.min_x - 1e-9);
    EXPECT_LE(b.max_x, r.max_x + 1e-9);
    EXPECT_GE(b.min_y, r.min_y - 1e-9);
    EXPECT_LE(b.max_y, r.max_y + 1e-9);
  }
}

TEST(RackVents, BorderTooWideForTheFaceLeavesNoGrille) {
  // The face is 43.66 mm high. Two borders of 22 take 44, which leaves no field, and the builder
  // answers with an empty list instead of an error.
  auto wide = rack(22);
  auto holes = rack_panel_vents(*wide.fixture, "face", wide.mark(0));
  ASSERT_TRUE(holes) << holes.error().message;
  EXPECT_TRUE(holes->empty());
  auto narrow = rack(21);
  holes = rack_panel_vents(*narrow.fixture, "face", narrow.mark(0));
  ASSERT_TRUE(holes) << holes.error().message;
  auto layout = rack_panel_layout(*narrow.fixture, "face");
  auto field = rack_panel_face_rect(*layout, 21);
  ASSERT_TRUE(field);
  // 43.66 - 2 * 21 = 1.66. Whether any hole fits in so thin a strip is left open; those that are
  // cut must stay inside it.
  EXPECT_NEAR(field->max_y - field->min_y, 1.66, 1e-9);
  expect_inside(*holes, *field);
  // With a workable border the grille fills the field for the margin.
  auto usual = rack(6);
  holes = rack_panel_vents(*usual.fixture, "face", usual.mark(0));
  ASSERT_TRUE(holes) << holes.error().message;
  EXPECT_FALSE(holes->empty());
  expect_inside(*holes, Rect{22.3, 6, 460.3, 37.66});
}

TEST(RackVents, SettingsAndRefusals) {
  const struct {
    const char* edge;
    bool clip;
  } edges[] = {{"whole", false}, {"cut", true}, {"Whole", true}, {"", true}};
  // Only the exact word "whole" turns clipping off. Other spellings, and the empty string, clip.
  for (const auto& e : edges) {
    auto r = rack(6, ExprValue::boolean(false), num(80), 0, e.edge);
    auto spec = read_vent_spec(*r.fixture, r.mark(0), "");
    ASSERT_TRUE(spec) << spec.error().message;
    EXPECT_EQ(spec->clip, e.clip) << e.edge;
    EXPECT_EQ(spec->pattern, tile_pattern::kSquares);
    EXPECT_EQ(spec->web, 2);
    EXPECT_EQ(spec->size, 6);
  }
  auto r = rack();
  // The prefix goes in front of each key, as in the baffle's vent_web. The face's mark has a plain
  // web, so the lookup fails and names the prefixed key.
  EXPECT_EQ(read_vent_spec(*r.fixture, r.mark(0), "vent_").error().message, "rack_vents has no vent_web");
  auto number = rack(6, num(1));
  EXPECT_EQ(rack_panel_vents(*number.fixture, "face", number.mark(0)).error().message,
            "expected true or false, got 1");
  // A field of zero width, x from 5 to 5, gives an empty list and no failure.
  EXPECT_TRUE(rack_vent_cells({}, Rect{5, 5, 5, 9}, 3.175, {})->empty());
}

TEST(RackFans, RowsShareTheWorkField) {
  auto r = rack();
  auto fans = rack_panel_fans(*r.fixture, "face", r.mark(1));
  ASSERT_TRUE(fans) << fans.error().message;
  EXPECT_EQ(fans->size_index, 4);
  auto row = rack_fan_positions(*fans);
  ASSERT_TRUE(row) << row.error().message;
  // Each fan takes 80 + 3.175, and the 443.65 mm work field gains one bit width because the last
  // fan needs no gap after it: 446.825 / 83.175 = 5.37, so 5.
  ASSERT_EQ(row->size(), 5u);  // floor(446.825 / 83.175)
  // The pitch is 443.65 / 5 = 88.73 and the row is centred on the face: 241.3 - 2 * 88.73 = 63.84.
  // The height is half of 43.66.
  EXPECT_NEAR((*row)[0].x, 63.84, 1e-9);
  EXPECT_NEAR((*row)[0].y, 21.83, 1e-12);
  EXPECT_NEAR((*row)[1].x - (*row)[0].x, 88.73, 1e-9);
  EXPECT_EQ((*row)[4].size_index, 4);

  auto three = rack(6, ExprValue::boolean(false), num(140), 3);
  fans = rack_panel_fans(*three.fixture, "face", three.mark(1));
  ASSERT_TRUE(fans) << fans.error().message;
  row = rack_fan_positions(*fans);
  ASSERT_EQ(row->size(), 3u);
  // A count that is given sets the pitch, so three fans divide the same field by 3 and the middle
  // one lands on the face's centre.
  EXPECT_NEAR((*row)[1].x - (*row)[0].x, 443.65 / 3, 1e-9);
  EXPECT_NEAR((*row)[1].x, 482.6 / 2, 1e-9);

  const struct {
    ExprValue size;
    double count;
    const char* outcome;  // the failure, or "" with the count
    std::uint32_t fans;
  } cases[] = {
      {text("90"), 0, "no standard fan size 90", 0},
      {text("80mm"), 0, "no standard fan size 80mm", 0},
      {num(92), 12.4, "", 12},
      {text("40"), 0, "", 0},
      {num(80), -1, "-1 is not a count from 0 to 1000", 0},
  };
  for (const auto& c : cases) {
    auto f = rack(6, ExprValue::boolean(false), c.size, c.count);
    auto got = rack_panel_fans(*f.fixture, "face", f.mark(1));
    if (*c.outcome != '\0') {
      // The placeholder text makes an unexpected success fail the comparison, without reading an
      // error that isn't there.
      EXPECT_EQ(got ? "no failure" : got.error().message, c.outcome);
    } else {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->count, c.fans);
    }
  }
  // One 140 mm fan fits a 10-inch face; a cut web that leaves no field fails.
  RackFans none = *fans;
  // Starts from the three-fan row above; setting count to 0 brings back the count by width.
  none.layout.ten_inch = true;
  none.count = 0;
  none.size_index = 7;
  EXPECT_EQ(rack_fan_positions(none)->size(), 1u);
  none.layout.cut_web = 60;
  EXPECT_FALSE(rack_fan_positions(none));
}

TEST(RackBaffle, CheeksVentFieldsAndLines) {
  auto r = rack();
  auto baffle = rack_baffle_face(*r.fixture, "baffle");
  ASSERT_TRUE(baffle) << baffle.error().message;
  EXPECT_EQ(baffle->face, "face");
  EXPECT_EQ(baffle->gap, 20);
  EXPECT_NEAR(baffle->mortise_w, 6.1, 1e-12);
  EXPECT_EQ(baffle->tab_len, 5);
  // The cheeks mirror each other about the face's middle: 24.525 + 458.075 = 482.6.
  EXPECT_NEAR(*rack_baffle_cheek_x(*baffle, CheekSide::Left), 24.525, 1e-9);
  EXPECT_NEAR(*rack_baffle_cheek_x(*baffle, CheekSide::Right), 458.075, 1e-9);

  auto field = rack_baffle_vent_field(*baffle, Rect{22.3, 6, 460.3, 37.66});
  ASSERT_TRUE(field);
  // Each side stops half a mortise and one bit width from the cheek's line: 24.525 + 3.05 + 3.175
  // = 30.75, and 458.075 - 6.225 = 451.85. The top edge of the rectangle passed in is kept, while
  // the bottom rises from 6 to 23.4175.
  EXPECT_NEAR(field->min_x, 30.75, 1e-9);
  EXPECT_NEAR(field->max_x, 451.85, 1e-9);
  EXPECT_NEAR(field->min_y, 23.4175, 1e-9);
  EXPECT_NEAR(field->max_y, 37.66, 1e-9);

  auto plate = rack_baffle_vents(*baffle);
  ASSERT_TRUE(plate) << plate.error().message;
  EXPECT_FALSE(plate->empty());
  // The plate has its own x origin, 17.3 mm along the face: 30.75 - 17.3 = 13.45 and 451.85 - 17.3
  // = 434.55.
  expect_inside(*plate, Rect{13.45, 3.175, 434.55, 20.2425});

  const struct {
    CheekSide side;
    double x;
  } lines[] = {{CheekSide::Left, 7.225}, {CheekSide::Right, 440.775}};
  // The cheek lines use the plate's frame too, so 24.525 becomes 7.225 and 458.075 becomes
  // 440.775. Each is a rectangle of zero width.
  for (const auto& l : lines) {
    auto line = rack_baffle_cheek_line(*baffle, l.side);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->min_x, l.x, 1e-9);
    EXPECT_EQ(line->max_x, line->min_x);
    EXPECT_NEAR(line->min_y, 3.175, 1e-12);
    EXPECT_NEAR(line->max_y, 40.485, 1e-12);
  }

  // The face's grille behind the baffle keeps to the vent field.
  auto behind = rack(6, ExprValue::boolean(true));
  auto holes = rack_panel_vents(*behind.fixture, "face", behind.mark(0));
  ASSERT_TRUE(holes) << holes.error().message;
  EXPECT_FALSE(holes->empty());
  // This rack has the same height and border as the first, so the field computed there applies
  // here.
  expect_inside(*holes, *field);
}

TEST(RackBaffle, LaserAllowanceAndRefusals) {
  definition::CutParams laser{6.0, 0.15, 0.1, 1.0, 0.1, 1.6375, true};
  // The baffle and cheek tables name no variables, so the face's other settings can be left out.
  Rack r({{"U", num(1)}, {"TOOL", num(3.175)}}, laser);
  auto baffle = rack_baffle_face(*r.fixture, "baffle");
  ASSERT_TRUE(baffle) << baffle.error().message;
  EXPECT_NEAR(baffle->joint_allowance, -0.05, 1e-12);
  // The allowance is negative here, which makes the mortise narrower than the 6 mm stock: 6 - 0.05
  // = 5.95. With the router cut it was wider, at 6.1.
  EXPECT_NEAR(baffle->mortise_w, 5.95, 1e-12);

  EXPECT_EQ(rack_baffle_face(*r.fixture, "cheek").error().message, "a baffle names its face");
  EXPECT_EQ(rack_baffle_face(*r.fixture, "face").error().message, "face is not part of a baffle");
  EXPECT_EQ(*rack_baffle_role(*r.fixture.definition, "baffle"), "baffle");
  // A baffle part without a role gives an empty string; a part name that doesn't exist is an
  // error.
  EXPECT_EQ(*rack_baffle_role(*r.fixture.definition, "cheek"), "");
  EXPECT_EQ(rack_baffle_role(*r.fixture.definition, "nowhere").error().message, "nowhere is not part of a baffle");
}

}  // namespace
}  // namespace kolvo::product
