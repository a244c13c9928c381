/*
 * Turns the value forms a definition can hold into ExprValues: texts are parsed and run through
 * eval_expr against the scope, while numbers and truth values are wrapped as they are. Because
 * names in a text resolve through the same scope, reading one value can set off the evaluation of
 * others. The number and text readers for spec tables look up a key, evaluate what they find with
 * eval_toml_value and then check the kind.
 */
#include "definition/expr/definition_values.h"

#include "definition/message_excerpt.h"

namespace kolvo::definition {

Result<ExprValue> eval_text(EvalScope& scope, std::string_view text) {
  KOLVO_TRY(Expr expr, parse_expr(text));
  return eval_expr(expr, scope);
}

Result<ExprValue> eval_scalar(EvalScope& scope, const Scalar& scalar) {
  if (const bool* b = scalar.as_bool()) return ExprValue::boolean(*b);
  if (const double* n = scalar.as_num()) return ExprValue::num(*n);
  // Only a text is left once both tests above have failed, which is what allows the dereference.
  return eval_text(scope, *scalar.as_text());
}

Result<bool> eval_condition(EvalScope& scope, const Scalar* condition) {
  if (condition == nullptr) return true;
  KOLVO_TRY(ExprValue value, eval_scalar(scope, *condition));
  // There is no truthiness: a condition that evaluates to 1 is an error, not true.
  if (!value.is_bool()) return fail(expected_bool(value));
  return value.as_bool();
}

Result<bool> eval_condition(EvalScope& scope, const std::optional<Scalar>& condition) {
  return eval_condition(scope, condition ? &*condition : nullptr);
}

Result<ExprValue> eval_toml_value(EvalScope& scope, const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String: return eval_text(scope, value.as_string());
    // A double holds integers exactly up to 2^53; beyond that 9007199254740993 becomes
    // 9007199254740992.
    case TomlValue::Kind::Integer: return ExprValue::num(static_cast<double>(value.as_integer()));
    case TomlValue::Kind::Float: return ExprValue::num(value.as_float());
    case TomlValue::Kind::Boolean: return ExprValue::boolean(value.as_boolean());
    case TomlValue::Kind::Array: {
      ExprValue::List items;
      items.reserve(value.as_array().size());
      for (const TomlValue& item : value.as_array()) {
        KOLVO_TRY(ExprValue v, eval_toml_value(scope, item));
        items.push_back(std::move(v));
      }
      ExprValue list = ExprValue::list(std::move(items));
      // The finished list is checked as a whole; nested arrays have already been through the same
      // check in their own call.
      KOLVO_TRY_STATUS(check_value_size(list));
      return list;
    }
    case TomlValue::Kind::Datetime:
    case TomlValue::Kind::Table: break;
  }
  return fail("expected a value, got " + message_excerpt(toml_debug_form(value)));
}

Result<double> spec_table_require_number(EvalScope& scope, const SpecTable& table, std::string_view key) {
  const TomlValue* value = table.arg(key);
  if (value == nullptr) return fail(message_excerpt(table.name) + " has no " + message_excerpt(key));
  KOLVO_TRY(ExprValue v, eval_toml_value(scope, *value));
  if (!v.is_num()) return fail(expected_number(v));
  return v.as_num();
}

Result<std::string> spec_text(EvalScope& scope, const SpecTable& table, std::string_view key) {
  const TomlValue* value = table.arg(key);
  if (value == nullptr) return fail(table.name + " has no " + std::string(key));
  KOLVO_TRY(ExprValue v, eval_toml_value(scope, *value));
  if (!v.is_text()) return fail(std::string(key) + " is " + v.to_text() + ", not text");
  return v.as_text();
}

Result<double> spec_table_number(EvalScope& scope, const SpecTable& table, std::string_view key,
                                 double default_value) {
  // Only absence selects the default: a key that is present but fails to evaluate, or gives no
  // number, is still an error.
  if (table.arg(key) == nullptr) return default_value;
  return spec_table_require_number(scope, table, key);
}

const SpecTable* spec_table(const Definition& definition, std::string_view name) {
  return definition.joints.find(name);
}

Error gives_no_error(std::string_view name, std::string_view key) {
  return Error(std::string(name) + " gives no " + std::string(key));
}

}  // namespace kolvo::definition
