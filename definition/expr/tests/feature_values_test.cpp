/*
 * Checks the values that an expression can read from a part's features, such as deck.vents.length.
 * The helpers build a small Definition in memory, wrap it in an EvalScope with fixed cutting
 * values, and resolve dotted names made of part, feature and value. A feature is addressed by its
 * id when it has one, otherwise by its kind. Results and errors are mostly compared as text, so
 * one table can hold both. Values that need a layout come from services, which a guard must
 * install before the name is resolved.
 */
#include "definition/expr/feature_values.h"
#include "definition/expr/derived_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kolvo::definition {
namespace feature_values_test {

TomlValue num(double v) { return TomlValue::floating(v); }

// Builds one feature or plan table, keeping the entries in the order given. The id replaces the
// kind in dotted names, and a false `when` takes the feature out of the cut.
SpecTable named_table(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries,
               std::optional<std::string> id = std::nullopt, std::optional<Scalar> when = std::nullopt) {
  SpecTable s;
  s.name = std::move(name);
  for (const auto& [k, v] : entries) s.table.push_back(TomlEntry{k, v, {}});
  s.id = std::move(id);
  s.when = std::move(when);
  return s;
}

// The tests differ only in plan and measurements, so the 80 and the finger count of 3 are fixed
// here. A test that needs named sides sets them afterwards.
Walls walls(std::string plan, std::initializer_list<std::pair<std::string, TomlValue>> keys) {
  return Walls{named_table(std::move(plan), keys), Scalar::number(80), named_table("finger", {{"count", num(3)}}), {}};
}

ValueMap values_of(std::initializer_list<std::pair<std::string, ExprValue>> entries) {
  ValueMap map;
  // A name given twice keeps its last value.
  for (const auto& [k, v] : entries) map.insert_or_assign(k, v);
  return map;
}

// t 6, TOOL 3 (web 3).
EvalScope scope_over(const Definition& d, ValueMap extra = {}) {
  ValueMap values = values_of({{"TOOL", ExprValue::num(3)}});
  // Extra values are put in after the default, so a test can replace TOOL: CarvedFace passes 12 to
  // make a face too small for its tool.
  for (const auto& [k, v] : extra) values.insert_or_assign(k, v);
  return EvalScope(d, std::move(values), CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
}

// Folds success and failure into one string. The prefix keeps a failure apart from an ordinary
// value in the expected column.
std::string shown(const Result<ExprValue>& r) { return r ? r->to_text() : "error: " + r.error().message; }

// The same empty handle table gives different sizes because they follow from the wall that carries
// it. With length 300 the long wall gives 132 and the end wall, measured along the width of 200,
// gives 100. In those rows the height is 0.3 of the handle's width, but at length 400 it is 40
// where 0.3 · 140 would give 42, so height is not a plain proportion.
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
    // Sides are numbered around the rectangle, and opposite ones share a part: 0 and 2 run along
    // the length, 1 and 3 along the width.
    d.walls->sides = {WallSide{"long_wall", std::vector<Scalar>{Scalar::number(0), Scalar::number(2)}, std::nullopt},
                      WallSide{"end_wall", std::vector<Scalar>{Scalar::number(1), Scalar::number(3)}, std::nullopt}};
    PartDef part;
    part.features = {named_table("handle", {})};
    d.parts.insert_or_assign(c.part, part);
    EvalScope scope = scope_over(d);
    const std::string head = std::string(c.part) + ".handle.";
    EXPECT_EQ(shown(scope.resolve(head + "width")), c.width) << c.part;
    EXPECT_EQ(shown(scope.resolve(head + "height")), c.height) << c.part;
    EXPECT_EQ(shown(scope.resolve(head + "depth")), "error: " + head + "depth: handle gives no depth");
  }
}

// A cover too short for a dip gives the count 0, not an error. Lengths 70 and 95 both give 2,
// which is also the `most` set here.
TEST(FeatureValues, LiftDipCount) {
  for (const auto& [length, count] : {std::pair{95.0, "2"}, std::pair{25.0, "0"}, std::pair{70.0, "2"}}) {
    Definition d;
    d.walls = walls("rect", {{"length", num(length)}, {"width", num(60)}});
    PartDef cover;
    cover.plate = TomlTable{TomlEntry{"offset", num(0), {}}};
    cover.features = {named_table("lift_dips", {{"depth", num(30)}, {"most", num(2)}})};
    d.parts.insert_or_assign("cover", cover);
    EvalScope scope = scope_over(d);
    EXPECT_EQ(shown(scope.resolve("cover.lift_dips.count")), count) << length;
  }
}

