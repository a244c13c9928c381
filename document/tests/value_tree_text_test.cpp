/*
 * Checks the two text forms of a value tree against literal strings, and the map order both depend
 * on. The debug form is tried on each kind, on the limits where reals switch to an exponent, and
 * on characters that need escaping. The display text is tried on nesting and on texts that must
 * pass through unchanged.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "document/value_tree_text.h"

namespace kolvo::document {
namespace value_tree_text_test {

using namespace std::string_literals;

// Inserts in the order given, so the expected strings can rely on it; a key listed twice would
// keep its first place and take the later value.
ValueTree entries(std::vector<std::pair<std::string, ValueTree>> pairs) {
  ValueTree::Map map;
  for (auto& [key, value] : pairs) map.insert_or_assign(key, std::move(value));
  return ValueTree::map(std::move(map));
}

struct Case {
  ValueTree value;
  std::string want;
};

TEST(ValueTreeTextTest, DebugFormNamesEveryKindAndEscapesTexts) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {ValueTree::real(1e16), "Real(1e16)"},
      {ValueTree::real(1e15), "Real(1000000000000000.0)"},
      {ValueTree::real(0.0001), "Real(0.0001)"},
      {ValueTree::real(1e-5), "Real(1e-5)"},
      {ValueTree::real(1.5e-7), "Real(1.5e-7)"},
      {ValueTree::real(2), "Real(2.0)"},
      {ValueTree::real(-0.0), "Real(-0.0)"},
      {ValueTree::real(std::numeric_limits<double>::quiet_NaN()), "Real(NaN)"},
      {ValueTree::real(inf), "Real(inf)"},
      {ValueTree::real(-inf), "Real(-inf)"},
      {ValueTree::integer(-12), "Integer(-12)"},
      {ValueTree::integer(std::numeric_limits<std::int64_t>::min()), "Integer(-9223372036854775808)"},
      {ValueTree::boolean(false), "Boolean(false)"},
      {ValueTree(), "Null"},
      {ValueTree::text(""), R"(Text(""))"},
      {ValueTree::text("q\"b\\t\tl\nr\rz\0u\x7f" "c\x01é"s), R"(Text("q\"b\\t\tl\nr\rz\0u\u{7f}c\u{1}é"))"},
      {entries({{"a", ValueTree::list({ValueTree::integer(1), ValueTree::text("x")})}}),
       R"(Map({"a": List([Integer(1), Text("x")])}))"},
      {entries({{"k\"", ValueTree()}, {"b", ValueTree::real(0.5)}}), R"(Map({"k\"": Null, "b": Real(0.5)}))"},
      {ValueTree::map({}), "Map({})"},
      {ValueTree::list({}), "List([])"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_form(c.value), c.want) << c.want;
}

TEST(ValueTreeTextTest, DisplayTextWritesValuesPlainly) {
  // Reals follow other rules here than in the debug form: 1e10 reads 1.0E10, where the debug form
  // keeps plain digits until 1e16. Quotes and line breaks inside a text are passed through without
  // escaping.
  const std::vector<Case> cases = {
      {entries({{"a", ValueTree::list({ValueTree::integer(1), ValueTree::text("x")})}, {"b", ValueTree()}}),
       "{a=[1, x], b=null}"},
      {ValueTree::list({ValueTree()}), "[null]"},
      {entries({{"outer", entries({{"inner", ValueTree::integer(1)}})}}), "{outer={inner=1}}"},
      // A comma inside a text is not quoted: one text reads like two.
      {ValueTree::list({ValueTree::text("a, b")}), "[a, b]"},
      {ValueTree::text("say \"hi\"\n"), "say \"hi\"\n"},
      {ValueTree::real(2), "2.0"},
      {ValueTree::real(1e10), "1.0E10"},
      {ValueTree::real(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {ValueTree::integer(-7), "-7"},
      {ValueTree::boolean(true), "true"},
      {ValueTree::map({}), "{}"},
      {ValueTree::list({}), "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_text(c.value), c.want) << c.want;
}

// Five insertions leave four entries: "first" changes its value, even its kind, without losing its
// place, and "Second" is a new key at the end.
TEST(ValueTreeTextTest, MapReplacesInPlaceAndAppendsNewKeys) {
  ValueTree::Map map;
  map.insert_or_assign("first", ValueTree::integer(1));
  map.insert_or_assign("second", ValueTree::integer(2));
  map.insert_or_assign("third", ValueTree::integer(3));
  map.insert_or_assign("first", ValueTree::text("again"));
  map.insert_or_assign("Second", ValueTree::integer(4));  // keys are case-sensitive
  EXPECT_EQ(to_text(ValueTree::map(map)), "{first=again, second=2, third=3, Second=4}");
}

}  // namespace
}  // namespace kolvo::document
