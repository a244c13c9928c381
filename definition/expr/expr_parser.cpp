// The recursive-descent parser of expression texts. Levels, loosest first:
// or, and, not / one comparison, + and -, * and /, unary minus, primaries. All
// levels read from one shared token position.

#include <optional>
#include <string>

#include "definition/message_excerpt.h"
#include "definition/expr/expr.h"
#include "definition/expr/expr_token.h"

namespace kolvo::definition {

namespace {

std::string too_deep() { return "expression nests deeper than " + std::to_string(kMaxExprDepth) + " levels"; }

// Control runs down from the loosest level to primary(), which starts again at expression() for
// brackets, list items and arguments. Each method leaves pos_ just past what it consumed, and pos_
// never moves back, so every choice is made by looking at the next token alone.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // A complete expression may end before the tokens do. For "1 2" the first number parses, the
  // second is left over, and the message reports Num(2.0) as unexpected.
  Result<Expr> parse_all(std::string_view source) {
    KOLVO_TRY(Expr e, expression());
    if (pos_ < tokens_.size()) {
      return fail("unexpected " + token_debug(tokens_[pos_]) + " in '" + message_excerpt(source) + "'");
    }
    return e;
  }

 private:
  // Bracketed sub-expressions, "not" and unary minus recurse; the guard keeps
  // that recursion (and the tree it builds) within kMaxExprDepth.
  class Nesting {
   public:
    // The counter is raised before too_deep() is asked, so level 200 passes and level 201 fails.
    // The destructor lowers it on every way out, early error returns included, so sibling brackets
    // do not add up.
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    bool too_deep() const { return depth_ > kMaxExprDepth; }

   private:
    int& depth_;
  };

  std::optional<Token> peek() const {
    if (pos_ < tokens_.size()) return tokens_[pos_];
    return std::nullopt;
  }
  bool next_is_sym(std::string_view sym) const { return pos_ < tokens_.size() && tokens_[pos_].is_sym(sym); }
  bool next_is_name(std::string_view name) const {
    return pos_ < tokens_.size() && tokens_[pos_].is_name(name);
  }

  // Guards the tree where Nesting cannot: a long chain such as 1 + 1 + 1 is parsed in a loop
  // without recursion, yet each operator puts the old tree one level lower. 199 additions give
  // depth 200 and pass; one more fails.
  static Result<Expr> checked(Expr e) {
    if (e.depth() > kMaxExprDepth) return fail(too_deep());
    return e;
  }

  // The whole text counts as the first level. Brackets leave no node behind, so ((x)) yields a
  // tree of depth 1 and only this count limits their recursion.
  Result<Expr> expression() {
    Nesting nesting(depth_);
    if (nesting.too_deep()) return fail(too_deep());
    return or_level();
  }

  Result<Expr> or_level() {
    KOLVO_TRY(Expr left, and_level());
    while (next_is_name("or")) {
      ++pos_;
      KOLVO_TRY(Expr right, and_level());
      // The tree so far becomes the left child of the new node, so a or b or c groups as (a or b)
      // or c.
      KOLVO_TRY(left, checked(Expr::binary(BinaryOp::Or, std::move(left), std::move(right))));
    }
    return left;
  }

  Result<Expr> and_level() {
    KOLVO_TRY(Expr left, not_level());
    while (next_is_name("and")) {
      ++pos_;
      KOLVO_TRY(Expr right, not_level());
      KOLVO_TRY(left, checked(Expr::binary(BinaryOp::And, std::move(left), std::move(right))));
    }
    return left;
  }

  // The operand is read by not_level() itself, so "not a == b" negates the whole comparison, and
  // "not not a" is accepted, each "not" counting as one nesting level.
  Result<Expr> not_level() {
    if (next_is_name("not")) {
      ++pos_;
      Nesting nesting(depth_);
      if (nesting.too_deep()) return fail(too_deep());
      KOLVO_TRY(Expr operand, not_level());
      return checked(Expr::not_(std::move(operand)));
    }
    KOLVO_TRY(Expr left, additive_level());
    // At most one comparison is taken here. In a < b < c the second "<" stays unread, and
    // parse_all() reports it unless brackets group the first part.
    const std::optional<BinaryOp> op = comparison_at(pos_);
    if (!op) return left;
    ++pos_;
    KOLVO_TRY(Expr right, additive_level());
    return checked(Expr::binary(*op, std::move(left), std::move(right)));
  }

  std::optional<BinaryOp> comparison_at(std::size_t at) const {
    // The kind is checked first because a quoted '==' is a Text token with the same characters.
    if (at >= tokens_.size() || tokens_[at].kind != Token::Kind::Sym) return std::nullopt;
    const std::string& s = tokens_[at].text;
    if (s == "==") return BinaryOp::Eq;
    if (s == "!=") return BinaryOp::Ne;
    if (s == "<") return BinaryOp::Lt;
    if (s == "<=") return BinaryOp::Le;
    if (s == ">") return BinaryOp::Gt;
    if (s == ">=") return BinaryOp::Ge;
    return std::nullopt;
  }

