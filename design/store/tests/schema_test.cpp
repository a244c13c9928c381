// The schema that V1..V32 leave behind, two ways: the whole of sqlite_master
// against a committed golden (so any change to a table's text shows), and each
// table's columns against the file layout that readers of older files rely on (order,
// type, NOT NULL, default, key), transcribed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace schema_test {

using testing::database_through;
using testing::rows;

const std::string GOLDEN = std::string(KOLVO_SOURCE_DIR) + "/design/store/tests/golden/schema_v32.txt";

// An index that SQLite makes for a key or UNIQUE constraint has a null sql column, and one null
// operand would turn the whole concatenation null, so COALESCE puts '(automatic)' there. Sorting
// by type and name keeps the text independent of the order in which the migrations created things.
std::string schema_text(Connection& db) {
  std::string text;
  for (const std::string& row :
       rows(db, "SELECT type || ' ' || name || ' ON ' || tbl_name || char(10) || COALESCE(sql, '(automatic)') "
                "FROM sqlite_master ORDER BY type, name")) {
    // One newline ends the statement and the other leaves a blank line, after the last entry too,
    // so the golden ends the same way.
    text += row + "\n\n";
  }
  return text;
}

TEST(Schema, MatchesTheGolden) {
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  std::string actual = schema_text(db);
  // The variable's presence is what counts: an empty value also rewrites the golden. In such a run
  // the comparison below reads back what was just written, so it says nothing about whether the
  // schema changed as intended; the difference in the golden has to be read by a person.
  if (std::getenv("KOLVO_UPDATE_GOLDEN") != nullptr) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read again. Binary mode keeps the newlines as they are.
    std::ofstream(GOLDEN, std::ios::binary) << actual;
  }
  const std::optional<std::string> golden = test_support::read_whole_file(GOLDEN);
  // Stops here when the golden can't be read, since dereferencing an empty optional below would be
  // undefined.
  ASSERT_TRUE(golden) << GOLDEN;
  EXPECT_EQ(actual, *golden);
}

struct Column {
  std::string_view name;
  std::string_view type;
  bool not_null;
  std::string_view default_value;  // as PRAGMA table_info shows it; "" for none
  int key;                         // place in the primary key, 0 for none
};

// The columns stand in declaration order, which the test compares as well; the order of the tables
// themselves doesn't matter, as their names are sorted before use.
struct Table {
  std::string_view name;
  std::vector<Column> columns;
};

