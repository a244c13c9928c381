/*
 * Turns the stock library's TOML into a list of stocks and back, and puts it on disk. A read goes
 * from the checked file through the salvaging parser to read_library, which collects stocks and
 * adds its own findings to the parser's; load_stock_library turns any finding into a failure. A
 * write builds the complete text in memory, parses it back and checks its size before the disk is
 * touched. A load, change and save that must not interleave with another needs a StockLibraryTurn
 * built first and passed to the save; the per-path mutexes behind it live as long as the process.
 */
#include "server/stock_library/stock_library.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include <filesystem>

#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "definition/toml_document.h"
#include "definition/toml_salvage.h"
#include "definition/toml_value.h"
#include "definition/toml_writer.h"
#include "service/files/replace_file.h"

namespace kolvo::server {

namespace {

using json = nlohmann::ordered_json;
using definition::TomlValue;

// JSON has no datetime type, so json_of wraps the text in an object with this one key, which keeps
// a date distinguishable from a plain string.
constexpr std::string_view kDatetimeKey = "$__toml_private_datetime";

// These words end up in the messages people see, and the tests compare them literally, so changing
// one changes the error text.
std::string_view kind_of(const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String: return "string";
    case TomlValue::Kind::Integer: return "integer";
    case TomlValue::Kind::Float: return "floating point";
    case TomlValue::Kind::Boolean: return "boolean";
    case TomlValue::Kind::Datetime: return "datetime";
    case TomlValue::Kind::Array: return "sequence";
    case TomlValue::Kind::Table: return "map";
  }
  return "value";
}

Unexpected<Error> wrong_kind(const TomlValue& value, std::string_view expected, std::string_view where) {
  return fail("invalid type: " + std::string(kind_of(value)) + ", expected " + std::string(expected) + " for " +
              std::string(where));
}

// Recursive, and cannot fail: what JSON cannot express is mapped to something it can. Member order
// survives because the result is an ordered_json.
json json_of(const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String: return value.as_string();
    case TomlValue::Kind::Integer: return value.as_integer();
    // JSON has no nan or infinity. The null put in their place loads fine but is refused by
    // inline_text when the library is saved.
    case TomlValue::Kind::Float: return std::isfinite(value.as_float()) ? json(value.as_float()) : json(nullptr);
    case TomlValue::Kind::Boolean: return value.as_boolean();
    case TomlValue::Kind::Datetime: return json{{kDatetimeKey, value.datetime_text()}};
    case TomlValue::Kind::Array: {
      // Starting from an explicit array keeps an empty list as [] where a default json would be
      // null; the object below is started the same way.
      json list = json::array();
      for (const TomlValue& element : value.as_array()) list.push_back(json_of(element));
      return list;
    }
    case TomlValue::Kind::Table: {
      json object = json::object();
      for (const definition::TomlEntry& entry : value.as_table()) object[entry.key] = json_of(entry.value);
      return object;
    }
  }
  return nullptr;
}

// The entries of the library's root table. A `stock` that is not a list
// fails the whole read; an element of it of the wrong kind is left out,
// with the line and the reason in `unread`.
Result<std::vector<LibraryStock>> read_library(const TomlValue& root, std::vector<definition::TomlFinding>& unread) {
  std::vector<LibraryStock> stocks;
  const TomlValue* list = root.find("stock");
  if (list == nullptr) return stocks;
  if (!list->is_array()) return wrong_kind(*list, "a sequence", "stock");
  for (const TomlValue& element : list->as_array()) {
    // The line comes from the faulty value itself, not from the stock's header, so the finding
    // points at what has to be mended.
    const auto left_out = [&](const TomlValue& at, const Error& why) {
      unread.push_back({at.region().begin.line, "a stock left out: " + why.message});
    };
    if (!element.is_table()) {
      left_out(element, wrong_kind(element, "struct LibraryStock", "an element of stock").error);
      continue;
    }
    // The defaults for a stock that lacks a key: an empty name and an empty object. Keys other
    // than name and params are passed over without a finding.
    LibraryStock stock{{}, json::object()};
    // A fault does not end the loop over the entries, so a stock with name = 1 and params = 2
    // gives two findings, and is then dropped once.
    bool whole = true;
    for (const definition::TomlEntry& entry : element.as_table()) {
      if (entry.key == "name" && !entry.value.is_string()) {
        left_out(entry.value, wrong_kind(entry.value, "a string", "name").error);
        whole = false;
      } else if (entry.key == "name") {
        stock.name = entry.value.as_string();
      } else if (entry.key == "params" && !entry.value.is_table()) {
        left_out(entry.value, wrong_kind(entry.value, "a map", "params").error);
        whole = false;
      } else if (entry.key == "params") {
        stock.params = json_of(entry.value);
      }
    }
    if (whole) stocks.push_back(std::move(stock));
  }
  return stocks;
}

