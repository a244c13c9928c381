#include "design/store/design_reader.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "base/unicode.h"
#include "document/item_quantity.h"
#include "document/value_tree_depth.h"
#include "design/store/layout_pieces.h"
#include "design/store/open_budget.h"

namespace kolvo::design::store {

namespace {

// The two kinds of finding a read adds.
constexpr IssueKind MISSING_FILE = IssueKind::MISSING_REFERENCE;
constexpr IssueKind UNREADABLE_PLACEMENT = IssueKind::INVALID_DECAL;

using Column = Statement::Column;

Result<std::int32_t> integer32(const Statement& row, Column column) {
  KOLVO_TRY(std::int64_t value, row.integer(column));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return fail("Column " + std::string(column.name) + " holds an integer beyond 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

Result<std::int32_t> integer32(const Statement& row, std::string_view name) {
  KOLVO_TRY(Column column, row.column(name));
  return integer32(row, column);
}

// The value columns of a `param` or `param_element` query.
struct ValueColumns {
  Column integer;
  Column real;
  Column text;

  static Result<ValueColumns> of(const Statement& query) {
    ValueColumns columns;
    KOLVO_TRY(columns.integer, query.column("integer_value"));
    KOLVO_TRY(columns.real, query.column("real_value"));
    KOLVO_TRY(columns.text, query.column("text_value"));
    return columns;
  }
};

// A `param` or `param_element` row's value by its kind; unknown kinds are texts.
Result<ParamValue> read_scalar_value(const Statement& row, std::string_view kind, const ValueColumns& columns) {
  if (kind == "real") {
    KOLVO_TRY(double value, row.number(columns.real));
    return ParamValue(value);
  }
  if (kind == "integer") {
    KOLVO_TRY(std::int64_t value, row.integer(columns.integer));
    return ParamValue(static_cast<double>(value));
  }
  if (kind == "boolean") {
    KOLVO_TRY(std::int64_t value, row.integer(columns.integer));
    return ParamValue(value != 0 ? "yes" : "no");
  }
  KOLVO_TRY(std::string value, row.text(columns.text));
  return ParamValue(std::move(value));
}

// An unknown finish name inherits, with a finding naming what was written.
FillFinish read_fill_finish(const std::string& name, std::uint32_t item_index, std::string_view part,
                            RepairReport& notes) {
  if (std::optional<FillFinish> known = fill_finish_from_name(name)) return *known;
  push_repair_issue(notes, IssueKind::INVALID_VALUE, item_index, part,
                    "unknown fill finish " + name + "; inherited instead");
  return FillFinish::Inherit;
}

// The placement columns a decal or mount query has.
struct PlacementColumns {
  Column placement;
  Column anchor;
  Column margin;
  Column offset_x;
  Column offset_y;

  static Result<PlacementColumns> of(const Statement& query) {
    PlacementColumns columns;
    KOLVO_TRY(columns.placement, query.column("placement"));
    KOLVO_TRY(columns.anchor, query.column("anchor"));
    KOLVO_TRY(columns.margin, query.column("placement_margin"));
    KOLVO_TRY(columns.offset_x, query.column("offset_x"));
    KOLVO_TRY(columns.offset_y, query.column("offset_y"));
    return columns;
  }
};

Result<Placement> read_placement(const Statement& row, const PlacementColumns& columns, std::string_view part,
                                 std::uint32_t item_index, RepairReport& notes) {
  KOLVO_TRY(std::optional<std::string> placement, row.optional_text(columns.placement));
  if (!placement) return Placement{};
  KOLVO_TRY(std::string_view anchor_text, row.text_view(columns.anchor));
  std::optional<PlacementSpot> spot = parse_placement(*placement);
  std::optional<Anchor> anchor = parse_anchor_point(anchor_text);
  if (!spot || !anchor) {
    push_repair_issue(notes, UNREADABLE_PLACEMENT, item_index, part,
                      "unknown placement " + *placement + "; placed at its saved x/y instead");
    return Placement{};
  }
  Placement read;
  read.spot = spot;
  read.anchor = *anchor;
  KOLVO_TRY(read.placement_margin, row.number(columns.margin));
  KOLVO_TRY(read.offset_x, row.number(columns.offset_x));
  KOLVO_TRY(read.offset_y, row.number(columns.offset_y));
  return read;
}

struct DecalColumns;
struct MountColumns;

// A parameter set as the design holds it, built once however many items or
// stocks name it.
struct SetRows {
  ParamSet set;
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
  std::vector<PartRow<Decal>> decals;
  std::vector<PartRow<Mount>> mounts;
  std::map<std::string, std::string> roles;
};

// An item row, read before the rows that hang off items.
struct ItemRow {
  std::int64_t id = 0;
  std::int64_t own_set = 0;
  std::int64_t kept_set = 0;
  std::string finish;  // checked in the item's turn, after its decals and mounts
  CutListItem item;    // all but the sets, decals, mounts, stock roles and finish
};

struct StockRow {
  std::int64_t position = 0;
  std::string id;
  std::string name;
  std::int64_t own_set = 0;
  std::int64_t kept_set = 0;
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
  Result<ParamSet> take_set(std::int64_t set_id, NotePlace place);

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
  Result<Decal> decal(const Statement& row, const DecalColumns& columns, std::uint32_t item_index,
                      RepairReport& notes);
  Result<Mount> mount(const Statement& row, const MountColumns& columns, std::uint32_t item_index,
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

std::size_t text_bytes(const ParamValue& value) {
  if (const std::string* text = value.text_if()) return text->size();
  std::size_t total = 0;
  if (const ParamValue::List* list = value.list_if()) {
    for (const ParamValue& entry : *list) total += text_bytes(entry);
  }
  return total;
}

const std::string* RowReader::content(const std::string& key) {
  auto found = contents_.find(key);
  if (found == contents_.end()) found = contents_.emplace(key, asset_content(*assets_, key)).first;
  return found->second ? &*found->second : nullptr;
}

// The values the file stores for the sets it names: a design holding more
// than an open may build is refused before its sets are built (each set is
// named at least once, so such an open would pass the limit anyway).
Status RowReader::count_stored_value() {
  if (++stored_values_ > budget_->limits().values) {
    return fail("the design holds more than " + std::to_string(budget_->limits().values) + " parameter values");
  }
  return ok();
}

// Rows are sorted here rather than by SQLite: a sort in the query costs ten
// times the pass over the table.
// Rows come in the order they were saved, which is mostly the order wanted.
template <class Row, class Key>
void sort_rows(std::vector<Row>& rows, Key key) {
  const auto before = [&](const Row& a, const Row& b) { return key(a) < key(b); };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
}

// A `param` row of a set the design names, before its set is built.
struct ParamRow {
  std::int64_t set = 0;
  std::int64_t position = 0;
  std::string key;
  enum class Form : std::uint8_t { Scalar, List, Asset } form = Form::Scalar;
  ParamValue value;       // a scalar's
  std::string asset_key;  // an embedded file's
};

// A `param_element` row of such a set.
struct ElementRow {
  std::int64_t set = 0;
  std::string key;
  std::int64_t position = 0;
  ParamValue value;
};

Status RowReader::read_sets(Connection& db) {
  std::vector<ElementRow> elements;
  {
    KOLVO_TRY(Statement query, db.prepare("SELECT set_id, key, position, kind, integer_value, real_value, "
                                          "text_value FROM param_element NOT INDEXED"));
    KOLVO_TRY(Column set_column, query.column("set_id"));
    KOLVO_TRY(Column key_column, query.column("key"));
    KOLVO_TRY(Column position_column, query.column("position"));
    KOLVO_TRY(Column kind_column, query.column("kind"));
    KOLVO_TRY(ValueColumns values, ValueColumns::of(query));
    while (true) {
      KOLVO_TRY(bool row, query.step());
      if (!row) break;
      std::optional<std::int64_t> set = query.integer_if(set_column);
      if (!set || !sets_.contains(*set)) continue;
      KOLVO_TRY_STATUS(count_stored_value());
      ElementRow element;
      element.set = *set;
      KOLVO_TRY(element.key, query.text(key_column));
      KOLVO_TRY(element.position, query.integer(position_column));
      KOLVO_TRY(std::string_view kind, query.text_view(kind_column));
      KOLVO_TRY(element.value, read_scalar_value(query, kind, values));
      elements.push_back(std::move(element));
    }
  }
  sort_rows(elements, [](const ElementRow& row) { return std::tie(row.set, row.key, row.position); });
  // A list's entries are copied for each row naming the list, so a set
  // that names one list many times (a crafted file without the table's key)
  // is stopped at the limit, not after a square of copies.
  const std::size_t limit = budget_->limits().values;
  const auto list_entries = [&](std::int64_t set, const std::string& key, std::size_t& values) -> Result<ParamValue> {
    const auto before = [](const ElementRow& row, const std::pair<std::int64_t, const std::string&>& probe) {
      return row.set != probe.first ? row.set < probe.first : row.key < probe.second;
    };
    const std::pair<std::int64_t, const std::string&> probe(set, key);
    ParamValue::List entries;
    for (auto at = std::lower_bound(elements.begin(), elements.end(), probe, before);
         at != elements.end() && at->set == set && at->key == key; ++at) {
      if (++values > limit) return fail("the design holds more than " + std::to_string(limit) + " parameter values");
      entries.push_back(at->value);
    }
    return ParamValue(std::move(entries));
  };

  std::vector<ParamRow> params;
  {
    KOLVO_TRY(Statement query, db.prepare("SELECT set_id, key, position, kind, integer_value, real_value, "
                                          "text_value, asset_key FROM param NOT INDEXED"));
    KOLVO_TRY(Column set_column, query.column("set_id"));
    KOLVO_TRY(Column key_column, query.column("key"));
    KOLVO_TRY(Column position_column, query.column("position"));
    KOLVO_TRY(Column kind_column, query.column("kind"));
    KOLVO_TRY(Column asset_column, query.column("asset_key"));
    KOLVO_TRY(ValueColumns values, ValueColumns::of(query));
    while (true) {
      KOLVO_TRY(bool row, query.step());
      if (!row) break;
      std::optional<std::int64_t> set = query.integer_if(set_column);
      if (!set || !sets_.contains(*set)) continue;
      KOLVO_TRY_STATUS(count_stored_value());
      ParamRow param;
      param.set = *set;
      KOLVO_TRY(param.key, query.text(key_column));
      KOLVO_TRY(param.position, query.integer(position_column));
      KOLVO_TRY(std::string_view kind, query.text_view(kind_column));
      if (kind == "asset") {
        param.form = ParamRow::Form::Asset;
        KOLVO_TRY(param.asset_key, query.text(asset_column));
      } else if (kind == "list") {
        param.form = ParamRow::Form::List;
      } else {
        KOLVO_TRY(param.value, read_scalar_value(query, kind, values));
      }
      params.push_back(std::move(param));
    }
  }
  sort_rows(params, [](const ParamRow& row) { return std::pair(row.set, row.position); });
  SetRows* rows = nullptr;
  for (std::size_t i = 0; i < params.size(); ++i) {
    ParamRow& param = params[i];
    if (i == 0 || params[i - 1].set != param.set) rows = &sets_.at(param.set);
    ++rows->values;
    if (param.form == ParamRow::Form::List) {
      KOLVO_TRY(ParamValue list, list_entries(param.set, param.key, rows->values));
      rows->set.insert_or_assign(std::move(param.key), std::move(list));
    } else if (param.form == ParamRow::Form::Asset) {
      if (const std::string* found = content(param.asset_key)) {
        rows->set.insert_or_assign(std::move(param.key), ParamValue(*found));
      } else {
        rows->missing.push_back(std::move(param.key));
      }
    } else {
      rows->set.insert_or_assign(std::move(param.key), std::move(param.value));
    }
  }
  for (auto& [id, set] : sets_) {
    for (const auto& [key, value] : set.set) set.bytes += key.size() + text_bytes(value);
    // Each reference reports a missing file with its key, twice over.
    for (const std::string& key : set.missing) set.bytes += 2 * key.size();
  }
  return ok();
}

Result<ParamSet> RowReader::take_set(std::int64_t set_id, NotePlace place) {
  auto found = sets_.find(set_id);
  if (found == sets_.end()) return fail("parameter set " + std::to_string(set_id) + " was taken but never read");
  SetRows& rows = found->second;
  KOLVO_TRY_STATUS(budget_->take_values(rows.values));
  KOLVO_TRY_STATUS(budget_->take_bytes(rows.bytes));
  for (const std::string& key : rows.missing) {
    push_repair_issue(*notes_, MISSING_FILE, place, key, key + "'s embedded file is missing; reset to its default");
  }
  if (rows.references > 1) {
    --rows.references;
    return rows.set;
  }
  rows.references = 0;
  return std::move(rows.set);
}

// The payload or font of a decal row: the embedded file's content, or the
// inline text (empty when that is null too).
Result<std::string> RowReader::text_or_asset(const Statement& row, Column text_column, Column asset_column,
                                             std::string_view part, std::uint32_t item_index, RepairReport& notes) {
  if (row.storage(asset_column) != StorageClass::Null) {
    KOLVO_TRY(std::string key, row.text(asset_column));
    if (const std::string* found = content(key)) {
      KOLVO_TRY_STATUS(budget_->take_bytes(found->size()));
      KOLVO_TRY_STATUS(budget_->take_decal_bytes(found->size()));
      return *found;
    }
    push_repair_issue(notes, MISSING_FILE, item_index, part, "the decal's embedded file " + key + " is missing");
    return "asset:" + key;
  }
  KOLVO_TRY(std::optional<std::string> text, row.optional_text(text_column));
  if (text) {
    KOLVO_TRY_STATUS(budget_->take_bytes(text->size()));
    KOLVO_TRY_STATUS(budget_->take_decal_bytes(text->size()));
  }
  return text.value_or(std::string());
}

// The columns of a `SELECT * FROM decal` query.
struct DecalColumns {
  Column part, payload_text, payload_asset, font_text, font_asset, kind, x, y, width, height, quarter_turns, block,
      qr_level, qr_encoding, text_align, line_spacing, pitch, face, fill_finish;
  PlacementColumns placement;

  static Result<DecalColumns> of(const Statement& query) {
    DecalColumns c;
    const std::pair<Column*, const char*> named[] = {
        {&c.part, "part"},
        {&c.payload_text, "payload_text"},
        {&c.payload_asset, "payload_asset"},
        {&c.font_text, "font_text"},
        {&c.font_asset, "font_asset"},
        {&c.kind, "kind"},
        {&c.x, "x"},
        {&c.y, "y"},
        {&c.width, "width"},
        {&c.height, "height"},
        {&c.quarter_turns, "quarter_turns"},
        {&c.block, "block"},
        {&c.qr_level, "qr_level"},
        {&c.qr_encoding, "qr_encoding"},
        {&c.text_align, "text_align"},
        {&c.line_spacing, "line_spacing"},
        {&c.pitch, "pitch"},
        {&c.face, "face"},
        {&c.fill_finish, "fill_finish"},
    };
    for (const auto& [column, name] : named) {
      KOLVO_TRY(*column, query.column(name));
    }
    KOLVO_TRY(c.placement, PlacementColumns::of(query));
    return c;
  }
};

// The columns of a `SELECT * FROM mount` query.
struct MountColumns {
  Column part, x, y, diameter, length, angle;
  PlacementColumns placement;

  static Result<MountColumns> of(const Statement& query) {
    MountColumns c;
    const std::pair<Column*, const char*> named[] = {
        {&c.part, "part"},         {&c.x, "x"},           {&c.y, "y"},
        {&c.diameter, "diameter"}, {&c.length, "length"}, {&c.angle, "angle"},
    };
    for (const auto& [column, name] : named) {
      KOLVO_TRY(*column, query.column(name));
    }
    KOLVO_TRY(c.placement, PlacementColumns::of(query));
    return c;
  }
};

Result<Decal> RowReader::decal(const Statement& query, const DecalColumns& c, std::uint32_t item_index,
                               RepairReport& notes) {
  Decal decal;
  KOLVO_TRY(decal.part, query.text(c.part));
  const std::string& part = decal.part;
  KOLVO_TRY(decal.payload, text_or_asset(query, c.payload_text, c.payload_asset, part, item_index, notes));
  KOLVO_TRY(decal.font, text_or_asset(query, c.font_text, c.font_asset, part, item_index, notes));
  KOLVO_TRY(decal.kind, query.text(c.kind));
  KOLVO_TRY(decal.x, query.number(c.x));
  KOLVO_TRY(decal.y, query.number(c.y));
  KOLVO_TRY(decal.width, query.number(c.width));
  KOLVO_TRY(decal.height, query.number(c.height));
  KOLVO_TRY(decal.quarter_turns, integer32(query, c.quarter_turns));
  KOLVO_TRY(decal.block, query.text(c.block));
  KOLVO_TRY(decal.placement, read_placement(query, c.placement, part, item_index, notes));
  KOLVO_TRY(decal.qr_level, query.text(c.qr_level));
  KOLVO_TRY(decal.qr_encoding, query.text(c.qr_encoding));
  KOLVO_TRY(std::string_view align, query.text_view(c.text_align));
  if (std::optional<TextAlign> known = parse_text_align(align)) {
    decal.text_align = *known;
  } else {
    decal.text_align = TextAlign::Centre;
    push_repair_issue(notes, IssueKind::INVALID_DECAL, item_index, part,
                      "unknown text align " + std::string(align) + "; centred instead");
  }
  KOLVO_TRY(decal.line_spacing, query.number(c.line_spacing));
  KOLVO_TRY(decal.pitch, query.number(c.pitch));
  KOLVO_TRY(std::string_view face, query.text_view(c.face));
  decal.face = face == "back" ? Face::Back : Face::Front;
  if (face != "back" && face != "front") {
    push_repair_issue(notes, IssueKind::INVALID_DECAL, item_index, part,
                      "unknown face " + std::string(face) + "; on the front instead");
  }
  KOLVO_TRY(std::string finish, query.text(c.fill_finish));
  decal.fill_finish = read_fill_finish(finish, item_index, part, notes);
  return decal;
}

Result<Mount> RowReader::mount(const Statement& query, const MountColumns& c, std::uint32_t item_index,
                               RepairReport& notes) {
  Mount mount;
  KOLVO_TRY(mount.part, query.text(c.part));
  KOLVO_TRY(mount.placement, read_placement(query, c.placement, mount.part, item_index, notes));
  KOLVO_TRY(mount.x, query.number(c.x));
  KOLVO_TRY(mount.y, query.number(c.y));
  KOLVO_TRY(mount.diameter, query.number(c.diameter));
  KOLVO_TRY(mount.length, query.number(c.length));
  KOLVO_TRY(mount.angle, query.number(c.angle));
  return mount;
}

std::optional<std::size_t> RowReader::owner(const Statement& row, Column item_id) const {
  std::optional<std::int64_t> id = row.integer_if(item_id);
  if (!id) return std::nullopt;
  auto found = item_index_.find(*id);
  if (found == item_index_.end()) return std::nullopt;
  return found->second;
}

template <class Value, class Columns>
Status RowReader::read_part_table(Connection& db, std::string_view table, const std::string& what,
                                  std::vector<PartRow<Value>> ItemParts::*list,
                                  Result<Value> (RowReader::*read_one)(const Statement&, const Columns&,
                                                                       std::uint32_t, RepairReport&)) {
  KOLVO_TRY(Statement query, db.prepare("SELECT * FROM " + std::string(table) + " NOT INDEXED"));
  KOLVO_TRY(Column item_id, query.column("item_id"));
  KOLVO_TRY(Column position, query.column("position"));
  KOLVO_TRY(Columns columns, Columns::of(query));
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return ok();
    std::optional<std::size_t> index = owner(query, item_id);
    if (!index) continue;
    std::vector<PartRow<Value>>& rows = parts_[*index].*list;
    KOLVO_TRY_STATUS(budget_->check_per_item(rows.size() + 1, what));
    PartRow<Value> read;
    KOLVO_TRY(read.position, query.integer(position));
    KOLVO_TRY(read.value, (this->*read_one)(query, columns, static_cast<std::uint32_t>(*index), read.notes));
    rows.push_back(std::move(read));
  }
}

Status RowReader::read_item_parts(Connection& db, const std::vector<std::int64_t>& item_ids) {
  item_index_.reserve(item_ids.size());
  for (std::size_t i = 0; i < item_ids.size(); ++i) item_index_.emplace(item_ids[i], i);
  parts_.resize(item_ids.size());
  KOLVO_TRY_STATUS(read_part_table(db, "decal", "decals", &ItemParts::decals, &RowReader::decal));
  KOLVO_TRY_STATUS(read_part_table(db, "mount", "mounts", &ItemParts::mounts, &RowReader::mount));
  KOLVO_TRY(Statement query, db.prepare("SELECT item_id, role, stock FROM item_stock_role NOT INDEXED"));
  KOLVO_TRY(Column item_id, query.column("item_id"));
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return ok();
    std::optional<std::size_t> index = owner(query, item_id);
    if (!index) continue;
    KOLVO_TRY_STATUS(budget_->take_values(1));
    KOLVO_TRY(std::string role, query.text("role"));
    KOLVO_TRY(std::string stock, query.text("stock"));
    parts_[*index].roles.insert_or_assign(std::move(role), std::move(stock));
  }
}

Result<std::vector<StockRow>> read_stock_rows(Connection& db) {
  KOLVO_TRY(Statement query,
            db.prepare("SELECT position, id, name, param_set, retained_set FROM stock ORDER BY position"));
  std::vector<StockRow> stocks;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return stocks;
    StockRow stock;
    KOLVO_TRY(stock.position, query.integer("position"));
    KOLVO_TRY(stock.id, query.text("id"));
    KOLVO_TRY(stock.name, query.text("name"));
    if (stock.position != 0) {
      KOLVO_TRY(stock.own_set, query.integer("param_set"));
      KOLVO_TRY(stock.kept_set, query.integer("retained_set"));
    }
    stocks.push_back(std::move(stock));
  }
}

constexpr std::string_view ITEMS_QUERY =
    "SELECT i.id, i.product, i.quantity, i.param_set, i.retained_set, i.enabled, i.fits_in, i.stacked, "
    "i.fill_finish, i.stock, COALESCE(o.number, '') AS order_number, COALESCE(o.placing, 'auto') AS placing, "
    "COALESCE(o.width, 0) AS width, COALESCE(o.length, 0) AS length FROM item i LEFT JOIN job_order o ON "
    "o.id = i.order_id ORDER BY i.position";

// Rows that others refer to by id must have unique ids, or one reference
// would fan out into many (the file's own keys can be missing from a crafted
// schema).
Status check_unique_ids(Connection& db, std::string_view table, std::string_view what) {
  KOLVO_TRY(Statement query, db.prepare("SELECT id FROM " + std::string(table) +
                                        " GROUP BY id HAVING COUNT(*) > 1 LIMIT 1"));
  KOLVO_TRY(bool repeated, query.step());
  if (repeated) return fail("the design holds two " + std::string(what) + " with one id");
  return ok();
}

Result<ItemRow> read_item_row(const Statement& row, std::uint32_t index) {
  ItemRow read;
  CutListItem& item = read.item;
  KOLVO_TRY(read.id, row.integer("id"));
  KOLVO_TRY(item.product, row.text("product"));
  KOLVO_TRY(std::int64_t quantity, row.integer("quantity"));
  // Below 1 is the repair's to report (the original is kept aside); above the
  // cap the file is refused before anything is sized by it.
  if (quantity >= 1 || quantity < std::numeric_limits<std::int32_t>::min()) {
    Result<std::int32_t> checked = checked_quantity(quantity);
    if (!checked) return fail("item " + std::to_string(index + 1) + ": " + checked.error().message);
  }
  item.quantity = static_cast<std::int32_t>(quantity);
  KOLVO_TRY(read.own_set, row.integer("param_set"));
  KOLVO_TRY(read.kept_set, row.integer("retained_set"));
  KOLVO_TRY(std::int64_t enabled, row.integer("enabled"));
  item.enabled = enabled != 0;
  KOLVO_TRY(std::string order, row.text("order_number"));
  item.order = std::string(unicode::trim_white_space(order));
  KOLVO_TRY(std::string placing, row.text("placing"));
  KOLVO_TRY(double width, row.number("width"));
  KOLVO_TRY(double length, row.number("length"));
  item.placing = placing_from_name(placing, width, length);
  KOLVO_TRY(std::optional<std::int64_t> fits_in, row.optional_integer("fits_in"));
  if (fits_in && *fits_in >= 0) item.fits_in = static_cast<std::size_t>(*fits_in);
  KOLVO_TRY(std::int64_t stacked, row.integer("stacked"));
  item.stacked = stacked != 0;
  KOLVO_TRY(read.finish, row.text("fill_finish"));
  KOLVO_TRY(item.stock, row.optional_text("stock"));
  return read;
}

Result<std::vector<PiecePose>> read_layout(Connection& db, OpenBudget& budget) {
  KOLVO_TRY(Statement query, db.prepare("SELECT piece, board, x, y, rotation FROM layout_piece ORDER BY position"));
  std::vector<PiecePose> layout;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    KOLVO_TRY_STATUS(budget.take_values(1));
    PiecePose pose;
    KOLVO_TRY(std::int64_t board, query.integer("board"));
    pose.board = board < 0 ? 0u
                 : board > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                      : static_cast<std::uint32_t>(board);
    KOLVO_TRY(pose.piece, query.text("piece"));
    KOLVO_TRY(pose.x, query.number("x"));
    KOLVO_TRY(pose.y, query.number("y"));
    KOLVO_TRY(std::int32_t rotation, integer32(query, "rotation"));
    std::int32_t turned = rotation % 360;
    if (turned < 0) turned += 360;
    if (turned % 90 != 0) return fail("rotationDeg must be a multiple of 90, got " + std::to_string(rotation));
    pose.rotation = turned;
    layout.push_back(std::move(pose));
  }
  KOLVO_TRY_STATUS(check_pieces_placed_once(layout));
  return layout;
}

// ---------------------------------------------------------------------------
// Node trees

struct Node {
  std::optional<std::int64_t> parent;
  std::string kind;
  std::optional<std::string> key;
  std::optional<ValueTree> scalar;
};

struct NodeRows {
  std::unordered_map<std::int64_t, Node> nodes;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> children;
  std::vector<std::int64_t> roots;
};

const std::vector<std::int64_t>& children_of(const NodeRows& rows, std::int64_t id) {
  static const std::vector<std::int64_t> none;
  auto found = rows.children.find(id);
  return found == rows.children.end() ? none : found->second;
}

Result<ValueTree> build_value_tree(const NodeRows& rows, std::int64_t id, std::size_t depth) {
  auto found = rows.nodes.find(id);
  if (found == rows.nodes.end()) return ValueTree();
  if (depth > MAX_VALUE_TREE_DEPTH) {
    return fail("a value tree in the design is nested deeper than " + std::to_string(MAX_VALUE_TREE_DEPTH) +
                " levels");
  }
  const Node& node = found->second;
  if (node.kind == "map") {
    ValueTree::Map map;
    for (std::int64_t child : children_of(rows, id)) {
      auto child_node = rows.nodes.find(child);
      if (child_node == rows.nodes.end()) continue;
      KOLVO_TRY(ValueTree tree, build_value_tree(rows, child, depth + 1));
      map.insert_or_assign(child_node->second.key.value_or(std::string()), std::move(tree));
    }
    return ValueTree::map(std::move(map));
  }
  if (node.kind == "list") {
    ValueTree::List list;
    for (std::int64_t child : children_of(rows, id)) {
      KOLVO_TRY(ValueTree tree, build_value_tree(rows, child, depth + 1));
      list.push_back(std::move(tree));
    }
    return ValueTree::list(std::move(list));
  }
  return node.scalar.value_or(ValueTree());
}

Result<std::optional<ValueTree>> node_scalar(const Statement& row, std::string_view kind) {
  if (kind == "map" || kind == "list" || kind == "null") return std::optional<ValueTree>();
  if (kind == "real") {
    KOLVO_TRY(double value, row.number("real_value"));
    return std::optional<ValueTree>(ValueTree::real(value));
  }
  if (kind == "integer") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return std::optional<ValueTree>(ValueTree::integer(value));
  }
  if (kind == "boolean") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return std::optional<ValueTree>(ValueTree::boolean(value != 0));
  }
  KOLVO_TRY(std::string value, row.text("text_value"));
  return std::optional<ValueTree>(ValueTree::text(std::move(value)));
}

}  // namespace

