/*
 * Looks up one key of a fold frame table, evaluates its entry in the given scope and accepts the
 * result only as a list of exactly three numbers.
 */
#include "product/builders/checks/fold_frame.h"

#include <algorithm>
#include <string>
#include <vector>

#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::product {

Result<std::array<double, 3>> read_frame_vector(const definition::TomlTable& frame, definition::EvalScope& scope, std::string_view key) {
  const auto entry = std::ranges::find(frame, key, &definition::TomlEntry::key);
  if (entry == frame.end()) return fail("a fold frame has an " + std::string(key));
  KOLVO_TRY(const definition::ExprValue value, definition::eval_toml_value(scope, entry->value));
  if (!value.is_list()) return fail("expected a list of numbers, got " + value.to_text());
  KOLVO_TRY(const std::vector<double> numbers, definition::values_to_numbers(value.as_list()));
  // Counted after conversion, so an entry that is not a number is reported first, whatever the
  // list's length. The three indexed reads below rely on this test.
  if (numbers.size() != 3) return fail("a fold frame's " + std::string(key) + " is three numbers");
  return std::array{numbers[0], numbers[1], numbers[2]};
}

}  // namespace kolvo::product
