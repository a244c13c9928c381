// The row reader behind read_design, and the column readers it shares with
// design_reader.cpp. Internal to design/store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "design/store/design_reader.h"
#include "design/store/open_budget.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

using Column = Statement::Column;

// Fails beyond 32 bits.
Result<std::int32_t> integer32(const Statement& row, Column column);
Result<std::int32_t> integer32(const Statement& row, std::string_view name);

// An unknown finish name inherits, with a finding naming what was written.
document::FillFinish read_fill_finish(const std::string& name, std::uint32_t item_index, std::string_view part,
                            RepairReport& notes);

// Sorted here, not by SQLite: a sort in the query costs ten times the pass.
// Rows come in save order, mostly the order wanted.
template <class Row, class Key>
void sort_rows(std::vector<Row>& rows, Key key) {
  const auto before = [&](const Row& a, const Row& b) { return key(a) < key(b); };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
}

struct DecalColumns;
struct MountColumns;

// Built once however many items or stocks name it.
struct SetRows {
  document::ParamSet set;
  std::vector<std::string> missing;  // keys whose embedded file is missing
  std::size_t values = 0;
  std::size_t bytes = 0;
  std::size_t references = 0;  // takes still to come
};

// The findings are handed on in the item's turn, so the report goes item by
// item, each in position order.
template <class T>
struct PartRow {
  std::int64_t position = 0;
  T value;
  RepairReport notes;
};

// In the file's order until sorted by position.
struct ItemParts {
  std::vector<PartRow<document::Decal>> decals;
  std::vector<PartRow<document::Mount>> mounts;
  std::map<std::string, std::string> roles;
};

// Each table hanging off sets or items is read in one pass, sorted by owner
// and position, not one query per owner (10,000 items would run some 100,000
// queries). Rows of owners the design never names are passed over. A set or
// embedded file named many times is built once, but each reference charges
// the budget, so it cannot grow the open past its limits.
class RowReader {
 public:
  RowReader(const AssetTable& assets, OpenBudget& budget, RepairReport& notes)
      : assets_(&assets), budget_(&budget), notes_(&notes) {}

  // Once per reference, before `read_sets`.
  void refer_to_set(std::int64_t set_id) { ++sets_[set_id].references; }
  Status read_sets(Connection& db);
  // Charged to the budget (the last reference takes it whole); missing
  // embedded files are reported at `place`.
  Result<document::ParamSet> take_set(std::int64_t set_id, NotePlace place);

  // In list order (the ids are unique).
  Status read_item_parts(Connection& db, const std::vector<std::int64_t>& item_ids);
  ItemParts& parts(std::size_t index) { return parts_[index]; }

 private:
  Status count_stored_value();
  // Made once per file.
  const std::string* content(const std::string& key);
  Result<std::string> text_or_asset(const Statement& row, Column text_column, Column asset_column,
                                    std::string_view part, std::uint32_t item_index, RepairReport& notes);
  Result<document::Decal> decal(const Statement& row, const DecalColumns& columns, std::uint32_t item_index,
                      RepairReport& notes);
  Result<document::Mount> mount(const Statement& row, const MountColumns& columns, std::uint32_t item_index,
                      RepairReport& notes);
  // None when `item_id` is no item's id or no integer.
  std::optional<std::size_t> owner(const Statement& row, Column item_id) const;
  // Each row of a known item is read by READ_ONE into its LIST, within the
  // per-item cap on WHAT.
  template <class Value, class Columns>
  Status read_part_table(Connection& db, std::string_view table, const std::string& what,
                         std::vector<PartRow<Value>> ItemParts::*list,
                         Result<Value> (RowReader::*read_one)(const Statement&, const Columns&, std::uint32_t,
                                                               RepairReport&));

  const AssetTable* assets_;
  OpenBudget* budget_;
  RepairReport* notes_;
  std::unordered_map<std::int64_t, SetRows> sets_;
  std::unordered_map<std::string, std::optional<std::string>> contents_;
  std::unordered_map<std::int64_t, std::size_t> item_index_;
  std::vector<ItemParts> parts_;
  std::size_t stored_values_ = 0;
};

}  // namespace kolvo::design::store
