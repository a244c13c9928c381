// The `x-when` conditions of parameter and settings schemas: "BACK == 'own'",
// "SIDES == 4 and not capped", "ALIGN == 'no' or JOINS == 'ends'". A condition
// says when a field applies; the forms show a field only while it holds and
// the server checks given values against it.
//
// The evaluator never fails: a text that cannot be tokenised, a syntax error,
// tokens left after the condition, or nesting deeper than kWhenMaxNesting all
// make the condition hold, so a faulty condition never hides a field or blocks
// a value. It evaluates while it parses (no syntax tree) and keeps no state.
//
// Grammar, lowest precedence first ("and", "or", "not" only in lower case):
//   condition   := conjunction { "or" conjunction }
//   conjunction := unary { "and" unary }
//   unary       := "(" condition ")" | "not" unary | operand [ op operand ]
//   operand     := word | number | 'text' | "text"
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kolvo::api_model {

struct WhenToken {
  enum class Kind : std::uint8_t { Word, Number, Text, Compare, Open, Close };
  Kind kind = Kind::Word;
  std::string text;     // a word, a text without its quotes, or an operator ("==", "<", ...)
  double number = 0.0;  // a number token's value (possibly infinite or NaN)

  // The same token: a "nan" literal read twice is one token, although its
  // value equals nothing, itself included.
  friend bool operator==(const WhenToken& a, const WhenToken& b) {
    return a.kind == b.kind && a.text == b.text &&
           (a.number == b.number || (std::isnan(a.number) && std::isnan(b.number)));
  }
};

// A name's value; none (or null) for a name without one. Called once for every
// word operand, in text order, even where the result no longer depends on it.
using WhenLookup = std::function<std::optional<nlohmann::ordered_json>(std::string_view name)>;

// How many "(" and "not" may nest: each recurses once, so a pack file of
// 100,000 "(" would otherwise exhaust the stack. Deeper is a syntax error.
inline constexpr std::size_t kWhenMaxNesting = 64;

// The tokens of the whole text (Unicode White_Space between them); none when
// the text cannot be tokenised (a lone "=" or "!", an unclosed quote, a
// character that starts no token).
std::optional<std::vector<WhenToken>> tokenize_when(std::string_view text);

// What the parse operations read: the tokens, the next one's index, the
// lookup and the current nesting of "(" and "not".
struct WhenParser {
  const std::vector<WhenToken>& tokens;
  const WhenLookup& lookup;
  std::size_t next = 0;
  std::size_t nesting = 0;
};

// Each reads from the parser's next token and gives the value read, or none
// for a syntax error.
std::optional<bool> parse_when_condition(WhenParser& parser);
std::optional<bool> parse_when_unary(WhenParser& parser);
std::optional<nlohmann::ordered_json> parse_when_operand(WhenParser& parser);

// True when the condition holds or cannot be read; false only when it was
// read whole and evaluates to false.
bool eval_when(std::string_view condition, const WhenLookup& lookup);

}  // namespace kolvo::api_model
