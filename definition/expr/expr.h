// Expression trees of the product expression language, made only by
// parse_expr, afresh for every evaluation of a definition text.
//
// Parents own their children. Trees are at most kMaxExprDepth levels deep:
// texts also arrive from designs, and evaluation and release both recurse.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::definition {

enum class BinaryOp { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

// Also the deepest bracket nesting.
inline constexpr int kMaxExprDepth = 200;

class Expr {
 public:
  enum class Kind { Num, Bool, Text, Name, List, Neg, Not, Binary, Call };

  static Expr num(double value);
  static Expr boolean(bool value);
  static Expr text(std::string value);
  static Expr name(std::string name);
  static Expr list(std::vector<Expr> items);
  static Expr neg(Expr operand);
  static Expr not_(Expr operand);
  static Expr binary(BinaryOp op, Expr left, Expr right);
  static Expr call(std::string function, std::vector<Expr> args);

  Kind kind() const { return kind_; }
  double number() const { return number_; }               // Num
  bool truth() const { return truth_; }                   // Bool
  const std::string& text() const { return text_; }       // Text payload, Name, Call's function
  BinaryOp op() const { return op_; }                     // Binary
  const Expr& operand() const { return children_[0]; }    // Neg, Not
  const Expr& left() const { return children_[0]; }       // Binary
  const Expr& right() const { return children_[1]; }      // Binary
  const std::vector<Expr>& items() const { return children_; }  // List items, Call arguments
  // 1 for a leaf.
  int depth() const { return depth_; }

 private:
  Expr(Kind kind, std::vector<Expr> children);
  Kind kind_ = Kind::Num;
  double number_ = 0.0;
  bool truth_ = false;
  BinaryOp op_ = BinaryOp::Add;
  int depth_ = 1;
  std::string text_;
  std::vector<Expr> children_;
};

// `arity` is the fixed argument count, or kAtLeastOne for min and max.
struct BuiltinFunction {
  static constexpr int kAtLeastOne = -1;
  std::string_view name;
  int arity;
};

// The 31 functions the parser accepts, in table order.
std::span<const BuiltinFunction> builtin_functions();

// Fails at the first error with the language's message ("unclosed quote",
// "expected a value, got None", "unknown function f", ...); consults no scope.
// A tree deeper than kMaxExprDepth fails with
// "expression nests deeper than 200 levels".
Result<Expr> parse_expr(std::string_view text);

}  // namespace kolvo::definition
