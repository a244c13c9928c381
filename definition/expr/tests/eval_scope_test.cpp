/*
 * Checks how names and stored values in a definition turn into results. Each test builds a
 * Definition, wraps it with stock values in an EvalScope, and compares results or error messages
 * as text. A scope is built either directly from a given CutParams or through EvalScope::create,
 * which derives the cut parameters from the values and can fail. Several checks on one scope share
 * its memo, so their order matters where memo contents are asserted. The later tests pass a scope
 * to the helpers that evaluate scalars, TOML values and spec tables.
 */
#include "definition/expr/eval_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "definition/expr/definition_values.h"

namespace kolvo::definition {
namespace eval_scope_test {

// A key given twice keeps its last value, because insert_or_assign overwrites.
ValueMap values_of(std::initializer_list<std::pair<std::string, ExprValue>> entries) {
  ValueMap map;
  for (const auto& [k, v] : entries) map.insert_or_assign(k, v);
  return map;
}

// Each let is stored as expression text, not as a finished value. "1.5" therefore evaluates to a
// number, while a literal text needs its own quotes inside the string, as in "'mm'".
Definition with_lets(std::initializer_list<std::pair<std::string, std::string>> lets) {
  Definition d;
  for (const auto& [name, text] : lets) d.let.insert_or_assign(name, Scalar::text(text));
  return d;
}

// The value's text form, or "error: " and the message.
std::string shown(const Result<ExprValue>& r) { return r ? r->to_text() : "error: " + r.error().message; }

// Every let being evaluated puts its name and a colon before an error from further in, so the
// prefixes show the path taken. The part after "reads itself:" lists the names still open when the
// repeat was met, without repeating the first one.
TEST(EvalScope, SelfReferenceNamesTheChain) {
  const Definition d = with_lets({{"x", "x + 1"}, {"a", "b"}, {"b", "a"}, {"c", "1 + d"}, {"d", "e * 2"},
                                  {"e", "c"}});
  EvalScope scope(d, {}, CutParams{});
  EXPECT_EQ(shown(scope.resolve("x")), "error: x: x reads itself: x");
  EXPECT_EQ(shown(scope.resolve("a")), "error: a: b: a reads itself: a -> b");
  // Nothing was memoised, so the other end reports its own chain.
  EXPECT_EQ(shown(scope.resolve("b")), "error: b: a: b reads itself: b -> a");
  // c reads d, d reads e, and e reads c again. Three lets are open at that point, giving three
  // prefixes and the chain c -> d -> e.
  EXPECT_EQ(shown(scope.resolve("c")), "error: c: d: e: c reads itself: c -> d -> e");
  // A failed resolve must still take its names off the stack. One left behind would make a later,
  // valid read of that name look like a cycle.
  EXPECT_TRUE(scope.stack().empty());
  EXPECT_TRUE(scope.memo().empty());
}

TEST(EvalScope, LetValuesUseEachOtherAndAreMemoised) {
  const Definition d = with_lets({{"inner", "t - 2 * wall"}, {"wall", "1.5"}, {"bad", "inner + label"},
                                  {"label", "'mm'"}, {"deep", "bad * 2"}});
  EvalScope scope(d, values_of({{"T", ExprValue::num(6)}}), CutParams{});
  // t is 5 here, the default thickness in CutParams{}, and not the 6 stored under "T": 5 - 2 * 1.5
  // = 2. A scope built directly takes t from the CutParams it is given.
  EXPECT_EQ(shown(scope.resolve("inner")), "2");
  EXPECT_TRUE(scope.memo().contains("wall"));
  EXPECT_TRUE(scope.memo().contains("t"));
  // inner is already memoised as 2, so the failure comes from adding label, the text mm. The
  // message passes out through bad and then deep, and each adds its prefix.
  EXPECT_EQ(shown(scope.resolve("deep")), "error: deep: bad: expected a number, got mm");
  // Names resolved on the way stay; the failed ones do not.
  EXPECT_TRUE(scope.memo().contains("label"));
  EXPECT_FALSE(scope.memo().contains("bad"));
  EXPECT_FALSE(scope.memo().contains("deep"));
  EXPECT_TRUE(scope.stack().empty());
  EXPECT_EQ(shown(scope.resolve("no_such")), "error: no_such: no such value");
  EXPECT_EQ(shown(scope.resolve("frame.width")), "error: frame.width: no such value");
}

// A stock value named t beats both the let "99" and the cut parameter. pi is the exception: the
// stored 4 is ignored, and area still comes out as the constant times 1.
TEST(EvalScope, ValuesWinOverEverySource) {
  Definition d = with_lets({{"t", "99"}, {"area", "pi * 1"}});
  EvalScope scope(d, values_of({{"t", ExprValue::num(3)}, {"pi", ExprValue::num(4)}}), CutParams{});
  EXPECT_EQ(shown(scope.resolve("t")), "3");
  EXPECT_EQ(shown(scope.resolve("area")), "3.141592653589793");
}

TEST(EvalScope, CutParameterNames) {
  const Definition d;
  CutParams router;
  router.material_thickness = 6;
  EvalScope scope(d, values_of({{"TOOL", ExprValue::num(3.175)}}), router);
  // With TOOL at 3.175, bit_radius is half of it, 1.5875, plus 0.05. window_gap is 3.175 * 1.1 =
  // 3.4925.
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"t", "6"},         {"web", "3.175"},          {"tool", "3.175"},
      {"strain", "0.008"}, {"bit_radius", "1.6375"}, {"window_gap", "3.4925"},
      {"corner_radius", "1.6375"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(scope.resolve(c.name)), c.value) << c.name;
  // The comparison is exact, so the product must be formed from the same two doubles. The text
  // check above would not show a difference this plainly.
  EXPECT_EQ(*scope.number("window_gap"), 3.175 * 1.1);