constexpr std::string_view kIntegerRange = "-9223372036854775808 to 9223372036854775807";

std::string too_large(std::string_view key, std::string_view number) {
  return std::string(key) + " holds " + std::string(number) +
         ", outside the whole numbers a stock library holds (" + std::string(kIntegerRange) + ")";
}

// The TOML reader holds signed 64-bit integers only and refuses a larger one
// with a sentence that names neither the key nor the line. That refusal (a
// line the salvaging read left out) is said again with the key: the one
// whose `=` comes last before the number on its line.
std::optional<std::string> integer_overflow(std::string_view text, const definition::TomlFinding& finding) {
  constexpr std::string_view kLeftOut = "left out: ";
  constexpr std::string_view kTail = "' is not representable in 64 bits";
  if (!finding.what.starts_with(kLeftOut)) return std::nullopt;
  const std::string_view message = std::string_view(finding.what).substr(kLeftOut.size());
  if (!message.ends_with(kTail)) return std::nullopt;
  // The tail starts with the closing quote, so size minus tail size is that quote's index. The
  // search starts one before it and finds the opening quote; the digits lie between the two.
  const std::size_t quote = message.rfind('\'', message.size() - kTail.size() - 1);
  if (quote == std::string_view::npos) return std::nullopt;
  const std::string_view digits = message.substr(quote + 1, message.size() - kTail.size() - quote - 1);
  std::string_view line = text;
  for (std::uint32_t at = 1; at < finding.line; ++at) {
    const std::size_t next = line.find('\n');
    if (next == std::string_view::npos) return std::nullopt;
    line.remove_prefix(next + 1);
  }
  line = line.substr(0, line.find('\n'));
  std::size_t at = line.find(digits);
  if (at == std::string_view::npos || digits.empty()) return std::nullopt;
  // The message leaves out the sign.
  if (at > 0 && (line[at - 1] == '-' || line[at - 1] == '+')) --at;
  const std::string_view number = line.substr(at, digits.size() + (line[at] == '-' || line[at] == '+' ? 1 : 0));
  const std::size_t equals = line.rfind('=', at);
  if (equals == std::string_view::npos) return std::nullopt;
  // In { T = 4, "N 2" = 18446744073709551615 } the last = before the number belongs to "N 2", and
  // the comma before it marks where the key starts. On a line such as KERF = 9223372036854775808
  // there is no brace or comma, so the key starts with the line.
  const std::size_t start = line.find_last_of("{,", equals);
  const std::string_view key = unicode::trim_white_space(line.substr(start == std::string_view::npos ? 0 : start + 1,
                                                   equals - (start == std::string_view::npos ? 0 : start + 1)));
  if (key.empty()) return std::nullopt;
  return too_large(key, number);
}

// An empty key is not bare: it has to be written as a quoted empty string, or the line would start
// with the equals sign.
bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Used for member lines, for table headers and for the paths in messages, so a key such as N 2
// appears quoted in all three.
std::string key_text(std::string_view key) {
  return is_bare_key(key) ? std::string(key) : definition::toml_value_text(TomlValue::string(std::string(key)));
}

