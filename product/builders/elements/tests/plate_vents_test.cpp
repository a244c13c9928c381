// Plate vent slots: the ring rows of a hexagonal deck in order, the length
// threshold of twice the width, band rows, and what a skipped feature reads.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "product/builders/elements/plate_vents.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/plate_test_support.h"
#include "definition/expr/feature_values.h"

namespace kolvo::product {
namespace plate_vents_test {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

// Cuts vent slots into a blank square sheet and checks where they land, how long they are and when
// none are cut. Each call of vents_of turns a feature text into a definition, lays the given
// values over it in a scope and runs add_plate_vent_slots on a fresh blank, so no case sees
// another's holes. The tests then read the holes by index, which makes the cutting order part of
// what is checked.
PartGeometry blank_part() { return PartGeometry("deck", Polygon::rect(-200, -200, 400, 400).value(), 5); }

// The text goes in verbatim after "features = ", so it must be a whole array. With walls false the
// definition holds the part alone, which is how the error for a product without walls is reached.
Result<PartGeometry> vents_of(const std::string& features, std::initializer_list<std::pair<std::string, double>> values,
                              bool walls = true) {
  const std::string part = "[parts.deck]\nplate = { offset = 0 }\nfeatures = " + features + "\n";
  const definition::Definition definition = test::definition_of(walls ? test::ring_product(6, 100, part) : part);
  definition::EvalScope scope = test::scope_with(definition, values);
  return add_plate_vent_slots(blank_part(), scope, "deck");
}

// The middle of the bounding box is also the slot's own centre at any rotation, because a slot is
// symmetric about its centre.
Point centre_of(const Polygon& p) {
  const geometry::Rect box = p.bounds();
  return {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
}

TEST(PlateVentSlots, HexagonRowsInOrder) {
  const double side = 2 * 80 * std::tan(std::numbers::pi / 6);
  auto part = vents_of("[{ vent_slots = { id = \"vents\", width = 4, outer_web = 3, end_clear = 10, hole = 40, "
                       "inner_row = true } }]",
                       {{"deck.flats", 80}, {"deck.side", side}, {"web", 3}});
  ASSERT_TRUE(part) << part.error().message;
  // Two slots for each of six sides, stored side by side: even indices are outer slots, odd ones
  // inner.
  ASSERT_EQ(part->holes.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(part->holes_groups[i], "vent");
    EXPECT_EQ(part->block_tokens[i], 0);
    EXPECT_EQ(part->glyph_tokens[i], 0);
  }
  // Side 0: the outer slot along the bottom 75 down, side − 2 · end_clear
  // long; then its inner slot halfway to the hole's edge, as long as the hole.
  const geometry::Rect outer = part->holes[0].bounds();
  EXPECT_NEAR(outer.max_x - outer.min_x, side - 20, 1e-9);
  EXPECT_NEAR(outer.max_y - outer.min_y, 4, 1e-9);
  // The outer slot's centre lies at 80 − 3 − 4 / 2 = 75 from the middle.
  EXPECT_NEAR(centre_of(part->holes[0]).y, -75, 1e-9);
  const geometry::Rect inner = part->holes[1].bounds();
  EXPECT_NEAR(inner.max_x - inner.min_x, 40, 1e-9);
  // The outer slot's inner edge is at 75 − 2 = 73 and the hole's edge at 40 / 2 = 20, so halfway
  // is (73 + 20) / 2 = 46.5.
  EXPECT_NEAR(centre_of(part->holes[1]).y, -46.5, 1e-9);
  // The next side counter-clockwise, 60 degrees on.
  const Point next = centre_of(part->holes[2]);
  EXPECT_NEAR(next.x, 75 * std::sin(std::numbers::pi / 3), 1e-9);
  EXPECT_NEAR(next.y, -75 * std::cos(std::numbers::pi / 3), 1e-9);
  EXPECT_NEAR(centre_of(part->holes[3]).x, 46.5 * std::sin(std::numbers::pi / 3), 1e-9);

  // The same lengths the scope's derived names give.
  const definition::Definition definition = test::definition_of(test::ring_product(6, 100, R"(
[parts.deck]
plate = { offset = 0 }
features = [{ vent_slots = { id = "vents", width = 4, outer_web = 3, end_clear = 10, hole = 40, inner_row = true } }]
)"));
  definition::EvalScope scope = test::scope_with(definition, {{"deck.flats", 80}, {"deck.side", side}, {"web", 3}});
  // The middle part of the name is the feature's id. The length is 92.376 − 20 ≈ 72.376;
  // solid_inner is the inner slot's outer edge, 48.5.
  EXPECT_NEAR(scope.number("deck.vents.length").value(), outer.max_x - outer.min_x, 1e-9);
  EXPECT_NEAR(scope.number("deck.vents.solid_inner").value(), 46.5 + 2, 1e-9);

  auto text_flag = vents_of("[{ vent_slots = { width = 4, outer_web = 3, end_clear = 10, hole = 40, inner_row = "
                            "\"true\" } }]",
                            {{"deck.flats", 80}, {"deck.side", side}, {"web", 3}});
  ASSERT_TRUE(text_flag) << text_flag.error().message;
  EXPECT_EQ(text_flag->holes.size(), 6u);  // a text is not the boolean true
}

TEST(PlateVentSlots, TwiceTheWidthIsJustLongEnough) {
  // side 28 − 2 · 10 = 8 = 2 · 4: cut; 0.001 shorter: nothing, and without
  // the inner row's hole no error either.
  const std::string feature = "[{ vent_slots = { width = 4, outer_web = 3, end_clear = 10, hole = 40 } }]";
  auto exact = vents_of(feature, {{"deck.flats", 80}, {"deck.side", 28}, {"web", 3}});
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(exact->holes.size(), 6u);
  // The slot would be 7.999 long, under the limit of 8, and the feature is left before its missing
  // hole is noticed.
  auto shorter = vents_of("[{ vent_slots = { width = 4, outer_web = 3, end_clear = 10 } }]",
                          {{"deck.flats", 80}, {"deck.side", 27.999}, {"web", 3}});
  ASSERT_TRUE(shorter) << shorter.error().message;
  EXPECT_TRUE(shorter->holes.empty());
  // At exactly 8 the slots are long enough, so hole is read and required even though inner_row is
  // not set.
  EXPECT_EQ(vents_of("[{ vent_slots = { width = 4, outer_web = 3, end_clear = 10 } }]",
                     {{"deck.flats", 80}, {"deck.side", 28}, {"web", 3}})
                .error()
                .message,
            "vent_slots has no hole");

  const std::string band = "[{ vent_slots = { width = 4, between = [40, 50], longest = ";
  // One slot per side, centred in the band at (40 + 50) / 2 = 45. Here longest sets the length: a
  // hexagon side even at distance 40 is about 46.2 long, far above 8.
  auto banded = vents_of(band + "8 } }]", {{"web", 3}});
  ASSERT_TRUE(banded) << banded.error().message;
  ASSERT_EQ(banded->holes.size(), 6u);
  EXPECT_NEAR(centre_of(banded->holes[0]).y, -45, 1e-9);
  EXPECT_NEAR(banded->holes[0].bounds().max_x - banded->holes[0].bounds().min_x, 8, 1e-9);
  EXPECT_TRUE(vents_of(band + "7.999 } }]", {{"web", 3}})->holes.empty());
}

TEST(PlateVentSlots, SkippedAndFailingFeatures) {
  // A false `when` reads nothing of the feature.
  auto skipped = vents_of("[{ vent_slots = {}, when = false }]", {});
  ASSERT_TRUE(skipped) << skipped.error().message;
  EXPECT_TRUE(skipped->holes.empty());
  // A band narrower than the slots cuts nothing, but still needs the walls.
  auto narrow = vents_of("[{ vent_slots = { width = 4, between = [50, 53] } }]", {{"web", 3}});
  ASSERT_TRUE(narrow) << narrow.error().message;
  EXPECT_TRUE(narrow->holes.empty());
  // Supplying walls.sides as a number does not stand in for the walls table.
  EXPECT_EQ(vents_of("[{ vent_slots = { width = 4, between = [50, 53] } }]", {{"web", 3}, {"walls.sides", 6}}, false)
                .error()
                .message,
            "the product has no walls");
  // The first five cases trace the reading order: width, then between and longest for a band,
  // otherwise outer_web and end_clear. A width of 0 passes the length test, 92 − 20 = 72 against
  // 0, and fails only when the slot shape is made, hence a message about height.
  const struct {
    std::string features;
    std::string message;
  } cases[] = {
      {"[{ vent_slots = { outer_web = 3 } }]", "vent_slots has no width"},
      {"[{ vent_slots = { width = 4, between = [40] } }]", "between takes two distances"},
      {"[{ vent_slots = { width = 4, between = [40, 50] } }]", "vent_slots has no longest"},
      {"[{ vent_slots = { width = 4 } }]", "vent_slots has no outer_web"},
      {"[{ vent_slots = { width = 4, outer_web = 3 } }]", "vent_slots has no end_clear"},
      {"[{ vent_slots = { width = 0, outer_web = 3, end_clear = 10, hole = 40 } }]", "height must be > 0, got 0.0"},
      {"[{ vent_slots = { width = 4, outer_web = 3, end_clear = 10, hole = 40 }, when = 2 }]",
       "expected true or false, got 2"},
  };
  for (const auto& c : cases) {
    auto part = vents_of(c.features, {{"deck.flats", 80}, {"deck.side", 92}, {"web", 3}});
    // Stops the test before error() is asked of a result that succeeded.
    ASSERT_FALSE(part) << c.features;
    EXPECT_EQ(part.error().message, c.message) << c.features;
  }
}

}  // namespace
}  // namespace kolvo::product
