/*
 * Decides whether a condition text holds for values supplied by a lookup. The text is first split
 * into tokens, then read by recursive descent, with "or" binding loosest, then "and", then "not",
 * then a single comparison. The parsing functions evaluate as they read and share one parser,
 * whose cursor moves past each token used and whose nesting count bounds the recursion. An empty
 * optional means a syntax error throughout, which is distinct from false, and eval_when turns it
 * into true.
 */
#include "api_model/when.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "base/unicode.h"

namespace kolvo::api_model {

namespace {

using nlohmann::ordered_json;

// Since "-" and "." belong to words, "a.b_c-d" is one name and "-2.5e-1" one number; there is no
// subtraction, and "A-1" is a single word.
bool is_word_char(char32_t c) { return c == '-' || c == '.' || c == '_' || unicode::is_alphanumeric(c); }

// ASCII only, unlike the word test, so a digit of another script can be part of a name but never
// of a number.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The word's value when it is a decimal floating-point literal as a whole:
// [-] (inf | infinity | nan | mantissa [exponent]), the mantissa digits [.
// [digits]] or . digits, the exponent e|E [-] digits.
std::optional<double> number_literal(std::string_view word) {
  std::string_view rest = word;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  if (equals_ignoring_ascii_case(rest, "inf") || equals_ignoring_ascii_case(rest, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_ignoring_ascii_case(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();
  std::size_t at = 0;
  // Counts digits on both sides of the point, so "7." and ".5" are numbers while "." and "-" stay
  // words.
  std::size_t digits = 0;
  while (at < rest.size() && is_digit(rest[at])) ++at, ++digits;
  if (at < rest.size() && rest[at] == '.') {
    ++at;
    while (at < rest.size() && is_digit(rest[at])) ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool negative_exponent = false;
  if (at < rest.size() && (rest[at] == 'e' || rest[at] == 'E')) {
    ++at;
    if (at < rest.size() && rest[at] == '-') ++at, negative_exponent = true;
    const std::size_t first = at;
    while (at < rest.size() && is_digit(rest[at])) ++at;
    // An exponent without digits makes the whole word a name, as with "1e".
    if (at == first) return std::nullopt;
  }
  if (at != rest.size()) return std::nullopt;
  double value = 0.0;
  // On a range error from_chars leaves the value unset, so the sign of the exponent picks the
  // result: 1e-400 becomes 0 and 1e400 infinity.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too small rounds to zero, too large to infinity, as a float reader does.
    value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc() || end != rest.data() + rest.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// The match is exact and needs a bare word: "AND" is an ordinary name, and a quoted 'and' is a
// text.
bool is_operator_word(const WhenToken& token, std::string_view word) {
  return token.kind == WhenToken::Kind::Word && token.text == word;
}

// A value as a comparison of texts sees it: a text as it is, anything else
// in its compact JSON form (null, true, 4, 4.0, [1,2]).
std::string comparison_text(const ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  Result<std::string> text = json_value_text(value);
  return text ? *text : std::string("null");
}

// A non-empty text is true whatever it says, so "no" and "0" both count as true.
bool is_truthy(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return false;
    case ordered_json::value_t::boolean: return value.get<bool>();
    case ordered_json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case ordered_json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case ordered_json::value_t::number_float: return value.get<double>() != 0.0;
    case ordered_json::value_t::string: return !value.get_ref<const std::string&>().empty();
    case ordered_json::value_t::array:
    case ordered_json::value_t::object: return !value.empty();
    default: return false;
  }
}

// Two numbers compare as doubles. Any other pair can only be equal or unequal by text, so the
// number literal 4, held as a double and written 4.0, differs from the text "4".
bool compare(const ordered_json& left, std::string_view op, const ordered_json& right) {
  // An absolute margin, used only for == and !=: 0.30000000000000004 equals 0.3, but 0.300000002
  // is 2e-9 away and does not.
  constexpr double kTolerance = 1e-9;
  if (left.is_number() && right.is_number()) {
    const double a = left.get<double>();
    const double b = right.get<double>();
    if (op == "==") return std::fabs(a - b) <= kTolerance;
    if (op == "!=") return std::fabs(a - b) > kTolerance;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    return a >= b;
  }
  if (op == "==") return comparison_text(left) == comparison_text(right);
  if (op == "!=") return comparison_text(left) != comparison_text(right);
  // Ordering is defined for numbers alone, so "a" < 'b' is false too.
  return false;
}

// Counts one level of "(" or "not" for as long as it lives.
class Nesting {
 public:
  // The destructor undoes this on every return path, so the count is the current depth and not a
  // total: "(a) and (b)" never goes past 1.
  explicit Nesting(WhenParser& parser) : parser_(parser) { ++parser_.nesting; }
  ~Nesting() { --parser_.nesting; }
  // A copy would lower the count twice.
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool too_deep() const { return parser_.nesting > kWhenMaxNesting; }

 private:
  WhenParser& parser_;
};

}  // namespace

std::optional<std::vector<WhenToken>> tokenize_when(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) return std::nullopt;
  // Positions below index whole characters, not bytes, so a token never splits a multi-byte
  // letter.
  const std::u32string chars = unicode::decode_utf8(text);
  std::vector<WhenToken> tokens;
  std::size_t at = 0;
  const auto utf8 = [&](std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) unicode::append_utf8(out, chars[i]);
    return out;
  };
  while (true) {
    while (at < chars.size() && unicode::is_white_space(chars[at])) ++at;
    // The only successful way out; a blank text gives an empty list.
    if (at == chars.size()) return tokens;
    const char32_t c = chars[at];
    if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? WhenToken::Kind::Open : WhenToken::Kind::Close, utf8(at, at + 1)});
      ++at;
      continue;
    }
    // Tested before the single "<" and ">", or ">=" would split into ">" and a lone "=", which is
    // refused.
    if (at + 1 < chars.size() && chars[at + 1] == '=' && (c == '=' || c == '!' || c == '<' || c == '>')) {
      tokens.push_back({WhenToken::Kind::Compare, utf8(at, at + 2)});
      at += 2;
      continue;
    }
    if (c == '<' || c == '>') {
      tokens.push_back({WhenToken::Kind::Compare, utf8(at, at + 1)});
      ++at;
      continue;
    }
    // Only the same quote character closes the text and there is no escape, so a text holding one
    // kind of quote is written inside the other.
    if (c == '\'' || c == '"') {
      std::size_t end = at + 1;
      while (end < chars.size() && chars[end] != c) ++end;
      if (end == chars.size()) return std::nullopt;  // no closing quote
      tokens.push_back({WhenToken::Kind::Text, utf8(at + 1, end)});
      at = end + 1;
      continue;
    }
    std::size_t end = at;
    while (end < chars.size() && is_word_char(chars[end])) ++end;
    if (end == at) return std::nullopt;  // a lone "=" or "!", or a character that starts nothing
    WhenToken token{WhenToken::Kind::Word, utf8(at, end)};
    if (const std::optional<double> number = number_literal(token.text)) {
      token.kind = WhenToken::Kind::Number;
      token.number = *number;
    }
    tokens.push_back(std::move(token));
    at = end;
  }
}

