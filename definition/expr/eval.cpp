// The evaluator: a recursive walk over a tree the parser has bounded in depth.
// `and`, `or` and `if` are lazy; every other call evaluates all its arguments,
// left to right, before converting any of them.

#include "definition/expr/eval.h"

#include <cmath>
#include <limits>

#include "definition/expr/decimal_text.h"
#include "definition/expr/text_bands.h"

namespace kolvo::definition {

Error expected_number(const ExprValue& value) { return Error("expected a number, got " + value_excerpt(value)); }
Error expected_bool(const ExprValue& value) { return Error("expected true or false, got " + value_excerpt(value)); }

// Counts one level of evaluation on the resolver for as long as it lives.
class EvalDepth {
 public:
  // The count lives on the resolver, not in the call, so an expression reached through resolve on
  // the same resolver adds to the levels of the one that named it.
  explicit EvalDepth(NameResolver& resolver) : resolver_(resolver) { ++resolver_.eval_depth_; }
  ~EvalDepth() { --resolver_.eval_depth_; }
  EvalDepth(const EvalDepth&) = delete;
  EvalDepth& operator=(const EvalDepth&) = delete;
  // The level being entered is already counted, so 1000 nested levels pass and the next one fails.
  bool too_deep() const { return resolver_.eval_depth_ > kMaxEvalDepth; }

 private:
  NameResolver& resolver_;
};

Result<std::vector<double>> values_to_numbers(const ExprValue::List& values) {
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (const ExprValue& v : values) {
    if (!v.is_num()) return fail(expected_number(v));
    numbers.push_back(v.as_num());
  }
  return numbers;
}

namespace {

Result<double> eval_number(const Expr& expr, NameResolver& resolver) {
  KOLVO_TRY(ExprValue v, eval_expr(expr, resolver));
  if (!v.is_num()) return fail(expected_number(v));
  return v.as_num();
}

// Numbers and texts have no truth value, so if(1, a, b) fails instead of choosing a.
Result<bool> eval_bool(const Expr& expr, NameResolver& resolver) {
  KOLVO_TRY(ExprValue v, eval_expr(expr, resolver));
  if (!v.is_bool()) return fail(expected_bool(v));
  return v.as_bool();
}

// The language's == : numbers by an exactly zero difference (so NaN and equal
// infinities are unequal), a text against a number through the number
// conversion, texts by bytes, truth values by value; nothing else compares.
Result<bool> language_equal(const ExprValue& l, const ExprValue& r) {
  using Kind = ExprValue::Kind;
  auto cannot = [&] { return fail("cannot compare " + value_excerpt(l) + " with " + value_excerpt(r)); };
  if (l.kind() == Kind::Num && r.kind() == Kind::Num) return l.as_num() - r.as_num() == 0.0;
  // A text that is no number is an error, not merely unequal: 100 == '1e2' is true, while 5 ==
  // 'five' fails. The text nan does convert, and then equals no number.
  if (l.kind() == Kind::Num && r.kind() == Kind::Text) {
    const std::optional<double> n = text_to_number(r.as_text());
    if (!n) return cannot();
    return l.as_num() - *n == 0.0;
  }
  if (l.kind() == Kind::Text && r.kind() == Kind::Num) {
    const std::optional<double> n = text_to_number(l.as_text());
    if (!n) return cannot();
    return r.as_num() - *n == 0.0;
  }
  if (l.kind() == Kind::Bool && r.kind() == Kind::Bool) return l.as_bool() == r.as_bool();
  if (l.kind() == Kind::Text && r.kind() == Kind::Text) return l.as_text() == r.as_text();
  return cannot();
}

Result<ExprValue> eval_binary(const Expr& expr, NameResolver& resolver) {
  const BinaryOp op = expr.op();
  switch (op) {
    case BinaryOp::Eq:
    case BinaryOp::Ne: {
      KOLVO_TRY(ExprValue l, eval_expr(expr.left(), resolver));
      KOLVO_TRY(ExprValue r, eval_expr(expr.right(), resolver));
      KOLVO_TRY(bool equal, language_equal(l, r));
      // Ne is the negation of Eq, so NaN != NaN is true, and operands that cannot be compared fail
      // under both.
      return ExprValue::boolean(op == BinaryOp::Eq ? equal : !equal);
    }
    case BinaryOp::And:
    case BinaryOp::Or: {
      // The right side is evaluated only if the left does not settle the result, so its errors can
      // stay hidden: false and x is false even when x cannot be resolved. When it is evaluated it
      // must be a Bool as well.
      KOLVO_TRY(bool l, eval_bool(expr.left(), resolver));
      if (op == BinaryOp::Or && l) return ExprValue::boolean(true);
      if (op == BinaryOp::And && !l) return ExprValue::boolean(false);
      KOLVO_TRY(bool r, eval_bool(expr.right(), resolver));
      return ExprValue::boolean(r);
    }
    default: break;
  }
  // The left side is evaluated and checked before the right is touched, so its error wins. Order
  // comparisons go through here too, which is why two texts can be tested with == but not with <.
  KOLVO_TRY(double l, eval_number(expr.left(), resolver));
  KOLVO_TRY(double r, eval_number(expr.right(), resolver));
  switch (op) {
    case BinaryOp::Add: return ExprValue::num(l + r);
    case BinaryOp::Sub: return ExprValue::num(l - r);
    case BinaryOp::Mul: return ExprValue::num(l * r);
    case BinaryOp::Div: return ExprValue::num(l / r);
    case BinaryOp::Lt: return ExprValue::boolean(l < r);
    case BinaryOp::Le: return ExprValue::boolean(l <= r);
    case BinaryOp::Gt: return ExprValue::boolean(l > r);
    case BinaryOp::Ge: return ExprValue::boolean(l >= r);
    default: break;
  }
  assert(false && "every BinaryOp is handled above");
  return ExprValue::num(std::numeric_limits<double>::quiet_NaN());
}

// Counts how often item turns up when the list is repeated until count places are filled. Every
// position gets q full rounds and the first r positions one more: a list of 3 with count 7 has q 2
// and r 1, so an item at the first position scores 3 and one at the second 2. An item listed twice
// adds up both positions.
Result<ExprValue> cycled(const ExprValue::List& args) {
  if (!args[0].is_list()) return fail("cycled takes a list, a count and an item");
  if (!args[1].is_num()) return fail(expected_number(args[1]));
  const ExprValue::List& list = args[0].as_list();
  const ExprValue& item = args[2];
  if (list.empty()) return ExprValue::num(-0.0);
  const double n = static_cast<double>(list.size());
  const double count = args[1].as_num();
  // A NaN or negative count becomes zero, and a fraction is dropped, so 7.9 counts as 7.
  const double g = std::floor(std::isnan(count) ? 0.0 : std::fmax(count, 0.0));
  const double q = std::floor(g / n);
  const double r = g - n * q;
  double result = -0.0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].eq(item)) result += q + (static_cast<double>(i) < r ? 1.0 : 0.0);
  }
  return ExprValue::num(result);
}

