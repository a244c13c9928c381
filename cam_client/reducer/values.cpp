#include "cam_client/reducer/values.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <limits>
#include <optional>
#include <string_view>

#include "base/float_text.h"
#include "base/unicode.h"

namespace kolvo::cam_client {

namespace {

bool is_ascii_case_true(std::string_view text) {
  if (text.size() != 4) return false;
  constexpr std::string_view word = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// A decimal floating-point number filling the whole text, or none.
std::optional<double> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign and the "nan(…)" form; neither is a number here.
  if (text.empty() || text.front() == '+' || text.front() == '-' || text.find('(') != std::string_view::npos)
    return std::nullopt;
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Past the range of a double: the infinity or zero (or subnormal) that
    // correct rounding gives.
    value = read_out_of_range_decimal(text);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::string value_as_text(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::string: return value.get_ref<const std::string&>();
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case nlohmann::ordered_json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case nlohmann::ordered_json::value_t::number_float: return format_debug(value.get<double>());
    case nlohmann::ordered_json::value_t::null: return "null";
    default: return {};
  }
}

std::int64_t value_as_integer(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::number_integer: return value.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned: {
      const std::uint64_t whole = value.get<std::uint64_t>();
      return whole > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? 0
                 : static_cast<std::int64_t>(whole);
    }
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case nlohmann::ordered_json::value_t::string: {
      std::string_view text = unicode::trim_white_space(value.get_ref<const std::string&>());
      if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return 0;
      }
      std::int64_t whole = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole, 10);
      if (error != std::errc() || end != text.data() + text.size()) return 0;
      return whole;
    }
    default: return 0;
  }
}

double value_as_number(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float: return value.get<double>();
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    case nlohmann::ordered_json::value_t::string:
      return parse_decimal(unicode::trim_white_space(value.get_ref<const std::string&>())).value_or(0.0);
    default: return 0.0;
  }
}

bool value_as_flag(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case nlohmann::ordered_json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case nlohmann::ordered_json::value_t::number_float: return value.get<double>() != 0.0;
    case nlohmann::ordered_json::value_t::string:
      return is_ascii_case_true(unicode::trim_white_space(value.get_ref<const std::string&>()));
    default: return false;
  }
}

std::vector<std::string> value_to_text_list(const nlohmann::ordered_json* value) {
  std::vector<std::string> texts;
  if (value == nullptr || !value->is_array()) return texts;
  texts.reserve(value->size());
  for (const nlohmann::ordered_json& element : *value) texts.push_back(value_as_text(element));
  return texts;
}

std::vector<std::string> value_to_text_list(const nlohmann::ordered_json& value) { return value_to_text_list(&value); }

}  // namespace kolvo::cam_client
