/*
 * Words the failures of the definition readers as text. A reader that meets a value of the wrong
 * kind calls `invalid_type`, which describes the value and keeps its source region; one that meets
 * a strange key gets its wording from `unknown_field_message`. The enclosing tables then add their
 * keys to the error's path, and `read_error_report` lays out message and path once that path is
 * complete.
 */
#include "definition/read_error.h"

#include "base/float_text.h"
#include "base/quoted_text.h"
#include "definition/message_excerpt.h"

namespace kolvo::definition {

// The path {"linked", "copies"} is printed as "in `linked.copies`". The region is not part of the
// report.
std::string read_error_report(const ReadError& error) {
  std::string out = error.message + "\n";
  if (!error.path.empty()) {
    out += "in `";
    for (std::size_t at = 0; at < error.path.size(); ++at) {
      if (at != 0) out += '.';
      append_excerpt(out, error.path[at]);
    }
    out += "`\n";
  }
  return out;
}

namespace {

// Never an exponent, always a decimal point for finite values: 3 as "3.0".
std::string float_message_form(double value) {
  std::string text = format_display(value);
  // NaN fails the first comparison, and an infinity minus itself is NaN, which fails the second.
  // Both therefore keep their text without ".0".
  const bool finite = value == value && value - value == 0.0;
  if (finite && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String:
      // The excerpt is taken before quoting, so the quotes enclose whatever is left of the string.
      return "string " + quoted_text(message_excerpt(value.as_string()));
    case TomlValue::Kind::Integer:
      return "integer `" + std::to_string(value.as_integer()) + "`";
    case TomlValue::Kind::Float:
      return "floating point `" + float_message_form(value.as_float()) + "`";
    case TomlValue::Kind::Boolean:
      return value.as_boolean() ? "boolean `true`" : "boolean `false`";
    case TomlValue::Kind::Datetime:
      return "datetime `" + value.datetime_text() + "`";
    case TomlValue::Kind::Array:
      return "sequence";
    case TomlValue::Kind::Table:
      return "map";
  }
  // Reached only by a kind outside the cases above; it gives the function a result on that path
  // too.
  return "map";
}

Unexpected<ReadError> invalid_type(const TomlValue& found, std::string_view expected) {
  return read_fail("invalid type: " + describe_unexpected(found) + ", expected " + std::string(expected),
                   found.region());
}

std::string unknown_field_message(std::string_view key, const std::vector<std::string_view>& fields) {
  std::string out = "unknown field `" + message_excerpt(key) + "`, expected ";
  auto quoted = [](std::string_view name) {
    std::string text(1, '`');  // not "`" + name: gcc 12 warns falsely (-Wrestrict) on that form
    text += name;
    text += '`';
    return text;
  };
  // A record without fields ends its message in "expected nothing".
  if (fields.empty()) {
    out += "nothing";
  } else if (fields.size() == 1) {
    out += quoted(fields[0]);
  } else if (fields.size() == 2) {
    out += quoted(fields[0]) + " or " + quoted(fields[1]);
  } else {
    out += "one of ";
    for (std::size_t at = 0; at < fields.size(); ++at) {
      if (at != 0) out += ", ";
      out += quoted(fields[at]);
    }
  }
  return out;
}

}  // namespace kolvo::definition
