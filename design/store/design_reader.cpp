#include "design/store/design_reader.h"

#include <limits>
#include <unordered_map>

#include "base/unicode.h"
#include "design/document/item_quantity.h"
#include "design/document/value_tree_depth.h"
#include "design/store/layout_pieces.h"
#include "design/store/open_budget.h"

namespace kolvo::design::store {

namespace {

// The two kinds of finding a read adds.
constexpr IssueKind MISSING_FILE = IssueKind::MISSING_REFERENCE;
constexpr IssueKind UNREADABLE_PLACEMENT = IssueKind::INVALID_DECAL;

Result<std::int32_t> integer32(const Statement& row, std::string_view column) {
  KOLVO_TRY(std::int64_t value, row.integer(column));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return fail("Column " + std::string(column) + " holds an integer beyond 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

// A `param` or `param_element` row's value by its kind; unknown kinds are texts.
Result<ParamValue> read_scalar_value(const Statement& row, std::string_view kind) {
  if (kind == "real") {
    KOLVO_TRY(double value, row.number("real_value"));
    return ParamValue(value);
  }
  if (kind == "integer") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return ParamValue(static_cast<double>(value));
  }
  if (kind == "boolean") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return ParamValue(value != 0 ? "yes" : "no");
  }
  KOLVO_TRY(std::string value, row.text("text_value"));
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

Result<Placement> read_placement(const Statement& row, std::string_view part, std::uint32_t item_index,
                                 RepairReport& notes) {
  KOLVO_TRY(std::optional<std::string> placement, row.optional_text("placement"));
  if (!placement) return Placement{};
  KOLVO_TRY(std::string anchor_text, row.text("anchor"));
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
  KOLVO_TRY(read.placement_margin, row.number("placement_margin"));
  KOLVO_TRY(read.offset_x, row.number("offset_x"));
  KOLVO_TRY(read.offset_y, row.number("offset_y"));
  return read;
}

// Every statement of one read, prepared once, and the rows that items,
// stocks and decals can share (parameter sets, embedded files), read once.
// Each reference still charges the budget for what it copies, so a row named
// by many items cannot grow the open past its limits.
class RowReader {
 public:
  static Result<RowReader> prepare(Connection& db, const AssetTable& assets, OpenBudget& budget,
                                   RepairReport& notes) {
    RowReader reader(assets, budget, notes);
    KOLVO_TRY(reader.params_, db.prepare("SELECT key, kind, integer_value, real_value, text_value, asset_key FROM "
                                         "param WHERE set_id = ?1 ORDER BY position"));
    KOLVO_TRY(reader.elements_, db.prepare("SELECT kind, integer_value, real_value, text_value FROM param_element "
                                           "WHERE set_id = ?1 AND key = ?2 ORDER BY position"));
    KOLVO_TRY(reader.decals_, db.prepare("SELECT * FROM decal WHERE item_id = ?1 ORDER BY position"));
    KOLVO_TRY(reader.mounts_, db.prepare("SELECT * FROM mount WHERE item_id = ?1 ORDER BY position"));
    KOLVO_TRY(reader.roles_, db.prepare("SELECT role, stock FROM item_stock_role WHERE item_id = ?1"));
    return reader;
  }

  Result<ParamSet> param_set(std::int64_t set_id, NotePlace place);
  Result<std::vector<Decal>> decals(std::int64_t item_row, std::uint32_t item_index);
  Result<std::vector<Mount>> mounts(std::int64_t item_row, std::uint32_t item_index);
  Result<std::map<std::string, std::string>> stock_roles(std::int64_t item_row);
  Result<DesignStock> stock_row(const Statement& row);
  Result<CutListItem> item(const Statement& row, std::uint32_t index);

 private:
  struct SetRows {
    ParamSet set;
    std::vector<std::string> missing;  // keys whose embedded file is missing
    std::size_t values = 0;
    std::size_t bytes = 0;
  };

  RowReader(const AssetTable& assets, OpenBudget& budget, RepairReport& notes)
      : assets_(&assets), budget_(&budget), notes_(&notes) {}

  Result<SetRows> read_set(std::int64_t set_id);
  Result<ParamValue> read_list(std::int64_t set_id, std::string_view key, std::size_t& values);
  // The embedded file's content as a value holds it, made once per file.
  const std::string* content(const std::string& key);
  Result<std::string> text_or_asset(const Statement& row, std::string_view text_column,
                                    std::string_view asset_column, std::string_view part, std::uint32_t item_index);

  const AssetTable* assets_;
  OpenBudget* budget_;
  RepairReport* notes_;
  std::optional<Statement> params_;
  std::optional<Statement> elements_;
  std::optional<Statement> decals_;
  std::optional<Statement> mounts_;
  std::optional<Statement> roles_;
  std::unordered_map<std::int64_t, SetRows> sets_;
  std::unordered_map<std::string, std::optional<std::string>> contents_;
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

Result<ParamValue> RowReader::read_list(std::int64_t set_id, std::string_view key, std::size_t& values) {
  KOLVO_TRY_STATUS(elements_->reset());
  KOLVO_TRY_STATUS(elements_->bind(1, set_id));
  KOLVO_TRY_STATUS(elements_->bind(2, key));
  ParamValue::List entries;
  while (true) {
    KOLVO_TRY(bool row, elements_->step());
    if (!row) break;
    KOLVO_TRY(std::string kind, elements_->text("kind"));
    KOLVO_TRY(ParamValue entry, read_scalar_value(*elements_, kind));
    entries.push_back(std::move(entry));
    ++values;
    if (values > budget_->limits().values) return fail("the design holds more than " +
                                                       std::to_string(budget_->limits().values) + " parameter values");
  }
  return ParamValue(std::move(entries));
}

Result<RowReader::SetRows> RowReader::read_set(std::int64_t set_id) {
  KOLVO_TRY_STATUS(params_->reset());
  KOLVO_TRY_STATUS(params_->bind(1, set_id));
  SetRows rows;
  // Keys that are lists, read after this statement is done with its rows.
  std::vector<std::string> lists;
  while (true) {
    KOLVO_TRY(bool row, params_->step());
    if (!row) break;
    KOLVO_TRY(std::string key, params_->text("key"));
    KOLVO_TRY(std::string kind, params_->text("kind"));
    ++rows.values;
    if (rows.values > budget_->limits().values) return fail("the design holds more than " +
                                                           std::to_string(budget_->limits().values) + " parameter values");
    if (kind == "list") {
      rows.set.insert_or_assign(key, ParamValue(ParamValue::List{}));
      lists.push_back(std::move(key));
    } else if (kind == "asset") {
      KOLVO_TRY(std::string asset_key, params_->text("asset_key"));
      if (const std::string* found = content(asset_key)) {
        rows.set.insert_or_assign(std::move(key), ParamValue(*found));
      } else {
        rows.missing.push_back(std::move(key));
      }
    } else {
      KOLVO_TRY(ParamValue value, read_scalar_value(*params_, kind));
      rows.set.insert_or_assign(std::move(key), std::move(value));
    }
  }
  for (const std::string& key : lists) {
    KOLVO_TRY(ParamValue list, read_list(set_id, key, rows.values));
    rows.set.insert_or_assign(key, std::move(list));
  }
  for (const auto& [key, value] : rows.set) rows.bytes += key.size() + text_bytes(value);
  return rows;
}

Result<ParamSet> RowReader::param_set(std::int64_t set_id, NotePlace place) {
  auto found = sets_.find(set_id);
  if (found == sets_.end()) {
    KOLVO_TRY(SetRows rows, read_set(set_id));
    found = sets_.emplace(set_id, std::move(rows)).first;
  }
  const SetRows& rows = found->second;
  KOLVO_TRY_STATUS(budget_->take_values(rows.values));
  KOLVO_TRY_STATUS(budget_->take_bytes(rows.bytes));
  for (const std::string& key : rows.missing) {
    push_repair_issue(*notes_, MISSING_FILE, place, key, key + "'s embedded file is missing; reset to its default");
  }
  return rows.set;
}

// The payload or font of a decal row: the embedded file's content, or the
// inline text (empty when that is null too).
Result<std::string> RowReader::text_or_asset(const Statement& row, std::string_view text_column,
                                             std::string_view asset_column, std::string_view part,
                                             std::uint32_t item_index) {
  KOLVO_TRY(std::optional<std::string> key, row.optional_text(asset_column));
  if (key) {
    if (const std::string* found = content(*key)) {
      KOLVO_TRY_STATUS(budget_->take_bytes(found->size()));
      return *found;
    }
    push_repair_issue(*notes_, MISSING_FILE, item_index, part, "the decal's embedded file " + *key + " is missing");
    return "asset:" + *key;
  }
  KOLVO_TRY(std::optional<std::string> text, row.optional_text(text_column));
  if (text) KOLVO_TRY_STATUS(budget_->take_bytes(text->size()));
  return text.value_or(std::string());
}

Result<std::vector<Decal>> RowReader::decals(std::int64_t item_row, std::uint32_t item_index) {
  Statement& query = *decals_;
  KOLVO_TRY_STATUS(query.reset());
  KOLVO_TRY_STATUS(query.bind(1, item_row));
  std::vector<Decal> decals;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return decals;
    KOLVO_TRY_STATUS(budget_->check_per_item(decals.size() + 1, "decals"));
    KOLVO_TRY(std::string part, query.text("part"));
    KOLVO_TRY(std::string payload, text_or_asset(query, "payload_text", "payload_asset", part, item_index));
    KOLVO_TRY(std::string font, text_or_asset(query, "font_text", "font_asset", part, item_index));
    KOLVO_TRY(std::string kind, query.text("kind"));
    KOLVO_TRY(double x, query.number("x"));
    KOLVO_TRY(double y, query.number("y"));
    KOLVO_TRY(double width, query.number("width"));
    KOLVO_TRY(double height, query.number("height"));
    KOLVO_TRY(std::int32_t turns, integer32(query, "quarter_turns"));
    KOLVO_TRY(std::string block, query.text("block"));
    Decal decal = Decal::create(part, kind, payload, x, y, width, height, turns, block).with_font(font);
    KOLVO_TRY(decal.placement, read_placement(query, part, item_index, *notes_));
    KOLVO_TRY(decal.qr_level, query.text("qr_level"));
    KOLVO_TRY(decal.qr_encoding, query.text("qr_encoding"));
    KOLVO_TRY(std::string align, query.text("text_align"));
    if (std::optional<TextAlign> known = parse_text_align(align)) {
      decal.text_align = *known;
    } else {
      decal.text_align = TextAlign::Centre;
      push_repair_issue(*notes_, IssueKind::INVALID_DECAL, item_index, part,
                        "unknown text align " + align + "; centred instead");
    }
    KOLVO_TRY(decal.line_spacing, query.number("line_spacing"));
    KOLVO_TRY(decal.pitch, query.number("pitch"));
    KOLVO_TRY(std::string face, query.text("face"));
    decal.face = face == "back" ? Face::Back : Face::Front;
    if (face != "back" && face != "front") {
      push_repair_issue(*notes_, IssueKind::INVALID_DECAL, item_index, part,
                        "unknown face " + face + "; on the front instead");
    }
    KOLVO_TRY(std::string finish, query.text("fill_finish"));
    decal.fill_finish = read_fill_finish(finish, item_index, part, *notes_);
    decals.push_back(std::move(decal));
  }
}

Result<std::vector<Mount>> RowReader::mounts(std::int64_t item_row, std::uint32_t item_index) {
  Statement& query = *mounts_;
  KOLVO_TRY_STATUS(query.reset());
  KOLVO_TRY_STATUS(query.bind(1, item_row));
  std::vector<Mount> mounts;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return mounts;
    KOLVO_TRY_STATUS(budget_->check_per_item(mounts.size() + 1, "mounts"));
    Mount mount;
    KOLVO_TRY(mount.part, query.text("part"));
    KOLVO_TRY(mount.placement, read_placement(query, mount.part, item_index, *notes_));
    KOLVO_TRY(mount.x, query.number("x"));
    KOLVO_TRY(mount.y, query.number("y"));
    KOLVO_TRY(mount.diameter, query.number("diameter"));
    KOLVO_TRY(mount.length, query.number("length"));
    KOLVO_TRY(mount.angle, query.number("angle"));
    mounts.push_back(std::move(mount));
  }
}

Result<std::map<std::string, std::string>> RowReader::stock_roles(std::int64_t item_row) {
  Statement& query = *roles_;
  KOLVO_TRY_STATUS(query.reset());
  KOLVO_TRY_STATUS(query.bind(1, item_row));
  std::map<std::string, std::string> roles;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return roles;
    KOLVO_TRY_STATUS(budget_->take_values(1));
    KOLVO_TRY(std::string role, query.text("role"));
    KOLVO_TRY(std::string stock, query.text("stock"));
    roles.insert_or_assign(std::move(role), std::move(stock));
  }
}

Result<DesignStock> RowReader::stock_row(const Statement& row) {
  DesignStock stock;
  KOLVO_TRY(stock.id, row.text("id"));
  KOLVO_TRY(stock.name, row.text("name"));
  KOLVO_TRY(std::int64_t own, row.integer("param_set"));
  KOLVO_TRY(stock.params, param_set(own, std::nullopt));
  KOLVO_TRY(std::int64_t kept, row.integer("retained_set"));
  KOLVO_TRY(stock.retained, param_set(kept, std::nullopt));
  return stock;
}

Status read_stocks(Connection& db, RowReader& reader, Design& design) {
  design.stock.id = "stock-1";
  design.stock.name.clear();
  KOLVO_TRY(Statement query,
            db.prepare("SELECT position, id, name, param_set, retained_set FROM stock ORDER BY position"));
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) return ok();
    KOLVO_TRY(std::int64_t position, query.integer("position"));
    if (position == 0) {
      KOLVO_TRY(design.stock.id, query.text("id"));
      KOLVO_TRY(design.stock.name, query.text("name"));
      continue;
    }
    KOLVO_TRY(DesignStock stock, reader.stock_row(query));
    design.stocks.push_back(std::move(stock));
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

Result<CutListItem> RowReader::item(const Statement& row, std::uint32_t index) {
  CutListItem item;
  KOLVO_TRY(std::int64_t id, row.integer("id"));
  KOLVO_TRY(item.product, row.text("product"));
  KOLVO_TRY(std::int64_t quantity, row.integer("quantity"));
  // Below 1 is the repair's to report (the original is kept aside); above the
  // cap the file is refused before anything is sized by it.
  if (quantity >= 1 || quantity < std::numeric_limits<std::int32_t>::min()) {
    Result<std::int32_t> checked = checked_quantity(quantity);
    if (!checked) return fail("item " + std::to_string(index + 1) + ": " + checked.error().message);
  }
  item.quantity = static_cast<std::int32_t>(quantity);
  KOLVO_TRY(std::int64_t own, row.integer("param_set"));
  KOLVO_TRY(item.params, param_set(own, index));
  KOLVO_TRY(std::int64_t kept, row.integer("retained_set"));
  KOLVO_TRY(item.retained, param_set(kept, index));
  KOLVO_TRY(item.decals, decals(id, index));
  KOLVO_TRY(std::int64_t enabled, row.integer("enabled"));
  item.enabled = enabled != 0;
  KOLVO_TRY(item.mounts, mounts(id, index));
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
  KOLVO_TRY(std::string finish, row.text("fill_finish"));
  item.fill_finish = read_fill_finish(finish, index, "fill_finish", *notes_);
  KOLVO_TRY(item.stock, row.optional_text("stock"));
  KOLVO_TRY(item.stock_roles, stock_roles(id));
  return item;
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
  if (file.type == "font") return std::string(mark::kFontDataUriPrefix) + mark::base64_encode(file.bytes);
  if (file.type == "png") return std::string(mark::kPngDataUriPrefix) + mark::base64_encode(file.bytes);
  std::string_view raw(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  return unicode::lossy_utf8(raw);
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

Result<Design> read_design(Connection& db, RepairReport& notes, OpenBudget* budget) {
  OpenBudget own_budget;
  OpenBudget& counts = budget != nullptr ? *budget : own_budget;
  KOLVO_TRY(AssetTable assets, read_assets(db));
  std::size_t asset_bytes = 0;
  for (const auto& [key, file] : assets) asset_bytes += key.size() + file.bytes.size();
  KOLVO_TRY_STATUS(counts.take_bytes(asset_bytes));
  KOLVO_TRY_STATUS(check_unique_ids(db, "item", "items"));
  KOLVO_TRY_STATUS(check_unique_ids(db, "job_order", "orders"));
  KOLVO_TRY(RowReader reader, RowReader::prepare(db, assets, counts, notes));
  Design design;

  std::int64_t stock_set = 0;
  std::int64_t retained_stock_set = 0;
  {
    // Any failure here, a missing row included, is the same sentence.
    auto query = db.prepare("SELECT stock_set, retained_stock_set FROM design WHERE id = 1");
    if (!query) return fail("the design row is missing");
    auto row = query->step();
    if (!row || !*row) return fail("the design row is missing");
    auto first = query->integer(query->column_name(0));
    auto second = query->integer(query->column_name(1));
    if (!first || !second) return fail("the design row is missing");
    stock_set = *first;
    retained_stock_set = *second;
  }
  KOLVO_TRY(design.stock.params, reader.param_set(stock_set, std::nullopt));
  KOLVO_TRY(design.stock.retained, reader.param_set(retained_stock_set, std::nullopt));
  KOLVO_TRY_STATUS(read_stocks(db, reader, design));

  KOLVO_TRY(Statement items, db.prepare(ITEMS_QUERY));
  while (true) {
    KOLVO_TRY(bool row, items.step());
    if (!row) break;
    KOLVO_TRY_STATUS(counts.take_items(1));
    KOLVO_TRY(CutListItem item, reader.item(items, static_cast<std::uint32_t>(design.items.size())));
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