  // Without a TOOL, the names derived from it fail when they are read, not when the scope is
  // built. t and strain do not depend on the tool and still resolve.
  EvalScope no_tool(d, {}, router);
  EXPECT_EQ(shown(no_tool.resolve("web")), "error: web: the stock has no TOOL");
  EXPECT_EQ(shown(no_tool.resolve("bit_radius")), "error: bit_radius: the stock has no TOOL");
  EXPECT_EQ(shown(no_tool.resolve("t")), "6");
  EXPECT_EQ(shown(no_tool.resolve("strain")), "0.008");

  EvalScope text_tool(d, values_of({{"TOOL", ExprValue::text("wide")}}), router);
  EXPECT_EQ(shown(text_tool.resolve("tool")), "error: tool: expected a number, got wide");
  // A NaN tool does not spread into web, which comes out as the material thickness of 6.
  EvalScope nan_tool(d, values_of({{"TOOL", ExprValue::num(std::nan(""))}}), router);
  EXPECT_EQ(shown(nan_tool.resolve("web")), "6");
}

TEST(EvalScope, FitsLessTheKerfOnlyOnALaser) {
  const Definition d;
  // The fields are filled by position, so changing their order in CutParams changes what this line
  // means. On the laser both slide and joint come out 0.25 lower than on the router below: 0.25
  // becomes 0, and -0.125 becomes -0.375.
  CutParams laser{5.0, 0.25, 0.25, 1.0, -0.125, 0.125, true};
  EvalScope on_laser(d, {}, laser);
  EXPECT_EQ(shown(on_laser.resolve("fit.lift")), "0");
  EXPECT_EQ(shown(on_laser.resolve("fit.grip")), "-0.5");
  EXPECT_EQ(shown(on_laser.resolve("fit.joint")), "-0.375");
  EXPECT_EQ(shown(on_laser.resolve("fit.slide")), "0");
  CutParams router = laser;
  router.laser = false;
  EvalScope on_router(d, {}, router);
  EXPECT_EQ(shown(on_router.resolve("fit.slide")), "0.25");
  EXPECT_EQ(shown(on_router.resolve("fit.joint")), "-0.125");
  // A NaN joint_fit must not reach fit.slide, which keeps its 0.25.
  CutParams nan_joint = router;
  nan_joint.joint_fit = std::nan("");
  EvalScope one_sided(d, {}, nan_joint);
  EXPECT_EQ(shown(one_sided.resolve("fit.slide")), "0.25");
}

// "side" is listed by both roles, and main is inserted before carcass although it sorts after it.
// PartThickness relies on that insertion order.
Definition with_roles() {
  Definition d;
  d.stock_roles.insert_or_assign("main", StockRoleDef{"Main", {"side", "top"}});
  d.stock_roles.insert_or_assign("carcass", StockRoleDef{"Carcass", {"back", "side"}});
  return d;
}

// A key such as "carcass:T" overrides the plain "T" for that role alone. main has no keys of its
// own, so stock.main.t falls back to 18. The value names after the role are case-sensitive: t is
// accepted and T is not.
TEST(EvalScope, StockRoleValues) {
  const Definition d = with_roles();
  auto scope = EvalScope::create(
      d, values_of({{"T", ExprValue::num(18)}, {"carcass:T", ExprValue::num(12)}, {"TOOL", ExprValue::num(6)},
                    {"carcass:TOOL", ExprValue::num(3)}, {"carcass:JOINT_FIT", ExprValue::text("none")}}));
  ASSERT_TRUE(scope) << scope.error().message;
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"t", "18"},
      {"stock.carcass.t", "12"},
      {"stock.carcass.web", "3"},
      {"stock.carcass.fit.joint", "0"},
      {"fit.joint", "0.2"},
      {"stock.main.t", "18"},
      {"stock.main", "error: stock.main: stock.main names no stock value"},
      {"stock.lid.t", "error: stock.lid.t: the product has no stock role lid"},
      {"stock.carcass.depth", "error: stock.carcass.depth: depth is not a stock value"},
      {"stock.carcass.T", "error: stock.carcass.T: T is not a stock value"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(scope->resolve(c.name)), c.result) << c.name;

