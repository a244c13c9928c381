// The one translation unit that sees toml++: it is used header-only here so that
// its feature flags (TOML 1.1 syntax, no exceptions, our nesting cap) are ours.
// The copy in third_party/ carries a fix for non-ASCII characters outside
// strings, which the released 3.3.0 treats as undefined behaviour.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#define TOML_EXCEPTIONS 0
#define TOML_MAX_NESTED_VALUES 100
#include "definition/toml_document.h"

#include <algorithm>
#include <locale>
#include <optional>
#include <sstream>
#include <toml++/toml.h>

#include "definition/message_excerpt.h"

#ifndef KOLVO_TOML_NON_ASCII_WHITESPACE_FIX
#error "toml_document.cpp needs the toml++ copy in third_party/tomlplusplus"
#endif

namespace kolvo::definition {

static_assert(kTomlMaxDepth == TOML_MAX_NESTED_VALUES);

namespace {

SourcePos to_pos(const toml::source_position& pos) {
  return SourcePos{static_cast<std::uint32_t>(pos.line), static_cast<std::uint32_t>(pos.column)};
}
SourceRegion to_region(const toml::source_region& region) {
  return SourceRegion{to_pos(region.begin), to_pos(region.end)};
}

bool before(const SourcePos& a, const SourcePos& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

struct Converter {
  TomlParseOptions options;
  // The first place nesting went too deep, if it did.
  bool too_deep = false;
  SourceRegion deep_region;

  template <class T>
  static std::string text_of(const T& value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());  // a file's date, never the user's digit grouping
    out << value;
    return out.str();
  }

  TomlValue datetime(std::string text, SourceRegion region) const {
    return options.datetimes_as_text ? TomlValue::string(std::move(text), region)
                                     : TomlValue::datetime(std::move(text), region);
  }

  TomlValue convert(const toml::node& node, int depth) {
    const SourceRegion region = to_region(node.source());
    if (depth > kTomlMaxDepth) {
      if (!too_deep) {
        too_deep = true;
        deep_region = region;
      }
      return TomlValue::table({}, region);
    }
    switch (node.type()) {
      case toml::node_type::string:
        return TomlValue::string(std::string(node.as_string()->get()), region);
      case toml::node_type::integer:
        return TomlValue::integer(node.as_integer()->get(), region);
      case toml::node_type::floating_point:
        return TomlValue::floating(node.as_floating_point()->get(), region);
      case toml::node_type::boolean:
        return TomlValue::boolean(node.as_boolean()->get(), region);
      case toml::node_type::date:
        return datetime(text_of(node.as_date()->get()), region);
      case toml::node_type::time:
        return datetime(text_of(node.as_time()->get()), region);
      case toml::node_type::date_time:
        return datetime(text_of(node.as_date_time()->get()), region);
      case toml::node_type::array: {
        TomlValue::Array items;
        for (const toml::node& item : *node.as_array()) items.push_back(convert(item, depth + 1));
        return TomlValue::array(std::move(items), region);
      }
      case toml::node_type::table:
        return convert_table(*node.as_table(), depth, region);
      case toml::node_type::none:
        break;
    }
    return TomlValue::table({}, region);
  }

  // toml++ keeps a table's keys sorted; the text order is recovered from where
  // each key was first written.
  TomlValue convert_table(const toml::table& table, int depth, SourceRegion region) {
    std::vector<std::pair<const toml::key*, const toml::node*>> order;
    order.reserve(table.size());
    for (auto&& [key, value] : table) order.emplace_back(&key, &value);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return before(to_pos(a.first->source().begin), to_pos(b.first->source().begin));
    });
    TomlValue::Table entries;
    entries.reserve(order.size());
    for (const auto& [key, value] : order)
      entries.push_back(TomlEntry{std::string(key->str()), convert(*value, depth + 1), to_region(key->source())});
    return TomlValue::table(std::move(entries), region);
  }
};