// A hexagon with apothem 100 has sides of 2 · 100 · tan(30°), about 115.47, and the expected
// lengths below build on that. The plate offset of 0 keeps the deck at the size of the walls. Its
// single feature is passed in, and tests that need more append them to the part.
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
  const Definition d = hexagon_deck(named_table(
      "vent_slots", {{"width", num(4)}, {"outer_web", num(5)}, {"end_clear", num(10)}, {"hole", num(40)}}, "vents"));
  EvalScope scope = scope_over(d);
  // The slot width is 4 and the web 3, so this is 2 · (2 + 39.5 / 0.866), about 95.22. The cap
  // from end_clear would be 115.47 - 20 = 95.47, just above it, so here the spacing between
  // neighbouring vents decides.
  const double length = 2.0 * (2.0 + (93.0 - 4.0 - 3.0 - 93.0 * std::cos(kPi / 3)) / std::sin(kPi / 3));
  // The middle lies at 100 - 5 - 4 / 2 = 93, and the inner edge half a width further in at 91. The
  // fallback of -1 equals none of the expected numbers, so a failed lookup fails the check instead
  // of passing unnoticed.
  EXPECT_EQ(scope.number("deck.vents.middle").value_or(-1), 93.0);
  EXPECT_NEAR(scope.number("deck.vents.length").value_or(-1), length, 1e-12);
  EXPECT_EQ(scope.number("deck.vents.inner_edge").value_or(-1), 91.0);
  // Without inner_row the vents end at the hole.
  EXPECT_EQ(scope.number("deck.vents.solid_inner").value_or(-1), 20.0);
  EXPECT_EQ(shown(scope.resolve("deck.vents.depth")), "error: deck.vents.depth: vent_slots gives no depth");

  // A short side caps the length at side - 2 * end_clear.
  const Definition capped = hexagon_deck(
      named_table("vent_slots", {{"width", num(4)}, {"outer_web", num(5)}, {"end_clear", num(40)}}, "vents"));
  EvalScope capped_scope = scope_over(capped);
  // The cap is about 115.47 - 80 = 35.47, well below the 95.22 that spacing alone would allow.
  EXPECT_NEAR(capped_scope.number("deck.vents.length").value_or(-1), 200 * std::tan(kPi / 6) - 80, 1e-9);

  // The feature still exists, but its `when` reads false, so asking for a value is an error rather
  // than 0. The message names the kind, vent_slots, even though the path uses the id.
  const Definition hidden = hexagon_deck(named_table("vent_slots", {{"width", num(4)}}, "vents", Scalar::text("false")));
  EvalScope hidden_scope = scope_over(hidden);
  EXPECT_EQ(shown(hidden_scope.resolve("deck.vents.length")),
            "error: deck.vents.length: deck vent_slots is not cut here");
}

// With `between`, the vents lie in a band given by two distances instead of following the outer
// edge. Their middle is halfway, (20 + 40) / 2 = 30, and values such as inner_edge are refused.
TEST(FeatureValues, BandedVents) {
  const TomlValue between = TomlValue::array({num(20), num(40)});
  const Definition d = hexagon_deck(named_table("vent_slots", {{"width", num(4)}, {"between", between}, {"longest", num(50)}}));
  EvalScope scope = scope_over(d);
  // This is the formula of the ring with 30 in place of 93: 2 · (2 + 8 / 0.866), about 22.48. That
  // is under `longest`, so the 50 does not cut it short.
  const double length = 2.0 * (2.0 + (30.0 - 4.0 - 3.0 - 30.0 * std::cos(kPi / 3)) / std::sin(kPi / 3));
  EXPECT_EQ(scope.number("deck.vent_slots.middle").value_or(-1), 30.0);
  EXPECT_NEAR(scope.number("deck.vent_slots.length").value_or(-1), length, 1e-12);
  EXPECT_EQ(shown(scope.resolve("deck.vent_slots.inner_edge")),
            "error: deck.vent_slots.inner_edge: banded vent_slots gives no inner_edge");

  // A band too narrow for the slot is a valid layout with length 0, while a malformed band is an
  // error. Strings in the table are read as expressions, so "5" becomes the number 5 and is
  // refused for not being a list, and 'a' becomes a text inside the list.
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
        named_table("vent_slots", {{"width", num(c.width)}, {"between", c.between}, {"longest", num(50)}}));
    EvalScope bad_scope = scope_over(bad);
    EXPECT_EQ(shown(bad_scope.resolve("deck.vent_slots.length")), c.length);
  }
  EvalScope plain = scope_over(hexagon_deck(named_table("vent_slots", {})));
  EXPECT_EQ(banded_vent_slot(plain, named_table("vent_slots", {}), 4).error().message, "no band");
}

