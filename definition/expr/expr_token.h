// The scanner of expression texts: characters to tokens. Internal to the
// parser; its tests use it to pin the token forms that messages show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::definition {

struct Token {
  enum class Kind { Num, Text, Name, Sym };
  Kind kind = Kind::Num;
  double number = 0.0;  // Num
  std::string text;     // Text payload, Name, or the Sym's characters ("<=", "(")

  bool is_sym(std::string_view sym) const { return kind == Kind::Sym && text == sym; }
  bool is_name(std::string_view name) const { return kind == Kind::Name && text == name; }
};

// The token as messages show it: Num(5.0), Text("mm"), Name("x"), Sym("+").
std::string token_debug(const Token& token);
// An optional token as messages show it: Some(Sym("*")) or None.
std::string token_debug(const std::optional<Token>& token);

// A text in debug form: between double quotes, with \" \\ \t \r \n \0 escaped
// and other non-printable characters as \u{hex}.
std::string debug_quoted(std::string_view text);

// Splits an expression text into tokens. Fails with "bad number {run}",
// "unclosed quote" or "unexpected '{c}'".
Result<std::vector<Token>> scan_expr(std::string_view text);

}  // namespace kolvo::definition