// An inline TOML value of a JSON value; objects as inline tables.
Result<std::string> inline_text(const json& value, const std::string& where) {
  switch (value.type()) {
    case json::value_t::null: return fail("unsupported value: null at " + where);
    case json::value_t::string: return definition::toml_value_text(TomlValue::string(value.get<std::string>()));
    case json::value_t::boolean: return std::string(value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    // nlohmann's parser stores non-negative integers as unsigned, so an ordinary 4 from parsed
    // JSON comes through here and not only huge values.
    case json::value_t::number_unsigned:
      // The reader holds signed 64-bit integers only: what it could not read
      // back is refused here, by name.
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return fail(too_large(where, std::to_string(value.get<std::uint64_t>())));
      return std::to_string(value.get<std::uint64_t>());
    case json::value_t::number_float: return definition::toml_value_text(TomlValue::floating(value.get<double>()));
    case json::value_t::array: {
      std::string text = "[";
      for (std::size_t i = 0; i < value.size(); ++i) {
        KOLVO_TRY(std::string element, inline_text(value[i], where));
        text += (i == 0 ? "" : ", ") + element;
      }
      return text + "]";
    }
    // Reached for objects inside an array that also holds other things, such as [{"k":1},2], or
    // nested below one; write_table gives the remaining objects headers of their own.
    case json::value_t::object: {
      std::string text = "{";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        KOLVO_TRY(std::string element, inline_text(member, where + "." + key_text(key)));
        text += (first ? "" : ", ") + key_text(key) + " = " + element;
        first = false;
      }
      return text + "}";
    }
    default: return fail("unsupported value at " + where);
  }
}

// An empty array is refused because it would produce no [[path]] header at all and the key would
// vanish; it is written inline as [] instead. One element that is not an object sends the whole
// array inline.
bool is_table_array(const json& value) {
  if (!value.is_array() || value.empty()) return false;
  for (const json& element : value)
    if (!element.is_object()) return false;
  return true;
}

// One table at `path`: its plain members, then its sub-tables. `array_element`
// heads it [[path]] instead of [path].
Status write_table(std::string& out, const std::string& path, const json& table, bool array_element) {
  // Plain members are gathered before anything is appended, since in TOML a key line after a
  // sub-table's header would belong to that sub-table.
  std::string lines;
  bool has_tables = false;
  for (const auto& [key, value] : table.items()) {
    if (value.is_object() || is_table_array(value)) {
      has_tables = true;
      continue;
    }
    KOLVO_TRY(std::string text, inline_text(value, path + "." + key_text(key)));
    lines += key_text(key) + " = " + text + "\n";
  }
  // The header is left out only when there are sub-tables and nothing plain, because [a.b] already
  // implies a. An empty table still needs its header to read back as {}, and an array element
  // needs its own to count as an element.
  if (array_element || !lines.empty() || !has_tables) {
    // Puts one blank line before a header, except at the very start or where one is already there.
    out += (out.empty() || out.ends_with("\n\n") ? "" : "\n");
    out += (array_element ? "[[" + path + "]]\n" : "[" + path + "]\n") + lines;
  }
  // Each element is written with all its sub-tables before the next one begins, because a
  // [path.sub] header attaches to the latest [[path]] above it.
  for (const auto& [key, value] : table.items()) {
    const std::string sub = path + "." + key_text(key);
    if (value.is_object()) {
      KOLVO_TRY_STATUS(write_table(out, sub, value, false));
    } else if (is_table_array(value)) {
      for (const json& element : value) KOLVO_TRY_STATUS(write_table(out, sub, element, true));
    }
  }
  return ok();
}

std::mutex& turns_lock() {
  static std::mutex lock;
  return lock;
}

// The table's lock is held only for the lookup and released before the caller waits on the
// returned mutex, so a long turn on one path does not hold up another. The key is the path text as
// given: callers share a mutex only when they pass the same spelling.
std::shared_ptr<std::mutex> turn_of(const std::string& path) {
  static std::map<std::string, std::shared_ptr<std::mutex>> turns;
  std::lock_guard guard(turns_lock());
  std::shared_ptr<std::mutex>& turn = turns[path];
  if (!turn) turn = std::make_shared<std::mutex>();
  return turn;
}

}  // namespace

