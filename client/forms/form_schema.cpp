/*
 * Turns a JSON schema text into an ordered list of form fields, collects fields into titled
 * groups, and tells whether a set of size presets determines a choice field. form_from_schema
 * parses the text and builds one field per visible property, with field_kind picking the kind and
 * its helper filling in defaults and limits. A member of the wrong type counts as absent, so a
 * badly typed detail falls back to a default and only unreadable JSON fails. Values are compared
 * through json_value_text, which gives numbers one common spelling.
 */
#include "client/forms/form_schema.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/float_text.h"

namespace kolvo::client {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kDefaultGroup = "Parameters";

// Accepts any JSON value, so callers may look inside something that turns out not to be an object.
// A member holding null is still found: only an absent one gives nullptr. The pointer refers into
// `object` and is valid only as long as that is.
const Json* member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Integers within the signed 64-bit range only: nlohmann keeps a positive
// integer as unsigned, and one of 2^63 or more does not fit.
std::optional<std::int64_t> int64_value(const Json& value) {
  // This test must come first, because is_number_integer is true for unsigned values too. Without
  // the range check, 9223372036854775808 would come out as a negative number.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  // A number written with a fraction is not an integer to nlohmann, so 3.0 gives none, just as 3.5
  // does.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> int64_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  return value == nullptr ? std::nullopt : int64_value(*value);
}

std::optional<double> number_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// A missing type, or one that is not a string, such as ["string", "null"], matches nothing.
bool type_is(const Json& object, std::string_view type) { return string_member(object, "type") == type; }

// A string as itself, anything else as its compact JSON text.
std::string value_text(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

ChoiceKind choice_kind(const Json& property, const Json& values) {
  ChoiceKind choice;
  const Json* labels = member(property, "x-enumLabels");
  for (const Json& element : values) {
    ChoiceOption option;
    option.value = value_text(element);
    // Labels are keyed by the value's text, so the enum value 2 finds its label under "2". Without
    // a string label the value text itself is shown.
    std::optional<std::string> label = labels != nullptr ? string_member(*labels, option.value) : std::nullopt;
    option.label = label ? std::move(*label) : option.value;
    choice.options.push_back(std::move(option));
  }
  // The default is written by the same rule as the options, so a default of 2 equals the option
  // "2". It is not checked against the list.
  if (const Json* fallback = member(property, "default")) choice.default_value = value_text(*fallback);
  return choice;
}

TextKind text_kind(const Json& property) {
  TextKind text;
  text.default_value = string_member(property, "default").value_or("");
  text.widget = string_member(property, "x-widget").value_or("text");
  return text;
}

IntListKind int_list_kind(const Json& property, const Json& items) {
  IntListKind list;
  if (const Json* values = member(property, "default"); values != nullptr && values->is_array()) {
    for (const Json& element : *values) {
      // Elements that are not whole numbers are dropped one by one: [1, 2.5, "3", 4] adds 1 and 4.
      // The values are not held to the limits read below.
      if (std::optional<std::int64_t> whole = int64_value(element)) list.values.push_back(*whole);
    }
  }
  list.min = int64_member(items, "minimum").value_or(list.min);
  list.max = int64_member(items, "maximum").value_or(list.max);
  return list;
}

// Missing limits become the infinities, so a range check can compare against them without a
// separate "no limit" case.
NumberKind number_kind(const Json& property) {
  NumberKind number;
  number.default_value = number_member(property, "default").value_or(0.0);
  number.min = number_member(property, "minimum").value_or(-std::numeric_limits<double>::infinity());
  number.max = number_member(property, "maximum").value_or(std::numeric_limits<double>::infinity());
  number.integer = type_is(property, "integer");
  number.zero_text = string_member(property, "x-zero");
  return number;
}

// The order of the tests matters: an enum makes a choice whatever the type says, so a string with
// an enum never becomes a text field. What matches none of the tests is treated as a number.
FieldKind field_kind(const Json& property) {
  if (const Json* values = member(property, "enum"); values != nullptr && values->is_array()) {
    return choice_kind(property, *values);
  }
  if (type_is(property, "string")) return text_kind(property);
  if (const Json* items = member(property, "items");
      type_is(property, "array") && items != nullptr && items->is_object() && type_is(*items, "integer")) {
    return int_list_kind(property, *items);
  }
  return number_kind(property);
}

// Only the boolean true hides a property; 1 or "true" leaves it visible.
bool is_hidden(const Json& property) {
  const Json* hidden = member(property, "x-hidden");
  return hidden != nullptr && hidden->is_boolean() && hidden->get<bool>();
}

// nlohmann's message is
// "[json.exception.parse_error.101] parse error at line L, column C: …"; the
// bracketed tag means nothing to a reader.
std::string syntax_message(const nlohmann::json::parse_error& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    const std::size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Whether the text is a decimal number: an optional sign, digits with an
// optional point (at least one digit on either side of it), then an
// optional exponent with its own sign and at least one digit.
bool is_decimal_number(std::string_view text) {
  std::size_t at = 0;
  // Moves `at` past a run of digits and returns how many there were, so the caller can tell an
  // empty run from a real one.
  auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  // Counting both sides of the point together accepts "5." and ".5" but refuses "." and a lone
  // sign.
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  // Leftover characters refuse the whole text: "1.2.3" stops at its second point and "5 mm" at the
  // space.
  return at == text.size();
}

// For a decimal text (no sign) too large or too small for a double: whether
// it is too small, from the power of ten of its first significant digit.
bool beyond_range_is_tiny(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool down = digits.starts_with('-');
    // from_chars takes no "+", so the sign is removed for both directions and put back through
    // `down`.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // An exponent past the 64-bit range decides alone.
    if (error != std::errc()) return down;
    if (down) exponent = -exponent;
  }
  // With no point in the mantissa, the point counts as standing after its last digit.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  // `place` is the power of ten just above the mantissa: 3 for "123" and -2 for "0.001". Thus
  // "123e400" gives 403 and is too large, while "0.001e-400" gives -402 and is too small.
  const long long place = first < point ? static_cast<long long>(point - first)
                                        : -static_cast<long long>(first - point - 1);
  return place + exponent <= 0;
}

// The double a whole text reads as, or none.
std::optional<double> read_number_text(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const std::string word = ascii_lower(body);
  if (word == "inf" || word == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
  // The check runs on `text`, not `body`: one sign has already been taken off `body`, so "--5"
  // would otherwise pass as -5.
  if (!is_decimal_number(text)) return std::nullopt;
  // from_chars takes no leading "+"; out-of-range texts read as the
  // infinities or zero, as a floating-point reader gives them.
  double value = 0.0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = beyond_range_is_tiny(body) ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  // The sign is applied last, so "-1e999", read as 1e999 and out of range, becomes negative
  // infinity.
  return negative ? -value : value;
}

}  // namespace

// Gives equal numbers equal text however they were written: 18, 18.0, "18" and "1.8e1" all read as
// 18 and are formatted alike. Text that is no number, such as "oak" or true, stays as it is.
std::string json_value_text(const Json& value) {
  std::string text = value_text(value);
  if (std::optional<double> number = read_number_text(text)) return format_debug(*number);
  return text;
}

Result<std::vector<FormFieldSpec>> form_from_schema(std::string_view schema_text) {
  Json schema;
  try {
    schema = Json::parse(schema_text.begin(), schema_text.end());
  } catch (const nlohmann::json::parse_error& error) {
    // parse_error is itself a std::exception, so its handler has to stand before the general one
    // to be reached.
    return fail(syntax_message(error));
  } catch (const std::exception& error) {
    return fail(std::string("the schema text could not be read: ") + error.what());
  }
  const Json* properties = member(schema, "properties");
  // A schema without usable properties is an empty form, not a failure.
  if (properties == nullptr || !properties->is_object()) return std::vector<FormFieldSpec>{};

  std::vector<std::pair<std::int64_t, FormFieldSpec>> collected;
  for (const auto& [key, property] : properties->items()) {
    if (is_hidden(property)) continue;
    // Counts only the fields kept so far, so hidden properties take no position. The count serves
    // as the order of a field without "x-order": for a, b with order 5, and c, the keys are 0, 5
    // and 2, giving a, c, b.
    const auto count = static_cast<std::int64_t>(collected.size());
    FormFieldSpec field;
    field.key = key;
    field.group = string_member(property, "x-group").value_or(std::string(kDefaultGroup));
    field.label = string_member(property, "x-label").value_or(key);
    field.description = string_member(property, "description").value_or("");
    field.kind = field_kind(property);
    field.when = string_member(property, "x-when");
    collected.emplace_back(int64_member(property, "x-order").value_or(count), std::move(field));
  }
  // The sort must be stable, so that fields with equal order stay as they stand in the schema.
  std::ranges::stable_sort(collected, {}, [](const auto& entry) { return entry.first; });
  std::vector<FormFieldSpec> fields;
  fields.reserve(collected.size());
  for (auto& entry : collected) fields.push_back(std::move(entry.second));
  return fields;
}

// Groups appear in the order their titles are first met, and a later field joins its group even
// when others lie between: fields in A, B, A give A with two fields, then B with one.
std::vector<FormGroup> group_form_fields(std::span<const FormFieldSpec> fields, std::uint8_t source) {
  std::vector<FormGroup> groups;
  for (const FormFieldSpec& field : fields) {
    auto group = std::ranges::find(groups, field.group, &FormGroup::title);
    if (group == groups.end()) {
      groups.push_back(FormGroup{field.group, {}, source});
      // push_back may move the groups to new storage, so the iterator is taken afresh before it is
      // used.
      group = std::prev(groups.end());
    }
    group->fields.push_back(field);
  }
  return groups;
}

// True for a choice field in two cases: every preset sets it and no two to the same value, or
// every preset's id is one of its options. The second is also tried when the first fails because a
// preset lacks the field or two values agree.
bool preset_driven_field(std::span<const SizePresetView> presets, const FormFieldSpec& field) {
  // Needed because all_of over no presets is true and would report every choice field as driven.
  if (presets.empty()) return false;
  const auto* choice = std::get_if<ChoiceKind>(&field.kind);
  if (choice == nullptr) return false;

  std::vector<std::string> values;
  bool every_preset_sets_it = true;
  for (const SizePresetView& preset : presets) {
    const Json* value = member(preset.params, field.key);
    if (value == nullptr) {
      every_preset_sets_it = false;
      break;
    }
    values.push_back(json_value_text(*value));
  }
  if (every_preset_sets_it) {
    std::ranges::sort(values);
    // adjacent_find sees only neighbours, hence the sort before it. Presets holding 18 and "18.0"
    // count as equal here, so they do not pass this test.
    if (std::ranges::adjacent_find(values) == values.end()) return true;
  }
  return std::ranges::all_of(presets, [&](const SizePresetView& preset) {
    return std::ranges::find(choice->options, preset.id, &ChoiceOption::value) != choice->options.end();
  });
}

}  // namespace kolvo::client
