/*
 * Follows a hole from its TOML entry to geometry. Text is parsed into a definition whose one
 * variable is W = 40, an evaluation scope is built on it, part_hole_specs picks the entries whose
 * condition holds, and build_hole turns one entry into a polygon. Two neighbours are checked as
 * well: grip_number reads one number of a grip table, and cut_handle cuts handle slots into a part
 * without any TOML.
 */
#include "mark/part_holes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "definition/definition.h"
#include "definition/toml_document.h"

namespace kolvo::mark {
namespace part_holes_test {

using definition::CutParams;
using definition::Definition;
using definition::EvalScope;
using definition::SpecTable;
using definition::TomlValue;
using ::testing::HasSubstr;

// The value of `v` in the TOML text "v = {text}".
TomlValue toml(const std::string& text) {
  // A bare list or inline table is no TOML document by itself, so it is parsed as the value of a
  // key.
  auto root = definition::parse_toml("v = " + text);
  EXPECT_TRUE(root) << text;
  return *root->find("v");
}

SpecTable entry(const std::string& text) {
  auto table = SpecTable::from_pairs("hole", toml(text).as_table());
  EXPECT_TRUE(table) << text;
  return *table;
}

// W is stored as the text 40 yet takes part in arithmetic and comparisons when evaluated. The part
// "plain" has no holes; "side" gets the list.
Definition with_holes(const std::string& holes) {
  Definition d;
  d.let.insert_or_assign("W", definition::Scalar::text("40"));
  definition::PartDef side;
  const TomlValue list = toml(holes);
  for (const TomlValue& item : list.as_array()) side.holes.push_back(item.as_table());
  d.parts.insert_or_assign("side", side);
  d.parts.insert_or_assign("plain", definition::PartDef{});
  return d;
}

TEST(PartHoleSpecs, KeptByConditionInOrder) {
  const Definition d = with_holes(R"([{ circle = { d = 1 } }, { when = "W > 50", circle = { d = 2 } },
                                      { when = "W < 50", circle = { d = 3 } }])");
  EvalScope scope(d, {}, CutParams{});
  auto kept = part_hole_specs(scope, "side");
  ASSERT_TRUE(kept) << kept.error().message;
  // With W = 40 the entry without a condition and the one with W < 50 remain; d = 3 in second
  // place shows that the order is kept.
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].name, "hole");
  EXPECT_EQ(*(*kept)[1].arg("circle")->find("d"), TomlValue::integer(3));
  // A part without holes and a part the definition lacks both give an empty list, not an error.
  for (const char* name : {"plain", "missing"}) {
    auto none = part_hole_specs(scope, name);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << name;
  }

  // W alone evaluates to 40, which is no truth value; one such entry fails the whole list although
  // the first entry is good.
  const Definition bad = with_holes(R"([{ circle = { d = 1 } }, { when = "W", circle = { d = 2 } }])");
  EvalScope bad_scope(bad, {}, CutParams{});
  auto refused = part_hole_specs(bad_scope, "side");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "expected true or false, got 40");
  const Definition bad_id = with_holes(R"([{ id = 5, circle = { d = 1 } }])");
  EvalScope id_scope(bad_id, {}, CutParams{});
  auto id_refused = part_hole_specs(id_scope, "side");
  ASSERT_FALSE(id_refused);
  EXPECT_THAT(id_refused.error().message, HasSubstr("expected text, got "));
}

