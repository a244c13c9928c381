/*
 * Compares and prints settings values by walking them recursively; both functions take whatever is
 * neither number nor text to be a list.
 */
#include "design/repair/value_text.h"

#include <cmath>
#include <cstdint>

#include "mark_base/plain_number.h"

namespace kolvo::design::repair {

bool value_tree_ne(const document::ParamValue& a, const document::ParamValue& b) {
  if (a.value.index() != b.value.index()) return true;
  // The kinds agree from here on, so b holds a number, text or list whenever a does.
  if (const double* x = a.number_if()) return !(*x == *b.number_if());
  if (const std::string* text = a.text_if()) return *text != *b.text_if();
  const document::ParamValue::List& left = *a.list_if();
  const document::ParamValue::List& right = *b.list_if();
  if (left.size() != right.size()) return true;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (value_tree_ne(left[i], right[i])) return true;
  }
  return false;
}

std::string param_value_text(const document::ParamValue& value) {
  if (const double* x = value.number_if()) {
    // The finite test and the limit keep the cast within the range of int64_t. Minus zero comes
    // out as "0".
    if (std::isfinite(*x) && std::trunc(*x) == *x && std::fabs(*x) < 1e15) {
      return std::to_string(static_cast<std::int64_t>(*x));
    }
    return mark_base::format_plain_number(*x);
  }
  if (const std::string* text = value.text_if()) return *text;
  // Texts in a list get no quotes: the two texts "a" and "b" and the single text "a, b" both read
  // "[a, b]".
  std::string out = "[";
  bool first = true;
  for (const document::ParamValue& element : *value.list_if()) {
    if (!first) out += ", ";
    first = false;
    out += param_value_text(element);
  }
  return out + "]";
}

}  // namespace kolvo::design::repair
