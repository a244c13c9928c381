// The derived-value hub and its walls, plate, captured-bottom and joint
// handlers, each over a small hand-built definition.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "definition/expr/derived_services.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/walls.h"

namespace kolvo::definition {
namespace derived_values_test {

// Holds the raw string. Where the reader evaluates it, "SIDES" looks up an item value and only
// "'rabbet'" with inner quotes is a text; where the reader compares or looks up plain text, as for
// a joint's plate or fit key, no inner quotes are wanted.
TomlValue text(std::string s) { return TomlValue::string(std::move(s)); }
TomlValue num(double v) { return TomlValue::floating(v); }

TomlTable table(std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  TomlTable t;
  // Entries are appended in the order given and a repeated key is not merged.
  for (const auto& [k, v] : entries) t.push_back(TomlEntry{k, v, {}});
  return t;
}

SpecTable named_table(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries,
               std::optional<Scalar> when = std::nullopt) {
  // when is the condition under which a joint exists; left out, the joint is unconditional.
  SpecTable s;
  s.name = std::move(name);
  s.table = table(entries);
  s.when = std::move(when);
  return s;
}

Walls regular_walls(double sides, double apothem) {
  // The last member, the list of sides, starts empty, and tests that need side names fill it in
  // afterwards. Height 80 and finger count 3 are the figures the expected values below build on.
  return Walls{named_table("regular", {{"sides", num(sides)}, {"apothem", num(apothem)}}), Scalar::number(80),
               named_table("finger", {{"count", num(3)}}), {}};
}

Walls rect_walls(double length, double width) {
  return Walls{named_table("rect", {{"length", num(length)}, {"width", num(width)}}), Scalar::number(80),
               named_table("finger", {{"count", num(3)}}), {}};
}

// t 6, fit.joint 0.1, fit.slide 0.2, corner radius 1.6375 (a router stock).
CutParams router_cut() { return CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false}; }

ValueMap values_of(std::initializer_list<std::pair<std::string, ExprValue>> entries) {
  ValueMap map;
  for (const auto& [k, v] : entries) map.insert_or_assign(k, v);
  return map;
}

// Folds both outcomes into one string, so a single case table can hold values and failures side by
// side.
std::string shown(const Result<ExprValue>& r) { return r ? r->to_text() : "error: " + r.error().message; }

double number_of(EvalScope& scope, std::string_view name) {
  auto r = scope.number(name);
  // EXPECT is used because an ASSERT cannot return from a function with a result. The streamed
  // error text is evaluated only on failure, so it is not touched for a good result, and the NaN
  // returned after a failure makes the caller's EXPECT_NEAR fail as well.
  EXPECT_TRUE(r) << name << ": " << r.error().message;
  return r ? *r : std::nan("");
}

// For six sides, apothem 100 and t 6 the side is 2 × 100 × tan 30° = 115.4701, and middle is half
// of it. reach is 6 × sin 120° = 5.1962, panel_width is side less reach, 110.2739, and inner is
// 100 − 6 = 94. In the triangle reach is instead 6 / tan 30° = 10.3923, so the three- and
// four-sided cases cover the other branch of its maximum.
TEST(Walls, RegularRingNames) {
  const struct {
    double sides, apothem;
    const char* name;
    double value;
  } cases[] = {
      {6, 100, "walls.side", 115.4701}, {6, 100, "walls.middle", 57.735},   {6, 100, "walls.interior_angle", 2.094395},
      {6, 100, "walls.reach", 5.1962},  {6, 100, "walls.panel_width", 110.2739}, {6, 100, "walls.inner", 94},
      {6, 100, "walls.apothem", 100},   {6, 100, "walls.sides", 6},        {4, 50, "walls.reach", 6},
      {3, 40, "walls.reach", 10.3923},  {3, 40, "walls.side", 138.5641},   {6, 100, "walls.height", 80},
      {6, 100, "walls.finger_count", 3},
  };
  for (const auto& c : cases) {
    Definition d;
    d.walls = regular_walls(c.sides, c.apothem);
    EvalScope scope(d, {}, router_cut());
    EXPECT_NEAR(number_of(scope, c.name), c.value, 1e-4) << c.sides << " " << c.name;
  }
}

TEST(Walls, Failures) {
  Definition rect;
  rect.walls = rect_walls(300, 200);
  EvalScope on_rect(rect, {}, router_cut());
  // The inside sizes lose a board at both ends: 300 − 2 × 6 = 288 and 200 − 2 × 6 = 188.
  EXPECT_EQ(shown(on_rect.resolve("walls.inside_length")), "288");
  EXPECT_EQ(shown(on_rect.resolve("walls.inside_width")), "188");
  EXPECT_EQ(shown(on_rect.resolve("walls.sides")), "4");
  EXPECT_EQ(shown(on_rect.resolve("walls.side")), "error: walls.side: rect walls gives no side");

  // sides only reports the plan's number, so 2 is accepted there; names that need the geometry of
  // a ring refuse fewer than 3.
  Definition two;
  two.walls = regular_walls(2, 50);
  EvalScope on_two(two, {}, router_cut());
  EXPECT_EQ(shown(on_two.resolve("walls.sides")), "2");
  EXPECT_EQ(shown(on_two.resolve("walls.side")), "error: walls.side: a ring needs at least 3 sides, got 2");
  EXPECT_EQ(shown(on_two.resolve("walls.depth")), "error: walls.depth: a ring needs at least 3 sides, got 2");

  Definition half;
  half.walls = regular_walls(6, 50);
  // The text "5.5" is evaluated to a number first and then refused as a count of sides. The finger
  // count beside it comes back as written, 3.5, since that name asks for no whole number.
  half.walls->plan.table = table({{"sides", text("5.5")}, {"apothem", num(50)}});
  half.walls->corner.table = table({{"count", num(3.5)}});
  EvalScope on_half(half, {}, router_cut());
  EXPECT_EQ(shown(on_half.resolve("walls.sides")), "error: walls.sides: 5.5 is not a whole number from 0 to 1000");
  EXPECT_EQ(shown(on_half.resolve("walls.finger_count")), "3.5");

  Definition whole;
  whole.walls = regular_walls(6, 50);
  whole.walls->corner.table = table({{"count", num(3.5)}});
  EvalScope on_whole(whole, {}, router_cut());
  // Building the ring does need a whole finger count, unlike the name walls.finger_count. The
  // error from wall_ring carries no name, while resolve puts "walls.depth: " in front of the same
  // message.
  EXPECT_EQ(on_whole.wall_ring().error().message, "3.5 is not a whole number from 0 to 1000");
  EXPECT_EQ(shown(on_whole.resolve("walls.depth")), "error: walls.depth: 3.5 is not a whole number from 0 to 1000");

  Definition none;
  // A joint and a part are both called walls here to show that the prefix walls belongs to the
  // product's walls: neither of them is asked, and the failure is about the missing walls.
  none.joints.insert_or_assign("walls", named_table("edge_notch", {{"tab_width", num(5)}}));
  none.parts.insert_or_assign("walls", PartDef{});
  EvalScope no_walls(none, {}, router_cut());
  EXPECT_EQ(shown(no_walls.resolve("walls.height")), "error: walls.height: the product has no walls");
  EXPECT_EQ(no_walls.wall_sides().error().message, "the product has no walls");
}

// Covers how side entries are laid over the ring. An entry with indices takes just those sides,
// and the one without indices fills what is left, even though it is listed first.
TEST(Walls, SidesAndTheirLengths) {
  Definition d;
  d.walls = regular_walls(6, 100);
  d.walls->plan.table = table({{"sides", text("SIDES")}, {"apothem", num(100)}});
  d.walls->sides = {WallSide{"panel", std::nullopt, std::nullopt},
                    WallSide{"ear_panel", std::vector<Scalar>{Scalar::number(0), Scalar::text("SIDES / 2")},
                             Scalar::text("HANDLE == 'yes'")}};
  using Sides = std::vector<std::string>;
  // SIDES / 2 evaluates to 3, so ear_panel takes sides 0 and 3. In the second scope its condition
  // is false, the entry drops out and the plain panel covers all six sides.
  EvalScope with_handle(d, values_of({{"SIDES", ExprValue::num(6)}, {"HANDLE", ExprValue::text("yes")}}),
                        router_cut());
  EXPECT_EQ(*with_handle.wall_sides(), (Sides{"ear_panel", "panel", "panel", "ear_panel", "panel", "panel"}));
  EvalScope without(d, values_of({{"SIDES", ExprValue::num(6)}, {"HANDLE", ExprValue::text("no")}}), router_cut());
  EXPECT_EQ(*without.wall_sides(), Sides(6, "panel"));

  // Sides are numbered from 0, so 6 is already one past the end of a ring of 6.
  d.walls->sides = {WallSide{"panel", std::vector<Scalar>{Scalar::number(6)}, std::nullopt}};
  EvalScope beyond(d, values_of({{"SIDES", ExprValue::num(6)}}), router_cut());
  EXPECT_EQ(beyond.wall_sides().error().message, "side 6 of a ring of 6");
  // The inner quotes make this index a text once evaluated, so it fails as a non-number and never
  // reaches the range check.
  d.walls->sides = {WallSide{"panel", std::vector<Scalar>{Scalar::text("'x'")}, std::nullopt}};
  EvalScope texts(d, values_of({{"SIDES", ExprValue::num(6)}}), router_cut());
  EXPECT_EQ(texts.wall_sides().error().message, "expected a number, got x");

  Definition box;
  box.walls = rect_walls(300, 200);
  box.walls->sides = {WallSide{"long_wall", std::vector<Scalar>{Scalar::number(0), Scalar::number(2)}, std::nullopt},
                      WallSide{"end_wall", std::vector<Scalar>{Scalar::number(1), Scalar::number(3)}, std::nullopt}};
  EvalScope scope(box, {}, router_cut());
  // Even sides of a rect plan run along its length and odd ones along its width, so long_wall on 0
  // and 2 is 300 and end_wall on 1 and 3 is 200.
  EXPECT_EQ(*scope.wall_side_length("end_wall"), 200.0);
  EXPECT_EQ(*scope.wall_side_length("long_wall"), 300.0);
  EXPECT_EQ(scope.wall_side_length("base").error().message, "base is not a wall");
}

TEST(Walls, RingFrame) {
  Definition d;
  d.walls = regular_walls(6, 100);
  PartDef ring;
  ring.plate = table({{"offset", num(5)}});
  d.parts.insert_or_assign("ring", ring);
  EvalScope scope(d, values_of({{"TOOL", ExprValue::num(3)}}), router_cut());
  auto frame = ring_frame(scope, "ring", 4.0);
  ASSERT_TRUE(frame) << frame.error().message;
  // The offset is added once to the apothem, 100 + 5, and the side follows as 2 × 105 × tan 30° =
  // 121.2436. step is a full turn over six sides, and width is the 4.0 passed in.
  EXPECT_EQ(frame->flats, 105.0);
  EXPECT_NEAR(frame->side, 121.2436, 1e-4);
  EXPECT_NEAR(frame->step, kPi / 3, 1e-15);
  EXPECT_EQ(frame->width, 4.0);
  EXPECT_EQ(frame->web, 3.0);
  // Without a part name there is no plate to measure, and flats is 0 instead of an error.
  auto bare = ring_frame(scope, std::nullopt, 1.0);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->flats, 0.0);
  // An unknown part shows up as the failed lookup of its flats name, which tells that the frame
  // reads the plate through the scope.
  EXPECT_EQ(ring_frame(scope, "nothing", 1.0).error().message, "nothing.flats: no such value");
}

