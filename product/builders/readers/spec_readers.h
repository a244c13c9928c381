// How kind layouts read their section: as a SpecTable, then each key by kind
// (required number, text, display text or boolean; literal flag or text).
// Key texts are expressions; literal readers see only the raw TOML value.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/definition_values.h"  // spec_text, which the marks share
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Named `kind`, which must be a builder kind. A missing part or section fails
// with `not_kind` (the layout's sentence naming the part), a malformed `id` or
// `when` with the table's message.
Result<definition::SpecTable> part_kind_section(const definition::Definition& definition, std::string_view part, std::string_view kind,
                                    std::string not_kind);

// A text unchanged, other values in display form ("3", "2.5", "true");
// "{table} has no {key}".
Result<std::string> section_text(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key);

// Fails with "{table} has no {key}" or "expected true or false, got {value}".
Result<bool> spec_bool(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key);

// Only the TOML boolean true (not the text "true").
bool literal_flag(const definition::SpecTable& table, std::string_view key);

// As written; `default_text` when absent or not a text.
std::string literal_text(const definition::SpecTable& table, std::string_view key, std::string_view default_text);

// As role messages show it: Some("text") quoted, or None when absent or not a text.
std::string literal_text_shown(const definition::SpecTable& table, std::string_view key);

// a/2 + b/2 when either lies beyond half the largest double, so no overflow.
double safe_midpoint(double a, double b);

}  // namespace kolvo::product