std::string stock_library_path_for(const std::string& library) {
  const std::size_t slash = library.find_last_of('/');
  return slash == std::string::npos ? "stock-library.toml" : library.substr(0, slash + 1) + "stock-library.toml";
}

ApiError stock_library_error(std::string_view action, std::string_view cause) {
  return api_error("library_error",
                   "failed to " + std::string(action) + " the stock library: " + std::string(cause));
}

Result<StockLibrary, ApiError> read_stock_library(const std::string& path) {
  const auto refused = [](std::string_view cause) { return Unexpected<ApiError>{stock_library_error("read", cause)}; };
  struct stat info {};
  // Only a path that does not exist counts as an empty library. Other stat failures go on to the
  // checked read, which supplies the cause.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return StockLibrary{};
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  // A regular file only, of bounded size: a FIFO or a device in its place
  // is refused at once instead of blocking or filling the memory.
  Result<std::string> text = read_checked_file(ec ? path : absolute, CheckedFileKind::Text);
  if (!text) return refused(text.error().message);
  definition::SalvagedToml salvaged =
      definition::parse_toml_salvaging(*text, definition::TomlParseOptions{.datetimes_as_text = false});
  std::vector<definition::TomlFinding> unread = std::move(salvaged.findings);
  // Findings that are not integer overflows keep the parser's wording. This needs the original
  // text, because the key is looked up in it.
  for (definition::TomlFinding& finding : unread) {
    if (std::optional<std::string> overflow = integer_overflow(*text, finding)) finding.what = std::move(*overflow);
  }
  Result<std::vector<LibraryStock>> stocks = read_library(salvaged.root, unread);
  if (!stocks) return refused(stocks.error().message);
  // read_library appends after the parser's findings, so the combined list is out of line order
  // until here. load_stock_library quotes the front entry, which must be the earliest line; a
  // stable sort keeps parser findings first on an equal line.
  std::stable_sort(unread.begin(), unread.end(),
                   [](const definition::TomlFinding& a, const definition::TomlFinding& b) { return a.line < b.line; });
  StockLibrary library{std::move(*stocks), {}};
  for (const definition::TomlFinding& finding : unread)
    library.unread.push_back(path + ", line " + std::to_string(finding.line) + ": " + finding.what);
  return library;
}

Result<std::vector<LibraryStock>, ApiError> load_stock_library(const std::string& path) {
  Result<StockLibrary, ApiError> library = read_stock_library(path);
  if (!library) return Unexpected<ApiError>{std::move(library.error())};
  if (!library->unread.empty()) {
    std::string cause = library->unread.front();
    // Three unread lines give the first one followed by "(and 2 more)".
    if (library->unread.size() > 1) cause += " (and " + std::to_string(library->unread.size() - 1) + " more)";
    return Unexpected<ApiError>{stock_library_error("read", cause)};
  }
  return std::move(library->stocks);
}

Result<std::string, ApiError> stock_library_text(const std::vector<LibraryStock>& stocks) {
  if (stocks.empty()) return std::string("stock = []\n");
  std::string out;
  for (const LibraryStock& stock : stocks) {
    out += (out.empty() ? "" : "\n");
    out += "[[stock]]\nname = " + definition::toml_value_text(TomlValue::string(stock.name)) + "\n";
    // Params that are not an object, such as the null of a default json, are written as an empty
    // table.
    const json params = stock.params.is_object() ? stock.params : json::object();
    // A buffer of its own makes write_table see an empty output, so the first header follows the
    // name line without a blank line.
    std::string table;
    if (Status written = write_table(table, "stock.params", params, false); !written)
      return Unexpected<ApiError>{stock_library_error("write", written.error().message)};
    out += table;
  }
  // What is written must read back: a key or text the writer mishandled
  // never replaces a good library.
  if (auto back = definition::parse_toml(out); !back)
    return Unexpected<ApiError>{stock_library_error("write", back.error().message)};
  return out;
}