std::optional<std::string> asset_content(const AssetTable& assets, std::string_view key) {
  auto found = assets.find(key);
  if (found == assets.end()) return std::nullopt;
  const AssetFile& file = found->second;
  if (file.type == "font") return std::string(mark::kFontDataUriPrefix) + kolvo::base64_encode(file.bytes);
  if (file.type == "png") return std::string(mark::kPngDataUriPrefix) + kolvo::base64_encode(file.bytes);
  // Markup as stored, byte for byte: artwork in another encoding than UTF-8
  // is the repair's to keep aside, and a save writes it back unchanged.
  return std::string(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
}

Result<AssetTable> read_assets(Connection& db) {
  KOLVO_TRY(Statement query, db.prepare("SELECT key, type, data FROM asset"));
  AssetTable assets;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return assets;
    KOLVO_TRY(std::string key, query.text("key"));
    AssetFile file;
    KOLVO_TRY(file.type, query.text("type"));
    KOLVO_TRY(file.bytes, query.blob("data"));
    assets.insert_or_assign(std::move(key), std::move(file));
  }
}

OrderPlacing placing_from_name(std::string_view name, double width, double length) {
  if (name == "fixed") return OrderPlacing::fixed(width, length);
  if (name == "distribute") return OrderPlacing::distribute();
  return OrderPlacing{};
}