TEST(FeatureValues, MakerMarkFieldHalf) {
  // With no vents around it nothing limits the mark, so the free half size is infinite instead of
  // missing.
  Definition open = hexagon_deck(named_table("maker_mark", {}));
  EvalScope open_scope = scope_over(open);
  EXPECT_EQ(shown(open_scope.resolve("deck.maker_mark.field_half")), "inf");

  // One band from 28 to 32 around a hexagon: the row facing 30 degrees off
  // the axes comes closest, where its inner edge crosses a diagonal.
  Definition banded = hexagon_deck(named_table(
      "vent_slots", {{"width", num(4)}, {"between", TomlValue::array({num(20), num(40)})}, {"longest", num(50)}}));
  // The mark's room depends on the other features of the same part, so it is added to the deck
  // that already carries the vents.
  banded.parts.find("deck")->features.push_back(named_table("maker_mark", {}));
  EvalScope banded_scope = scope_over(banded);
  // The inner edge of the band is 30 - 4 / 2 = 28. Divided by 0.9659 · 1.4142 it gives about
  // 20.50, and taking off the 3 leaves about 17.50.
  const double expected = 28.0 / (std::cos(kPi / 12) * std::sqrt(2.0)) - 3.0;
  EXPECT_NEAR(banded_scope.number("deck.maker_mark.field_half").value_or(-1), expected, 1e-9);
}

TEST(FeatureValues, KindsWithoutTheirLayoutYet) {
  Definition d = hexagon_deck(named_table("rack_keystones", {}));
  d.parts.find("deck")->features.push_back(named_table("lift_dips", {}));
  // Installs an empty set of services, so the keystone lookup finds no builder and must report
  // that its values are not available.
  DerivedServicesGuard none({});
  EvalScope scope = scope_over(d);
  auto ports = scope.resolve("deck.rack_keystones.ports");
  EXPECT_EQ(shown(ports), "error: deck.rack_keystones.ports: rack_keystones values are not available");
  // A failed EXPECT does not end the test, so the error may be read only after checking that there
  // is one.
  if (!ports) {
    EXPECT_EQ(ports.error().code, "not_built");
  }
  // Here the missing services play no part: the kind has no such value, and the message says so.
  EXPECT_EQ(shown(scope.resolve("deck.lift_dips.depth")), "error: deck.lift_dips.depth: lift_dips gives no depth");
}

Field field_of(std::vector<Scalar> x, std::vector<Scalar> y) { return Field{std::move(x), std::move(y)}; }

TEST(FeatureValues, CarvedFace) {
  Definition d = hexagon_deck(named_table("jack_face", {{"field", TomlValue::string("face")}}));
  // The reference stays good through the test because what follows adds to deck.features and
  // d.fields, not to d.parts.
  PartDef& deck = *d.parts.find("deck");
  // Several features of one kind need ids of their own to be told apart in a path. The first has
  // none and answers to jack_face.
  deck.features.push_back(named_table("jack_face", {{"field", TomlValue::string("flipped")}}, "flipped"));
  deck.features.push_back(named_table("jack_face", {{"field", TomlValue::string("low")}}, "low"));
  deck.features.push_back(named_table("jack_face", {{"field", TomlValue::string("short")}}, "short"));
  deck.features.push_back(named_table("jack_face", {{"field", TomlValue::string("texty")}}, "texty"));
  deck.features.push_back(named_table("jack_face", {{"field", TomlValue::string("gone")}}, "gone"));
  // A number cannot name a field, so this face counts as having none. The face called gone
  // differs: it names a field that d.fields lacks.
  deck.features.push_back(named_table("jack_face", {{"field", num(1)}}, "unnamed"));
  // 200 × 120, its right edge an expression.
  d.fields.insert_or_assign("face", field_of({Scalar::number(10), Scalar::text("FACE_W + 10")},
                                             {Scalar::number(20), Scalar::number(140)}));
  // The x bounds run from 5 down to 4, and are reported as the wrong way round instead of giving a
  // negative width.
  d.fields.insert_or_assign("flipped", field_of({Scalar::number(5), Scalar::number(4)},
                                                {Scalar::number(0), Scalar::number(1)}));
  // The x bounds are in order here, so the error has to come from y.
  d.fields.insert_or_assign("low", field_of({Scalar::number(0), Scalar::number(4)},
                                            {Scalar::number(3), Scalar::number(1)}));
  // One x value only: the missing one is 0.
  d.fields.insert_or_assign("short", field_of({Scalar::number(-50)}, {Scalar::number(0), Scalar::number(80)}));
  // The inner quotes make this a text literal, not a name to look up, so it evaluates to wide and
  // then fails as a number.
  d.fields.insert_or_assign("texty", field_of({Scalar::text("'wide'"), Scalar::number(4)}, {}));
  // The face fits when tool + 1 is at most the 12 worked out below: a tool of 6 needs 7 and fits,
  // a tool of 12 needs 13 and does not. The field named short runs from -50 to the assumed 0,
  // hence the width 50.
  const struct {
    double tool;
    const char* name;
    const char* result;
  } cases[] = {
      // min(2, 1.5) · 8 = 12 against tool + 1.
      {6, "jack_face.fits", "true"},
      {12, "jack_face.fits", "false"},
      {6, "jack_face.field_w", "200"},
      {6, "jack_face.field_h", "120"},
      {6, "short.field_w", "50"},
      {6, "jack_face.depth", "error: deck.jack_face.depth: a carved face gives no depth"},
      {6, "flipped.fits", "error: deck.flipped.fits: minX (5.0) must be <= maxX (4.0)"},
      {6, "low.fits", "error: deck.low.fits: minY (3.0) must be <= maxY (1.0)"},
      {6, "texty.fits", "error: deck.texty.fits: expected a number, got wide"},
      {6, "gone.fits", "error: deck.gone.fits: no field gone"},
      {6, "unnamed.fits", "error: deck.unnamed.fits: window has no field"},
  };
  for (const auto& c : cases) {
    // A new scope for each case, since TOOL changes and a scope remembers the values it has
    // resolved.
    EvalScope scope = scope_over(d, values_of({{"TOOL", ExprValue::num(c.tool)}, {"FACE_W", ExprValue::num(200)}}));
    EXPECT_EQ(shown(scope.resolve(std::string("deck.") + c.name)), c.result) << c.name;
  }
}