// With a turn, the file written is the one the turn was built for and `path` is not consulted, so
// both must name the same library.
Result<void, ApiError> save_stock_library(const std::string& path, const std::vector<LibraryStock>& stocks,
                                          const StockLibraryTurn* turn) {
  Result<std::string, ApiError> text = stock_library_text(stocks);
  if (!text) return Unexpected<ApiError>{std::move(text.error())};
  // A library its reader would refuse is never written: every later read
  // would fail, and the library could not be mended through the server.
  if (text->size() > kCheckedFileMaxBytes)
    return Unexpected<ApiError>{stock_library_error(
        "write", "the library would take " + std::to_string(text->size()) + " bytes, more than the " +
                     std::to_string(kCheckedFileMaxBytes) + " bytes it may hold; it is left as it was")};
  if (turn == nullptr) {
    if (Status written = service::replace_file(path, *text); !written)
      return Unexpected<ApiError>{stock_library_error("write", written.error().message)};
    return {};
  }
  // A turn whose constructor gave up holds no lock. Its stored reason is reported here, since the
  // constructor has no result to return.
  if (!turn->turn_) return Unexpected<ApiError>{stock_library_error("write", turn->refusal_)};
  if (Status written = files::write_over(*turn->place_, *turn->turn_, *text, 0644); !written)
    return Unexpected<ApiError>{stock_library_error("write", written.error().message)};
  if (Status synced = files::sync_folder(turn->place_->folder); !synced) {
    return Unexpected<ApiError>{stock_library_error(
        "write", "the system did not confirm that it reached the disk: " + synced.error().message)};
  }
  return {};
}

// The pointer points into `stocks`, so adding or erasing entries can invalidate it.
const LibraryStock* find_library_stock(const std::vector<LibraryStock>& stocks, std::string_view name) {
  for (const LibraryStock& stock : stocks)
    if (stock.name == name) return &stock;
  return nullptr;
}

void keep_library_stock(std::vector<LibraryStock>& stocks, std::string_view name, json params) {
  for (LibraryStock& stock : stocks) {
    if (stock.name != name) continue;
    stock.params = std::move(params);
    return;
  }
  stocks.push_back(LibraryStock{std::string(name), std::move(params)});
}

// Drops every entry of that name. To cover the load as well as the save, the turn must be taken
// before this call.
Result<void, ApiError> remove_library_stock(const std::string& path, std::string_view name,
                                            const StockLibraryTurn* turn) {
  Result<std::vector<LibraryStock>, ApiError> stocks = load_stock_library(path);
  if (!stocks) return Unexpected<ApiError>{std::move(stocks.error())};
  const std::size_t before = stocks->size();
  std::erase_if(*stocks, [&](const LibraryStock& stock) { return stock.name == name; });
  // Returning before the save means that removing an unknown name neither creates a missing file
  // nor rewrites an existing one.
  if (stocks->size() == before) return {};
  return save_stock_library(path, *stocks, turn);
}

// Blocks until the path's mutex is free. The mutex is not recursive, so a thread must not build a
// second turn for a path while it holds one. Every early return below keeps the mutex but leaves
// turn_ empty and refusal_ set.
StockLibraryTurn::StockLibraryTurn(const std::string& path) : lock_([&]() -> std::mutex& {
  // The mutex outlives every turn: the table keeps it for the process.
  return *turn_of(path);
}()) {
  const std::size_t slash = path.find_last_of('/');
  // A bare file name has no folder to make, and a slash at index 0 means the root, which exists
  // already.
  if (slash != std::string::npos && slash > 0) {
    if (Status made = files::create_folders(path.substr(0, slash), 0755); !made) {
      refusal_ = made.error().message;
      return;
    }
  }
  Result<files::FilePlace> place = files::file_place(path);
  if (!place) {
    refusal_ = place.error().message;
    return;
  }
  Result<files::TargetLock> turn = files::TargetLock::acquire(*place);
  if (!turn) {
    refusal_ = turn.error().message;
    return;
  }
  // Both are filled only once everything has succeeded, so save_stock_library can test turn_ alone
  // and then use place_.
  place_.emplace(std::move(*place));
  turn_.emplace(std::move(*turn));
}

}  // namespace kolvo::server
