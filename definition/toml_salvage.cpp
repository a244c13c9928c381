#include "definition/toml_salvage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/unicode.h"

namespace kolvo::definition {

namespace {

constexpr int kLinesLeftOutPerTable = 16;
// Beyond the first parse of each table, across the whole text.
constexpr int kRetriesInAll = 512;

// The text's lines, each with its line feed (the last one may lack it).
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, take));
    text.remove_prefix(take);
  }
  return lines;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

bool is_bare_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The key path of a table header line ([a.b], [[a."b c"]]) and whether it
// heads an array element; none for any other line. Quoted keys are taken
// as written between their quotes (escapes are not decoded: the path only
// tells a table's sub-tables apart).
struct Header {
  std::vector<std::string> path;
  bool array = false;
};

std::optional<Header> header_of(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && is_space(line[at])) ++at;
  if (at >= line.size() || line[at] != '[') return std::nullopt;
  Header header;
  ++at;
  if (at < line.size() && line[at] == '[') {
    header.array = true;
    ++at;
  }
  std::string key;
  bool have_key = false;
  for (;;) {
    while (at < line.size() && is_space(line[at])) ++at;
    if (at >= line.size()) return std::nullopt;
    if (line[at] == '"' || line[at] == '\'') {
      const char quote = line[at];
      const std::size_t close = line.find(quote, at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      key = std::string(line.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      const std::size_t begin = at;
      while (at < line.size() && is_bare_key_char(line[at])) ++at;
      if (at == begin) return std::nullopt;
      key = std::string(line.substr(begin, at - begin));
    }
    have_key = true;
    header.path.push_back(std::move(key));
    while (at < line.size() && is_space(line[at])) ++at;
    if (at < line.size() && line[at] == '.') {
      ++at;
      continue;
    }
    break;
  }
  if (!have_key || at >= line.size() || line[at] != ']') return std::nullopt;
  ++at;
  if (header.array) {
    if (at >= line.size() || line[at] != ']') return std::nullopt;
    ++at;
  }
  while (at < line.size() && is_space(line[at])) ++at;
  if (at < line.size() && line[at] != '#' && line[at] != '\n' && line[at] != '\r') return std::nullopt;
  return header;
}

bool starts_with_path(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  return path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

void shift_lines(SourceRegion& region, std::uint32_t by) {
  if (!region.known()) return;
  region.begin.line += by;
  if (region.end.line != 0) region.end.line += by;
}

// Every region of the value moved down by `by` lines.
void shift_lines(TomlValue& value, std::uint32_t by) {
  SourceRegion region = value.region();
  shift_lines(region, by);
  value.set_region(region);
  if (value.is_array()) {
    for (TomlValue& element : value.as_array()) shift_lines(element, by);
  } else if (value.is_table()) {
    for (TomlEntry& entry : value.as_table()) {
      shift_lines(entry.key_region, by);
      shift_lines(entry.value, by);
    }
  }
}

bool is_table_array(const TomlValue& value) {
  return value.is_array() && !value.as_array().empty() &&
         std::all_of(value.as_array().begin(), value.as_array().end(), [](const TomlValue& v) { return v.is_table(); });
}

// One table's entries put into what the tables before it gave, as the whole
// text would have: tables merge, an array element joins its array, a table
// under an array's name goes into the array's last element. A key given
// twice keeps its first value (the whole text would have been refused).
void merge_into(TomlTable& into, TomlTable from) {
  for (TomlEntry& entry : from) {
    auto same = std::find_if(into.begin(), into.end(), [&](const TomlEntry& e) { return e.key == entry.key; });
    if (same == into.end()) {
      into.push_back(std::move(entry));
      continue;
    }
    TomlValue& have = same->value;
    if (have.is_table() && entry.value.is_table()) {
      merge_into(have.as_table(), std::move(entry.value.as_table()));
    } else if (is_table_array(have) && is_table_array(entry.value)) {
      for (TomlValue& element : entry.value.as_array()) have.as_array().push_back(std::move(element));
    } else if (is_table_array(have) && entry.value.is_table()) {
      merge_into(have.as_array().back().as_table(), std::move(entry.value.as_table()));
    }
  }
}

// A run of lines read as one table: from `first` (0-based), `count` lines.
struct Block {
  std::size_t first = 0;
  std::size_t count = 0;
  std::optional<Header> header;
};

std::vector<Block> blocks_of(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  blocks.push_back(Block{0, 0, std::nullopt});
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (std::optional<Header> header = header_of(lines[at])) {
      blocks.push_back(Block{at, 0, std::move(header)});
    }
    ++blocks.back().count;
  }
  return blocks;
}

}  // namespace