std::optional<FillFinish> fill_finish_from_name(std::string_view name) {
  if (name == "inherit") return FillFinish::Inherit;
  if (name == "fill") return FillFinish::Fill;
  if (name == "outline") return FillFinish::Outline;
  return std::nullopt;
}

namespace {

// An item's decals or mounts in position order, their findings appended to
// the report in that order.
template <class T>
std::vector<T> take_in_order(std::vector<PartRow<T>>& rows, RepairReport& notes) {
  sort_rows(rows, [](const PartRow<T>& row) { return row.position; });
  std::vector<T> values;
  values.reserve(rows.size());
  for (PartRow<T>& row : rows) {
    values.push_back(std::move(row.value));
    notes.insert(notes.end(), std::make_move_iterator(row.notes.begin()), std::make_move_iterator(row.notes.end()));
  }
  return values;
}

}  // namespace

Result<Design> read_design(Connection& db, RepairReport& notes, OpenBudget* budget) {
  OpenBudget own_budget;
  OpenBudget& counts = budget != nullptr ? *budget : own_budget;
  KOLVO_TRY(AssetTable assets, read_assets(db));
  std::size_t asset_bytes = 0;
  for (const auto& [key, file] : assets) asset_bytes += key.size() + file.bytes.size();
  KOLVO_TRY_STATUS(counts.take_bytes(asset_bytes));
  KOLVO_TRY_STATUS(check_unique_ids(db, "item", "items"));
  KOLVO_TRY_STATUS(check_unique_ids(db, "job_order", "orders"));
  RowReader reader(assets, counts, notes);
  Design design;

  // The rows that name sets first, so the sets are read in one pass.
  std::int64_t stock_set = 0;
  std::int64_t retained_stock_set = 0;
  {
    auto query = db.prepare("SELECT stock_set, retained_stock_set FROM design WHERE id = 1");
    if (!query) return fail("the design row is missing");
    auto row = query->step();
    if (!row || !*row) return fail("the design row is missing");
    // Each set the row names, or the sentence saying what it holds instead.
    const auto set_named = [&](int column, std::string_view what) -> Result<std::int64_t> {
      const std::string name = query->column_name(column);
      KOLVO_TRY(StorageClass held, query->storage(name));
      if (held == StorageClass::Null) return fail("the design row names no " + std::string(what));
      if (held != StorageClass::Integer) {
        return fail("the design row's " + std::string(what) + " is " + std::string(storage_class_phrase(held)) +
                    ", not a set's number");
      }
      return query->integer(name);
    };
    KOLVO_TRY(stock_set, set_named(0, "stock set"));
    KOLVO_TRY(retained_stock_set, set_named(1, "set of kept-aside stock values"));
  }
  reader.refer_to_set(stock_set);
  reader.refer_to_set(retained_stock_set);
  KOLVO_TRY(std::vector<StockRow> stocks, read_stock_rows(db));
  for (const StockRow& stock : stocks) {
    if (stock.position == 0) continue;
    reader.refer_to_set(stock.own_set);
    reader.refer_to_set(stock.kept_set);
  }
  std::vector<ItemRow> items;
  {
    KOLVO_TRY(Statement query, db.prepare(ITEMS_QUERY));
    while (true) {
      KOLVO_TRY(bool row, query.step());
      if (!row) break;
      KOLVO_TRY_STATUS(counts.take_items(1));
      KOLVO_TRY(ItemRow item, read_item_row(query, static_cast<std::uint32_t>(items.size())));
      reader.refer_to_set(item.own_set);
      reader.refer_to_set(item.kept_set);
      items.push_back(std::move(item));
    }
  }
  KOLVO_TRY_STATUS(reader.read_sets(db));
  std::vector<std::int64_t> item_ids;
  item_ids.reserve(items.size());
  for (const ItemRow& item : items) item_ids.push_back(item.id);
  KOLVO_TRY_STATUS(reader.read_item_parts(db, item_ids));

  KOLVO_TRY(design.stock.params, reader.take_set(stock_set, std::nullopt));
  KOLVO_TRY(design.stock.retained, reader.take_set(retained_stock_set, std::nullopt));
  design.stock.id = "stock-1";
  for (StockRow& row : stocks) {
    if (row.position == 0) {
      design.stock.id = std::move(row.id);
      design.stock.name = std::move(row.name);
      continue;
    }
    DesignStock stock;
    stock.id = std::move(row.id);
    stock.name = std::move(row.name);
    KOLVO_TRY(stock.params, reader.take_set(row.own_set, std::nullopt));
    KOLVO_TRY(stock.retained, reader.take_set(row.kept_set, std::nullopt));
    design.stocks.push_back(std::move(stock));
  }
  design.items.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    CutListItem& item = items[i].item;
    KOLVO_TRY(item.params, reader.take_set(items[i].own_set, index));
    KOLVO_TRY(item.retained, reader.take_set(items[i].kept_set, index));
    ItemParts& parts = reader.parts(i);
    item.decals = take_in_order(parts.decals, notes);
    item.mounts = take_in_order(parts.mounts, notes);
    item.fill_finish = read_fill_finish(items[i].finish, index, "fill_finish", notes);
    item.stock_roles = std::move(parts.roles);
    design.items.push_back(std::move(item));
  }
  KOLVO_TRY(design.layout, read_layout(db, counts));
  KOLVO_TRY(design.extras, read_extras(db, &counts));
  KOLVO_TRY(design.unreadable, read_unreadable(db, &counts));
  return design;
}

