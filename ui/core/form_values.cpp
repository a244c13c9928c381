/*
 * Turns form values into checked numbers and back into text, and decides which section a field
 * belongs to and whether it shows. Conditions look their names up through resolve_when_value, so a
 * field with no value in the form still answers with its default. JSON is read leniently, an unfit
 * member being skipped or read as none or 0, while one bad piece in a typed list refuses the whole
 * text. No state is kept between calls.
 */
#include "ui/core/form_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "api_model/when.h"
#include "base/float_text.h"
#include "base/unicode.h"
#include "ui/core/card_choices.h"

namespace kolvo::ui {

namespace {

using Json = nlohmann::ordered_json;

// Label first, key second. The count must match the rows: a larger one would leave a pair of empty
// views at the end, and a field with an empty group would then pass as a section.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSections{{
    {"Board", "board"},
    {"Machining", "machining"},
    {"Joint fit", "joint"},
    {"Nesting", "nesting"},
    {"Marking", "marking"},
    {"Production", "production"},
    {"Branding", "branding"},
}};

// The member of an object, or null when absent or not an object.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// One piece of a typed integer list: an optional sign and at least one
// digit; any count of digits, so that only the bounds (and the 64-bit range)
// decide how large a number may be.
std::optional<std::int64_t> read_integer_piece(std::string_view piece) {
  const bool signed_piece = !piece.empty() && (piece.front() == '+' || piece.front() == '-');
  const std::string_view digits = signed_piece ? piece.substr(1) : piece;
  // from_chars reads a "-" but not a "+".
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  // The digits are checked before from_chars runs because the plus is already gone from the piece:
  // "+-5" would otherwise be read as -5.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // A number beyond 64 bits ends here as an out of range error, so it is refused and not clamped.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

bool is_list_separator(char32_t c) { return c == U',' || unicode::is_white_space(c); }

}  // namespace

std::optional<std::string_view> settings_section_key(std::string_view label) {
  const auto found = std::ranges::find(kSections, label, &std::pair<std::string_view, std::string_view>::first);
  if (found == kSections.end()) return std::nullopt;
  return found->second;
}

std::vector<FieldSectionKey> field_section_keys(std::span<const client::FormFieldSpec> fields) {
  const auto item_field = std::ranges::find_if(
      fields, [](const client::FormFieldSpec& field) { return !settings_section_key(field.group); });
  // Stays empty only when every group is a section, and then the comparison below is never
  // reached. Groups "Board", "Shelf", "Extras" give the keys "board", "item" and "": just the
  // first group that is no section becomes the item's.
  const std::string item_group = item_field == fields.end() ? std::string() : item_field->group;
  std::vector<FieldSectionKey> keys;
  keys.reserve(fields.size());
  for (const client::FormFieldSpec& field : fields) {
    std::string key;
    if (std::optional<std::string_view> section = settings_section_key(field.group)) {
      key = *section;
    } else if (field.group == item_group) {
      key = "item";
    }
    keys.push_back({field.group, std::move(key)});
  }
  return keys;
}

std::optional<Json> resolve_when_value(const Json& values, std::span<const client::FormFieldSpec> fields,
                                       const Json& around, std::string_view key) {
  // A key that is present with a null value counts as found, so null is returned and the default
  // is not consulted.
  if (const Json* value = member(values, key)) return *value;
  const auto field = std::ranges::find(fields, key, &client::FormFieldSpec::key);
  if (field != fields.end()) return form_field_json(*field);
  if (const Json* value = member(around, key)) return *value;
  return std::nullopt;
}

bool field_condition_holds(const client::FormFieldSpec& field, const Json& values,
                           std::span<const client::FormFieldSpec> fields, const Json& around) {
  if (!field.when) return true;
  return api_model::eval_when(*field.when, [&](std::string_view name) {
    return resolve_when_value(values, fields, around, name);
  });
}

std::string format_number_text(const std::optional<std::string>& zero_label, double value) {
  // Negative zero and tiny rounding remainders take the label too; NaN fails the comparison and is
  // formatted as a plain number.
  if (zero_label && std::fabs(value) < std::numeric_limits<double>::epsilon()) return "0 (" + *zero_label + ")";
  return format_display(value);
}

std::string join_integer_list(std::span<const std::int64_t> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(values[i]);
  }
  return text;
}

std::vector<std::int64_t> json_integer_values(const Json& values) {
  std::vector<std::int64_t> out;
  if (!values.is_array()) return out;
  for (const Json& value : values) {
    // Tested before is_number_integer, which is true for unsigned values as well; reading one
    // above the signed maximum that way would wrap to a negative number.
    if (value.is_number_unsigned()) {
      const auto whole = value.get<std::uint64_t>();
      if (whole <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.push_back(static_cast<std::int64_t>(whole));
      }
    } else if (value.is_number_integer()) {
      out.push_back(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
      // 2.9 becomes 2 and -2.9 becomes -2. Skipped values leave no gap, so the result can be
      // shorter than the array and its indices need not match.
      const double cut = std::trunc(value.get<double>());
      // 2^63 itself does not fit; -2^63 does.
      if (std::isfinite(cut) && cut >= -9223372036854775808.0 && cut < 9223372036854775808.0) {
        out.push_back(static_cast<std::int64_t>(cut));
      }
    }
  }
  return out;
}

std::optional<std::vector<std::int64_t>> parse_integer_list(std::string_view text, std::int64_t min,
                                                            std::int64_t max) {
  std::vector<std::int64_t> values;
  const std::u32string code_points = unicode::decode_utf8(text);
  std::string piece;
  auto take_piece = [&]() -> bool {
    // Neighbouring separators leave nothing between them: in "3, 4" the comma ends the 3 and the
    // space then finds an empty piece.
    if (piece.empty()) return true;
    const std::optional<std::int64_t> value = read_integer_piece(piece);
    piece.clear();
    if (!value || *value < min || *value > max) return false;
    values.push_back(*value);
    return true;
  };
  // Goes by code points because a Unicode space may take several bytes in UTF-8.
  for (const char32_t c : code_points) {
    if (is_list_separator(c)) {
      if (!take_piece()) return std::nullopt;
    } else {
      unicode::append_utf8(piece, c);
    }
  }
  // The last number has no separator after it and is taken here. An empty text therefore gives an
  // empty list, not none, while "1,2;3" gives none because "2;3" is one bad piece.
  if (!take_piece()) return std::nullopt;
  return values;
}

StockSheetSummary stock_sheet_summary(const Json& settings) {
  auto number = [&](std::string_view key) {
    const Json* value = member(settings, key);
    return value != nullptr && value->is_number() ? value->get<double>() : 0.0;
  };
  auto text = [&](std::string_view key) -> std::optional<std::string> {
    const Json* value = member(settings, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  StockSheetSummary summary;
  summary.MATERIAL = text("MATERIAL");
  summary.SCORE_EDGES = text("SCORE_EDGES");
  summary.MACHINING = text("MACHINING");
  summary.SHEET_W = number("SHEET_W");
  summary.SHEET_L = number("SHEET_L");
  summary.T = number("T");
  return summary;
}

}  // namespace kolvo::ui