std::optional<bool> parse_when_condition(WhenParser& parser) {
  // Every part of a chain is read and evaluated, whatever the parts before
  // it gave: the lookup sees every operand and a later syntax error counts.
  const auto conjunction = [&]() -> std::optional<bool> {
    std::optional<bool> all = parse_when_unary(parser);
    // This tests that a result is present, not that it is true: a false part keeps the loop going
    // and only a syntax error stops it.
    while (all && parser.next < parser.tokens.size() && is_operator_word(parser.tokens[parser.next], "and")) {
      ++parser.next;
      const std::optional<bool> more = parse_when_unary(parser);
      if (!more) return std::nullopt;
      all = *all && *more;
    }
    return all;
  };
  std::optional<bool> any = conjunction();
  while (any && parser.next < parser.tokens.size() && is_operator_word(parser.tokens[parser.next], "or")) {
    ++parser.next;
    const std::optional<bool> more = conjunction();
    if (!more) return std::nullopt;
    any = *any || *more;
  }
  return any;
}

std::optional<bool> parse_when_unary(WhenParser& parser) {
  if (parser.next >= parser.tokens.size()) return std::nullopt;
  // The reference stays good through the recursive calls, which move the cursor but never change
  // the token list.
  const WhenToken& first = parser.tokens[parser.next];
  if (first.kind == WhenToken::Kind::Open) {
    const Nesting level(parser);
    if (level.too_deep()) return std::nullopt;
    ++parser.next;
    const std::optional<bool> inner = parse_when_condition(parser);
    if (!inner) return std::nullopt;
    if (parser.next >= parser.tokens.size() || parser.tokens[parser.next].kind != WhenToken::Kind::Close)
      return std::nullopt;
    ++parser.next;
    return inner;
  }
  if (is_operator_word(first, "not")) {
    const Nesting level(parser);
    if (level.too_deep()) return std::nullopt;
    ++parser.next;
    // Recursing here puts the comparison under the "not": "not X == 1" negates X == 1, while "not
    // a and b" negates only a.
    const std::optional<bool> inner = parse_when_unary(parser);
    if (!inner) return std::nullopt;
    return !*inner;
  }
  const std::optional<ordered_json> left = parse_when_operand(parser);
  if (!left) return std::nullopt;
  // At most one comparison is taken. In "A < B < C" the second "<" is left over, and eval_when
  // then finds unread tokens.
  if (parser.next < parser.tokens.size() && parser.tokens[parser.next].kind == WhenToken::Kind::Compare) {
    const std::string op = parser.tokens[parser.next].text;
    ++parser.next;
    const std::optional<ordered_json> right = parse_when_operand(parser);
    if (!right) return std::nullopt;
    return compare(*left, op, *right);
  }
  return is_truthy(*left);
}

