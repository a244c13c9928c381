/*
 * Builds expression nodes and holds the table of callable functions. Each factory hands its kind
 * and children to the one private constructor, which works out the depth, and then sets the
 * payload field that kind uses. Nothing here limits the depth or checks a function name; the
 * parser does both around these calls.
 */
#include "definition/expr/expr.h"

#include <algorithm>
#include <array>

namespace kolvo::definition {

// Depth is taken from the direct children, which already know theirs, so no subtree is walked. In
// a + b * c the product has depth 2 and the sum 3; an empty list stays at 1.
Expr::Expr(Kind kind, std::vector<Expr> children) : kind_(kind), children_(std::move(children)) {
  for (const Expr& child : children_) depth_ = std::max(depth_, child.depth_ + 1);
}

Expr Expr::num(double value) {
  Expr e(Kind::Num, {});
  e.number_ = value;
  return e;
}

Expr Expr::boolean(bool value) {
  Expr e(Kind::Bool, {});
  e.truth_ = value;
  return e;
}

Expr Expr::text(std::string value) {
  Expr e(Kind::Text, {});
  e.text_ = std::move(value);
  return e;
}

Expr Expr::name(std::string name) {
  Expr e(Kind::Name, {});
  e.text_ = std::move(name);
  return e;
}

Expr Expr::list(std::vector<Expr> items) { return Expr(Kind::List, std::move(items)); }

Expr Expr::neg(Expr operand) {
  // Filled by push_back because a braced initialiser list would copy the operand's whole subtree.
  std::vector<Expr> children;
  children.push_back(std::move(operand));
  return Expr(Kind::Neg, std::move(children));
}

Expr Expr::not_(Expr operand) {
  std::vector<Expr> children;
  children.push_back(std::move(operand));
  return Expr(Kind::Not, std::move(children));
}

Expr Expr::binary(BinaryOp op, Expr left, Expr right) {
  std::vector<Expr> children;
  // The order matters: left() reads child 0 and right() child 1.
  children.push_back(std::move(left));
  children.push_back(std::move(right));
  Expr e(Kind::Binary, std::move(children));
  e.op_ = op;
  return e;
}

Expr Expr::call(std::string function, std::vector<Expr> args) {
  Expr e(Kind::Call, std::move(args));
  e.text_ = std::move(function);
  return e;
}

namespace {

constexpr int kAny = BuiltinFunction::kAtLeastOne;
// The size must match the entries: a larger one would add functions with an empty name and arity
// 0.
constexpr std::array<BuiltinFunction, 31> kBuiltins = {{
    {"min", kAny},        {"max", kAny},       {"abs", 1},        {"floor", 1},     {"ceil", 1},
    {"round", 1},         {"sqrt", 1},         {"hypot", 2},      {"scale_band", 1}, {"ray_band", 1},
    {"url_width", 1},     {"chart_band", 1},   {"text_width", 2}, {"sin", 1},       {"cos", 1},
    {"tan", 1},           {"asin", 1},         {"acos", 1},       {"atan", 1},      {"atan2", 2},
    {"if", 3},            {"len", 1},          {"cycled", 3},     {"join", 1},      {"has", 2},
    {"chars", 1},         {"upper", 1},        {"lower", 1},      {"undrawn", 2},   {"grip_width", 1},
    {"grip_height", 1},
}};

}  // namespace

std::span<const BuiltinFunction> builtin_functions() { return kBuiltins; }

}  // namespace kolvo::definition
