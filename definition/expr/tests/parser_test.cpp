/*
 * Checks the path from expression text to tokens to tree, and the messages given when a text does
 * not parse. The tests render a tree with brackets around each operation, so a wrong precedence
 * shows up as a different string. Parsing only builds the tree: names stay unresolved, but
 * function names and argument counts are already checked against the table of built-in functions.
 * Nesting is bounded while parsing, because later steps walk the tree recursively.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "definition/expr/expr.h"
#include "definition/expr/expr_token.h"

namespace kolvo::definition {
namespace parser_test {

// A fully bracketed rendering of a tree, so precedence shows in the text.
std::string show(const Expr& e) {
  // Indexed by the numeric value of the operator, so the order here must match the order of the
  // operator enum.
  static const char* const ops[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
  switch (e.kind()) {
    // std::to_string writes six decimals and three characters are kept, so 2 shows as N2.0. A
    // number of two digits would lose its decimal, 10 showing as "10.", so the cases use small
    // ones.
    case Expr::Kind::Num: return "N" + std::to_string(e.number()).substr(0, 3);
    case Expr::Kind::Bool: return e.truth() ? "T" : "F";
    case Expr::Kind::Text: return "'" + e.text() + "'";
    case Expr::Kind::Name: return e.text();
    case Expr::Kind::Neg: return "(-" + show(e.operand()) + ")";
    case Expr::Kind::Not: return "(not " + show(e.operand()) + ")";
    case Expr::Kind::Binary:
      return "(" + show(e.left()) + " " + ops[static_cast<int>(e.op())] + " " + show(e.right()) + ")";
    case Expr::Kind::List:
    case Expr::Kind::Call: {
      // Calls and lists hold their items in the same way and differ only in the brackets and the
      // name in front.
      std::string out = e.kind() == Expr::Kind::Call ? e.text() + "(" : "[";
      for (std::size_t i = 0; i < e.items().size(); ++i) out += (i ? ", " : "") + show(e.items()[i]);
      return out + (e.kind() == Expr::Kind::Call ? ")" : "]");
    }
  }
  return "?";
}

// Gives the tree or the error as one string, so both kinds of table compare plain text.
std::string parsed(std::string_view text) {
  auto r = parse_expr(text);
  return r ? show(*r) : "error: " + r.error().message;
}

// Minus binds tighter than *, while `not` takes in a whole comparison, and operators of equal rank
// group from the left. Only the lower-case true is a literal, so True stays a name. A dotted path
// is a single name, even where a step is a digit as in x.5. Wide and non-breaking spaces count as
// space.
TEST(ParseExpr, Precedence) {
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"-2 * 3", "((-N2.0) * N3.0)"},
      {"2 - -3", "(N2.0 - (-N3.0))"},
      {"- -2", "(-(-N2.0))"},
      {"a or b and c", "(a or (b and c))"},
      {"a - b - c", "((a - b) - c)"},
      {"a / b * c", "((a / b) * c)"},
      {"not a == b", "(not (a == b))"},
      {"not not a", "(not (not a))"},
      {"a + b * c <= d", "((a + (b * c)) <= d)"},
      {"(a or b) and c", "((a or b) and c)"},
      {"stock.carcass.t + x.5", "(stock.carcass.t + x.5)"},
      {"True", "True"},
      {"true", "T"},
      {"[]", "[]"},
      {"[1, 'mm', [x]]", "[N1.0, 'mm', [x]]"},
      {"max(1)", "max(N1.0)"},
      {"pi", "pi"},
      {".5 + 5.", "(N0.5 + N5.0)"},
      {"if(ANGLES == '30-60-90', LEG * sqrt(3), LEG)", "if((ANGLES == '30-60-90'), (LEG * sqrt(N3.0)), LEG)"},
      {"\u00a0x\u3000", "x"},
      {"'say \"hi\"\nthere'", "'say \"hi\"\nthere'"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

// Comparisons do not chain, so the second < is left over. Numbers have no exponents: 1e5 scans as
// 1 followed by the name e5. After == the word `not` is read as a plain name, which leaves b over.
// A function's name is checked once its arguments are closed, so f(1, 2, reports the missing value
// and f(g(1) complains of g, not f.
TEST(ParseExpr, Messages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "expected a value, got None"},
      {" \t\n", "expected a value, got None"},
      {"a < b < c", "unexpected Sym(\"<\") in 'a < b < c'"},
      {"2x", "unexpected Name(\"x\") in '2x'"},
      {"3 5", "unexpected Num(5.0) in '3 5'"},
      {"1.2.3", "bad number 1.2.3"},
      {"5..", "bad number 5.."},
      {"..5", "unexpected '.'"},
      {"a = b", "unexpected '='"},
      {"a & b", "unexpected '&'"},
      {"\"x\"", "unexpected '\"'"},
      {"x \u00e9", "unexpected '\u00e9'"},
      {"'open", "unclosed quote"},
      {"'it' 's'", "unexpected Text(\"s\") in ''it' 's''"},
      {"a == not b", "unexpected Name(\"b\") in 'a == not b'"},
      {"f(1)", "unknown function f"},
      {"min()", "min takes at least one argument"},
      {"abs(1, 2)", "abs takes 1 arguments"},
      {"if(a, b)", "if takes 3 arguments"},
      {"[1, 2,]", "expected a value, got Some(Sym(\"]\"))"},
      {"[1 2]", "expected ',', got Some(Num(2.0))"},
      {"(1", "expected ')', got None"},
      {"max(1, 2", "expected ',', got None"},
      {"true(1)", "unexpected Sym(\"(\") in 'true(1)'"},
      {"* 2", "expected a value, got Some(Sym(\"*\"))"},
      {"1e5", "unexpected Name(\"e5\") in '1e5'"},
      {"f(1, 2,", "expected a value, got None"},
      {"abs(abs(1)", "expected ',', got None"},
      {"f(g(1)", "unknown function g"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), std::string("error: ") + c.message) << c.text;
}

TEST(ParseExpr, FunctionTable) {
  const auto table = builtin_functions();
  ASSERT_EQ(table.size(), 31u);
  EXPECT_EQ(table.front().name, "min");
  EXPECT_EQ(table.back().name, "grip_height");
  // Every entry parses with its own count and fails with one more.
  for (const BuiltinFunction& f : table) {
    // Functions that take one or more arguments are tried with three; the others get exactly their
    // count.
    const int n = f.arity == BuiltinFunction::kAtLeastOne ? 3 : f.arity;
    std::string args;
    for (int i = 0; i < n; ++i) args += i ? ", 1" : "1";
    EXPECT_TRUE(parse_expr(std::string(f.name) + "(" + args + ")")) << f.name;
    // Only a fixed count can be exceeded. The longer text appends ", 1" to the earlier arguments,
    // so it relies on fixed counts being at least one.
    if (f.arity != BuiltinFunction::kAtLeastOne) {
      EXPECT_EQ(parsed(std::string(f.name) + "(" + args + ", 1)"),
                "error: " + std::string(f.name) + " takes " + std::to_string(f.arity) + " arguments");
    }
  }
}

// Error messages quote tokens in this form. Whole numbers keep a ".0" and very large or small ones
// switch to an exponent. Quotes, backslashes and control characters are escaped, as are invisible
// characters such as the non-breaking space, while é is printed as it is. The text with a zero
// byte is given its length of 13, since a plain literal would end there.
TEST(TokenDebug, Forms) {
  const struct {
    Token token;
    const char* text;
  } cases[] = {
      {{Token::Kind::Num, 5.0, ""}, "Num(5.0)"},
      {{Token::Kind::Num, 0.5, ""}, "Num(0.5)"},
      {{Token::Kind::Num, 1e16, ""}, "Num(1e16)"},
      {{Token::Kind::Num, 1.5e20, ""}, "Num(1.5e20)"},
      {{Token::Kind::Num, 0.00001, ""}, "Num(1e-5)"},
      {{Token::Kind::Num, 0.0, ""}, "Num(0.0)"},
      {{Token::Kind::Text, 0, "mm"}, "Text(\"mm\")"},
      {{Token::Kind::Text, 0, std::string("a\"b\\c\td\re\nf\0g", 13)}, "Text(\"a\\\"b\\\\c\\td\\re\\nf\\0g\")"},
      {{Token::Kind::Text, 0, "\x01\u00a0\u2028"}, "Text(\"\\u{1}\\u{a0}\\u{2028}\")"},
      {{Token::Kind::Text, 0, "\u00e9 \u00d7"}, "Text(\"\u00e9 \u00d7\")"},
      {{Token::Kind::Name, 0, "x"}, "Name(\"x\")"},
      {{Token::Kind::Sym, 0, "<="}, "Sym(\"<=\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(token_debug(c.token), c.text);
  EXPECT_EQ(token_debug(std::optional<Token>()), "None");
  EXPECT_EQ(token_debug(std::optional<Token>(Token{Token::Kind::Sym, 0, "*"})), "Some(Sym(\"*\"))");
}

// Long digit runs are not an error: a 1 with 400 zeros is beyond the range of a double and becomes
// infinity, and a 1 after 400 decimal zeros is too small and becomes 0.
TEST(ScanExpr, NumberRunsAreCorrectlyRounded) {
  auto tokens = scan_expr("0.1 1" + std::string(400, '0') + " 0." + std::string(400, '0') + "1");
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->size(), 3u);
  EXPECT_EQ((*tokens)[0].number, 0.1);
  EXPECT_EQ((*tokens)[1].number, HUGE_VAL);
  EXPECT_EQ((*tokens)[2].number, 0.0);
}

// Texts also arrive from designs: deep nesting is refused, not recursed into.
TEST(ParseExpr, DepthIsCapped) {
  const std::string too_deep = "expression nests deeper than 200 levels";
  // An empty `open` with a `close` like " + 1" builds a chain of operators instead of brackets, so
  // one helper covers both shapes.
  auto nested = [](const std::string& open, const std::string& core, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += core;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  EXPECT_TRUE(parse_expr(nested("(", "1", ")", 150)));
  EXPECT_TRUE(parse_expr(nested("[", "1", "]", 150)));
  // Chains without brackets are refused too, since operators grouping from the left make the tree
  // one level deeper with each step: 300 factors already pass the limit. The counts of 100000
  // would exhaust the stack if each level were recursed into.
  for (const std::string& text : {nested("(", "1", ")", 100000), nested("[", "1", "]", 100000),
                                  nested("abs(", "1", ")", 100000), nested("-", "1", "", 100000),
                                  nested("not ", "a", "", 100000), nested("", "1", " + 1", 100000),
                                  nested("", "a", " or a", 5000), nested("", "1", " * 2", 300)}) {
    auto r = parse_expr(text);
    ASSERT_FALSE(r) << text.substr(0, 20);
    EXPECT_EQ(r.error().message, too_deep) << text.substr(0, 20);
  }
  // The first 1 is one level and the 199 additions add one each, which gives exactly the 200 still
  // allowed.
  auto flat = parse_expr(nested("", "1", " + 1", 199));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->depth(), 200);
}

}  // namespace
}  // namespace kolvo::definition