// Takes 44 per cent of x, held between 100 and 140: 250 gives 110, 200 gives 100 and 400 gives
// 140. NaN gives 100, because fmax drops it.
double grip_width(double x) { return std::fmin(std::fmax(0.44 * x, 100.0), 140.0); }

// x must hold every number the named function reads: two for hypot and atan2, one for the others
// apart from min and max, which take the whole list.
Result<ExprValue> numeric_function(const std::string& name, const std::vector<double>& x) {
  auto one = [&](double (*f)(double)) { return ExprValue::num(f(x[0])); };
  if (name == "min" || name == "max") {
    const bool is_min = name == "min";
    // Starts at the infinity that every finite number beats. NaN arguments are skipped, so min of
    // NaN alone gives infinity.
    double best = is_min ? HUGE_VAL : -HUGE_VAL;
    for (double v : x) {
      if (std::isnan(v)) continue;
      if (is_min ? v < best : v > best) best = v;
    }
    return ExprValue::num(best);
  }
  if (name == "abs") return one(std::fabs);
  if (name == "floor") return one(std::floor);
  if (name == "ceil") return one(std::ceil);
  // Halves go up, unlike std::round: -2.5 gives -2, not -3.
  if (name == "round") return ExprValue::num(std::floor(x[0] + 0.5));
  if (name == "sqrt") return one(std::sqrt);
  if (name == "hypot") return ExprValue::num(std::hypot(x[0], x[1]));
  if (name == "sin") return one(std::sin);
  if (name == "cos") return one(std::cos);
  if (name == "tan") return one(std::tan);
  if (name == "asin") return one(std::asin);
  if (name == "acos") return one(std::acos);
  if (name == "atan") return one(std::atan);
  if (name == "atan2") return ExprValue::num(std::atan2(x[0], x[1]));
  if (name == "grip_width") return ExprValue::num(grip_width(x[0]));
  // The cap matters only near the widest grips: a width of 110 gives 33, while 140 would give 42
  // and is held to 40.
  if (name == "grip_height") return ExprValue::num(std::fmin(0.3 * grip_width(x[0]), 40.0));
  // chart_band, has, chars, upper, lower and undrawn parse but have no meaning yet.
  return fail("unknown function " + name);
}

