// Let values come from product texts anyone may send: chains and lists that
// once overflowed the stack or grew a small text into gigabytes must fail with
// a clear message, within bounds measured here in counts and sizes.
#include <gtest/gtest.h>

#include <string>

#include "definition/message_excerpt.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {
namespace hostile_input_test {

// let x0 = make(0), x1 = make(1), ... x{count-1} = make(count - 1).
template <class Make>
Definition chain(int count, Make make) {
  Definition d;
  for (int i = 0; i < count; ++i) d.let.insert_or_assign("x" + std::to_string(i), Scalar::text(make(i)));
  return d;
}

std::string next(int i) { return "x" + std::to_string(i + 1); }

struct Hostile {
  const char* name;
  Definition definition;
  const char* ends_with;  // the message after the chain of name prefixes
};

TEST(HostileExpr, RunawayDefinitionsFailClearly) {
  const std::string deep_neg(150, '-');
  Hostile cases[] = {
      // 4000 names, each one more: about 70 KB of text.
      {"long let chain", chain(4000, [](int i) { return next(i) + " + 1"; }),
       ": values depend on each other more than 100 levels deep"},
      // Each tree within its own bound, the trees through their names not.
      {"deep trees through names", chain(50, [&](int i) { return deep_neg + next(i); }),
       ": expressions nest deeper than 1000 levels through the values they name"},
      // Each list holds the next twice: 2^40 numbers from 790 bytes of text.
      {"doubling lists", chain(40, [](int i) { return "[" + next(i) + ", " + next(i) + "]"; }),
       ": the value is too large: more than 100000 list elements"},
      // Each text is the next one twice.
      {"doubling texts", chain(40, [](int i) { return "join([" + next(i) + ", " + next(i) + "])"; }),
       ": the value is too large: more than 1048576 bytes of text"},
  };
  for (Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    // The last name of each chain ends it.
    c.definition.let.insert_or_assign("x" + std::to_string(c.definition.let.size()), Scalar::text("'end'"));
    EvalScope scope(c.definition, {}, CutParams{});
    auto value = scope.resolve("x0");
    ASSERT_FALSE(value);
    const std::string& message = value.error().message;
    EXPECT_TRUE(message.starts_with("x0: x1: x2: ")) << message.substr(0, 200);
    EXPECT_TRUE(message.ends_with(c.ends_with)) << message.substr(message.size() > 300 ? message.size() - 300 : 0);
    // The chain of prefixes is bounded by the name chain.
    EXPECT_LT(message.size(), kMaxNameChain * 8 + 200);
    EXPECT_TRUE(scope.stack().empty());
    EXPECT_EQ(scope.eval_depth(), 0);
    // Nothing over the bounds was kept.
    for (const auto& [name, kept] : scope.memo()) {
      EXPECT_LE(kept.element_count(), kMaxValueElements) << name;
      EXPECT_LE(kept.text_bytes(), kMaxValueTextBytes) << name;
    }
  }
}

// Within the bounds the same shapes work, and the memo shares what it hands
// out instead of copying it.
TEST(HostileExpr, MemoisedValuesAreShared) {
  const int levels = 15;  // 2^16 - 2 elements in x0
  Definition d = chain(levels, [](int i) { return "[" + next(i) + ", " + next(i) + "]"; });
  d.let.insert_or_assign("x" + std::to_string(levels), Scalar::text("'leaf'"));
  EvalScope scope(d, {}, CutParams{});
  auto x0 = scope.resolve("x0");
  ASSERT_TRUE(x0) << x0.error().message;
  EXPECT_EQ(x0->element_count(), (std::size_t{1} << (levels + 1)) - 2);
  EXPECT_EQ(x0->text_bytes(), (std::size_t{1} << levels) * 4);
  // Both elements of x0 are x1's own list, and the memo's copy is that list too.
  const ExprValue* x1 = scope.memo().find("x1");
  ASSERT_NE(x1, nullptr);
  EXPECT_EQ(&x0->as_list()[0].as_list(), &x1->as_list());
  EXPECT_EQ(&x0->as_list()[1].as_list(), &x1->as_list());
  auto again = scope.resolve("x1");
  ASSERT_TRUE(again);
  EXPECT_EQ(&again->as_list(), &x1->as_list());
  // A chain just within the name bound resolves.
  Definition lets = chain(static_cast<int>(kMaxNameChain) - 1, [](int i) { return next(i) + " + 1"; });
  lets.let.insert_or_assign("x" + std::to_string(kMaxNameChain - 1), Scalar::text("0"));
  EvalScope within(lets, {}, CutParams{});
  auto counted = within.number("x0");
  ASSERT_TRUE(counted) << counted.error().message.substr(0, 200);
  EXPECT_EQ(*counted, static_cast<double>(kMaxNameChain - 1));
}

// A message quoting a value or a name quotes an excerpt, however large it is.
TEST(HostileExpr, MessagesQuoteAnExcerpt) {
  const std::string huge(1 << 20, 'z');
  ValueMap values;
  values.insert_or_assign("BIG", ExprValue::text(huge));
  values.insert_or_assign("MANY", ExprValue::list(ExprValue::List(90000, ExprValue::text("abcdefgh"))));
  Definition d;
  d.let.insert_or_assign(huge, Scalar::text("1 + 'a'"));
  EvalScope scope(d, values, CutParams{});
  const std::string exprs[] = {"-BIG", "BIG == 1", "MANY and true", "MANY == 1", "stock." + huge,
                               "stock." + huge + ".t", huge, "'" + huge + "z'",
                               // the parser's own messages
                               "1 " + huge, "1 '" + huge + "'", std::string(300000, '1') + "..", huge + "(1)"};
  for (const std::string& text : exprs) {
    auto value = eval_text(scope, text);
    ASSERT_FALSE(value) << text.substr(0, 40);
    EXPECT_LT(value.error().message.size(), 3 * kMessageQuoteBytes + 100) << value.error().message.substr(0, 300);
  }
  // A whole value is still returned unchanged where no message is made.
  auto big = scope.resolve("BIG");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->as_text().size(), huge.size());
  EXPECT_EQ(value_excerpt(ExprValue::text("short")), "short");
  EXPECT_EQ(value_excerpt(*big), std::string(kMessageQuoteBytes, 'z') + "...");
}

// TOML arrays become lists under the same bounds.
TEST(HostileExpr, TomlArraysAreBounded) {
  TomlValue::Array items(kMaxValueElements + 1, TomlValue::integer(1));
  Definition d;
  EvalScope scope(d, {}, CutParams{});
  auto list = eval_toml_value(scope, TomlValue::array(std::move(items)));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "the value is too large: more than 100000 list elements");
}

}  // namespace
}  // namespace kolvo::definition
