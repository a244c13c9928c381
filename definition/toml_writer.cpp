/*
 * Turns a value tree into TOML text, either a whole document or one value on its own. A document
 * is first checked from end to end, then its root entries are scanned to choose between sections
 * and plain assignments, and only then is text produced. Both routes end in append_inline, which
 * recurses through arrays and tables and appends to one shared string. The lines_for_tables flag
 * travels down that recursion and decides whether an array may break over lines.
 */
#include "definition/toml_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/float_text.h"
#include "base/unicode.h"
#include "definition/toml_document.h"

namespace kolvo::definition {

namespace {

// An empty key is legal in TOML only when quoted, hence false. Bytes outside ASCII fail the test
// too, so such keys are quoted.
bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// A basic string: quotes, backslashes and control characters escaped, every
// other character as it is.
void append_string(std::string& out, std::string_view text) {
  out += '"';
  // Works on code points rather than bytes, so a character of several bytes is copied whole and
  // only real control characters meet the escapes.
  for (char32_t cp : unicode::decode_utf8(text)) {
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\f': out += "\\f"; break;
      case U'\r': out += "\\r"; break;
      default:
        if (cp < 0x20 || cp == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
          out += escape;
        } else {
          unicode::append_utf8(out, cp);
        }
    }
  }
  out += '"';
}

// Quoting matters for meaning as well as syntax: a key a.b written bare would read back as key b
// inside table a.
void append_key(std::string& out, std::string_view key) {
  if (is_bare_key(key))
    out += key;
  else
    append_string(out, key);
}

// Shortest round-trip digits, always readable as a float: the message form.
void append_float(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  // Without the point or exponent, 2.0 would be written as 2 and read back as an integer, which is
  // no longer an equal value.
  out += format_debug(v);  // always a point or an exponent
}

bool holds_table(const TomlValue::Array& items) {
  for (const TomlValue& v : items)
    if (v.is_table()) return true;
  return false;
}

void append_inline(std::string& out, const TomlValue& value, bool lines_for_tables);

// TOML 1.0 allows line breaks and a trailing comma inside an array but not between the entries of
// an inline table. Elements are therefore written with the flag off, so an array nested in one of
// them stays on a single line.
void append_array(std::string& out, const TomlValue::Array& items, bool lines_for_tables) {
  if (lines_for_tables && holds_table(items)) {
    out += "[\n";
    for (const TomlValue& v : items) {
      out += "  ";
      append_inline(out, v, false);
      out += ",\n";
    }
    out += ']';
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append_inline(out, items[i], false);
  }
  out += ']';
}

void append_inline(std::string& out, const TomlValue& value, bool lines_for_tables) {
  switch (value.kind()) {
    case TomlValue::Kind::String: append_string(out, value.as_string()); break;
    case TomlValue::Kind::Integer: out += std::to_string(value.as_integer()); break;
    case TomlValue::Kind::Float: append_float(out, value.as_float()); break;
    case TomlValue::Kind::Boolean: out += value.as_boolean() ? "true" : "false"; break;
    // Written without quotes, which would make it a string.
    case TomlValue::Kind::Datetime: out += value.datetime_text(); break;
    case TomlValue::Kind::Array: append_array(out, value.as_array(), lines_for_tables); break;
    case TomlValue::Kind::Table: {
      const TomlValue::Table& entries = value.as_table();
      if (entries.empty()) {
        out += "{}";
        break;
      }
      out += "{";
      for (std::size_t i = 0; i < entries.size(); ++i) {
        out += i > 0 ? ", " : " ";
        append_key(out, entries[i].key);
        out += " = ";
        // The flag is dropped here because a line break would not be valid TOML 1.0 in the layout
        // of an inline table.
        append_inline(out, entries[i].value, false);
      }
      out += " }";
      break;
    }
  }
}

// Whether the value can be written so that the reader takes it back: texts
// and keys valid UTF-8, datetimes with a text, nesting within the reader's
// limit. `depth` is the value's own level (a root entry's value is 1).
Status check_writable(const TomlValue& value, int depth) {
  switch (value.kind()) {
    case TomlValue::Kind::String:
      if (!unicode::is_valid_utf8(value.as_string())) return fail("a text is not valid UTF-8");
      return {};
    case TomlValue::Kind::Datetime:
      if (value.datetime_text().empty()) return fail("a date or time has no text");
      return {};
    case TomlValue::Kind::Array:
    case TomlValue::Kind::Table:
      // Tested before descending, so recursion stops at the limit. An array at level 99 passes and
      // may hold numbers at level 100, but an array at level 100 is refused even when empty.
      if (depth >= kTomlMaxDepth)
        return fail("arrays and tables are nested deeper than " + std::to_string(kTomlMaxDepth) + " levels");
      if (value.is_array()) {
        for (const TomlValue& v : value.as_array()) KOLVO_TRY_STATUS(check_writable(v, depth + 1));
      } else {
        for (const TomlEntry& e : value.as_table()) {
          if (!unicode::is_valid_utf8(e.key)) return fail("a key is not valid UTF-8");
          KOLVO_TRY_STATUS(check_writable(e.value, depth + 1));
        }
      }
      return {};
    default: return {};
  }
}

}  // namespace

// All checks come before the first character is written, so a failure never yields part of a
// document.
Result<std::string> write_toml_document(const TomlValue& root) {
  if (!root.is_table()) return fail("a TOML document is a table");
  for (const TomlEntry& e : root.as_table()) {
    if (!unicode::is_valid_utf8(e.key)) return fail("a key is not valid UTF-8");
    KOLVO_TRY_STATUS(check_writable(e.value, 1));
  }
  const TomlValue::Table& entries = root.as_table();
  // Sections only while no plain entry follows a table: the order stays.
  std::size_t first_table = entries.size();
  // A plain entry written after a [section] header would be read as a member of that section. With
  // x = 1, a table t, then y = 2, first_table is 1 and y stands at 2, so sections turns false and
  // t is written as t = { ... } in its place.
  bool sections = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].value.is_table())
      first_table = std::min(first_table, i);
    else if (first_table < i)
      sections = false;
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TomlEntry& e = entries[i];
    if (sections && e.value.is_table()) {
      // A blank line separates a section from what precedes it, but none opens the document.
      if (!out.empty()) out += '\n';
      out += '[';
      append_key(out, e.key);
      out += "]\n";
      for (const TomlEntry& member : e.value.as_table()) {
        append_key(out, member.key);
        out += " = ";
        // Only arrays act on the flag: a table inside a section is still written inline, not as a
        // [a.b] header.
        append_inline(out, member.value, true);
        out += '\n';
      }
      continue;
    }
    append_key(out, e.key);
    out += " = ";
    append_inline(out, e.value, true);
    out += '\n';
  }
  return out;
}

std::string toml_value_text(const TomlValue& value) {
  std::string out;
  // With the flag off, even an array of tables stays on one line.
  append_inline(out, value, false);
  return out;
}

}  // namespace kolvo::definition