// A product with rect walls, a few parts and joints that exercise the dispatch.
Definition hub_definition() {
  Definition d;
  d.walls = rect_walls(300, 200);
  d.walls->sides = {WallSide{"long_wall", std::vector<Scalar>{Scalar::number(0), Scalar::number(2)}, std::nullopt},
                    WallSide{"end_wall", std::vector<Scalar>{Scalar::number(1), Scalar::number(3)}, std::nullopt}};
  // A part added below is also called bottom, so names under that prefix could go to either one.
  d.joints.insert_or_assign("bottom", named_table("captured_bottom", {{"style", text("'rabbet'")}}));
  d.joints.insert_or_assign("lid", named_table("edge_notch", {{"tab_width", num(20)}}, Scalar::text("LID != 'none'")));
  d.joints.insert_or_assign("hinge", named_table("finger_hinge", {}));
  PartDef bottom;
  bottom.plate = table({{"offset", num(-6)}});
  d.parts.insert_or_assign("bottom", bottom);
  // long_wall is both a wall side and a part without a name of its own, whereas end_wall is known
  // only from the list of sides. Both must still answer .name with their key.
  d.parts.insert_or_assign("long_wall", PartDef{});
  PartDef front;
  front.name = Scalar::text("LABEL");
  front.plate = table({{"offset", num(0)}});
  // One opening has no id and the other is called window, with different offsets so that an answer
  // shows which of the two was picked.
  front.openings = {table({{"offset", num(-20)}}), table({{"id", text("window")}, {"offset", num(-10)}})};
  front.features = {named_table("vent_slots", {})};
  d.parts.insert_or_assign("front", front);
  PartDef deck;
  // The same feature kind as on front, but with an id. Once it has one it answers to vents alone,
  // and deck.vent_slots is expected to fail.
  SpecTable vents = named_table("vent_slots", {});
  vents.id = "vents";
  deck.features = {vents};
  deck.plate = table({{"offset", num(0)}});
  d.parts.insert_or_assign("deck", deck);
  PartDef shelf;
  // Offers a plate and two kind sections at once, so the tests can tell which of them is asked
  // first.
  shelf.plate = table({{"offset", num(0)}});
  shelf.rack_panel = table({});
  shelf.cabinet = table({});
  d.parts.insert_or_assign("shelf", shelf);
  d.parts.insert_or_assign("side", PartDef{});
  return d;
}