// Built on the first call and kept for the whole run; the string views in it point at literals, so
// they stay valid. A key column may have not_null false, as asset.key does, because in an ordinary
// SQLite table PRIMARY KEY alone does not imply NOT NULL.
const std::vector<Table>& documented_tables() {
  static const std::vector<Table> tables = {
      {"asset", {{"key", "TEXT", false, "", 1}, {"type", "TEXT", true, "", 0}, {"data", "BLOB", true, "", 0}}},
      {"param_set", {{"id", "INTEGER", false, "", 1}}},
      {"param",
       {{"set_id", "INTEGER", true, "", 1},
        {"key", "TEXT", true, "", 2},
        {"position", "INTEGER", true, "", 0},
        {"kind", "TEXT", true, "", 0},
        {"integer_value", "INTEGER", false, "", 0},
        {"real_value", "REAL", false, "", 0},
        {"text_value", "TEXT", false, "", 0},
        {"asset_key", "TEXT", false, "", 0}}},
      {"param_element",
       {{"set_id", "INTEGER", true, "", 1},
        {"key", "TEXT", true, "", 2},
        {"position", "INTEGER", true, "", 3},
        {"kind", "TEXT", true, "", 0},
        {"integer_value", "INTEGER", false, "", 0},
        {"real_value", "REAL", false, "", 0},
        {"text_value", "TEXT", false, "", 0}}},
      {"design",
       {{"id", "INTEGER", false, "", 1},
        {"stock_set", "INTEGER", true, "", 0},
        {"retained_stock_set", "INTEGER", true, "", 0}}},
      {"item",
       {{"id", "INTEGER", false, "", 1},
        {"position", "INTEGER", true, "", 0},
        {"product", "TEXT", true, "", 0},
        {"quantity", "INTEGER", true, "", 0},
        {"param_set", "INTEGER", true, "", 0},
        {"retained_set", "INTEGER", true, "", 0},
        {"enabled", "INTEGER", true, "1", 0},
        {"order_id", "INTEGER", false, "", 0},
        {"fits_in", "INTEGER", false, "", 0},
        {"stacked", "INTEGER", true, "1", 0},
        {"fill_finish", "TEXT", true, "'inherit'", 0},
        {"stock", "TEXT", false, "", 0}}},
      {"decal",
       {{"item_id", "INTEGER", true, "", 1},
        {"position", "INTEGER", true, "", 2},
        {"part", "TEXT", true, "", 0},
        {"kind", "TEXT", true, "", 0},
        {"payload_text", "TEXT", false, "", 0},
        {"payload_asset", "TEXT", false, "", 0},
        {"x", "REAL", true, "", 0},
        {"y", "REAL", true, "", 0},
        {"width", "REAL", true, "", 0},
        {"height", "REAL", true, "", 0},
        {"quarter_turns", "INTEGER", true, "", 0},
        {"block", "TEXT", true, "", 0},
        {"font_text", "TEXT", false, "", 0},
        {"font_asset", "TEXT", false, "", 0},
        {"placement", "TEXT", false, "", 0},
        {"placement_margin", "REAL", true, "", 0},
        {"anchor", "TEXT", true, "", 0},
        {"offset_x", "REAL", true, "", 0},
        {"offset_y", "REAL", true, "", 0},
        {"qr_level", "TEXT", true, "'L'", 0},
        {"qr_encoding", "TEXT", true, "'compact'", 0},
        {"text_align", "TEXT", true, "'centre'", 0},
        {"line_spacing", "REAL", true, "1.2", 0},
        {"pitch", "REAL", true, "0", 0},
        {"face", "TEXT", true, "'front'", 0},
        {"fill_finish", "TEXT", true, "'inherit'", 0}}},
      {"layout_piece",
       {{"position", "INTEGER", false, "", 1},
        {"piece", "TEXT", true, "", 0},
        {"board", "INTEGER", true, "", 0},
        {"x", "REAL", true, "", 0},
        {"y", "REAL", true, "", 0},
        {"rotation", "INTEGER", true, "", 0}}},
      {"extra_node",
       {{"id", "INTEGER", false, "", 1},
        {"parent_id", "INTEGER", false, "", 0},
        {"key", "TEXT", false, "", 0},
        {"position", "INTEGER", true, "", 0},
        {"kind", "TEXT", true, "", 0},
        {"integer_value", "INTEGER", false, "", 0},
        {"real_value", "REAL", false, "", 0},
        {"text_value", "TEXT", false, "", 0}}},
      {"unreadable_node",
       {{"id", "INTEGER", false, "", 1},
        {"parent_id", "INTEGER", false, "", 0},
        {"key", "TEXT", false, "", 0},
        {"position", "INTEGER", true, "", 0},
        {"kind", "TEXT", true, "", 0},
        {"integer_value", "INTEGER", false, "", 0},
        {"real_value", "REAL", false, "", 0},
        {"text_value", "TEXT", false, "", 0}}},
      {"mount",
       {{"item_id", "INTEGER", true, "", 1},
        {"position", "INTEGER", true, "", 2},
        {"part", "TEXT", true, "", 0},
        {"x", "REAL", true, "", 0},
        {"y", "REAL", true, "", 0},
        {"diameter", "REAL", true, "", 0},
        {"length", "REAL", true, "", 0},
        {"angle", "REAL", true, "", 0},
        {"placement", "TEXT", false, "", 0},
        {"placement_margin", "REAL", true, "", 0},
        {"anchor", "TEXT", true, "", 0},
        {"offset_x", "REAL", true, "", 0},
        {"offset_y", "REAL", true, "", 0}}},
      {"job_order",
       {{"id", "INTEGER", false, "", 1},
        {"position", "INTEGER", true, "", 0},
        {"number", "TEXT", true, "", 0},
        {"placing", "TEXT", true, "'auto'", 0},
        {"width", "REAL", false, "", 0},
        {"length", "REAL", false, "", 0}}},
      {"stock",
       {{"position", "INTEGER", false, "", 1},
        {"id", "TEXT", true, "", 0},
        {"name", "TEXT", true, "", 0},
        {"param_set", "INTEGER", true, "", 0},
        {"retained_set", "INTEGER", true, "", 0}}},
      {"item_stock_role",
       {{"item_id", "INTEGER", true, "", 1}, {"role", "TEXT", true, "", 2}, {"stock", "TEXT", true, "", 0}}},
  };
  return tables;
}

TEST(Schema, TablesHaveTheDocumentedColumns) {
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  std::vector<std::string> expected_tables;
  for (const Table& table : documented_tables()) {
    expected_tables.emplace_back(table.name);
    std::vector<std::string> expected;
    for (const Column& column : table.columns) {
      // Spells the column the way rows() returns it, fields joined by bars: item.enabled becomes
      // "enabled|INTEGER|1|1|0", and param.key, with no default and second in its key, becomes
      // "key|TEXT|1|NULL|2".
      expected.push_back(std::string(column.name) + "|" + std::string(column.type) + "|" +
                         (column.not_null ? "1" : "0") + "|" +
                         (column.default_value.empty() ? "NULL" : std::string(column.default_value)) + "|" +
                         std::to_string(column.key));
    }
    // Ordering by cid gives the declared order, so a column added in the middle fails even if its
    // definition is right. The name notnull is quoted because NOTNULL is an SQL operator. A
    // missing table yields no rows here, and the mismatch is reported under its name.
    EXPECT_EQ(rows(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" +
                           std::string(table.name) + "') ORDER BY cid"),
              expected)
        << table.name;
  }
  // The migration history is a table too, though not part of the documented layout, and the query
  // below lists every table.
  expected_tables.emplace_back("flyway_schema_history");
  // Byte order in std::sort matches SQLite's default collation, so the two lists can be compared
  // directly.
  std::sort(expected_tables.begin(), expected_tables.end());
  EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), expected_tables);
}