namespace {

// Each node has one parent, so from the roots every node is reached at most
// once; a node whose parents lead back to itself is never reached and would
// be lost silently, so such a file is refused.
Status check_no_cycle(const NodeRows& rows) {
  enum : std::uint8_t { Unseen, OnPath, Done };
  std::unordered_map<std::int64_t, std::uint8_t> state;
  state.reserve(rows.nodes.size());
  std::vector<std::int64_t> path;
  for (const auto& [start, unused] : rows.nodes) {
    path.clear();
    std::optional<std::int64_t> at = start;
    while (at) {
      auto node = rows.nodes.find(*at);
      if (node == rows.nodes.end()) break;  // a missing parent: an orphan, never read
      std::uint8_t& seen = state[*at];
      if (seen == Done) break;
      if (seen == OnPath) return fail("the design's value trees hold a node that is its own ancestor");
      seen = OnPath;
      path.push_back(*at);
      at = node->second.parent;
    }
    for (std::int64_t id : path) state[id] = Done;
  }
  return ok();
}

}  // namespace

Result<std::vector<std::pair<std::optional<std::string>, ValueTree>>> read_node_trees(Connection& db,
                                                                                      std::string_view table,
                                                                                      OpenBudget* budget) {
  if (table != "extra_node" && table != "unreadable_node") return fail("no node table " + std::string(table));
  OpenBudget own_budget;
  OpenBudget& counts = budget != nullptr ? *budget : own_budget;
  KOLVO_TRY(Statement query, db.prepare("SELECT id, parent_id, key, kind, integer_value, real_value, text_value FROM " +
                                        std::string(table) + " ORDER BY position, id"));
  NodeRows rows;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    KOLVO_TRY_STATUS(counts.take_nodes(1));
    KOLVO_TRY(std::int64_t id, query.integer("id"));
    Node node;
    KOLVO_TRY(node.parent, query.optional_integer("parent_id"));
    KOLVO_TRY(node.kind, query.text("kind"));
    KOLVO_TRY(node.key, query.optional_text("key"));
    KOLVO_TRY(node.scalar, node_scalar(query, node.kind));
    std::size_t bytes = node.key ? node.key->size() : 0;
    if (node.scalar) {
      if (const auto* text = std::get_if<std::string>(&node.scalar->value)) bytes += text->size();
    }
    KOLVO_TRY_STATUS(counts.take_bytes(bytes));
    // A repeated id would make its node a child of several parents, and the
    // trees grow exponentially with each repetition.
    const std::optional<std::int64_t> parent = node.parent;
    if (!rows.nodes.emplace(id, std::move(node)).second) {
      return fail("the design's value trees hold node " + std::to_string(id) + " twice");
    }
    if (parent) {
      rows.children[*parent].push_back(id);
    } else {
      rows.roots.push_back(id);
    }
  }
  KOLVO_TRY_STATUS(check_no_cycle(rows));
  std::vector<std::pair<std::optional<std::string>, ValueTree>> trees;
  for (std::int64_t root : rows.roots) {
    KOLVO_TRY(ValueTree tree, build_value_tree(rows, root, 1));
    trees.emplace_back(rows.nodes.at(root).key, std::move(tree));
  }
  return trees;
}

Result<OrderedMap<ValueTree>> read_extras(Connection& db, OpenBudget* budget) {
  KOLVO_TRY(auto trees, read_node_trees(db, "extra_node", budget));
  OrderedMap<ValueTree> extras;
  for (auto& [key, tree] : trees) {
    if (tree.is_null()) continue;
    extras.insert_or_assign(key.value_or(std::string()), std::move(tree));
  }
  return extras;
}

Result<std::vector<ValueTree>> read_unreadable(Connection& db, OpenBudget* budget) {
  KOLVO_TRY(auto trees, read_node_trees(db, "unreadable_node", budget));
  std::vector<ValueTree> unreadable;
  unreadable.reserve(trees.size());
  for (auto& [key, tree] : trees) unreadable.push_back(std::move(tree));
  return unreadable;
}

}  // namespace kolvo::design::store