// The width and length cases follow from the 300 × 200 walls and each offset counted on both
// sides: window at −10 is 300 − 20 = 280 long, and the opening at −20 is 200 − 40 = 160 wide. A
// failure inside a feature is still expected to name the full path, as in front.vent_slots.length.
TEST(DerivedValueHub, Dispatch) {
  const Definition d = hub_definition();
  EvalScope scope(d, values_of({{"LID", ExprValue::text("none")}, {"LABEL", ExprValue::text("Front panel")}}),
                  router_cut());
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"width", "error: width: no such value"},
      {"frame.width", "error: frame.width: no such value"},
      // The joint bottom answers before the part bottom.
      {"bottom.rib_length", "193.8"},
      {"bottom.width", "error: bottom.width: captured_bottom gives no width"},
      {"lid.notch_width", "error: lid.notch_width: joint lid is not made here"},
      {"hinge.width", "error: hinge.width: finger_hinge gives no width"},
      {"long_wall.name", "long_wall"},
      {"end_wall.name", "end_wall"},
      {"end_wall.width", "error: end_wall.width: end_wall has no width"},
      {"front.name", "Front panel"},
      {"front.width", "200"},
      {"front.window.length", "280"},
      // An opening without an id is named "opening".
      {"front.opening.width", "160"},
      {"front.vent_slots.length", "error: front.vent_slots.length: vent_slots has no width"},
      {"front.door.width", "error: front.door.width: front has no door"},
      {"deck.vents.length", "error: deck.vents.length: vent_slots has no width"},
      {"deck.vent_slots.length", "error: deck.vent_slots.length: deck has no vent_slots"},
      {"bottom.x.y", "error: bottom.x.y: captured_bottom gives no x.y"},
      {"side.width", "error: side.width: side is not a plate"},
      {"shelf.width", "error: shelf.width: cabinet values are not available"},
  };
  // The cases share one scope, so a name that fails must leave the scope able to answer those
  // after it.
  for (const auto& c : cases) EXPECT_EQ(shown(scope.resolve(c.name)), c.result) << c.name;

  // With LID set to flat the joint's condition holds and the name is answered: 20 plus the joint
  // fit of 0.1. tab_width is a key in the joint's table but not a name the joint gives, so asking
  // for it still fails.
  EvalScope with_lid(d, values_of({{"LID", ExprValue::text("flat")}}), router_cut());
  EXPECT_EQ(shown(with_lid.resolve("lid.notch_width")), "20.1");
  EXPECT_EQ(shown(with_lid.resolve("lid.tab_width")), "error: lid.tab_width: edge_notch gives no tab_width");
}