// The builders give the row and the ports that fit; the names are measured here.
TEST(FeatureValues, KeystoneRow) {
  Definition d = hexagon_deck(named_table("rack_keystones", {}));
  KeystoneRow row{1, 6, 20, 3, 10, 4};
  DerivedServices services;
  // The lambda holds `row` by reference, so assigning to it in the loop changes what the installed
  // service returns without installing it again. For the same reason `row` must outlive the
  // guard's use.
  services.rack_keystone_row = [&](EvalScope&, std::string_view) -> Result<KeystoneRow> { return row; };
  services.keystone_openings = [](EvalScope&, std::string_view) -> Result<std::uint32_t> { return 12u; };
  DerivedServicesGuard installed(services);
  // The fifth number of a row is its ports and the sixth the size of a group. Ten ports in groups
  // of 4 make 3 groups, the last one partly filled, and a group size of 0 makes a single group.
  // Ports of 0 mean as many as fit, here the 12 openings from the service, and max_ports gives 12
  // even where the row asks for 10.
  const struct {
    KeystoneRow row;
    const char* name;
    const char* result;
  } cases[] = {
      {{1, 6, 20, 3, 10, 4}, "groups", "3"},
      {{1, 6, 20, 3, 10, 0}, "groups", "1"},
      {{1, 6, 20, 3, 0, 4}, "ports", "12"},
      {{1, 6, 20, 3, 10, 4}, "ports", "10"},
      {{1, 6, 20, 3, 10, 4}, "max_ports", "12"},
      {{1, 6, 20, 3, 10, 4}, "depth", "3"},
      {{1, 6, 20, 3, 10, 4}, "laser", "false"},
      {{1, 6, 20, 3, 10, 4}, "pocket_h", "24"},
      // (44.45 - 0.79) / 2 - 12
      {{1, 6, 20, 3, 10, 4}, "pocket_bottom", "9.830000000000002"},
      {{1, 6, 20, 3, 10, 4}, "width", "error: deck.rack_keystones.width: a keystone row gives no width"},
  };
  for (const auto& c : cases) {
    row = c.row;
    // The scope is made after `row` is set and used for one lookup, so no remembered value from
    // the case before can answer.
    EvalScope scope = scope_over(d);
    EXPECT_EQ(shown(scope.resolve(std::string("deck.rack_keystones.") + c.name)), c.result) << c.name;
  }
  // The service receives the part's name, deck, and its own error must reach the caller with only
  // the full path put in front.
  services.rack_keystone_row = [](EvalScope&, std::string_view part) -> Result<KeystoneRow> {
    return fail(std::string(part) + " has no keystone row");
  };
  // Puts the changed services in place of the first set for the rest of the test.
  DerivedServicesGuard failing(services);
  EvalScope scope = scope_over(d);
  EXPECT_EQ(shown(scope.resolve("deck.rack_keystones.ports")),
            "error: deck.rack_keystones.ports: deck has no keystone row");
}

}  // namespace
}  // namespace kolvo::definition