std::optional<ordered_json> parse_when_operand(WhenParser& parser) {
  if (parser.next >= parser.tokens.size()) return std::nullopt;
  const WhenToken& token = parser.tokens[parser.next];
  switch (token.kind) {
    case WhenToken::Kind::Word: {
      if (token.text == "and" || token.text == "or" || token.text == "not") return std::nullopt;
      ++parser.next;
      std::optional<ordered_json> value = parser.lookup ? parser.lookup(token.text) : std::nullopt;
      // A name without a value becomes JSON null, still a valid operand, whereas an empty optional
      // would report a syntax error.
      return value ? std::move(*value) : ordered_json(nullptr);
    }
    case WhenToken::Kind::Number:
      ++parser.next;
      // JSON has no infinity or NaN, so both become null, which is why "inf == inf" holds as a
      // comparison of equal texts.
      return std::isfinite(token.number) ? ordered_json(token.number) : ordered_json(nullptr);
    case WhenToken::Kind::Text: ++parser.next; return ordered_json(token.text);
    // A parenthesis cannot be an operand, so "A == (1)" is a syntax error.
    default: return std::nullopt;
  }
}

bool eval_when(std::string_view condition, const WhenLookup& lookup) {
  const std::optional<std::vector<WhenToken>> tokens = tokenize_when(condition);
  if (!tokens) return true;
  WhenParser parser{*tokens, lookup};
  const std::optional<bool> holds = parse_when_condition(parser);
  // Leftover tokens count as a syntax error, as in "A B". A blank condition also ends here with
  // true, since its first operand is absent.
  if (!holds || parser.next != tokens->size()) return true;
  return *holds;
}

}  // namespace kolvo::api_model