TEST(DerivedValueHub, InstalledKindHandlersAnswerTheirParts) {
  const Definition d = hub_definition();
  DerivedServices services;
  // The handler receives the scope, the part's key and the rest of the name after the dot. It
  // echoes all three, with t read back through the scope, so the expected text proves that each
  // one arrived.
  services.kinds["cabinet"] = [](EvalScope& scope, std::string_view part, std::string_view rest) -> Result<ExprValue> {
    if (rest == "fail") return fail("placement cancelled: its token was cancelled");
    KOLVO_TRY(double t, scope.number("t"));
    return ExprValue::text(std::string(part) + "/" + std::string(rest) + "/" + ExprValue::num(t).to_text());
  };
  {
    // The inner block bounds the life of the guard. Once it is destroyed the handler is gone,
    // which the scope after the block checks by expecting the "not available" failure again.
    DerivedServicesGuard installed(services);
    EvalScope scope(d, {}, router_cut());
    // The cabinet section comes before rack_panel in section order.
    EXPECT_EQ(shown(scope.resolve("shelf.opening_width")), "shelf/opening_width/6");
    // A handler's own message passes through unchanged, with only the requested name put in front.
    EXPECT_EQ(shown(scope.resolve("shelf.fail")), "error: shelf.fail: placement cancelled: its token was cancelled");
  }
  EvalScope after(d, {}, router_cut());
  EXPECT_EQ(shown(after.resolve("shelf.opening_width")),
            "error: shelf.opening_width: cabinet values are not available");
}

