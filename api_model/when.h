// The `x-when` conditions of parameter and settings schemas ("BACK == 'own'",
// "SIDES == 4 and not capped", "ALIGN == 'no' or JOINS == 'ends'"): the forms
// show a field only while its condition holds and the server checks given
// values against it.
//
// Never fails: an untokenisable text, a syntax error, tokens left over or
// nesting past kWhenMaxNesting make the condition hold, so a faulty condition
// never hides a field or blocks a value. Evaluates while it parses (no syntax
// tree) and keeps no state.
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
  double number = 0.0;  // possibly infinite or NaN

  // A "nan" literal read twice is one token, though its value equals nothing.
  friend bool operator==(const WhenToken& a, const WhenToken& b) {
    return a.kind == b.kind && a.text == b.text &&
           (a.number == b.number || (std::isnan(a.number) && std::isnan(b.number)));
  }
};

// None (or null) for a name without a value. Called once per word operand, in
// text order, even where the result no longer depends on it.
using WhenLookup = std::function<std::optional<nlohmann::ordered_json>(std::string_view name)>;

// Each "(" and "not" recurses once, so a pack file of 100,000 "(" would
// otherwise exhaust the stack. Deeper is a syntax error.
inline constexpr std::size_t kWhenMaxNesting = 64;

// Unicode White_Space between tokens; none when the text cannot be tokenised
// (a lone "=" or "!", an unclosed quote, a character that starts no token).
std::optional<std::vector<WhenToken>> tokenize_when(std::string_view text);

struct WhenParser {
  const std::vector<WhenToken>& tokens;
  const WhenLookup& lookup;
  std::size_t next = 0;
  std::size_t nesting = 0;
};

// Each reads from the parser's next token; none for a syntax error.
std::optional<bool> parse_when_condition(WhenParser& parser);
std::optional<bool> parse_when_unary(WhenParser& parser);
std::optional<nlohmann::ordered_json> parse_when_operand(WhenParser& parser);

// False only when the condition was read whole and evaluates to false.
bool eval_when(std::string_view condition, const WhenLookup& lookup);

}  // namespace kolvo::api_model