  // create succeeds although the carcass thickness is invalid. A role's cut parameters are checked
  // when one of its values is first resolved, so the error carries that name as its prefix.
  auto broken = EvalScope::create(d, values_of({{"carcass:T", ExprValue::num(0)}}));
  ASSERT_TRUE(broken);
  EXPECT_EQ(shown(broken->resolve("stock.carcass.t")), "error: stock.carcass.t: materialThickness must be > 0, got 0.0");
}

// An invalid plain T stops create itself. No name is being resolved yet, so the message has no
// prefix.
TEST(EvalScope, CreateFailsWithTheCutParametersMessage) {
  const Definition d;
  auto scope = EvalScope::create(d, values_of({{"T", ExprValue::num(-2)}}));
  ASSERT_FALSE(scope);
  EXPECT_EQ(scope.error().message, "materialThickness must be > 0, got -2.0");
  // Only numbers and texts reach the settings: a Bool T leaves the default.
  auto defaulted = EvalScope::create(d, values_of({{"T", ExprValue::boolean(true)}}));
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(defaulted->cut_params().material_thickness, 5.0);
}

TEST(EvalScope, PartThickness) {
  const Definition d = with_roles();
  auto scope = EvalScope::create(d, values_of({{"T", ExprValue::num(18)}, {"carcass:T", ExprValue::num(12)}}));
  ASSERT_TRUE(scope);
  EXPECT_EQ(*scope->part_thickness("back"), 12.0);
  // carcass lists side too and would give 12, but main comes first and has the general 18. A part
  // that no role lists, such as loose below, also gets the general thickness.
  EXPECT_EQ(*scope->part_thickness("side"), 18.0);  // first role that lists it
  EXPECT_EQ(*scope->part_thickness("loose"), 18.0);
  // The role thickness is looked up under its full name, so it lands in the memo like any other
  // resolved name.
  EXPECT_TRUE(scope->memo().contains("stock.carcass.t"));

  const Definition no_roles;
  EvalScope text_t(no_roles, values_of({{"t", ExprValue::text("thin")}}), CutParams{});
  // The type check happens after t has resolved, so the message lacks the "t: " prefix that a
  // failure inside resolve would have.
  EXPECT_EQ(text_t.part_thickness("any").error().message, "expected a number, got thin");
}

