// Reading a migrated design database into the design document, changing
// nothing and keeping everything, except a parameter whose embedded file is
// missing (its default applies) and a placement whose names cannot be read (it
// stands at its saved x/y), each a finding. Anything else that does not fit
// fails the read with a sentence.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/store/open_budget.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"
#include "mark/base64.h"

namespace kolvo::design::store {

struct AssetFile {
  std::string type;  // "svg", "font" or "png"
  std::vector<std::uint8_t> bytes;
};
using AssetTable = std::map<std::string, AssetFile, std::less<>>;

using kolvo::base64_encode;

// A font as "data:font/ttf;base64,...", a PNG as "data:image/png;base64,...",
// anything else (SVG) as its bytes in UTF-8, invalid sequences as U+FFFD; none
// when the table lacks the key.
std::optional<std::string> asset_content(const AssetTable& assets, std::string_view key);

// Where a finding belongs: none for the stock, else the item's index.
using NotePlace = std::optional<std::uint32_t>;

Result<AssetTable> read_assets(Connection& db);

// "fixed" with its rectangle, "distribute", anything else auto (exact names).
document::OrderPlacing placing_from_name(std::string_view name, double width, double length);
// "inherit", "fill", "outline" (exact names); none otherwise.
std::optional<document::FillFinish> fill_finish_from_name(std::string_view name);

// What the read builds is charged to `budget` (a fresh one when none is given)
// and fails with its sentence past a limit; ids that rows refer to (items,
// orders, tree nodes) must be unique.
Result<document::Design> read_design(Connection& db, RepairReport& notes, OpenBudget* budget = nullptr);

// Of "extra_node" or "unreadable_node", in root order, each with its key. A
// tree deeper than MAX_VALUE_TREE_DEPTH, a node id held twice
// and a node its own ancestor fail the read, so nothing can exhaust the stack
// or the memory.
Result<std::vector<std::pair<std::optional<std::string>, document::ValueTree>>> read_node_trees(
    Connection& db, std::string_view table, OpenBudget* budget = nullptr);
Result<document::OrderedMap<document::ValueTree>> read_extras(Connection& db, OpenBudget* budget = nullptr);
Result<std::vector<document::ValueTree>> read_unreadable(Connection& db, OpenBudget* budget = nullptr);

}  // namespace kolvo::design::store
