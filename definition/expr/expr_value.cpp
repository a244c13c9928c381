/*
 * Creates text and list values, and turns values into text or compares them. Sizes are summed once
 * at creation from the sizes the items already carry, so checking a value against the limits takes
 * no walk. The factories themselves refuse nothing; a caller has to run check_value_size() before
 * formatting or comparing something that may be huge.
 */
#include "definition/expr/expr_value.h"

#include <limits>

#include "base/float_text.h"
#include "definition/message_excerpt.h"

namespace kolvo::definition {

namespace {

// Compares against the room left, since a + b itself could wrap round to a small number and slip
// under the size limits.
std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// The text form, stopping once `out` holds more than `limit` bytes.
void fmt_bounded(const ExprValue& value, std::string& out, std::size_t limit) {
  if (out.size() > limit) return;
  if (value.is_text()) {
    // Takes one byte more than the limit so that the caller can tell a cut text from one that just
    // fits. With a limit of 10 and 8 bytes present, up to 3 are added.
    out.append(value.as_text(), 0, limit + 1 - out.size());
    return;
  }
  if (!value.is_list()) {
    value.fmt(out);
    return;
  }
  out += '[';
  bool first = true;
  for (const ExprValue& item : value.as_list()) {
    // Leaves the bracket open on purpose: the output is already over the limit and value_excerpt()
    // cuts its end off.
    if (out.size() > limit) return;
    if (!first) out += ", ";
    first = false;
    fmt_bounded(item, out, limit);
  }
  out += ']';
}

}  // namespace

ExprValue ExprValue::text(std::string value) {
  // Read before the move below empties the string.
  const std::size_t bytes = value.size();
  ExprValue made(std::in_place_index<2>, std::make_shared<const std::string>(std::move(value)));
  made.text_bytes_ = bytes;
  return made;
}

ExprValue ExprValue::list(List items) {
  std::size_t elements = items.size();
  std::size_t bytes = 0;
  for (const ExprValue& item : items) {
    // Counts the list's own items plus those nested in them: [[1, 2], 3] has 2 + 2 = 4. A shared
    // list counts at each use, because a walk would visit it each time.
    elements = saturating_add(elements, item.elements_);
    bytes = saturating_add(bytes, item.text_bytes_);
  }
  ExprValue made(std::in_place_index<3>, std::make_shared<const List>(std::move(items)));
  made.elements_ = elements;
  made.text_bytes_ = bytes;
  return made;
}

Status check_value_size(const ExprValue& value) {
  // Exactly the limit still passes.
  if (value.element_count() > kMaxValueElements) {
    return fail("the value is too large: more than " + std::to_string(kMaxValueElements) + " list elements");
  }
  if (value.text_bytes() > kMaxValueTextBytes) {
    return fail("the value is too large: more than " + std::to_string(kMaxValueTextBytes) + " bytes of text");
  }
  return ok();
}

std::string value_excerpt(const ExprValue& value) {
  std::string out;
  fmt_bounded(value, out, kMessageQuoteBytes);
  // An output within the limit is complete, as fmt_bounded() only stops early once past it.
  if (out.size() <= kMessageQuoteBytes) return out;
  out.resize(excerpt_length(out, kMessageQuoteBytes));
  out += "...";
  return out;
}

void ExprValue::fmt(std::string& out) const {
  switch (kind()) {
    case Kind::Num:
      out += format_display(as_num());
      return;
    case Kind::Bool:
      out += as_bool() ? "true" : "false";
      return;
    case Kind::Text:
      // No quotes are added, so the text '3' and the number 3 look the same in the result.
      out += as_text();
      return;
    case Kind::List: {
      out += '[';
      bool first = true;
      for (const ExprValue& item : as_list()) {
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
  // Nothing is converted, so true never equals 1 and the text '1' never equals the number.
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
      // Also keeps b[i] within bounds in the loop.
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        // There is no shortcut for two values sharing one payload, so a list holding NaN is
        // unequal even to its own copy.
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
  // A nested list becomes one text in bracket form, so the result has one entry per top-level
  // value.
  for (const ExprValue& v : values) out.push_back(v.to_text());
  return out;
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Separators go only between entries: no texts give an empty string, and a single one comes
    // back unchanged.
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

}  // namespace kolvo::definition