SalvagedToml parse_toml_salvaging(std::string_view text, TomlParseOptions options) {
  SalvagedToml salvaged;
  std::vector<std::string> lines = lines_of(text);
  bool mended = false;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (unicode::is_valid_utf8(lines[at])) continue;
    lines[at] = unicode::lossy_utf8(lines[at]);
    salvaged.findings.push_back({static_cast<std::uint32_t>(at + 1), "holds bytes that are not UTF-8, read as U+FFFD"});
    mended = true;
  }
  std::string whole;
  if (mended) {
    for (const std::string& line : lines) whole += line;
    text = whole;
  }
  if (auto parsed = parse_toml(text, options)) {
    salvaged.root = std::move(*parsed);
    return salvaged;
  }

  int retries = kRetriesInAll;
  std::vector<std::pair<std::vector<std::string>, std::size_t>> left_out;  // a table's path and its header's line
  TomlTable root;
  for (const Block& block : blocks_of(lines)) {
    if (block.count == 0) continue;
    const auto line_number = [&](std::size_t index) { return static_cast<std::uint32_t>(block.first + index + 1); };
    if (block.header) {
      // A table left out takes the sub-tables that follow it, up to the next
      // header that is not one of them.
      std::erase_if(left_out, [&](const auto& out) { return !starts_with_path(block.header->path, out.first); });
      const auto owner = std::find_if(left_out.begin(), left_out.end(),
                                      [&](const auto& out) { return starts_with_path(block.header->path, out.first); });
      if (owner != left_out.end()) {
        salvaged.findings.push_back({line_number(0), "left out with the table at line " +
                                                          std::to_string(owner->second + 1)});
        continue;
      }
    }
    std::vector<std::string> own(lines.begin() + static_cast<std::ptrdiff_t>(block.first),
                                 lines.begin() + static_cast<std::ptrdiff_t>(block.first + block.count));
    std::vector<bool> blanked(own.size(), false);
    int left = kLinesLeftOutPerTable;
    std::optional<TomlValue> read;
    std::optional<std::string> dropped_why;
    for (;;) {
      std::string block_text;
      for (const std::string& line : own) block_text += line;
      auto parsed = parse_toml(block_text, options);
      if (parsed) {
        read = std::move(*parsed);
        break;
      }
      const std::uint32_t line = parsed.error().region.begin.line;  // 1-based within the block; 0: unknown
      const bool on_a_line = line >= 1 && line <= own.size() && !blanked[line - 1];
      const bool on_the_header = block.header && line == 1;
      if (!on_a_line || on_the_header || left == 0 || retries == 0) {
        dropped_why = parsed.error().message;
        break;
      }
      salvaged.findings.push_back({line_number(line - 1), "left out: " + parsed.error().message});
      own[line - 1] = own[line - 1].ends_with('\n') ? "\n" : "";
      blanked[line - 1] = true;
      --left;
      --retries;
    }
    if (!read) {
      const std::string what = block.header ? "the table here is left out: " : "the lines before the first table are left out: ";
      salvaged.findings.push_back({line_number(0), what + *dropped_why});
      if (block.header) left_out.emplace_back(block.header->path, block.first);
      continue;
    }
    shift_lines(*read, static_cast<std::uint32_t>(block.first));
    merge_into(root, std::move(read->as_table()));
  }
  std::stable_sort(salvaged.findings.begin(), salvaged.findings.end(),
                   [](const TomlFinding& a, const TomlFinding& b) { return a.line < b.line; });
  salvaged.root = TomlValue::table(std::move(root));
  return salvaged;
}

}  // namespace kolvo::definition