TEST(BuildHole, ShapesInKeyOrder) {
  const Definition d = with_holes("[]");
  EvalScope scope(d, {}, CutParams{});
  const double pi = std::numbers::pi;
  struct Case {
    const char* text;
    double area;
    double min_x, min_y;
  };
  // Without an at, the circle is centred on the origin. W / 4 = 10 gives the same circle around
  // (1, 40), so its bounds start at (-4, 35). A box's at is its corner with the smallest x and y.
  // Rounding four corners by r takes (4 - pi) r² off the area, hence the factor 4 for r = 2.
  const std::vector<Case> cases{
      {"{ circle = { d = 10 } }", 25 * pi, -5, -5},
      {"{ circle = { d = \"W / 4\", at = [1, \"W\"] } }", 25 * pi, -4, 35},
      // A box wins over a circle; its round at half the height makes a stadium.
      {"{ circle = { d = 6 }, box = { at = [1, 2], size = [20, 4], round = 2 } }", 16 * 4 + 4 * pi, 1, 2},
      {"{ box = { at = [0, 0], size = [20, 10], round = 1 } }", 200 - (4 - pi), 0, 0},
      {"{ rounded = { points = [[0, 0], [10, 0], [10, 10], [0, 10]], round = 2 } }", 100 - (4 - pi) * 4, 0, 0},
  };
  for (const Case& c : cases) {
    auto hole = build_hole(scope, entry(c.text));
    ASSERT_TRUE(hole) << c.text << ": " << hole.error().message;
    // The sign depends on the winding, which this test leaves open, so only the size is compared.
    EXPECT_NEAR(std::abs(hole->signed_area()), c.area, 1e-9) << c.text;
    EXPECT_NEAR(hole->bounds().min_x, c.min_x, 1e-9) << c.text;
    EXPECT_NEAR(hole->bounds().min_y, c.min_y, 1e-9) << c.text;
  }
}

TEST(BuildHole, Refusals) {
  const Definition d = with_holes("[]");
  EvalScope scope(d, {}, CutParams{});
  struct Case {
    const char* text;
    const char* message;
  };
  // Quoted values are expressions: 'ten' in inner quotes evaluates to text, not to a number.
  // Points given as a string are refused even though the string spells a list.
  const std::vector<Case> cases{
      {"{ fastener = true }", "a hole is a circle or a rounded polygon"},
      {"{ circle = { at = [0, 0] } }", "a circle has a diameter"},
      {"{ circle = { d = \"'ten'\" } }", "expected a number, got ten"},
      {"{ circle = { d = 4, at = [1, 2, 3] } }", "a hole stands at two numbers"},
      {"{ circle = { d = 4, at = 7 } }", "expected a list of numbers, got 7"},
      {"{ box = { at = [0, 0], size = [4, 4] } }", "a rounded box has a round"},
      {"{ box = { size = [4, 4], round = 1 } }", "a rounded box has a at"},
      {"{ box = { at = [0, 0], round = 1 } }", "a rounded box has a size"},
      {"{ box = { at = [0], size = [4, 4], round = 1 } }", "a rounded box has an at and a size of two numbers"},
      {"{ box = { at = [0, 0], size = [4, 4], round = [1] } }", "expected a number, got [1]"},
      {"{ rounded = { points = \"[[0, 0], [1, 0], [0, 1]]\", round = 1 } }", "a rounded hole has points"},
      {"{ rounded = { round = 1 } }", "a rounded hole has points"},
      {"{ rounded = { points = [[0, 0], [1], [0, 1]], round = 1 } }", "a point is two numbers"},
      {"{ rounded = { points = [[0, 0], [1, 0], [0, 1]] } }", "a rounded hole has a round"},
      {"{ rounded = { points = [[0, 0], [1, 0]], round = 1 } }", "a polygon needs at least 3 vertices, got 2"},
      {"{ circle = { d = \"Q\" } }", nullptr},  // the evaluator's own message
  };
  for (const Case& c : cases) {
    auto hole = build_hole(scope, entry(c.text));
    ASSERT_FALSE(hole) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(hole.error().message, c.message) << c.text;
    }
  }
  // The check falls on the radius, so a diameter of 0 is reported as a radius of 0.0.
  auto flat = build_hole(scope, entry("{ circle = { d = 0 } }"));
  ASSERT_FALSE(flat);
  EXPECT_THAT(flat.error().message, HasSubstr("radius must be > 0, got 0.0"));
  // Outline holes go to the outline language, which the product layer installs.
  auto outline = build_hole(scope, entry("{ outline = { rectangle = [10, 5] }, circle = { d = 4 } }"));
  // The outline key is taken before the circle, and its failure does not fall back to the valid
  // circle.
  ASSERT_FALSE(outline);
  EXPECT_EQ(outline.error().code, "not_built");
}

