// How every kind layout reads its section: the part's section as a SpecTable,
// then each key by its kind (a required number, text, display text or
// boolean, a literal flag or literal text option). Texts that are keys are
// expressions; literal readers look at the raw TOML value only.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/definition_values.h"  // spec_text, which the marks share
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The `kind` section of the named part as a SpecTable named `kind`; a missing
// part or section fails with `not_kind` (the layout's own sentence naming the
// part), a malformed `id` or `when` with the table's message. `kind` must be
// a builder kind name.
Result<definition::SpecTable> part_kind_section(const definition::Definition& definition, std::string_view part, std::string_view kind,
                                    std::string not_kind);

// The key's value evaluated as display text: a text unchanged, any other value
// in its display form ("3", "2.5", "true"); "{table} has no {key}".
Result<std::string> section_text(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key);

// The key's value evaluated, which must be a boolean: "{table} has no {key}",
// "expected true or false, got {value}".
Result<bool> spec_bool(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key);

// Set exactly when the key holds the TOML boolean true (the text "true" does
// not count).
bool literal_flag(const definition::SpecTable& table, std::string_view key);

// The key's TOML text as written, or `default_text` when it is absent or not
// a text.
std::string literal_text(const definition::SpecTable& table, std::string_view key, std::string_view default_text);

// The key's TOML text in the optional form role messages show: Some("text")
// with the text quoted, or None when the key is absent or not a text.
std::string literal_text_shown(const definition::SpecTable& table, std::string_view key);

// The midpoint of two numbers that cannot overflow: a/2 + b/2 when either
// lies beyond half the largest double.
double safe_midpoint(double a, double b);

}  // namespace kolvo::product