Result<ExprValue> eval_call(const Expr& expr, NameResolver& resolver) {
  const std::string& name = expr.text();
  const std::vector<Expr>& arg_exprs = expr.items();
  if (name == "if") {
    KOLVO_TRY(bool condition, eval_bool(arg_exprs[0], resolver));
    // Only the chosen branch runs, so the other may hold something that would fail, as in if(true,
    // 0, missing).
    return eval_expr(arg_exprs[condition ? 1 : 2], resolver);
  }
  ExprValue::List args;
  args.reserve(arg_exprs.size());
  for (const Expr& a : arg_exprs) {
    KOLVO_TRY(ExprValue v, eval_expr(a, resolver));
    args.push_back(std::move(v));
  }
  if (name == "len") {
    if (!args[0].is_list()) return fail("len takes a list");
    return ExprValue::num(static_cast<double>(args[0].as_list().size()));
  }
  if (name == "join") {
    if (!args[0].is_list()) return fail("join takes a list");
    ExprValue joined = ExprValue::text(join_texts(texts_of_values(args[0].as_list())));
    KOLVO_TRY_STATUS(check_value_size(joined));
    return joined;
  }
  if (name == "cycled") return cycled(args);
  // scale_band, ray_band, url_width and text_width measure in the line font.
  if (std::optional<Result<ExprValue>> measured = eval_text_band_function(name, args, resolver)) {
    return std::move(*measured);
  }
  // The functions above get the arguments as they are; whatever is left takes only numbers. All
  // arguments have been evaluated by now, so an evaluation error in the second outranks a first
  // that is no number. An unknown function given a text therefore reports the text, not its own
  // name.
  KOLVO_TRY(std::vector<double> numbers, values_to_numbers(args));
  return numeric_function(name, numbers);
}

}  // namespace

Result<ExprValue> eval_expr(const Expr& expr, NameResolver& resolver) {
  // Must exist before the test: its destructor takes the level off again on every return, the
  // failing one included.
  const EvalDepth depth(resolver);
  if (depth.too_deep()) {
    return fail("expressions nest deeper than " + std::to_string(kMaxEvalDepth) +
                " levels through the values they name");
  }
  switch (expr.kind()) {
    case Expr::Kind::Num: return ExprValue::num(expr.number());
    case Expr::Kind::Bool: return ExprValue::boolean(expr.truth());
    case Expr::Kind::Text: {
      ExprValue text = ExprValue::text(expr.text());
      KOLVO_TRY_STATUS(check_value_size(text));
      return text;
    }
    case Expr::Kind::Name:
      if (expr.text() == "pi") return ExprValue::num(kPi);
      return resolver.resolve(expr.text());
    case Expr::Kind::List: {
      ExprValue::List items;
      items.reserve(expr.items().size());
      for (const Expr& item : expr.items()) {
        KOLVO_TRY(ExprValue v, eval_expr(item, resolver));
        items.push_back(std::move(v));
      }
      ExprValue list = ExprValue::list(std::move(items));
      KOLVO_TRY_STATUS(check_value_size(list));
      return list;
    }
    case Expr::Kind::Neg: {
      KOLVO_TRY(double v, eval_number(expr.operand(), resolver));
      return ExprValue::num(-v);
    }
    case Expr::Kind::Not: {
      KOLVO_TRY(bool v, eval_bool(expr.operand(), resolver));
      return ExprValue::boolean(!v);
    }
    case Expr::Kind::Binary: return eval_binary(expr, resolver);
    case Expr::Kind::Call: return eval_call(expr, resolver);
  }
  assert(false && "every Expr kind is handled above");
  return ExprValue::num(0.0);
}

}  // namespace kolvo::definition