// An offset widens a rect plate on both sides, so 3 gives 200 + 6 = 206 and −6 gives 188, but is
// added once to the flats of a regular one, 100 + 5 = 105. A round of 10 is kept; a round of 120
// is cut to 94.5, which is 0.9 × those flats.
TEST(PlateValues, FollowTheWalls) {
  const struct {
    bool rect;
    double offset;
    std::optional<double> round;
    const char* name;
    double value;
  } cases[] = {
      // A bottom inside the walls (offset -t) is the inside size.
      {true, -6, std::nullopt, "width", 188},  {true, -6, std::nullopt, "length", 288},
      {true, 0, std::nullopt, "width", 200},   {true, 0, std::nullopt, "length", 300},
      {true, -6, std::nullopt, "corner_radius", 0}, {true, 3, std::nullopt, "width", 206},
      {true, 3, std::nullopt, "length", 306},  {false, 5, 10, "flats", 105},
      {false, 5, 10, "side", 121.2436},        {false, 5, 10, "corner_radius", 10},
      {false, 5, 120, "corner_radius", 94.5},
  };
  for (const auto& c : cases) {
    Definition d;
    d.walls = c.rect ? rect_walls(300, 200) : regular_walls(6, 100);
    PartDef plate;
    plate.plate = table({{"offset", num(c.offset)}});
    // The key is added only where the case has a round, so the rect cases also check that a
    // missing round means a radius of 0.
    if (c.round) plate.plate->push_back(TomlEntry{"round", num(*c.round), {}});
    d.parts.insert_or_assign("bottom", plate);
    EvalScope scope(d, {}, router_cut());
    EXPECT_NEAR(number_of(scope, "bottom." + std::string(c.name)), c.value, 1e-4) << c.name << " " << c.offset;
  }
  // Three ways for a plate to fail: an outline without an offset, an offset that evaluates to
  // text, and a name that belongs to regular walls asked of a rect plate.
  Definition d;
  d.walls = rect_walls(300, 200);
  PartDef outline;
  outline.plate = table({{"outline", TomlValue::table({})}});
  d.parts.insert_or_assign("bottom", outline);
  PartDef texty;
  texty.plate = table({{"offset", text("'big'")}});
  d.parts.insert_or_assign("lid", texty);
  PartDef plain;
  plain.plate = table({{"offset", num(0)}});
  d.parts.insert_or_assign("top", plain);
  EvalScope scope(d, {}, router_cut());
  EXPECT_EQ(shown(scope.resolve("bottom.width")), "error: bottom.width: no offset");
  EXPECT_EQ(shown(scope.resolve("lid.width")), "error: lid.width: expected a number, got big");
  EXPECT_EQ(shown(scope.resolve("top.flats")), "error: top.flats: plate gives no flats");
}

