/*
 * Gives expression values their text form and their equality, both by switching on the variant and
 * recursing into lists. The list helpers at the end build on the text form.
 */
#include "product/expr/expr_value.h"

#include "base/float_text.h"

namespace kolvo::product {

void ExprValue::fmt(std::string& out) const {
  switch (kind()) {
    case Kind::Num:
      out += format_display(as_num());
      return;
    case Kind::Bool:
      out += as_bool() ? "true" : "false";
      return;
    case Kind::Text:
      out += as_text();
      return;
    case Kind::List: {
      out += '[';
      bool first = true;
      for (const ExprValue& item : as_list()) {
        // Nested lists recurse into the same string, so a list of 1 and [true, x] gives "[1,
        // [true, x]]". Texts get no quotes: a list holding the single text "a, b" prints like a
        // list of a and b.
        if (!first) out += ", ";
        first = false;
        item.fmt(out);
      }
      out += ']';
      return;
    }
  }
}

std::string ExprValue::to_text() const {
  std::string out;
  fmt(out);
  return out;
}

bool ExprValue::eq(const ExprValue& other) const {
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Num:
      return as_num() == other.as_num();
    case Kind::Bool:
      return as_bool() == other.as_bool();
    case Kind::Text:
      return as_text() == other.as_text();
    case Kind::List: {
      const List& a = as_list();
      const List& b = other.as_list();
      // Comparing sizes first keeps b[i] in range below. A list holding NaN is not equal even to
      // itself.
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].eq(b[i])) return false;
      }
      return true;
    }
  }
  return false;
}

std::vector<std::string> texts_of_values(const ExprValue::List& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const ExprValue& v : values) out.push_back(v.to_text());
  return out;
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Tests the index, not whether out is empty, so an empty first text still gets its separator:
    // "" and "a" give ", a".
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

}  // namespace kolvo::product