TEST(GripNumber, KeysAndValues) {
  const Definition d = with_holes("[]");
  EvalScope scope(d, {}, CutParams{});
  const TomlValue grip = toml(R"({ at = "W / 2", width = "'wide'" })");
  EXPECT_EQ(*grip_number(grip, scope, "at"), 20);
  auto rim = grip_number(grip, scope, "rim");
  ASSERT_FALSE(rim);
  EXPECT_EQ(rim.error().message, "a grip has a rim");
  auto width = grip_number(grip, scope, "width");
  ASSERT_FALSE(width);
  EXPECT_EQ(width.error().message, "expected a number, got wide");
}

// The floor is the bottom edge at y = 0, so a rim at 60 leaves a field 60 mm high.
part::PartGeometry blank_part() {
  auto outline = geometry::Polygon::create({{-1000, 0}, {1000, 0}, {1000, 200}, {-1000, 200}});
  return part::PartGeometry("wall", std::move(outline).value(), 6);
}

TEST(CutHandle, SlotsByFieldWidthAndRim) {
  struct Case {
    double rim, width;
    std::vector<double> middles;
    double length, height, y;
  };
  // Slot height is 0.3 of the length, up to 40 mm: 132 gives 39.6, 140 gives 40 instead of 42.
  // Unless the slot is centred, its top lies 10 mm under the rim: 60 - 10 - 39.6 / 2 = 30.2. Two
  // slots stand at one and two thirds of the field: 1050 around 50 starts at -475, and -475 + 350
  // = -125.
  const std::vector<Case> cases{
      {60, 300, {50}, 132, 39.6, 30.2},   // the slot bottom at 10.4 mm keeps y
      {55, 300, {50}, 132, 39.6, 27.5},   // 5.4 mm under it: centred in the field
      {100, 1050, {-125, 225}, 140, 40, 70},
      {100, 1400, {50 - 700 + 1400.0 / 3, 50 + 700 - 1400.0 / 3}, 140, 40, 70},
      {100, 100, {50}, 100, 30, 75},  // a narrow field still gets a 100 mm slot
  };
  for (const Case& c : cases) {
    auto part = cut_handle(blank_part(), 50, c.rim, c.width);
    ASSERT_TRUE(part) << part.error().message;
    ASSERT_EQ(part->holes.size(), c.middles.size()) << c.width;
    // Each slot is entered as a hole and as a window, with the same polygon at the same index.
    ASSERT_EQ(part->windows.size(), c.middles.size());
    for (std::size_t i = 0; i < c.middles.size(); ++i) {
      const geometry::Rect box = part->holes[i].bounds();
      EXPECT_NEAR((box.min_x + box.max_x) / 2, c.middles[i], 1e-9) << c.width;
      EXPECT_NEAR(box.max_x - box.min_x, c.length, 1e-9) << c.width;
      EXPECT_NEAR(box.max_y - box.min_y, c.height, 1e-9) << c.width;
      EXPECT_NEAR((box.min_y + box.max_y) / 2, c.y, 1e-9) << c.width;
      EXPECT_EQ(part->holes_groups[i], "handle");
      EXPECT_EQ(part->windows[i], part->holes[i]);
    }
    // Validation takes the part by move, so it has to follow the checks that read it.
    auto valid = part::PartGeometry::validate(std::move(*part));
    EXPECT_TRUE(valid) << c.width << ": " << (valid ? "" : valid.error().message);
  }
  // This width asks for a 39.6 mm slot, and 39.6 + 10 = 49.6 does not fit into 45, while the 55 in
  // the table does.
  auto short_field = cut_handle(blank_part(), 50, 45, 300);
  ASSERT_FALSE(short_field);
  EXPECT_EQ(short_field.error().message,
            "the field (45.0 mm, rim to floor) is too short for a 39.6 mm handle plus its 10.0 mm rim gap");
}

}  // namespace
}  // namespace kolvo::mark
