// The user's stock library: named stocks outside any design in
// `stock-library.toml` beside `library.toml`, one [[stock]] table per entry
// with `name` and `params`. Nothing is cached; each call reads or writes the
// whole file synchronously, so callers run on a blocking thread.
//
// Writes replace the file (temporary, synced, renamed, folder synced): a crash
// leaves the old library or the new. Changes of one path take turns
// (`StockLibraryTurn`), within this process and with every other Kolvo
// process, so two load-change-save requests cannot lose one another's entry.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/file_replace.h"
#include "base/result.h"
#include "server/error/api_error.h"

namespace kolvo::server {

struct LibraryStock {
  std::string name;               // byte for byte; may be empty when the file lacks it
  nlohmann::ordered_json params;  // an object, member order kept; never validated here
  friend bool operator==(const LibraryStock&, const LibraryStock&) = default;
};

// Beside the library: its last component replaced by "stock-library.toml".
std::string stock_library_path_for(const std::string& library);

// 422 "library_error" "failed to {action} the stock library: {cause}".
ApiError stock_library_error(std::string_view action, std::string_view cause);

// `unread` holds each line that could not be read as "{path}, line {n}: {what}"
// ("holds bytes that are not UTF-8, read as U+FFFD", "left out: {the parser's sentence}",
// "a stock left out: invalid type: …",
// "KERF holds 9223372036854775808, outside the whole numbers a stock library holds (…)").
struct StockLibrary {
  std::vector<LibraryStock> stocks;
  std::vector<std::string> unread;
};

// In file order, with what a broken file still holds (faulty lines and stocks
// left out, see parse_toml_salvaging); a missing file is an empty library.
// Only a regular file of at most 16 MiB is read: anything else (FIFO, device)
// and a `stock` that is not a list fail with stock_library_error("read", …).
// TOML dates and times load as {"$__toml_private_datetime": text}; nan and
// infinities as null.
Result<StockLibrary, ApiError> read_stock_library(const std::string& path);

// For a change that writes back: read_stock_library, but failing with
// stock_library_error("read", "{first unread line}" and "(and n more)") while
// anything could not be read, so a save never drops what a person can still
// mend by hand.
Result<std::vector<LibraryStock>, ApiError> load_stock_library(const std::string& path);

// "stock = []" for none, else one [[stock]] table per entry with a
// [stock.params] table (object members as sub-tables after the plain ones). A
// null anywhere in `params`, or an integer above 9223372036854775807
// ("stock.params.{key} holds …"), fails with stock_library_error("write", …).
Result<std::string, ApiError> stock_library_text(const std::vector<LibraryStock>& stocks);

class StockLibraryTurn;

// Creates missing folders; failures are stock_library_error("write", …) and
// leave the old file as it was. With the path's turn held, the write is made
// under it (its refusal, when the turn could not be had, is the save's).
Result<void, ApiError> save_stock_library(const std::string& path, const std::vector<LibraryStock>& stocks,
                                          const StockLibraryTurn* turn = nullptr);

// The first of that name (byte for byte), or none.
const LibraryStock* find_library_stock(const std::vector<LibraryStock>& stocks, std::string_view name);

// Replaces the params of the first entry of that name, or appends a new entry.
void keep_library_stock(std::vector<LibraryStock>& stocks, std::string_view name, nlohmann::ordered_json params);

// Writes only when an entry was dropped.
Result<void, ApiError> remove_library_stock(const std::string& path, std::string_view name,
                                            const StockLibraryTurn* turn = nullptr);

// Held around a load, change and save of one path: one lock per path for the
// life of the process, and the whole-file writes' turn of the path, which
// other Kolvo processes take too (its folder made first when missing).
class StockLibraryTurn {
 public:
  explicit StockLibraryTurn(const std::string& path);

 private:
  friend Result<void, ApiError> save_stock_library(const std::string&, const std::vector<LibraryStock>&,
                                                   const StockLibraryTurn*);
  std::unique_lock<std::mutex> lock_;
  std::optional<files::FilePlace> place_;
  std::optional<files::TargetLock> turn_;
  std::string refusal_;  // why the turn could not be had
};

}  // namespace kolvo::server
