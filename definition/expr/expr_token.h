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

// Num(5.0), Text("mm"), Name("x"), Sym("+").
std::string token_debug(const Token& token);
// Some(Sym("*")) or None.
std::string token_debug(const std::optional<Token>& token);

// Between double quotes, \" \\ \t \r \n \0 escaped, other non-printable
// characters as \u{hex}.
std::string debug_quoted(std::string_view text);

// Fails with "bad number {run}", "unclosed quote" or "unexpected '{c}'".
Result<std::vector<Token>> scan_expr(std::string_view text);

}  // namespace kolvo::definition