TEST(Schema, ForeignKeysAsDocumented) {
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  // (table, from, to table, to column) over every table, sorted.
  std::vector<std::string> expected{
                "decal.item_id -> item.id", "decal.payload_asset -> asset.key", "decal.font_asset -> asset.key",
                "design.stock_set -> param_set.id", "design.retained_stock_set -> param_set.id",
                "extra_node.parent_id -> extra_node.id", "item.param_set -> param_set.id",
                "item.retained_set -> param_set.id", "item.order_id -> job_order.id",
                "item_stock_role.item_id -> item.id", "mount.item_id -> item.id",
                "param.set_id -> param_set.id", "param.asset_key -> asset.key",
                "param_element.set_id -> param.set_id", "param_element.key -> param.key",
                "stock.param_set -> param_set.id", "stock.retained_set -> param_set.id",
                "unreadable_node.parent_id -> unreadable_node.id"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows(db, "SELECT m.name || '.' || f.\"from\" || ' -> ' || f.\"table\" || '.' || f.\"to\" FROM "
                     "sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1"),
            expected);
}

// The table checks, by rows they refuse and rows they take.
TEST(Schema, ChecksRefuseWhatTheLayoutForbids) {
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  // Parents for the rows below: parameter set 1 and item 1. No design row is added, so the refusal
  // of design id 2 in the last case can't come from a row that is already there.
  testing::exec(db, "INSERT INTO param_set (id) VALUES (1); INSERT INTO item (id, position, product, quantity, "
                    "param_set, retained_set, order_id) VALUES (1, 0, 'tag', 1, 1, 1, NULL)");
  // Left open after the offsets, so that each case supplies the last four values: payload text,
  // payload asset, font text, font asset. The question mark is replaced as plain text in the loop,
  // not bound as a parameter.
  const char* decal = "INSERT INTO decal (item_id, position, part, kind, x, y, width, height, quarter_turns, "
                      "block, placement_margin, anchor, offset_x, offset_y, payload_text, payload_asset, "
                      "font_text, font_asset) VALUES (1, ?, 'p', 'text', 0, 0, 1, 1, 0, '', 0, 'CENTER', 0, 0, ";
  // The cases share one database and their order matters, since accepted rows stay. The second 'L'
  // is refused because the first case already stored that key in set 1. Among the parameters, a
  // list needs no value and a boolean uses integer_value, while an integer without a value and a
  // real with two values are refused. A decal needs a payload and may go without a font, but can't
  // name its font both ways.
  const struct {
    std::string sql;
    bool stored;
  } cases[] = {
      {"INSERT INTO param (set_id, key, position, kind) VALUES (1, 'L', 0, 'list')", true},
      {"INSERT INTO param (set_id, key, position, kind, integer_value) VALUES (1, 'B', 1, 'boolean', 1)", true},
      {"INSERT INTO param (set_id, key, position, kind) VALUES (1, 'I', 2, 'integer')", false},
      {"INSERT INTO param (set_id, key, position, kind, real_value, text_value) VALUES (1, 'R', 3, 'real', 1, 'x')",
       false},
      {"INSERT INTO param (set_id, key, position, kind, text_value) VALUES (1, 'L', 4, 'text', 'again')", false},
      {std::string(decal) + "'a', NULL, NULL, NULL)", true},
      {std::string(decal) + "'a', NULL, 'f', NULL)", true},
      {std::string(decal) + "'a', 'k', NULL, NULL)", false},
      {std::string(decal) + "NULL, NULL, NULL, NULL)", false},
      {std::string(decal) + "'a', NULL, 'f', 'k')", false},
      {"INSERT INTO asset (key, type, data) VALUES ('k', 'png', X'89')", true},
      {"INSERT INTO asset (key, type, data) VALUES ('k2', 'gif', X'47')", false},
      {"INSERT INTO design (id, stock_set, retained_stock_set) VALUES (2, 1, 1)", false},
  };
  int position = 0;
  for (const auto& each : cases) {
    std::string sql = each.sql;
    // The counter moves on for refused decals as well, so the five get positions 0 to 4. Without
    // that, a decal could be refused for repeating the key (item_id, position) rather than for its
    // payload or font.
    if (auto mark = sql.find("?"); mark != std::string::npos) sql.replace(mark, 1, std::to_string(position++));
    EXPECT_EQ(static_cast<bool>(db.execute_batch(sql)), each.stored) << sql;
  }
}

}  // namespace
}  // namespace kolvo::design::store
