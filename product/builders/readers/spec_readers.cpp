/*
 * Finds a part's section for a kind and reads single keys from it along two paths. The evaluating
 * readers go through one helper, which turns an absent key into an error before anything is
 * evaluated; the literal readers inspect the raw value and fall back to a default instead of
 * failing.
 */
#include "product/builders/readers/spec_readers.h"

#include <cmath>
#include <limits>

#include "base/quoted_text.h"
#include "mark/mark_readers.h"
#include "definition/builder_kinds.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::SpecTable;

namespace {

Error no_key(const SpecTable& table, std::string_view key) {
  return Error(table.name + " has no " + std::string(key));
}

Result<definition::ExprValue> required_value(definition::EvalScope& scope, const SpecTable& table, std::string_view key) {
  const definition::TomlValue* value = table.arg(key);
  if (value == nullptr) return fail(no_key(table, key));
  return definition::eval_toml_value(scope, *value);
}

}  // namespace

Result<SpecTable> part_kind_section(const definition::Definition& definition, std::string_view part, std::string_view kind,
                                    std::string not_kind) {
  const definition::BuilderKind* row = definition::builder_kind(kind);
  const definition::PartDef* def = definition::part_def(definition, part);
  // The row holds a pointer to the kind's member in the part definition, so one lookup serves
  // whichever kind is asked for. Both null checks must stay ahead of the member access. An unknown
  // kind, an unknown part and an absent section share one message.
  if (row == nullptr || def == nullptr || !(def->*(row->member))) return fail(Error(std::move(not_kind)));
  return SpecTable::from_pairs(std::string(kind), *(def->*(row->member)));
}

Result<std::string> section_text(definition::EvalScope& scope, const SpecTable& table, std::string_view key) {
  KOLVO_TRY(definition::ExprValue value, required_value(scope, table, key));
  if (value.is_text()) return value.as_text();
  return value.to_text();
}

Result<bool> spec_bool(definition::EvalScope& scope, const SpecTable& table, std::string_view key) {
  KOLVO_TRY(definition::ExprValue value, required_value(scope, table, key));
  return mark::expect_bool(std::move(value));
}

bool literal_flag(const SpecTable& table, std::string_view key) {
  const definition::TomlValue* value = table.arg(key);
  return value != nullptr && value->is_boolean() && value->as_boolean();
}

std::string literal_text(const SpecTable& table, std::string_view key, std::string_view default_text) {
  const definition::TomlValue* value = table.arg(key);
  if (value != nullptr && value->is_string()) return value->as_string();
  return std::string(default_text);
}

std::string literal_text_shown(const SpecTable& table, std::string_view key) {
  const definition::TomlValue* value = table.arg(key);
  if (value != nullptr && value->is_string()) return "Some(" + quoted_text(value->as_string()) + ")";
  return "None";
}

double safe_midpoint(double a, double b) {
  constexpr double kHalfLargest = std::numeric_limits<double>::max() / 2.0;
  // Two values of 1.5e308 would sum to infinity, while their halves sum to 1.5e308. Within the
  // limit the sum cannot exceed the largest double.
  if (std::fabs(a) > kHalfLargest || std::fabs(b) > kHalfLargest) return a / 2.0 + b / 2.0;
  return (a + b) / 2.0;
}

}  // namespace kolvo::product