TEST(DefinitionValues, ScalarsAndConditions) {
  const Definition d = with_lets({{"LID", "'none'"}});
  EvalScope scope(d, {}, CutParams{});
  EXPECT_EQ(shown(eval_scalar(scope, Scalar::number(2.5))), "2.5");
  EXPECT_EQ(shown(eval_scalar(scope, Scalar::boolean(false))), "false");
  // A text scalar is parsed as an expression. LID is read as a name, and its let yields the text
  // none.
  EXPECT_EQ(shown(eval_scalar(scope, Scalar::text("LID"))), "none");
  EXPECT_EQ(shown(eval_scalar(scope, Scalar::text("1 +"))), "error: expected a value, got None");
  // A missing condition counts as true. One that is present must evaluate to a bool; the number 1
  // is rejected, not taken as true.
  EXPECT_TRUE(*eval_condition(scope, std::optional<Scalar>()));
  EXPECT_FALSE(*eval_condition(scope, std::optional<Scalar>(Scalar::text("LID != 'none'"))));
  EXPECT_EQ(eval_condition(scope, std::optional<Scalar>(Scalar::number(1))).error().message,
            "expected true or false, got 1");
}

TEST(DefinitionValues, TomlValues) {
  const Definition d = with_lets({{"rabbet", "'by name'"}});
  EvalScope scope(d, {}, CutParams{});
  // Strings are expressions here too: with inner quotes rabbet is a text, without them it is
  // looked up as a let. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it becomes
  // the even neighbour. Array items are evaluated one by one, and one failing item fails the whole
  // array.
  const struct {
    TomlValue value;
    const char* result;
  } cases[] = {
      {TomlValue::string("'rabbet'"), "rabbet"},
      {TomlValue::string("rabbet"), "by name"},
      {TomlValue::integer(7), "7"},
      {TomlValue::integer(9007199254740993), "9007199254740992"},
      {TomlValue::floating(1.5), "1.5"},
      {TomlValue::boolean(true), "true"},
      {TomlValue::array({TomlValue::integer(1), TomlValue::string("2 * 2")}), "[1, 4]"},
      {TomlValue::array({TomlValue::integer(1), TomlValue::string("nope")}), "error: nope: no such value"},
      {TomlValue::table({TomlEntry{"k", TomlValue::integer(1), {}}}),
       "error: expected a value, got Table({\"k\": Integer(1)})"},
      {TomlValue::datetime("1979-05-27"), "error: expected a value, got Datetime(1979-05-27)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(eval_toml_value(scope, c.value)), c.result) << c.result;
}

// The table is found under its key "lid", but messages name it by its own name, edge_notch. width
// is t + 1 with the default t of 5, hence 6.
TEST(DefinitionValues, TableNumbers) {
  Definition d;
  auto notch = SpecTable::from_pairs(
      "edge_notch", {TomlEntry{"width", TomlValue::string("t + 1"), {}}, TomlEntry{"label", TomlValue::string("'x'"), {}}});
  ASSERT_TRUE(notch);
  d.joints.insert_or_assign("lid", *notch);
  EvalScope scope(d, {}, CutParams{});
  const SpecTable* lid = spec_table(d, "lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(spec_table(d, "Lid"), nullptr);
  EXPECT_EQ(*spec_table_require_number(scope, *lid, "width"), 6.0);
  EXPECT_EQ(spec_table_require_number(scope, *lid, "depth").error().message, "edge_notch has no depth");
  EXPECT_EQ(spec_table_require_number(scope, *lid, "label").error().message, "expected a number, got x");
  // The fallback of 4 applies when the key is absent. A key that is present is evaluated, so width
  // below stays 6.
  EXPECT_EQ(*spec_table_number(scope, *lid, "depth", 4.0), 4.0);
  EXPECT_EQ(*spec_table_number(scope, *lid, "width", 4.0), 6.0);
  EXPECT_EQ(gives_no_error("edge_notch", "tab_width").message, "edge_notch gives no tab_width");
}

// Bools and lists are dropped without an error, which leaves two of the four entries.
TEST(StockValues, CopyKeepsNumbersAndTexts) {
  const mark_base::Settings settings = copy_stock_setting_values(values_of(
      {{"T", ExprValue::num(6)}, {"MACHINING", ExprValue::text("laser")}, {"FLAG", ExprValue::boolean(true)},
       {"LIST", ExprValue::list({ExprValue::num(1)})}}));
  EXPECT_EQ(settings.values().size(), 2u);
  EXPECT_EQ(settings.number("T", 0), 6.0);
  EXPECT_EQ(settings.text("MACHINING", ""), "laser");
  EXPECT_EQ(settings.read_keys(), nullptr);
}

}  // namespace
}  // namespace kolvo::definition