// The slotted figures hang together: band 9.4 less half the 6 mm board is floor_z 6.4, band plus
// half the 6.1 slot is band_top 12.45, and 80 − 6.4 − 6 leaves the cavity 67.6. The rabbet takes
// only the board from the height, 80 − 6 = 74, and has no band.
TEST(CapturedBottom, SlottedAndRabbet) {
  Definition d;
  d.walls = rect_walls(512, 300);
  d.stock_roles.insert_or_assign("main", StockRoleDef{"Main", {}});
  d.stock_roles.insert_or_assign("base", StockRoleDef{"Base", {"floor"}});
  d.joints.insert_or_assign("slot", named_table("captured_bottom", {{"plate", text("floor")}}));
  d.joints.insert_or_assign("ledge", named_table("captured_bottom", {{"style", text("'rabbet'")}, {"ribs", num(2)}}));
  // create takes the cut figures from the item's values, so T, TOOL and FIT_LOOSE stand in for
  // router_cut here. The floor plate is listed under the role base, whose values carry the base:
  // prefix.
  auto scope = EvalScope::create(d, values_of({{"T", ExprValue::num(6)}, {"base:T", ExprValue::num(6)},
                                               {"TOOL", ExprValue::num(3.175)}, {"FIT_LOOSE", ExprValue::num(0.1)}}));
  ASSERT_TRUE(scope) << scope.error().message;
  const struct {
    const char* name;
    double value;
  } slotted[] = {
      {"slot.slot_thickness", 6.1}, {"slot.floor_z", 6.4},       {"slot.band", 9.4},
      {"slot.band_top", 12.45},     {"slot.cavity_height", 67.6}, {"ledge.band", 0},
      {"ledge.rabbet_depth", 3},    {"ledge.rabbet_height", 6.1}, {"ledge.cavity_height", 74},
      {"ledge.rib_height", 74},     {"ledge.rib_length", 293.8},
  };
  for (const auto& c : slotted) EXPECT_NEAR(number_of(*scope, c.name), c.value, 1e-9) << c.name;
  // On a rabbet the tab lists are empty by definition, so this answers with no tab service
  // installed. The two checks after it rely on the services being absent and must stay ahead of
  // the guard below.
  EXPECT_EQ(shown(scope->resolve("ledge.tabs_0")), "[]");
  EXPECT_EQ(shown(scope->resolve("slot.tab_width")),
            "error: slot.tab_width: captured_bottom tab values are not available");
  EXPECT_EQ(shown(scope->resolve("ledge.section_width")),
            "error: ledge.section_width: captured_bottom rib values are not available");
  EXPECT_EQ(shown(scope->resolve("slot.depth")), "error: slot.depth: captured_bottom gives no depth");
  EXPECT_EQ(shown(scope->resolve("ledge.depth")), "error: ledge.depth: captured_bottom gives no depth");

  DerivedServices services;
  services.captured_bottom_tabs = [](EvalScope&, const SpecTable&) -> Result<BottomTabs> {
    // One list per wall, with the last left empty, so an index that exists but has no tabs can be
    // told from one past the end.
    return BottomTabs{20, {{10, 50}, {30}, {5, 15, 25}, {}}};
  };
  services.rib_positions = [](EvalScope&, const SpecTable&) -> Result<std::vector<double>> {
    return std::vector<double>{100, 200};
  };
  // The scope was made before this guard and has already failed on slot.tab_width. The same scope
  // must now answer 20, so services are looked up on each request and an earlier failure is not
  // remembered.
  DerivedServicesGuard installed(services);
  const struct {
    const char* name;
    const char* result;
  } tabs[] = {
      {"slot.tab_width", "20"},
      {"slot.tabs_2", "[5, 15, 25]"},
      {"slot.tabs_+1", "[30]"},
      {"slot.tabs_03", "[]"},
      {"slot.tabs_4", "error: slot.tabs_4: no side 4"},
      {"slot.tabs_99999999999999999999", "error: slot.tabs_99999999999999999999: no side 99999999999999999999"},
      {"slot.tabs_x", "error: slot.tabs_x: captured_bottom gives no tabs_x"},
      {"slot.tabs_", "error: slot.tabs_: captured_bottom gives no tabs_"},
      // (512 - 12 inside - 2 ribs of 6) / 3 sections
      {"ledge.section_width", "162.66666666666666"},
  };
  // The text after tabs_ is read as a number: +1 means side 1 and 03 means side 3. An index too
  // large for an integer is still reported as a side that does not exist, while x and an empty
  // index count as unknown names.
  for (const auto& c : tabs) EXPECT_EQ(shown(scope->resolve(c.name)), c.result) << c.name;

  // The cutter, not the plate, sets a slot wider than the board.
  auto wide_tool = EvalScope::create(d, values_of({{"T", ExprValue::num(6)}, {"TOOL", ExprValue::num(8)},
                                                   {"FIT_LOOSE", ExprValue::num(0.1)}}));
  ASSERT_TRUE(wide_tool);
  // The slot would be 6 + 0.1 = 6.1, but a cutter of 8 cannot make it narrower than itself.
  EXPECT_EQ(number_of(*wide_tool, "slot.slot_thickness"), 8.0);
}

