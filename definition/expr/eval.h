// Evaluation of expression trees. Each name goes to the caller's NameResolver
// (normally the item's EvalScope), which owns caching, cycle detection and
// error context. The first error is returned unchanged.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/expr/expr.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

// Per resolver, counting every tree being evaluated through the values they
// name: a tree is at most kMaxExprDepth deep, but a name may stand for another.
inline constexpr int kMaxEvalDepth = 1000;

// Every name but pi. `resolve` may itself evaluate expressions; the evaluator
// asks at every use and caches nothing.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  virtual Result<ExprValue> resolve(std::string_view name) = 0;

  // Levels of evaluation running against this resolver right now.
  int eval_depth() const { return eval_depth_; }

 private:
  friend class EvalDepth;
  int eval_depth_ = 0;
};

// The double nearest to π; the name pi always means it, whatever the resolver
// holds.
inline constexpr double kPi = 3.141592653589793;

// Fails with
// "expressions nest deeper than 1000 levels through the values they name"
// past kMaxEvalDepth, and with check_value_size's message for a text literal,
// a list or a join over the value bounds.
Result<ExprValue> eval_expr(const Expr& expr, NameResolver& resolver);

// Fails at the first that is not a Num with "expected a number, got {v}".
Result<std::vector<double>> values_to_numbers(const ExprValue::List& values);

// "expected a number, got {v}".
Error expected_number(const ExprValue& value);
// "expected true or false, got {v}".
Error expected_bool(const ExprValue& value);

}  // namespace kolvo::definition