  Result<Expr> additive_level() {
    KOLVO_TRY(Expr left, term());
    while (next_is_sym("+") || next_is_sym("-")) {
      // The loop condition has ruled out everything but the two signs, so any text other than "+"
      // means subtraction. Grouping is to the left: 9 - 4 - 3 is (9 - 4) - 3, which is 2.
      const BinaryOp op = tokens_[pos_++].text == "+" ? BinaryOp::Add : BinaryOp::Sub;
      KOLVO_TRY(Expr right, term());
      KOLVO_TRY(left, checked(Expr::binary(op, std::move(left), std::move(right))));
    }
    return left;
  }

  // Operands come from primary(), which takes a minus sign with its operand, so -a * b is (-a) * b
  // and a * -b needs no brackets.
  Result<Expr> term() {
    KOLVO_TRY(Expr left, primary());
    while (next_is_sym("*") || next_is_sym("/")) {
      const BinaryOp op = tokens_[pos_++].text == "*" ? BinaryOp::Mul : BinaryOp::Div;
      KOLVO_TRY(Expr right, primary());
      KOLVO_TRY(left, checked(Expr::binary(op, std::move(left), std::move(right))));
    }
    return left;
  }

  Result<Expr> primary() {
    // Reached for an empty text as well as after a trailing operator such as "1 +". The wording
    // matches what token_debug() gives for no token.
    if (pos_ >= tokens_.size()) return fail("expected a value, got None");
    const Token token = tokens_[pos_++];
    switch (token.kind) {
      case Token::Kind::Num: return Expr::num(token.number);
      case Token::Kind::Text: return Expr::text(token.text);
      case Token::Kind::Name:
        // Only unquoted names get here, so 'true' in quotes stays a text. These two words are
        // tested before the bracket and can never be looked up as names.
        if (token.text == "true") return Expr::boolean(true);
        if (token.text == "false") return Expr::boolean(false);
        // The scanner drops white space, so "min (1, 2)" is a call just like "min(1, 2)".
        if (next_is_sym("(")) {
          ++pos_;
          return call(token.text);
        }
        return Expr::name(token.text);
      case Token::Kind::Sym: break;
    }
    // All other kinds have returned by now, so the token is a symbol.
    if (token.text == "-") {
      Nesting nesting(depth_);
      if (nesting.too_deep()) return fail(too_deep());
      // Calling primary() binds the minus tighter than any binary operator and lets signs repeat,
      // as in --x.
      KOLVO_TRY(Expr operand, primary());
      return checked(Expr::neg(std::move(operand)));
    }
    if (token.text == "[") {
      KOLVO_TRY(std::vector<Expr> items, item_list("]"));
      return checked(Expr::list(std::move(items)));
    }
    if (token.text == "(") {
      KOLVO_TRY(Expr inner, expression());
      if (!next_is_sym(")")) return fail("expected ')', got " + token_debug(peek()));
      ++pos_;
      return inner;
    }
    // Wrapped in an optional so that the message has the same Some(...) form as those built from
    // peek().
    return fail("expected a value, got " + token_debug(std::optional<Token>(token)));
  }

  // The name and its "(" are consumed.
  Result<Expr> call(const std::string& name) {
    // Arguments are parsed before the name is looked up, so an error inside them is reported ahead
    // of an unknown function.
    KOLVO_TRY(std::vector<Expr> args, item_list(")"));
    const BuiltinFunction* function = nullptr;
    for (const BuiltinFunction& f : builtin_functions()) {
      if (f.name == name) function = &f;
    }
    if (function == nullptr) return fail("unknown function " + message_excerpt(name));
    // The marker is -1 and must be handled before the cast below, which would turn it into a huge
    // count.
    if (function->arity == BuiltinFunction::kAtLeastOne) {
      if (args.empty()) return fail(name + " takes at least one argument");
    } else if (static_cast<std::size_t>(function->arity) != args.size()) {
      return fail(name + " takes " + std::to_string(function->arity) + " arguments");
    }
    return checked(Expr::call(name, std::move(args)));
  }

  // Items up to `closer`, which is consumed; the opener already is.
  Result<std::vector<Expr>> item_list(std::string_view closer) {
    std::vector<Expr> items;
    // Accepts [] and f() only here, before the first item. After a comma an item is required, so
    // [1,] fails with "expected a value".
    if (next_is_sym(closer)) {
      ++pos_;
      return items;
    }
    for (;;) {
      KOLVO_TRY(Expr item, expression());
      items.push_back(std::move(item));
      if (next_is_sym(closer)) {
        ++pos_;
        return items;
      }
      if (!next_is_sym(",")) return fail("expected ',', got " + token_debug(peek()));
      ++pos_;
    }
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

Result<Expr> parse_expr(std::string_view text) {
  // The whole text is scanned before any parsing, so an unclosed quote at the end is reported
  // ahead of a syntax error near the start.
  KOLVO_TRY(std::vector<Token> tokens, scan_expr(text));
  return Parser(std::move(tokens)).parse_all(text);
}

}  // namespace kolvo::definition
