/*
 * Builds a document::Design from the tables of an open design database. read_design works in
 * phases: it reads the assets and the rows that name parameter sets, tells a RowReader about each
 * set, lets it load the sets and item parts in bulk, and then assembles stocks and items from what
 * it holds. Sets must therefore be referred to before read_sets and taken after it. An OpenBudget
 * is charged along the way so that an oversized file fails early, and repair findings are appended
 * to one report in item order.
 */
#include "design/store/design_reader.h"

#include <iterator>
#include <limits>

#include "base/unicode.h"
#include "document/item_quantity.h"
#include "design/store/layout_pieces.h"
#include "design/store/open_budget.h"
#include "design/store/row_reader.h"

namespace kolvo::design::store {

namespace {

// An item row, read before the rows that hang off items.
struct ItemRow {
  // Handed to the RowReader, which reads the decals, mounts and roles of all items by these ids.
  std::int64_t id = 0;
  // The set that becomes the item's params; kept_set below becomes its retained values.
  std::int64_t own_set = 0;
  std::int64_t kept_set = 0;
  std::string finish;  // checked in the item's turn, after its decals and mounts
  document::CutListItem item;    // all but the sets, decals, mounts, stock roles and finish
};

// The row at position 0 describes the design's main stock. Its two set numbers stay 0 here,
// because the design row names those sets.
struct StockRow {
  std::int64_t position = 0;
  std::string id;
  std::string name;
  std::int64_t own_set = 0;
  std::int64_t kept_set = 0;
};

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

// The LEFT JOIN keeps items without an order, and COALESCE gives them the same column types as the
// rest: no number, automatic placing, zero size. The order by position fixes the index by which
// messages and findings name an item.
constexpr std::string_view ITEMS_QUERY =
    "SELECT i.id, i.product, i.quantity, i.param_set, i.retained_set, i.enabled, i.fits_in, i.stacked, "
    "i.fill_finish, i.stock, COALESCE(o.number, '') AS order_number, COALESCE(o.placing, 'auto') AS placing, "
    "COALESCE(o.width, 0) AS width, COALESCE(o.length, 0) AS length FROM item i LEFT JOIN job_order o ON "
    "o.id = i.order_id ORDER BY i.position";

// Rows that others refer to by id must have unique ids, or one reference
// would fan out into many (the file's own keys can be missing from a crafted
// schema).
Status check_unique_ids(Connection& db, std::string_view table, std::string_view what) {
  // A table name cannot be bound as a parameter, so it is joined into the text; callers must pass
  // fixed names only. One repeated id is enough to refuse the file.
  KOLVO_TRY(Statement query, db.prepare("SELECT id FROM " + std::string(table) +
                                        " GROUP BY id HAVING COUNT(*) > 1 LIMIT 1"));
  KOLVO_TRY(bool repeated, query.step());
  if (repeated) return fail("the design holds two " + std::string(what) + " with one id");
  return ok();
}

Result<ItemRow> read_item_row(const Statement& row, std::uint32_t index) {
  ItemRow read;
  document::CutListItem& item = read.item;
  KOLVO_TRY(read.id, row.integer("id"));
  KOLVO_TRY(item.product, row.text("product"));
  KOLVO_TRY(std::int64_t quantity, row.integer("quantity"));
  // Below 1 is the repair's to report (the original is kept aside); above the
  // cap the file is refused before anything is sized by it.
  if (quantity >= 1 || quantity < std::numeric_limits<std::int32_t>::min()) {
    Result<std::int32_t> checked = document::checked_quantity(quantity);
    // Messages count items from 1, the index from 0.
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
  // A negative number is treated as none; cast to an unsigned size it would become a huge index.
  if (fits_in && *fits_in >= 0) item.fits_in = static_cast<std::size_t>(*fits_in);
  KOLVO_TRY(std::int64_t stacked, row.integer("stacked"));
  item.stacked = stacked != 0;
  KOLVO_TRY(read.finish, row.text("fill_finish"));
  KOLVO_TRY(item.stock, row.optional_text("stock"));
  return read;
}

Result<std::vector<document::PiecePose>> read_layout(Connection& db, OpenBudget& budget) {
  KOLVO_TRY(Statement query, db.prepare("SELECT piece, board, x, y, rotation FROM layout_piece ORDER BY position"));
  std::vector<document::PiecePose> layout;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    // Charged before the piece is read and stored, so the budget stops a long table while it is
    // still being read.
    KOLVO_TRY_STATUS(budget.take_values(1));
    document::PiecePose pose;
    KOLVO_TRY(std::int64_t board, query.integer("board"));
    // Out-of-range boards are clamped and not wrapped: -1 becomes 0, and 4294967296 becomes
    // 4294967295, where a bare cast would have made it board 0.
    pose.board = board < 0 ? 0u
                 : board > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                      : static_cast<std::uint32_t>(board);
    KOLVO_TRY(pose.piece, query.text("piece"));
    KOLVO_TRY(pose.x, query.number("x"));
    KOLVO_TRY(pose.y, query.number("y"));
    KOLVO_TRY(std::int32_t rotation, integer32(query, "rotation"));
    // The remainder keeps the sign of the rotation, so -90 stays -90 and is then lifted to 270;
    // 450 becomes 90. The message below quotes the stored number, not the reduced one.
    std::int32_t turned = rotation % 360;
    if (turned < 0) turned += 360;
    if (turned % 90 != 0) return fail("rotationDeg must be a multiple of 90, got " + std::to_string(rotation));
    pose.rotation = turned;
    layout.push_back(std::move(pose));
  }
  // This needs the whole list, since a piece placed twice may appear in rows far apart.
  KOLVO_TRY_STATUS(check_pieces_placed_once(layout));
  return layout;
}

}  // namespace

// Fonts and PNG images come back as data URIs in base64, other types as their raw bytes. None
// means only that the key is not in the table, so an empty asset still gives a string.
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
    // If a key is repeated, the row read last wins; the query sets no order, so which one that is
    // stays open.
    assets.insert_or_assign(std::move(key), std::move(file));
  }
}

