/*
 * Checks the numbers behind ribs, plates and arcs: where ribs stand between two end walls, which
 * stock thickness a plate takes, and how high an arc rises once its radius is offset. The rib and
 * plate tests build a small section table by hand and evaluate it in a shared set of values, with
 * 6 mm stock, 3 mm face stock and an inside length of 300. The arc test needs no scope. Each test
 * also covers refused input or the fallback for a missing key.
 */
#include "product/builders/readers/rib_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "product/builders/joinery/arc_rise.h"

namespace kolvo::product {
namespace rib_layout_test {

using definition::TomlValue;

// An empty list gives a section with a name and no keys, which is how the tests ask what a missing
// key does.
definition::SpecTable section(std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  definition::SpecTable table;
  table.name = "captured_bottom";
  for (const auto& [key, value] : entries) table.table.push_back(definition::TomlEntry{key, value, {}});
  return table;
}

definition::EvalScope scope_of(const definition::Definition& definition) {
  definition::ValueMap values;
  values.insert_or_assign("t", definition::ExprValue::num(6));
  values.insert_or_assign("walls.inside_length", definition::ExprValue::num(300));
  values.insert_or_assign("two", definition::ExprValue::num(2));
  values.insert_or_assign("stock.face.t", definition::ExprValue::num(3));
  return definition::EvalScope(definition, std::move(values), definition::CutParams{});
}

TEST(RibPositions, SpreadBetweenTheEndWalls) {
  definition::Definition d;
  definition::EvalScope scope = scope_of(d);
  struct Case {
    TomlValue ribs;
    std::vector<double> positions;
  };
  // Positions are rib centres measured from the outer face of the first wall. For two ribs the
  // first is wall 6 + gap 96 + half a rib 3 = 105, and the next is 96 + 6 further, at 207. For
  // three the gap is (300 − 18) / 4 = 70.5.
  const Case cases[] = {
      {TomlValue::integer(2), {105, 207}},  // gap (300 − 12) / 3 = 96
      {TomlValue::string("two"), {105, 207}},
      {TomlValue::floating(3.0), {79.5, 156, 232.5}},  // gap 70.5
      {TomlValue::integer(0), {}},
  };
  for (const Case& c : cases) {
    auto positions = rib_positions(scope, section({{"ribs", c.ribs}})).value();
    ASSERT_EQ(positions.size(), c.positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_NEAR(positions[i], c.positions[i], 1e-9);
  }
  // The count sizes the list, so it is a whole number within the cap.
  auto most = rib_positions(scope, section({{"ribs", TomlValue::integer(1000)}}));
  // The cap itself is accepted. Only the count is limited: 1000 ribs of 6 mm are far longer than
  // the 300 mm between the walls.
  ASSERT_TRUE(most);
  EXPECT_EQ(most->size(), 1000u);
  const std::pair<TomlValue, const char*> refused[] = {
      {TomlValue::floating(2.5), "2.5"}, {TomlValue::floating(0.4), "0.4"}, {TomlValue::integer(-1), "-1"},
      {TomlValue::integer(1001), "1001"}, {TomlValue::floating(1e9), "1000000000"},
      {TomlValue::floating(NAN), "NaN"}};
  // Fractions are refused, not rounded, so 0.4 does not become no ribs. The message repeats the
  // value as a plain number, 1e9 as 1000000000.
  for (const auto& [ribs, shown] : refused) {
    auto positions = rib_positions(scope, section({{"ribs", ribs}}));
    ASSERT_FALSE(positions) << shown;
    EXPECT_EQ(positions.error().message, std::string(shown) + " is not a whole number from 0 to 1000");
  }
  // A missing key means no ribs and is no error.
  EXPECT_TRUE(rib_positions(scope, section({})).value().empty());
  EXPECT_EQ(rib_positions(scope, section({{"ribs", TomlValue::string("'many'")}})).error().message,
            "expected a number, got many");
  // The scope's values are read even for no ribs.
  definition::EvalScope bare(d, {}, definition::CutParams{});
  // This scope has no thickness and no inside length, so the call fails although it would return
  // an empty list.
  EXPECT_FALSE(rib_positions(bare, section({})).has_value());
  // Without ribs the one gap is the whole inside length.
  EXPECT_DOUBLE_EQ(rib_gap(scope, 0).value(), 300);
  EXPECT_DOUBLE_EQ(rib_gap(scope, 2).value(), 96);
}

TEST(PlateThickness, FromThePlatesStock) {
  definition::Definition d;
  d.stock_roles.insert_or_assign("main", definition::StockRoleDef{"Main", {"box"}});
  d.stock_roles.insert_or_assign("face", definition::StockRoleDef{"Face", {"lid"}});
  definition::EvalScope scope = scope_of(d);
  // The plate's name is looked up in the stock roles: lid belongs to face, so stock.face.t gives
  // 3, while box belongs to main and takes t.
  EXPECT_EQ(plate_thickness(scope, section({{"plate", TomlValue::string("lid")}})).value(), 3);
  EXPECT_EQ(plate_thickness(scope, section({{"plate", TomlValue::string("box")}})).value(), 6);
  // A plate that is a number names no part, so it falls back to t, as a missing plate does.
  EXPECT_EQ(plate_thickness(scope, section({{"plate", TomlValue::integer(4)}})).value(), 6);
  EXPECT_EQ(plate_thickness(scope, section({})).value(), 6);
}

TEST(ArcFromHalfAndHeight, RiseOfAWiderRadius) {
  // The radius is (40² + 10²) / (2 × 10) = 85. An offset of 15 makes it 100 over the same half
  // chord, so the rise drops to 100 − √(100² − 40²), about 8.349.
  EXPECT_DOUBLE_EQ(arc_from_half_and_height(40, 10, 0).value().rise, 10);  // radius 85
  EXPECT_NEAR(arc_from_half_and_height(40, 10, 15).value().rise, 100 - std::sqrt(8400.0), 1e-12);
  EXPECT_NEAR(arc_from_half_and_height(40, 10, 15).value().rise, 8.349, 1e-3);
  EXPECT_EQ(arc_from_half_and_height(40, 10, 15).value().half, 40);
  // NaN is refused with the rest. It compares false with everything, so a check for values of zero
  // or less would let it through.
  for (auto [half, height] : {std::pair{0.0, 10.0}, {40.0, 0.0}, {NAN, 10.0}, {40.0, -1.0}}) {
    EXPECT_EQ(arc_from_half_and_height(half, height, 0).error().message, "half and height must be > 0");
  }
  // A radius pulled in below the half chord has no arc: no NaN rise.
  EXPECT_EQ(arc_from_half_and_height(40, 10, -50).error().message,
            "an offset of -50 leaves a radius of 35 mm, shorter than the half chord 40");
}

}  // namespace
}  // namespace kolvo::product
