/*
 * Renders in two passes: split_template cuts the template into literal and placeholder pieces,
 * then render_template walks them in order, copying literals and evaluating expressions in the
 * caller's scope. The pieces are views into the template, so its characters must stay alive until
 * rendering ends. The first failure in either pass ends the call, and no partial text is returned.
 */
#include "product/builders/checks/text_template.h"

#include <optional>
#include <vector>

#include "base/float_text.h"
#include "base/unicode.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::product {
namespace {

struct Piece {
  bool placeholder = false;
  std::string_view text;  // the literal, or the trimmed expression text
  // Empty means no ":." was given, which differs from 0: that asks for rounding to a whole number.
  std::optional<int> places;
};

// An optional '+' and one or more digits, at most kMaxTemplatePlaces.
std::optional<int> read_places(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value from overflowing on long input: it is at most 100
    // before the next step, so it never passes 1009.
    if (value > kMaxTemplatePlaces) return std::nullopt;
  }
  return value;
}

Result<std::vector<Piece>> split_template(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) {
      pieces.push_back({false, text.substr(at), std::nullopt});
      break;
    }
    // Adjacent placeholders have no literal between them, so no empty piece is stored.
    if (open > at) pieces.push_back({false, text.substr(at, open - at), std::nullopt});
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) return fail("unclosed brace in '" + std::string(text) + "'");
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    // Searching from the end leaves an earlier ":." in the expression.
    const std::size_t mark = inner.rfind(":.");
    if (mark == std::string_view::npos) {
      pieces.push_back({true, unicode::trim_white_space(inner), std::nullopt});
    } else {
      const std::optional<int> places = read_places(unicode::trim_white_space(inner.substr(mark + 2)));
      if (!places) return fail("bad places in '{" + std::string(inner) + "}'");
      pieces.push_back({true, unicode::trim_white_space(inner.substr(0, mark)), places});
    }
    at = close + 1;
  }
  return pieces;
}

}  // namespace

Result<std::string> render_template(std::string_view text, definition::EvalScope& scope) {
  KOLVO_TRY(const std::vector<Piece> pieces, split_template(text));
  std::string out;
  for (const Piece& piece : pieces) {
    if (!piece.placeholder) {
      out += piece.text;
      continue;
    }
    KOLVO_TRY(const definition::ExprValue value, definition::eval_text(scope, piece.text));
    if (!piece.places) {
      // fmt appends to out, so the text already rendered stays.
      value.fmt(out);
    } else if (!value.is_num()) {
      return fail(definition::expected_number(value));
    } else {
      out += format_fixed_decimals(value.as_num(), *piece.places);
    }
  }
  return out;
}

}  // namespace kolvo::product