std::string_view line_of(std::string_view text, std::uint32_t line) {
  std::size_t start = 0;
  for (std::uint32_t at = 1; at < line; ++at) {
    const std::size_t next = text.find('\n', start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  std::size_t stop = text.find('\n', start);
  if (stop == std::string_view::npos) stop = text.size();
  std::string_view found = text.substr(start, stop - start);
  if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
  return found;
}

// The TOML library recurses once per level of a dotted key and does not bound
// it, so a key of too many parts is refused before the text reaches it. The
// scan skips strings and comments; inline arrays and tables are bounded by the
// library itself (TOML_MAX_NESTED_VALUES).
std::optional<TomlSyntaxError> too_many_key_parts(std::string_view text) {
  std::uint32_t line = 1;
  std::size_t line_start = 0;
  int parts = 0;          // dots seen in the key being read
  bool in_value = false;  // after `=`, until the next key can begin
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      line_start = at + 1;
      parts = 0;
      in_value = false;
    } else if (c == '#') {
      while (at + 1 < text.size() && text[at + 1] != '\n') ++at;
    } else if (c == '"' || c == '\'') {
      const bool multi = text.substr(at, 3) == std::string_view(c == '"' ? "\"\"\"" : "'''");
      const std::string_view close = multi ? text.substr(at, 3) : text.substr(at, 1);
      std::size_t from = at + close.size();
      for (;;) {
        const std::size_t found = text.find(close, from);
        if (found == std::string_view::npos) return std::nullopt;  // the parser reports it
        std::size_t slashes = 0;
        while (c == '"' && found > slashes && text[found - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) {
          for (std::size_t skipped = at; skipped < found; ++skipped)
            if (text[skipped] == '\n') {
              ++line;
              line_start = skipped + 1;
            }
          at = found + close.size() - 1;
          break;
        }
        from = found + 1;
      }
    } else if (c == '=') {
      in_value = true;
    } else if (c == ',' || c == '{') {
      parts = 0;
      in_value = false;
    } else if (c == '.' && !in_value && ++parts > kTomlMaxDepth) {
      const auto column = static_cast<std::uint32_t>(at - line_start + 1);
      return TomlSyntaxError{"a key has more than " + std::to_string(kTomlMaxDepth) + " parts",
                             SourceRegion{SourcePos{line, column}, SourcePos{line, column + 1}}};
    }
  }
  return std::nullopt;
}

}  // namespace

Result<TomlValue, TomlSyntaxError> parse_toml(std::string_view text, TomlParseOptions options) {
  if (auto refused = too_many_key_parts(text)) return Unexpected<TomlSyntaxError>{std::move(*refused)};
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return Unexpected<TomlSyntaxError>{
        TomlSyntaxError{std::string(error.description()), to_region(error.source())}};
  }
  Converter converter;
  converter.options = options;
  const toml::table& root = parsed.table();
  TomlValue value = converter.convert_table(root, 0, SourceRegion{SourcePos{1, 1}, SourcePos{1, 1}});
  if (converter.too_deep)
    return Unexpected<TomlSyntaxError>{TomlSyntaxError{
        "arrays and tables are nested deeper than " + std::to_string(kTomlMaxDepth) + " levels",
        converter.deep_region}};
  return value;
}

std::string positioned_report(std::string_view text, SourceRegion region, std::string_view message) {
  const std::uint32_t line = std::max<std::uint32_t>(region.begin.line, 1);
  const std::uint32_t column = std::max<std::uint32_t>(region.begin.column, 1);
  const std::string_view content = line_of(text, line);
  std::size_t carets = 1;
  if (region.end.line == region.begin.line && region.end.column > column) {
    carets = region.end.column - column;
  } else if (region.end.line > region.begin.line && content.size() + 1 > column) {
    carets = content.size() + 1 - column;  // to the end of the first line
  }
  // A long line is shown as a window of it around the column, so that a text
  // of one huge line does not make a report as large as itself.
  std::string shown(content);
  std::size_t caret_spaces = column;
  if (content.size() > kMessageQuoteBytes) {
    const std::size_t at = std::min<std::size_t>(column - 1, content.size());
    std::size_t begin = at > kMessageQuoteBytes / 2 ? at - kMessageQuoteBytes / 2 : 0;
    for (int step = 0; step < 3 && begin < at && (static_cast<unsigned char>(content[begin]) & 0xC0) == 0x80; ++step)
      ++begin;  // to the start of a character
    const std::size_t length = excerpt_length(content.substr(begin), kMessageQuoteBytes);
    const std::string_view before = begin > 0 ? "..." : "";
    shown = std::string(before) + std::string(content.substr(begin, length));
    if (begin + length < content.size()) shown += "...";
    caret_spaces = at - begin + before.size() + 1;
    carets = std::max<std::size_t>(1, std::min(carets, begin + length > at ? begin + length - at : 1));
  }
  const std::string number = std::to_string(line);
  const std::string gutter(number.size() + 1, ' ');
  std::string out = "TOML parse error at line " + number + ", column " + std::to_string(column) + "\n";
  out += gutter + "|\n";
  out += number + " | " + shown + "\n";
  out += gutter + "|" + std::string(caret_spaces, ' ') + std::string(carets, '^') + "\n";
  out += message;
  out += "\n";
  return out;
}

std::string syntax_error_report(std::string_view text, const TomlSyntaxError& error) {
  return positioned_report(text, error.region, error.message);
}

}  // namespace kolvo::definition
