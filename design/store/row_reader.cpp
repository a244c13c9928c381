// The row reader's passes: parameter sets with their list entries and
// embedded files, and the decals, mounts and stock roles of items.
#include "design/store/row_reader.h"

#include <tuple>

namespace kolvo::design::store {

namespace {

// The two kinds of finding a read adds.
constexpr IssueKind MISSING_FILE = IssueKind::MISSING_REFERENCE;
// Mounts share this kind, since their placements go through `read_placement` as well.
constexpr IssueKind UNREADABLE_PLACEMENT = IssueKind::INVALID_DECAL;

// The value columns of a `param` or `param_element` query.
struct ValueColumns {
  // Looked up once per query, before its step loop, so that the rows are read by column and not by
  // name.
  Column integer;
  Column real;
  Column text;

  // Fails when the query lacks one of the three. `asset_key` is not among them, because the
  // `param_element` query does not select it.
  static Result<ValueColumns> of(const Statement& query) {
    ValueColumns columns;
    KOLVO_TRY(columns.integer, query.column("integer_value"));
    KOLVO_TRY(columns.real, query.column("real_value"));
    KOLVO_TRY(columns.text, query.column("text_value"));
    return columns;
  }
};

// A `param` or `param_element` row's value by its kind; unknown kinds are texts.
Result<document::ParamValue> read_scalar_value(const Statement& row, std::string_view kind, const ValueColumns& columns) {
  if (kind == "real") {
    KOLVO_TRY(double value, row.number(columns.real));
    return document::ParamValue(value);
  }
  if (kind == "integer") {
    KOLVO_TRY(std::int64_t value, row.integer(columns.integer));
    return document::ParamValue(static_cast<double>(value));
  }
  // Booleans sit in the integer column; any value but 0 reads as "yes", the same texts that
  // `yaml_scalar_param_value` gives.
  if (kind == "boolean") {
    KOLVO_TRY(std::int64_t value, row.integer(columns.integer));
    return document::ParamValue(value != 0 ? "yes" : "no");
  }
  // `read_sets` branches off the "asset" and "list" kinds of `param` rows before calling, but not
  // those of `param_element` rows, which are read here as texts.
  KOLVO_TRY(std::string value, row.text(columns.text));
  return document::ParamValue(std::move(value));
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

// A null placement gives the default one without a finding, and the other columns are then not
// read. A spot or anchor that does not parse gives the default too, with a finding, so one bad
// name costs the item its placement but does not fail the open. The margin and offsets are taken
// just when both names are known.
Result<document::Placement> read_placement(const Statement& row, const PlacementColumns& columns, std::string_view part,
                                 std::uint32_t item_index, RepairReport& notes) {
  KOLVO_TRY(std::optional<std::string> placement, row.optional_text(columns.placement));
  if (!placement) return document::Placement{};
  KOLVO_TRY(std::string_view anchor_text, row.text_view(columns.anchor));
  std::optional<document::PlacementSpot> spot = document::parse_placement(*placement);
  std::optional<document::Anchor> anchor = document::parse_anchor_point(anchor_text);
  if (!spot || !anchor) {
    push_repair_issue(notes, UNREADABLE_PLACEMENT, item_index, part,
                      "unknown placement " + *placement + "; placed at its saved x/y instead");
    return document::Placement{};
  }
  document::Placement read;
  read.spot = spot;
  read.anchor = *anchor;
  KOLVO_TRY(read.placement_margin, row.number(columns.margin));
  KOLVO_TRY(read.offset_x, row.number(columns.offset_x));
  KOLVO_TRY(read.offset_y, row.number(columns.offset_y));
  return read;
}

// The bytes a value adds to its set's charge. Numbers count as 0 and lists add up their entries:
// "ab", "cde" and 4.0 in one list make 5.
std::size_t text_bytes(const document::ParamValue& value) {
  if (const std::string* text = value.text_if()) return text->size();
  std::size_t total = 0;
  if (const document::ParamValue::List* list = value.list_if()) {
    for (const document::ParamValue& entry : *list) total += text_bytes(entry);
  }
  return total;
}

}  // namespace

// Both limits are themselves accepted: 2147483647 passes and 2147483648 fails. The failure is an
// error for the caller, not a finding, so nothing is cut down to fit without notice.
Result<std::int32_t> integer32(const Statement& row, Column column) {
  KOLVO_TRY(std::int64_t value, row.integer(column));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return fail("Column " + std::string(column.name) + " holds an integer beyond 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

// Looks the name up on each call; a loop over many rows does better to resolve the column once and
// use the overload above.
Result<std::int32_t> integer32(const Statement& row, std::string_view name) {
  KOLVO_TRY(Column column, row.column(name));
  return integer32(row, column);
}

// An unknown name leaves a finding and falls back to `Inherit`, so the part that carries it is
// still read.
document::FillFinish read_fill_finish(const std::string& name, std::uint32_t item_index, std::string_view part,
                            RepairReport& notes) {
  if (std::optional<document::FillFinish> known = fill_finish_from_name(name)) return *known;
  push_repair_issue(notes, IssueKind::INVALID_VALUE, item_index, part,
                    "unknown fill finish " + name + "; inherited instead");
  return document::FillFinish::Inherit;
}

// The first request for a key loads the file and later ones reuse the cached result, a missing
// file included, so it is not searched for again. Null means missing. The pointer leads into the
// cache, so callers copy the text and must not move from it: another row may name the same file.
const std::string* RowReader::content(const std::string& key) {
  auto found = contents_.find(key);
  if (found == contents_.end()) found = contents_.emplace(key, asset_content(*assets_, key)).first;
  return found->second ? &*found->second : nullptr;
}

// The values the file stores for the sets it names: a design holding more
// than an open may build is refused before its sets are built (each set is
// named at least once, so such an open would pass the limit anyway).
Status RowReader::count_stored_value() {
  // Counts before comparing: with a limit of 1000 the 1000th value passes and the 1001st fails.
  // List entries and `param` rows share the counter, so a list of three entries takes four.
  if (++stored_values_ > budget_->limits().values) {
    return fail("the design holds more than " + std::to_string(budget_->limits().values) + " parameter values");
  }
  return ok();
}

namespace {

// A `param` row of a set the design names, before its set is built.
struct ParamRow {
  std::int64_t set = 0;
  std::int64_t position = 0;
  std::string key;
  // Tells which field below is filled. A `List` row fills neither: its entries are the
  // `ElementRow`s with the same set and key.
  enum class Form : std::uint8_t { Scalar, List, Asset } form = Form::Scalar;
  document::ParamValue value;       // a scalar's
  std::string asset_key;  // an embedded file's
};

// A `param_element` row of such a set.
struct ElementRow {
  std::int64_t set = 0;
  std::string key;
  std::int64_t position = 0;
  document::ParamValue value;
};

}  // namespace

// Fills the sets already registered in `sets_`, which must therefore name the wanted ids before
// this runs. List entries are gathered and sorted first, because building a set from its `param`
// rows looks them up. The result waits in `sets_` for `take_set`, with its value count, its bytes
// and the keys whose files are missing.
Status RowReader::read_sets(Connection& db) {
  std::vector<ElementRow> elements;
  {
    // NOT INDEXED keeps SQLite from going through an index: the table is walked once, in no order
    // this code relies on, and the sort after the loop supplies the order.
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
      // Rows without an integer set id, or of a set the design does not name, are passed over
      // before counting, so they use up none of the limit.
      if (!set || !sets_.contains(*set)) continue;
      // Counted before the row's texts are copied, so a design beyond the limit stops without
      // holding them.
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
  // Puts the entries of one list side by side in position order; the binary search in
  // `list_entries` depends on exactly this order of set, then key.
  sort_rows(elements, [](const ElementRow& row) { return std::tie(row.set, row.key, row.position); });
  // A list's entries are copied for each row naming the list, so a set
  // that names one list many times (a crafted file without the table's key)
  // is stopped at the limit, not after a square of copies.
  const std::size_t limit = budget_->limits().values;
  // `values` is the running count of the set being built, which already includes the list's own
  // row, and it grows with each entry copied. A list row without entries gives an empty list.
  const auto list_entries = [&](std::int64_t set, const std::string& key, std::size_t& values) -> Result<document::ParamValue> {
    // Compares set and key but not position, so the search lands on a list's first entry. With
    // entries (1, "a", 0), (1, "a", 1) and (1, "b", 0), the probe (1, "a") starts at the first and
    // the loop stops at the third.
    const auto before = [](const ElementRow& row, const std::pair<std::int64_t, const std::string&>& probe) {
      return row.set != probe.first ? row.set < probe.first : row.key < probe.second;
    };
    // Holds a reference to the key, so the key must stay unmoved until the search is over.
    const std::pair<std::int64_t, const std::string&> probe(set, key);
    document::ParamValue::List entries;
    for (auto at = std::lower_bound(elements.begin(), elements.end(), probe, before);
         at != elements.end() && at->set == set && at->key == key; ++at) {
      if (++values > limit) return fail("the design holds more than " + std::to_string(limit) + " parameter values");
      entries.push_back(at->value);
    }
    return document::ParamValue(std::move(entries));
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
      // Asset and list rows leave their value columns unread; a list's content comes from
      // `param_element`.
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
  // Brings each set's rows together in position order. Where a key occurs twice in a set, the
  // assignments below let the later position win.
  sort_rows(params, [](const ParamRow& row) { return std::pair(row.set, row.position); });
  SetRows* rows = nullptr;
  for (std::size_t i = 0; i < params.size(); ++i) {
    ParamRow& param = params[i];
    // Rows of one set are adjacent after the sort, so the set is looked up when the id changes and
    // reused in between. `at` finds it, because rows of other sets were dropped while reading.
    if (i == 0 || params[i - 1].set != param.set) rows = &sets_.at(param.set);
    ++rows->values;
    if (param.form == ParamRow::Form::List) {
      // The key is moved into the set on the next line, not here, because the search still reads
      // it.
      KOLVO_TRY(document::ParamValue list, list_entries(param.set, param.key, rows->values));
      rows->set.insert_or_assign(std::move(param.key), std::move(list));
    } else if (param.form == ParamRow::Form::Asset) {
      if (const std::string* found = content(param.asset_key)) {
        rows->set.insert_or_assign(std::move(param.key), document::ParamValue(*found));
      } else {
        // The key stays out of the set and is noted for later: the finding needs the place that
        // uses the set, which `take_set` is given.
        rows->missing.push_back(std::move(param.key));
      }
    } else {
      rows->set.insert_or_assign(std::move(param.key), std::move(param.value));
    }
  }
  // Sizes are summed once the sets are complete, so that each reference is charged the same. The
  // key "label" with the text "oak" makes 8 bytes; a number under the same key makes 5.
  for (auto& [id, set] : sets_) {
    for (const auto& [key, value] : set.set) set.bytes += key.size() + text_bytes(value);
    // Each reference reports a missing file with its key, twice over.
    for (const std::string& key : set.missing) set.bytes += 2 * key.size();
  }
  return ok();
}

// Hands out a set for one reference. Call it after `read_sets`, and no more often than the set's
// `references` counts, since the last call moves the content out.
Result<document::ParamSet> RowReader::take_set(std::int64_t set_id, NotePlace place) {
  auto found = sets_.find(set_id);
  if (found == sets_.end()) return fail("parameter set " + std::to_string(set_id) + " was taken but never read");
  SetRows& rows = found->second;
  // The full price is charged at each reference and before any copy: a set of 10 values used in 3
  // places costs 30, as the design will hold it three times.
  KOLVO_TRY_STATUS(budget_->take_values(rows.values));
  KOLVO_TRY_STATUS(budget_->take_bytes(rows.bytes));
  // Repeated for each reference, so every place using the set gets its own finding.
  for (const std::string& key : rows.missing) {
    push_repair_issue(*notes_, MISSING_FILE, place, key, key + "'s embedded file is missing; reset to its default");
  }
  // With three references the first two calls copy and the third moves, which saves one copy of a
  // possibly large set.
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
  // The embedded file goes before the inline text when a row has both. Either text is charged to
  // the general byte budget and to the one for decals before it is returned.
  if (row.storage(asset_column) != StorageClass::Null) {
    KOLVO_TRY(std::string key, row.text(asset_column));
    if (const std::string* found = content(key)) {
      KOLVO_TRY_STATUS(budget_->take_bytes(found->size()));
      KOLVO_TRY_STATUS(budget_->take_decal_bytes(found->size()));
      return *found;
    }
    push_repair_issue(notes, MISSING_FILE, item_index, part, "the decal's embedded file " + key + " is missing");
    // The decal is kept with its key in view: a missing file under the key "logo" gives
    // "asset:logo". This short text is not charged.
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
    // The query selects every column, so they are matched by name: their order in the table does
    // not matter and further ones are ignored. The pointers lead into the local `c` and are used
    // up before it is returned.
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
    // Last, as these columns are shared with mounts and have a lookup of their own.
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
    // Stops at the first column the table lacks, which fails the open before any mount row is
    // read.
    for (const auto& [column, name] : named) {
      KOLVO_TRY(*column, query.column(name));
    }
    KOLVO_TRY(c.placement, PlacementColumns::of(query));
    return c;
  }
};

// Builds one decal. A column that cannot be read fails the open, while an unknown placement,
// alignment, face or finish is replaced by a default and reported in `notes`, the row's own
// report.
Result<document::Decal> RowReader::decal(const Statement& query, const DecalColumns& c, std::uint32_t item_index,
                               RepairReport& notes) {
  document::Decal decal;
  KOLVO_TRY(decal.part, query.text(c.part));
  // The findings below name the part, so it has to be read before everything else.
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
  if (std::optional<document::TextAlign> known = document::parse_text_align(align)) {
    decal.text_align = *known;
  } else {
    decal.text_align = document::TextAlign::Centre;
    push_repair_issue(notes, IssueKind::INVALID_DECAL, item_index, part,
                      "unknown text align " + std::string(align) + "; centred instead");
  }
  KOLVO_TRY(decal.line_spacing, query.number(c.line_spacing));
  KOLVO_TRY(decal.pitch, query.number(c.pitch));
  KOLVO_TRY(std::string_view face, query.text_view(c.face));
  // Whatever is not "back" goes to the front; the test after it just separates a stored "front"
  // from an unknown name, which needs a finding.
  decal.face = face == "back" ? document::Face::Back : document::Face::Front;
  if (face != "back" && face != "front") {
    push_repair_issue(notes, IssueKind::INVALID_DECAL, item_index, part,
                      "unknown face " + std::string(face) + "; on the front instead");
  }
  KOLVO_TRY(std::string finish, query.text(c.fill_finish));
  decal.fill_finish = read_fill_finish(finish, item_index, part, notes);
  return decal;
}

// The part comes first here as well, because `read_placement` puts it in its finding.
Result<document::Mount> RowReader::mount(const Statement& query, const MountColumns& c, std::uint32_t item_index,
                               RepairReport& notes) {
  document::Mount mount;
  KOLVO_TRY(mount.part, query.text(c.part));
  KOLVO_TRY(mount.placement, read_placement(query, c.placement, mount.part, item_index, notes));
  KOLVO_TRY(mount.x, query.number(c.x));
  KOLVO_TRY(mount.y, query.number(c.y));
  KOLVO_TRY(mount.diameter, query.number(c.diameter));
  KOLVO_TRY(mount.length, query.number(c.length));
  KOLVO_TRY(mount.angle, query.number(c.angle));
  return mount;
}

// Gives the item's index in the list passed to `read_item_parts`. A row whose id is not an integer
// or belongs to no listed item has no owner, and the callers skip it without a finding.
std::optional<std::size_t> RowReader::owner(const Statement& row, Column item_id) const {
  std::optional<std::int64_t> id = row.integer_if(item_id);
  if (!id) return std::nullopt;
  auto found = item_index_.find(*id);
  if (found == item_index_.end()) return std::nullopt;
  return found->second;
}

// One scan for both decals and mounts: `list` picks the vector within the item's parts, `read_one`
// the method that builds a value, and `Columns` the lookup done before the loop. Rows are appended
// in scan order, each with its position and its own findings.
template <class Value, class Columns>
Status RowReader::read_part_table(Connection& db, std::string_view table, const std::string& what,
                                  std::vector<PartRow<Value>> ItemParts::*list,
                                  Result<Value> (RowReader::*read_one)(const Statement&, const Columns&,
                                                                       std::uint32_t, RepairReport&)) {
  // The name is joined into the SQL because a table cannot be a bound parameter; it must stay a
  // fixed name from the code.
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
    // Checks the count the item would have with this row, before the row's payload is copied.
    KOLVO_TRY_STATUS(budget_->check_per_item(rows.size() + 1, what));
    PartRow<Value> read;
    KOLVO_TRY(read.position, query.integer(position));
    KOLVO_TRY(read.value, (this->*read_one)(query, columns, static_cast<std::uint32_t>(*index), read.notes));
    rows.push_back(std::move(read));
  }
}

// Sorts the part rows of the whole design to their items in three table scans instead of queries
// per item. With the ids 40 and 7, a row of item 7 goes to `parts_[1]`.
Status RowReader::read_item_parts(Connection& db, const std::vector<std::int64_t>& item_ids) {
  item_index_.reserve(item_ids.size());
  // Has to come before the scans, since `owner` searches this map. An id listed twice keeps its
  // first index.
  for (std::size_t i = 0; i < item_ids.size(); ++i) item_index_.emplace(item_ids[i], i);
  // Gives each index that `owner` can return its place in `parts_`, including items without any
  // part rows.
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
    // Each role is charged as one value, so roles count towards the same budget as parameters.
    KOLVO_TRY_STATUS(budget_->take_values(1));
    KOLVO_TRY(std::string role, query.text("role"));
    KOLVO_TRY(std::string stock, query.text("stock"));
    // A role stored twice for an item keeps the stock of the row scanned last.
    parts_[*index].roles.insert_or_assign(std::move(role), std::move(stock));
  }
}

}  // namespace kolvo::design::store