// With underside 10 and t 6 top is 16 and band, the middle of the board, 13. mortise_width is the
// tab, the fit and a root run at each end: 20 + 0.1 + 2 × 1.6375 = 23.375. A tab of length 1 is
// shorter than the corner radius, so the run is only √(2 × 1.6375 × 1 − 1²) = 1.5083. The fit key
// is matched as plain text: slide gives a height of 6.2, the quoted 'slide' stays at 6.1.
TEST(JointValues, TabMortiseAndPivot) {
  // Returns the definition and not a scope, so the caller keeps it alive for as long as the scope
  // made over it is in use.
  auto scope_for = [](SpecTable joint) {
    auto d = std::make_shared<Definition>();
    d->walls = rect_walls(300, 200);
    d->joints.insert_or_assign("j", std::move(joint));
    return d;
  };
  const struct {
    SpecTable joint;
    const char* name;
    const char* result;
  } cases[] = {
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}, {"tab_width", num(20)}}), "top", "16"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}, {"tab_width", num(20)}}), "band", "13"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}, {"tab_width", num(20)}}), "root_run", "1.6375"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}, {"tab_width", num(20)}}), "mortise_width", "23.375"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}, {"tab_width", num(20)}}), "mortise_height", "6.1"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(1)}, {"tab_width", num(20)}}), "root_run", "1.5083103128998356"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(1)}, {"tab_width", num(20)}}), "mortise_width", "23.116620625799673"},
      {named_table("tab_mortise", {{"fit", text("slide")}, {"underside", num(10)}, {"tab_length", num(2.5)}}), "mortise_height", "6.2"},
      {named_table("tab_mortise", {{"fit", text("'slide'")}, {"underside", num(10)}, {"tab_length", num(2.5)}}), "mortise_height", "6.1"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}}), "depth", "error: j.depth: tab_mortise gives no depth"},
      {named_table("tab_mortise", {{"tab_length", num(2.5)}}), "depth", "error: j.depth: tab_mortise has no underside"},
      {named_table("tab_mortise", {{"underside", num(10)}, {"tab_length", num(2.5)}}), "mortise_width", "error: j.mortise_width: tab_mortise has no tab_width"},
      {named_table("pivot", {{"foot_width", num(8)}, {"hook", num(3)}}), "hole_radius", "7.681471213250753"},
      {named_table("pivot", {{"foot_width", num(8)}, {"hook", num(3)}, {"under", num(2)}}), "keyhole_y", "104.78147121325075"},
      {named_table("pivot", {{"foot_width", num(8)}}), "hole_radius", "error: j.hole_radius: pivot has no hook"},
      {named_table("pivot", {{"foot_width", num(8)}, {"hook", num(3)}}), "depth", "error: j.depth: pivot gives no depth"},
  };
  // A missing underside is reported even for the unknown name depth, so the keys every answer
  // needs are read before the name is judged. tab_width is asked for only by the names that use
  // it.
  for (const auto& c : cases) {
    auto d = scope_for(c.joint);
    EvalScope scope(*d, values_of({{"TOOL", ExprValue::num(3)}}), router_cut());
    EXPECT_EQ(shown(scope.resolve(std::string("j.") + c.name)), c.result) << c.joint.name << " " << c.name;
  }
}

}  // namespace
}  // namespace kolvo::definition

