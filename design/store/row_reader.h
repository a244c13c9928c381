// The row reader behind read_design: one pass per table over the rows that
// hang off parameter sets and items, with the small readers of columns it
// shares with design_reader.cpp. Internal to design/store.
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

// A column's integer, failing when it lies beyond 32 bits.
Result<std::int32_t> integer32(const Statement& row, Column column);
Result<std::int32_t> integer32(const Statement& row, std::string_view name);

// An unknown finish name inherits, with a finding naming what was written.
document::FillFinish read_fill_finish(const std::string& name, std::uint32_t item_index, std::string_view part,
                            RepairReport& notes);

// Rows are sorted here rather than by SQLite: a sort in the query costs ten
// times the pass over the table.
// Rows come in the order they were saved, which is mostly the order wanted.
template <class Row, class Key>
void sort_rows(std::vector<Row>& rows, Key key) {
  const auto before = [&](const Row& a, const Row& b) { return key(a) < key(b); };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
}

struct DecalColumns;
struct MountColumns;

// A parameter set as the design holds it, built once however many items or
// stocks name it.
struct SetRows {
  document::ParamSet set;
  std::vector<std::string> missing;  // keys whose embedded file is missing
  std::size_t values = 0;
  std::size_t bytes = 0;
  std::size_t references = 0;  // takes still to come
};

// A decal or mount row of an item with its position and the findings made
// reading it, handed on in the item's turn (so the report keeps the order of
// one item after another, each in position order).
template <class T>
struct PartRow {
  std::int64_t position = 0;
  T value;
  RepairReport notes;
};

// What hangs off one item, in the file's order until sorted by position.
struct ItemParts {
  std::vector<PartRow<document::Decal>> decals;
  std::vector<PartRow<document::Mount>> mounts;
  std::map<std::string, std::string> roles;
};

// The rows of one read. Each table that hangs off sets or items (parameters,
// list entries, decals, mounts, stock roles) is read in one pass over the
// table's own rows, sorted by owner and position, instead of one query per
// owner: a design of 10,000 items would otherwise run some 100,000 queries.
// Rows whose owner the design never names are passed over. A set or an
// embedded file that many items or decals name is built once; each reference
// still charges the budget for what it holds, so a row named by many items
// cannot grow the open past its limits.
class RowReader {
 public:
  RowReader(const AssetTable& assets, OpenBudget& budget, RepairReport& notes)
      : assets_(&assets), budget_(&budget), notes_(&notes) {}

  // Each set is named here once per reference before `read_sets`.
  void refer_to_set(std::int64_t set_id) { ++sets_[set_id].references; }
  Status read_sets(Connection& db);
  // The set for one reference, charged to the budget (the last reference
  // takes it whole), its missing embedded files reported at `place`.
  Result<document::ParamSet> take_set(std::int64_t set_id, NotePlace place);

  // The decals, mounts and stock roles of the items whose row ids are
  // given, in list order (the ids are unique).
  Status read_item_parts(Connection& db, const std::vector<std::int64_t>& item_ids);
  ItemParts& parts(std::size_t index) { return parts_[index]; }

 private:
  Status count_stored_value();
  // The embedded file's content as a value holds it, made once per file.
  const std::string* content(const std::string& key);
  Result<std::string> text_or_asset(const Statement& row, Column text_column, Column asset_column,
                                    std::string_view part, std::uint32_t item_index, RepairReport& notes);
  Result<document::Decal> decal(const Statement& row, const DecalColumns& columns, std::uint32_t item_index,
                      RepairReport& notes);
  Result<document::Mount> mount(const Statement& row, const MountColumns& columns, std::uint32_t item_index,
                      RepairReport& notes);
  // The item a row's `item_id` names, or none (an integer that is no item's
  // id, or no integer at all: a row no item would find).
  std::optional<std::size_t> owner(const Statement& row, Column item_id) const;
  // One pass over the decal or mount TABLE: each row of a known item is read
  // by READ_ONE into that item's LIST, within the per-item cap on WHAT.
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
