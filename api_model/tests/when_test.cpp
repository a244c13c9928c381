// The `x-when` evaluator over one table of conditions and values, the order in
// which it asks for names, the nesting cap on deep input, and its tokens.
#include "api_model/when.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::api_model {
namespace when_test {

using nlohmann::ordered_json;

WhenLookup lookup_in(const std::map<std::string, ordered_json>& values) {
  return [values](std::string_view name) -> std::optional<ordered_json> {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(EvalWhen, AnswersTheTableOfConditions) {
  struct Case {
    std::string condition;
    std::map<std::string, ordered_json> values;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"", {}, true},
      {" \t\u3000 ", {}, true},
      {"BACK == 'own'", {{"BACK", "own"}}, true},
      {"BACK == 'own'", {}, false},  // null and own differ as texts
      {"BACK == 'own'", {{"BACK", nullptr}}, false},
      {"SIDES == 4", {{"SIDES", 4}}, true},
      {"SIDES == 4", {{"SIDES", 4.0}}, true},
      {"SIDES == 4", {{"SIDES", "4"}}, false},  // the literal is the text 4.0
      {"SIDES == '4'", {{"SIDES", 4}}, true},   // an integer is the text 4
      {"SIDES == '4'", {{"SIDES", 4.0}}, false},
      {"X == 'null'", {}, true},
      {"X == 'true'", {{"X", true}}, true},
      {"X == 0.3", {{"X", 0.30000000000000004}}, true},
      {"X != 0.3", {{"X", 0.30000000000000004}}, false},
      {"X == 0.3", {{"X", 0.300000002}}, false},
      {"X < 'b'", {{"X", "a"}}, false},
      {"X <= 3", {{"X", "2"}}, false},
      {"X <= 3", {{"X", 3}}, true},
      {"X > -1.5e0", {{"X", -1}}, true},
      {"a and b or c", {{"a", true}, {"b", false}, {"c", true}}, true},
      {"a and b or c", {{"a", false}, {"b", true}, {"c", false}}, false},
      {"a or b and c", {{"a", true}, {"b", false}, {"c", false}}, true},
      {"a or b and c", {{"a", false}, {"b", true}, {"c", false}}, false},
      {"not capped", {{"capped", false}}, true},
      {"not capped", {}, true},
      {"not capped", {{"capped", 0}}, true},
      {"not capped", {{"capped", ""}}, true},
      {"not capped", {{"capped", "no"}}, false},
      {"not capped", {{"capped", ordered_json::array()}}, true},
      {"not X == 1", {{"X", 2}}, true},
      {"not not X", {{"X", 1}}, true},
      {"(A == 1 or B == 1) and C", {{"B", 1}, {"C", true}}, true},
      {"(A == 1 or B == 1) and C", {{"B", 1}}, false},
      {"A AND B", {{"A", false}}, true},  // AND is a word: tokens remain
      {"A < B < C", {}, true},
      {"A B", {}, true},
      {"A == 1 )", {}, true},
      {"A = 1", {{"A", 2}}, true},  // cannot be tokenised
      {"A == 'x", {{"A", 2}}, true},
      {"A # 1", {{"A", 2}}, true},
      {"A ! 1", {{"A", 2}}, true},
      {"(A", {}, true},
      {"A ==", {}, true},
      {"A == (1)", {{"A", 1}}, true},
      {"and", {}, true},
      {"not", {}, true},
      {"A or", {{"A", false}}, true},
      {"()", {}, true},
      {"a.b_c-d > 0", {{"a.b_c-d", 1}}, true},
      {"a.b_c-d > 0", {{"a", 1}}, false},
      {"FRONT_TEXT != ''", {{"FRONT_TEXT", "Hi"}}, true},
      {"FRONT_TEXT != ''", {}, true},
      {"FRONT_TEXT != ''", {{"FRONT_TEXT", ""}}, false},
      {"nan", {}, false},  // a number that becomes null
      {"inf == inf", {}, true},
      {"-Infinity == NaN", {}, true},  // both null
      {"inf == 'null'", {}, true},
      {"MOUNT == '19'", {{"MOUNT", "19"}}, true},
      {"MOUNT == 19", {{"MOUNT", "19"}}, false},
      {"MOUNT == 19", {{"MOUNT", 19.0000000001}}, true},
      {"MOUNT == 1e400", {{"MOUNT", 1}}, false},  // overflows to infinity, so null
      {"MOUNT == 1e-400", {{"MOUNT", 0}}, true},
      {"Q == \"it's\"", {{"Q", "it's"}}, true},
      {"Q == 'say \"hi\"'", {{"Q", "say \"hi\""}}, true},
      {"L == '[1,2]'", {{"L", ordered_json::array({1, 2})}}, true},
      {"O == '{\"a\":1.5}'", {{"O", ordered_json::object({{"a", 1.5}})}}, true},
      {"7. == 7 and .5 == 0.5", {}, true},
      {"1e == 1", {{"1e", 1}}, true},  // 1e is a word
      {"- == 1", {{"-", 1}}, true},
      {"\u00e9t\u00e9 == '\u00e9'", {{"\u00e9t\u00e9", "\u00e9"}}, true},  // letters beyond ASCII
      {"\u0662 == 1", {{"\u0662", 1}}, true},                           // an Arabic-Indic digit is a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("condition: " + c.condition);
    EXPECT_EQ(eval_when(c.condition, lookup_in(c.values)), c.holds);
  }
}

TEST(EvalWhen, AsksForEveryOperandInTextOrder) {
  std::vector<std::string> asked;
  const WhenLookup lookup = [&](std::string_view name) -> std::optional<ordered_json> {
    asked.emplace_back(name);
    return ordered_json(false);
  };
  EXPECT_FALSE(eval_when("a and b or not (c == d) and e", lookup));
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  asked.clear();
  // A syntax error late in the chain is still found: every part is read.
  EXPECT_TRUE(eval_when("a and b or c ==", lookup));
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
  // Without a lookup every name has no value.
  EXPECT_TRUE(eval_when("X == 'null'", nullptr));
}

TEST(EvalWhen, NestingIsCappedSoDeepInputHolds) {
  const WhenLookup none = lookup_in({});
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // At the cap the condition is read; one more level is a syntax error.
  EXPECT_FALSE(eval_when(nested(kWhenMaxNesting, "(", "X", ")"), none));
  EXPECT_TRUE(eval_when(nested(kWhenMaxNesting + 1, "(", "X", ")"), none));
  EXPECT_FALSE(eval_when(nested(kWhenMaxNesting, "not ", "X", ""), none));  // an even count of "not"
  EXPECT_TRUE(eval_when(nested(kWhenMaxNesting + 1, "not ", "X", ""), none));
  EXPECT_FALSE(eval_when(nested(kWhenMaxNesting / 2, "not (", "X", ")"), none));
  EXPECT_TRUE(eval_when(nested(kWhenMaxNesting / 2 + 1, "not (", "X", ")"), none));
  // A pack file's worth of nesting neither recurses nor fails.
  EXPECT_TRUE(eval_when(std::string(100000, '('), none));
  EXPECT_TRUE(eval_when(nested(100000, "(", "X", ")"), none));
  EXPECT_TRUE(eval_when(nested(100000, "not ", "X", ""), none));
}

TEST(TokenizeWhen, GivesWordsNumbersTextsAndOperators) {
  using K = WhenToken::Kind;
  const std::optional<std::vector<WhenToken>> tokens = tokenize_when("(a.b>=-2.5e-1)!=<'x y'\"'\"top_1");
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->size(), 10u);
  EXPECT_EQ((*tokens)[0], (WhenToken{K::Open, "("}));
  EXPECT_EQ((*tokens)[1], (WhenToken{K::Word, "a.b"}));
  EXPECT_EQ((*tokens)[2], (WhenToken{K::Compare, ">="}));
  EXPECT_EQ((*tokens)[3], (WhenToken{K::Number, "-2.5e-1", -0.25}));
  EXPECT_EQ((*tokens)[4], (WhenToken{K::Close, ")"}));
  EXPECT_EQ((*tokens)[5], (WhenToken{K::Compare, "!="}));
  EXPECT_EQ((*tokens)[6], (WhenToken{K::Compare, "<"}));
  EXPECT_EQ((*tokens)[7], (WhenToken{K::Text, "x y"}));
  EXPECT_EQ((*tokens)[8], (WhenToken{K::Text, "'"}));
  EXPECT_EQ((*tokens)[9], (WhenToken{K::Word, "top_1"}));
  // A NaN literal is the same token on every reading (a text's tokens
  // compare equal to themselves), and stays apart from other words.
  const auto nan_tokens = tokenize_when("(nan != -NaN) == nan_x");
  ASSERT_TRUE(nan_tokens);
  EXPECT_EQ(nan_tokens, tokenize_when("(nan != -NaN) == nan_x"));
  EXPECT_EQ((*nan_tokens)[1].kind, K::Number);
  EXPECT_TRUE(std::isnan((*nan_tokens)[3].number));
  EXPECT_EQ((*nan_tokens)[6], (WhenToken{K::Word, "nan_x"}));
  EXPECT_NE((*nan_tokens)[1], (*nan_tokens)[3]);
  for (const char* refused : {"=", "!", "'open", "a # b", "a \xff b"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(tokenize_when(refused));
  }
}

}  // namespace
}  // namespace kolvo::api_model