namespace kolvo::definition {
namespace derived_values_test {

// The kinds whose layouts come from the builders answer their parts only once
// the product layer installs a handler: until then a clear failure, never the
// plate's number, even for a part that also has a plate section.
TEST(DerivedValueHub, KindSectionsWithoutTheirLayoutAreNotAvailable) {
  using Section = std::optional<TomlTable> PartDef::*;
  // Pairs each kind's name with a pointer to its member in PartDef, so one loop can switch on one
  // section at a time.
  const struct {
    const char* kind;
    Section section;
  } handled[] = {
      {"qr_plate", &PartDef::qr_plate},           {"skadis_panel", &PartDef::skadis_panel},
      {"upright_fob", &PartDef::upright_fob},     {"cabinet", &PartDef::cabinet},
      {"pumpkin_stem", &PartDef::pumpkin_stem},   {"divider_tray", &PartDef::divider_tray},
      {"divider", &PartDef::divider},             {"stackable_bin", &PartDef::stackable_bin},
      {"dice_tower", &PartDef::dice_tower},       {"ur_box", &PartDef::ur_box},
      {"rack_mini", &PartDef::rack_mini},         {"rack_cantilever", &PartDef::rack_cantilever},
      {"rack_shelf", &PartDef::rack_shelf},       {"rack_panel", &PartDef::rack_panel},
      {"rack_rail", &PartDef::rack_rail},         {"rack_manager", &PartDef::rack_manager},
  };
  // Installs an empty set of services for the whole test, so the result does not depend on
  // handlers installed elsewhere.
  DerivedServicesGuard none({});
  for (const auto& c : handled) {
    Definition d;
    d.walls = rect_walls(300, 200);
    PartDef part;
    // On its own this plate would give a width of 200, so the expected failure shows that the kind
    // section is asked first and does not fall back to the plate.
    part.plate = table({{"offset", num(0)}});
    // An empty table is enough: the presence of the section decides, not its contents.
    part.*c.section = TomlTable{};
    d.parts.insert_or_assign("p", part);
    EvalScope scope(d, {}, router_cut());
    auto width = scope.resolve("p.width");
    EXPECT_EQ(shown(width), "error: p.width: " + std::string(c.kind) + " values are not available");
    if (!width) {
      // The code lets a caller tell a kind without a handler from other failures without parsing
      // the message. It is read only when there is an error to read.
      EXPECT_EQ(width.error().code, "not_built") << c.kind;
    }
  }

  // Kinds without derived values of their own leave the part to its plate.
  const Section plain[] = {&PartDef::tile, &PartDef::frustum, &PartDef::tray, &PartDef::bin_clip,
                           &PartDef::rack_baffle};
  // The same part built with these sections must give the plate's 200, the opposite of the loop
  // above, so a kind moved from one list to the other changes what its parts answer.
  for (Section section : plain) {
    Definition d;
    d.walls = rect_walls(300, 200);
    PartDef part;
    part.plate = table({{"offset", num(0)}});
    part.*section = TomlTable{};
    d.parts.insert_or_assign("p", part);
    EvalScope scope(d, {}, router_cut());
    EXPECT_EQ(shown(scope.resolve("p.width")), "200");
  }
}

}  // namespace
}  // namespace kolvo::definition