// A name that is not known falls back to the default placing without a finding. Width and length
// matter for "fixed" alone.
document::OrderPlacing placing_from_name(std::string_view name, double width, double length) {
  if (name == "fixed") return document::OrderPlacing::fixed(width, length);
  if (name == "distribute") return document::OrderPlacing::distribute();
  return document::OrderPlacing{};
}

// Unlike placing_from_name, an unknown name gives none, which leaves the caller to decide what to
// do about it.
std::optional<document::FillFinish> fill_finish_from_name(std::string_view name) {
  if (name == "inherit") return document::FillFinish::Inherit;
  if (name == "fill") return document::FillFinish::Fill;
  if (name == "outline") return document::FillFinish::Outline;
  return std::nullopt;
}

namespace {

// An item's decals or mounts in position order, their findings appended to
// the report in that order.
template <class T>
std::vector<T> take_in_order(std::vector<PartRow<T>>& rows, RepairReport& notes) {
  // Sorting comes before the loop because both the values and their findings must follow position
  // order. The loop moves them out, so the rows are used up afterwards.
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

Result<document::Design> read_design(Connection& db, RepairReport& notes, OpenBudget* budget) {
  // A caller that passes no budget still gets limits, from a fresh one that counts this read
  // alone.
  OpenBudget own_budget;
  OpenBudget& counts = budget != nullptr ? *budget : own_budget;
  // The assets come first because the RowReader is given them when it is built, before any item
  // part is read.
  KOLVO_TRY(AssetTable assets, read_assets(db));
  std::size_t asset_bytes = 0;
  for (const auto& [key, file] : assets) asset_bytes += key.size() + file.bytes.size();
  KOLVO_TRY_STATUS(counts.take_bytes(asset_bytes));
  // Checked before the items query: two orders with one id would make its join return the same
  // item twice.
  KOLVO_TRY_STATUS(check_unique_ids(db, "item", "items"));
  KOLVO_TRY_STATUS(check_unique_ids(db, "job_order", "orders"));
  RowReader reader(assets, counts, notes);
  document::Design design;

  // The rows that name sets first, so the sets are read in one pass.
  std::int64_t stock_set = 0;
  std::int64_t retained_stock_set = 0;
  {
    auto query = db.prepare("SELECT stock_set, retained_stock_set FROM design WHERE id = 1");
    // Failures of the query and of its first step are not passed on as they are; both get the same
    // sentence as an absent row.
    if (!query) return fail("the design row is missing");
    auto row = query->step();
    if (!row || !*row) return fail("the design row is missing");
    // Each set the row names, or the sentence saying what it holds instead.
    const auto set_named = [&](int column, std::string_view what) -> Result<std::int64_t> {
      const std::string name = query->column_name(column);
      // The storage class is looked at before the value, so that a null or a text in the column is
      // named in the message and not read as a number.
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
    // The main stock's sets were referred to just above, from the design row.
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
  // All sets are known by now, so they can be loaded in one pass; a set referred to later would
  // not be part of it.
  KOLVO_TRY_STATUS(reader.read_sets(db));
  std::vector<std::int64_t> item_ids;
  item_ids.reserve(items.size());
  // The ids are in item order, which is why parts(i) further down belongs to items[i].
  for (const ItemRow& item : items) item_ids.push_back(item.id);
  KOLVO_TRY_STATUS(reader.read_item_parts(db, item_ids));

  // Stock sets are taken without an item index; those of items pass theirs, which ties a set to
  // its item.
  KOLVO_TRY(design.stock.params, reader.take_set(stock_set, std::nullopt));
  KOLVO_TRY(design.stock.retained, reader.take_set(retained_stock_set, std::nullopt));
  // This id stands when the stock table has no row at position 0.
  design.stock.id = "stock-1";
  for (StockRow& row : stocks) {
    // The main stock only takes its id and name from here; rows at other positions become further
    // stocks with sets of their own.
    if (row.position == 0) {
      design.stock.id = std::move(row.id);
      design.stock.name = std::move(row.name);
      continue;
    }
    document::DesignStock stock;
    stock.id = std::move(row.id);
    stock.name = std::move(row.name);
    KOLVO_TRY(stock.params, reader.take_set(row.own_set, std::nullopt));
    KOLVO_TRY(stock.retained, reader.take_set(row.kept_set, std::nullopt));
    design.stocks.push_back(std::move(stock));
  }
  design.items.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    document::CutListItem& item = items[i].item;
    // The order of these steps matters: each may add findings, and the report lists them in the
    // order they are added, item by item.
    KOLVO_TRY(item.params, reader.take_set(items[i].own_set, index));
    KOLVO_TRY(item.retained, reader.take_set(items[i].kept_set, index));
    ItemParts& parts = reader.parts(i);
    item.decals = take_in_order(parts.decals, notes);
    item.mounts = take_in_order(parts.mounts, notes);
    // The finish is interpreted only now, though it was read with the item row, so that its
    // finding follows those of the decals and mounts.
    item.fill_finish = read_fill_finish(items[i].finish, index, "fill_finish", notes);
    item.stock_roles = std::move(parts.roles);
    design.items.push_back(std::move(item));
  }
  // The layout, extras and unreadable entries draw on the same budget as the items, so the limits
  // hold for the file as a whole.
  KOLVO_TRY(design.layout, read_layout(db, counts));
  KOLVO_TRY(design.extras, read_extras(db, &counts));
  KOLVO_TRY(design.unreadable, read_unreadable(db, &counts));
  return design;
}

}  // namespace kolvo::design::store
