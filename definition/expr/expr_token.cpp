/*
 * Cuts an expression text into tokens and formats tokens for error messages. The scanner decodes
 * the text to code points once and then moves a single index forward, each branch setting it just
 * past what it consumed; the first character or run that fits nothing ends the scan with an error.
 * Words such as "and" or "true" come out as plain names and a minus as a symbol of its own,
 * leaving their meaning to the parser.
 */
#include "definition/expr/expr_token.h"

#include <array>
#include <cstdio>

#include "base/float_text.h"
#include "base/unicode.h"
#include "definition/message_excerpt.h"
#include "definition/expr/decimal_text.h"

namespace kolvo::definition {

namespace {

// Longest first where one symbol starts another, so "<=" wins over "<".
constexpr std::array<std::u32string_view, 15> kSymbols = {
    U"==", U"!=", U"<=", U">=", U"<", U">", U"+", U"-", U"*", U"/", U"(", U")", U"[", U"]", U","};

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_name_start(char32_t c) { return is_ascii_letter(c) || c == U'_'; }
// Dots belong to the name, so a dotted name such as fit.lift is one token.
bool is_name_char(char32_t c) { return is_name_start(c) || is_digit(c) || c == U'.'; }

// Controls and the separators other than the plain space print as escapes.
bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  // The plain space is white space too, so it has to be exempted here.
  if (c != U' ' && unicode::is_white_space(c)) return false;
  return true;
}

std::string utf8_of(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) unicode::append_utf8(out, c);
  return out;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : unicode::decode_utf8(text)) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (is_printable(c)) {
          unicode::append_utf8(out, c);
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        }
    }
  }
  out += '"';
  return out;
}

std::string token_debug(const Token& token) {
  switch (token.kind) {
    case Token::Kind::Num: return "Num(" + format_debug(token.number) + ")";
    // Shortened before quoting, so the cut cannot fall inside an escape.
    case Token::Kind::Text: return "Text(" + debug_quoted(message_excerpt(token.text)) + ")";
    case Token::Kind::Name: return "Name(" + debug_quoted(message_excerpt(token.text)) + ")";
    // Needs no shortening: the scanner takes symbols from its table, where the longest has two
    // characters.
    case Token::Kind::Sym: return "Sym(" + debug_quoted(token.text) + ")";
  }
  return {};
}

std::string token_debug(const std::optional<Token>& token) {
  return token ? "Some(" + token_debug(*token) + ")" : "None";
}

Result<std::vector<Token>> scan_expr(std::string_view text) {
  const std::u32string chars = unicode::decode_utf8(text);
  const std::size_t n = chars.size();
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = chars[i];
    if (unicode::is_white_space(c)) {
      ++i;
      continue;
    }
    // A dot starts a number only when a digit follows, so .5 is one. There is no exponent form:
    // 1e5 scans as the number 1 and the name e5.
    if (is_digit(c) || (c == U'.' && i + 1 < n && is_digit(chars[i + 1]))) {
      std::size_t end = i;
      while (end < n && (is_digit(chars[end]) || chars[end] == U'.')) ++end;
      // The run is ASCII, so its UTF-8 is the same characters.
      const std::string run = utf8_of(std::u32string_view(chars).substr(i, end - i));
      const std::optional<double> value = read_unsigned_decimal(run, false);
      if (!value) return fail("bad number " + message_excerpt(run));
      tokens.push_back({Token::Kind::Num, *value, {}});
      i = end;
      continue;
    }
    if (is_name_start(c)) {
      std::size_t end = i;
      while (end < n && is_name_char(chars[end])) ++end;
      tokens.push_back({Token::Kind::Name, 0.0, utf8_of(std::u32string_view(chars).substr(i, end - i))});
      i = end;
      continue;
    }
    if (c == U'\'') {
      std::size_t end = i + 1;
      while (end < n && chars[end] != U'\'') ++end;
      // There is no escape inside quotes: the text runs to the next quote, across line breaks too,
      // and '' gives an empty text.
      if (end == n) return fail("unclosed quote");
      // Leaves out both quotes. For 'mm' at index 0, end is 3, two characters are taken and the
      // scan goes on at 4.
      tokens.push_back({Token::Kind::Text, 0.0, utf8_of(std::u32string_view(chars).substr(i + 1, end - i - 1))});
      i = end + 1;
      continue;
    }
    bool matched = false;
    for (std::u32string_view sym : kSymbols) {
      // Near the end of the text substr returns fewer characters, which simply do not match a
      // longer symbol. A lone "=" or "!" matches nothing and fails below.
      if (std::u32string_view(chars).substr(i, sym.size()) == sym) {
        tokens.push_back({Token::Kind::Sym, 0.0, utf8_of(sym)});
        i += sym.size();
        matched = true;
        break;
      }
    }
    if (!matched) return fail("unexpected '" + utf8_of(std::u32string_view(&chars[i], 1)) + "'");
  }
  return tokens;
}

}  // namespace kolvo::definition
