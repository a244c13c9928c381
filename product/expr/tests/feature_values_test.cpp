/*
 * Checks the values that features offer to expressions under names of the form part.feature.key.
 * The helpers build a small definition in memory, a scope is made over it, and each name is
 * resolved to a number or to an error whose full wording is compared. Most expected numbers are
 * worked out from the geometry in the test itself. The last test also installs a service for a
 * feature kind and clears it again.
 */
#include "product/expr/feature_values.h"
#include "product/expr/derived_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kolvo::product {
namespace {

TomlValue num(double v) { return TomlValue::floating(v); }

// Builds a feature, mark or wall plan from its name and keys. With no id the entry is addressed by
// its name; with no condition, when stays empty.
SpecTable spec(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries,
               std::optional<std::string> id = std::nullopt, std::optional<Scalar> when = std::nullopt) {
  SpecTable s;
  s.name = std::move(name);
  for (const auto& [k, v] : entries) s.table.push_back(TomlEntry{k, v, {}});
  s.id = std::move(id);
  s.when = std::move(when);
  return s;
}

// The list of sides starts empty; a test that needs named wall parts fills it in afterwards.
Walls walls(std::string plan, std::initializer_list<std::pair<std::string, TomlValue>> keys) {
  return Walls{spec(std::move(plan), keys), Scalar::number(80), spec("finger", {{"count", num(3)}}), {}};
}

ValueMap values_of(std::initializer_list<std::pair<std::string, ExprValue>> entries) {
  ValueMap map;
  for (const auto& [k, v] : entries) map.insert_or_assign(k, v);
  return map;
}

// t 6, TOOL 3 (web 3).
EvalScope scope_over(const Definition& d, ValueMap extra = {}) {
  // TOOL goes in first so that a test can replace it through extra.
  ValueMap values = values_of({{"TOOL", ExprValue::num(3)}});
  for (const auto& [k, v] : extra) values.insert_or_assign(k, v);
  return EvalScope(d, std::move(values), CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
}

// Folds a value and an error into one string, so a table of cases can hold either outcome in the
// same column.
std::string shown(const Result<ExprValue>& r) { return r ? r->to_text() : "error: " + r.error().message; }

// With the same 300 by 200 plan the two walls expect different handles, so the size must come from
// the wall the part stands for. The heights are 0.3 of the width at 132 (39.6) and 100 (30), but
// 140 expects 40 and not 42.
TEST(FeatureValues, HandleFollowsItsWall) {
  const struct {
    double length;
    const char* part;
    const char* width;
    const char* height;
  } cases[] = {{300, "long_wall", "132", "39.6"}, {300, "end_wall", "100", "30"}, {400, "long_wall", "140", "40"}};
  for (const auto& c : cases) {
    Definition d;
    d.walls = walls("rect", {{"length", num(c.length)}, {"width", num(200)}});
    // long_wall covers sides 0 and 2 of the rectangle, end_wall sides 1 and 3.
    d.walls->sides = {WallSide{"long_wall", std::vector<Scalar>{Scalar::number(0), Scalar::number(2)}, std::nullopt},
                      WallSide{"end_wall", std::vector<Scalar>{Scalar::number(1), Scalar::number(3)}, std::nullopt}};
    PartDef part;
    part.features = {spec("handle", {})};
    d.parts.insert_or_assign(c.part, part);
    EvalScope scope = scope_over(d);
    const std::string head = std::string(c.part) + ".handle.";
    EXPECT_EQ(shown(scope.resolve(head + "width")), c.width) << c.part;
    EXPECT_EQ(shown(scope.resolve(head + "height")), c.height) << c.part;
    // A key the kind does not offer is an error that starts with the full name asked for.
    EXPECT_EQ(shown(scope.resolve(head + "depth")), "error: " + head + "depth: handle gives no depth");
  }
}

// The count stays at 2, the value given as most, for both 70 and 95, and falls to 0 at 25. No room
// is a valid count, not an error.
TEST(FeatureValues, LiftDipCount) {
  for (const auto& [length, count] : {std::pair{95.0, "2"}, std::pair{25.0, "0"}, std::pair{70.0, "2"}}) {
    Definition d;
    d.walls = walls("rect", {{"length", num(length)}, {"width", num(60)}});
    PartDef cover;
    cover.plate = TomlTable{TomlEntry{"offset", num(0), {}}};
    cover.features = {spec("lift_dips", {{"depth", num(30)}, {"most", num(2)}})};
    d.parts.insert_or_assign("cover", cover);
    EvalScope scope = scope_over(d);
    EXPECT_EQ(shown(scope.resolve("cover.lift_dips.count")), count) << length;
  }
}

Definition hexagon_deck(SpecTable vent) {
  Definition d;
  d.walls = walls("regular", {{"sides", num(6)}, {"apothem", num(100)}});
  PartDef deck;
  deck.plate = TomlTable{TomlEntry{"offset", num(0), {}}};
  deck.features = {std::move(vent)};
  d.parts.insert_or_assign("deck", deck);
  return d;
}

TEST(FeatureValues, VentsAroundTheRing) {
  const Definition d = hexagon_deck(spec(
      "vent_slots", {{"width", num(4)}, {"outer_web", num(5)}, {"end_clear", num(10)}, {"hole", num(40)}}, "vents"));
  EvalScope scope = scope_over(d);
  // Half the width plus the run along the side until the web to the next row is reached, doubled.
  // Here that is 2 * (2 + 39.5 / 0.866), about 95.22, just under the cap of 115.47 - 2 * 10 =
  // 95.47, so the cap does not act.
  const double length = 2.0 * (2.0 + (93.0 - 4.0 - 3.0 - 93.0 * std::cos(kPi / 3)) / std::sin(kPi / 3));
  // The middle lies at 100 - 5 - 4 / 2 = 93, the apothem less the outer web and half the slot
  // width. The inner edge is another 2 further in, at 91, and solid_inner is half the hole of 40.
  EXPECT_EQ(scope.number("deck.vents.middle").value_or(-1), 93.0);
  EXPECT_NEAR(scope.number("deck.vents.length").value_or(-1), length, 1e-12);
  EXPECT_EQ(scope.number("deck.vents.inner_edge").value_or(-1), 91.0);
  // Without inner_row the vents end at the hole.
  EXPECT_EQ(scope.number("deck.vents.solid_inner").value_or(-1), 20.0);
  EXPECT_EQ(shown(scope.resolve("deck.vents.depth")), "error: deck.vents.depth: vent_slots gives no depth");

  // A short side caps the length at side - 2 * end_clear.
  const Definition capped = hexagon_deck(
      spec("vent_slots", {{"width", num(4)}, {"outer_web", num(5)}, {"end_clear", num(40)}}, "vents"));
  EvalScope capped_scope = scope_over(capped);
  // With end_clear 40 the cap is 115.47 - 80, about 35.47, well below the uncapped length.
  EXPECT_NEAR(capped_scope.number("deck.vents.length").value_or(-1), 200 * std::tan(kPi / 6) - 80, 1e-9);

  // A condition that evaluates to false leaves the entry findable by its id, but its values are
  // refused. The error starts with the id and then names the kind.
  const Definition hidden = hexagon_deck(spec("vent_slots", {{"width", num(4)}}, "vents", Scalar::text("false")));
  EvalScope hidden_scope = scope_over(hidden);
  EXPECT_EQ(shown(hidden_scope.resolve("deck.vents.length")),
            "error: deck.vents.length: deck vent_slots is not cut here");
}

TEST(FeatureValues, BandedVents) {
  const TomlValue between = TomlValue::array({num(20), num(40)});
  const Definition d = hexagon_deck(spec("vent_slots", {{"width", num(4)}, {"between", between}, {"longest", num(50)}}));
  EvalScope scope = scope_over(d);
  // The band from 20 to 40 puts the middle at 30. The same formula gives 2 * (2 + 8 / 0.866),
  // about 22.48, which is below longest and so is not cut down to 50.
  const double length = 2.0 * (2.0 + (30.0 - 4.0 - 3.0 - 30.0 * std::cos(kPi / 3)) / std::sin(kPi / 3));
  EXPECT_EQ(scope.number("deck.vent_slots.middle").value_or(-1), 30.0);
  EXPECT_NEAR(scope.number("deck.vent_slots.length").value_or(-1), length, 1e-12);
  EXPECT_EQ(shown(scope.resolve("deck.vent_slots.inner_edge")),
            "error: deck.vent_slots.inner_edge: banded vent_slots gives no inner_edge");

  // The first band is 3 wide and the slot 4, which gives length 0 rather than an error. In the
  // last two cases the TOML strings are evaluated as expressions: "5" becomes the number 5, which
  // is no list, and "'a'" becomes the text a, which is no number.
  const struct {
    TomlValue between;
    double width;
    const char* length;
  } cases[] = {
      {TomlValue::array({num(20), num(23)}), 4, "0"},  // wider than the band
      {TomlValue::array({num(10)}), 4, "error: deck.vent_slots.length: between takes two distances"},
      {TomlValue::string("5"), 4, "error: deck.vent_slots.length: expected a list of numbers, got 5"},
      {TomlValue::array({num(1), TomlValue::string("'a'")}), 4, "error: deck.vent_slots.length: expected a number, got a"},
  };
  for (const auto& c : cases) {
    const Definition bad = hexagon_deck(
        spec("vent_slots", {{"width", num(c.width)}, {"between", c.between}, {"longest", num(50)}}));
    EvalScope bad_scope = scope_over(bad);
    EXPECT_EQ(shown(bad_scope.resolve("deck.vent_slots.length")), c.length);
  }
  EvalScope plain = scope_over(hexagon_deck(spec("vent_slots", {})));
  EXPECT_EQ(band_fit(plain, spec("vent_slots", {}), 4).error().message, "no band");
}

TEST(FeatureValues, MakerMarkFieldHalf) {
  Definition open = hexagon_deck(spec("maker_mark", {}));
  EvalScope open_scope = scope_over(open);
  // With no vents on the deck nothing bounds the field, and infinity is the expected answer.
  EXPECT_EQ(shown(open_scope.resolve("deck.maker_mark.field_half")), "inf");

  // One band from 28 to 32 around a hexagon: the row facing 30 degrees off
  // the axes comes closest, where its inner edge crosses a diagonal.
  Definition banded = hexagon_deck(spec(
      "vent_slots", {{"width", num(4)}, {"between", TomlValue::array({num(20), num(40)})}, {"longest", num(50)}}));
  // Added to the same part as the vents, because the field is measured against the other features
  // there. This is done before the scope is made.
  banded.parts.find("deck")->features.push_back(spec("maker_mark", {}));
  EvalScope banded_scope = scope_over(banded);
  // The row's inner edge meets the diagonal x = y where x * (cos 30 + sin 30) = 28, and that sum
  // equals cos 15 * sqrt(2), about 1.366. So x is about 20.5, and taking off the web of 3 leaves
  // about 17.5.
  const double expected = 28.0 / (std::cos(kPi / 12) * std::sqrt(2.0)) - 3.0;
  EXPECT_NEAR(banded_scope.number("deck.maker_mark.field_half").value_or(-1), expected, 1e-9);
}

TEST(FeatureValues, KindsWithoutTheirLayoutYet) {
  Definition d = hexagon_deck(spec("jack_face", {}));
  d.parts.find("deck")->features.push_back(spec("lift_dips", {}));
  EvalScope scope = scope_over(d);
  EXPECT_EQ(shown(scope.resolve("deck.jack_face.fits")), "error: deck.jack_face.fits: jack_face values are not available");
  EXPECT_EQ(shown(scope.resolve("deck.lift_dips.depth")), "error: deck.lift_dips.depth: lift_dips gives no depth");
  DerivedServices services;
  services.features["jack_face"] = [](EvalScope&, std::string_view part, const SpecTable& entry,
                                      std::string_view key) -> Result<ExprValue> {
    return ExprValue::text(std::string(part) + "/" + entry.name + "/" + std::string(key));
  };
  install_derived_services(services);
  EvalScope installed = scope_over(d);
  EXPECT_EQ(shown(installed.resolve("deck.jack_face.fits")), "deck/jack_face/fits");
  // Installing is not tied to one scope, so the empty set keeps the service from reaching later
  // tests in the process. EXPECT does not leave the test on failure, so this line is still
  // reached.
  install_derived_services({});
}

}  // namespace
}  // namespace kolvo::product
