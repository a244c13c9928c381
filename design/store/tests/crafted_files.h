// Crafted design files, shared by the hostile-file tests and the store
// benchmark: each case is SQL that the sqlite3 tool runs on a small saved
// design, and the end of the sentence the open must fail with.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "design/catalog.h"
#include "design/store/save_design.h"
#include "tests/support/run_command.h"

namespace kolvo::design::store::crafted {

struct CraftedCase {
  const char* name;
  std::string sql;
  std::string message;  // the end of the failure's sentence
  int params = 3;       // parameters of the saved item
};

inline const std::vector<CraftedCase>& crafted_cases() {
  static const std::vector<CraftedCase> cases = {
      // Two nodes of each id under the one before: 2^30 leaves if expanded.
      {"shared_nodes",
       "PRAGMA foreign_keys=OFF; DROP TABLE extra_node; CREATE TABLE extra_node (id INTEGER, parent_id INTEGER, "
       "key TEXT, position INTEGER NOT NULL, kind TEXT NOT NULL, integer_value INTEGER, real_value REAL, "
       "text_value TEXT); INSERT INTO extra_node VALUES (1, NULL, 'x', 0, 'list', NULL, NULL, NULL);"
       "WITH RECURSIVE n(k) AS (SELECT 2 UNION ALL SELECT k + 1 FROM n WHERE k < 31) INSERT INTO extra_node "
       "SELECT k, k - 1, NULL, copy, CASE WHEN k = 31 THEN 'integer' ELSE 'list' END, 1, NULL, NULL "
       "FROM n, (SELECT 0 AS copy UNION ALL SELECT 1);",
       "the design's value trees hold node 2 twice"},
      {"node_cycle",
       "INSERT INTO extra_node (id, parent_id, key, position, kind) VALUES (900, 901, NULL, 0, 'list'), "
       "(901, 900, NULL, 0, 'list');",
       "the design's value trees hold a node that is its own ancestor"},
      // Computed whenever a decal row is read, whatever the trust settings.
      {"generated_column",
       "ALTER TABLE decal ADD COLUMN g BLOB GENERATED ALWAYS AS (zeroblob(1000000000)) VIRTUAL;",
       "the file holds a generated column, which design files never have"},
      {"trigger", "CREATE TRIGGER t AFTER INSERT ON item BEGIN SELECT 1; END;",
       "the file holds a trigger, which design files never have"},
      {"view", "CREATE VIEW v AS SELECT * FROM item;", "the file holds a view, which design files never have"},
      // Schema code the migrations and the check of the pages would run on
      // every row: refused before any of it runs.
      {"expression_index", "CREATE INDEX slow ON item (length(printf('%.*c', 3000, product)));",
       "the file holds an index on an expression (slow), which design files never have"},
      {"partial_index", "CREATE INDEX some ON item (quantity) WHERE length(printf('%.*c', 3000, product)) > 0;",
       "the file holds an index with a condition (some), which design files never have"},
      {"check_constraint", "ALTER TABLE item ADD COLUMN c INTEGER CHECK (c IS NULL OR length(printf('%.*c', 3000, c)) > 0);",
       "the file holds a CHECK constraint on table item that design files never have"},
      {"expression_default", "CREATE TABLE later (a TEXT DEFAULT (hex(randomblob(8))));",
       "the file holds a column default computed by an expression on table later, which design files never have"},
      // A collation compares texts on every write and lookup of an index.
      {"collation", "ALTER TABLE item ADD COLUMN n TEXT COLLATE NOCASE;",
       "the file holds a collation (nocase) on table item, which design files never have"},
      // One order id twice: every item would be read once per copy.
      {"repeated_order",
       "PRAGMA foreign_keys=OFF; CREATE TABLE o2 AS SELECT * FROM job_order; DROP TABLE job_order; "
       "ALTER TABLE o2 RENAME TO job_order; INSERT INTO job_order SELECT * FROM job_order;",
       "the design holds two orders with one id"},
      // 5,000 items sharing one set of 1,000 values: 5,000,000 values built.
      {"shared_set",
       "WITH RECURSIVE n(k) AS (SELECT 2 UNION ALL SELECT k + 1 FROM n WHERE k < 5000) INSERT INTO item (id, "
       "position, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, fill_finish, "
       "stock) SELECT k, k, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, "
       "fill_finish, stock FROM n, item WHERE item.id = 1;",
       "the design holds more than 500000 parameter values", 1000},
      // One list of 60,000 entries named by 60,000 rows of its set (the
      // table's key dropped): a square of copies if each row copied it whole.
      {"repeated_list",
       "PRAGMA foreign_keys=OFF; CREATE TABLE p2 AS SELECT * FROM param; DROP TABLE param; "
       "ALTER TABLE p2 RENAME TO param; "
       "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 59999) "
       "INSERT INTO param (set_id, key, position, kind) SELECT (SELECT param_set FROM item), 'L', 10 + k, 'list' "
       "FROM n; WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 59999) "
       "INSERT INTO param_element SELECT (SELECT param_set FROM item), 'L', k, 'integer', k, NULL, NULL FROM n;",
       "the design holds more than 500000 parameter values", 0},
      // Ten parameters with 1 MiB keys whose embedded file is missing, in a
      // set 5,000 items share: each item's finding names each key.
      {"missing_files",
       "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 9) INSERT INTO param (set_id, "
       "key, position, kind, asset_key) SELECT (SELECT param_set FROM item), k || replace(hex(zeroblob(524288)), "
       "'0', 'k'), 10 + k, 'asset', 'none' FROM n;"
       "WITH RECURSIVE n(k) AS (SELECT 2 UNION ALL SELECT k + 1 FROM n WHERE k < 5000) INSERT INTO item (id, "
       "position, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, fill_finish, "
       "stock) SELECT k, k, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, "
       "fill_finish, stock FROM n, item WHERE item.id = 1;",
       "the design's embedded files and texts come to more than 128 MiB"},
      {"many_items",
       "WITH RECURSIVE n(k) AS (SELECT 2 UNION ALL SELECT k + 1 FROM n WHERE k < 100000) INSERT INTO item (id, "
       "position, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, fill_finish, "
       "stock) SELECT k, k, product, quantity, param_set, retained_set, enabled, order_id, fits_in, stacked, "
       "fill_finish, stock FROM n, item WHERE item.id = 1;",
       "the design holds more than 10000 items"},
      // One embedded file of 1 MiB named by 1,000 decals: 1,000 copies.
      {"shared_asset",
       "INSERT INTO asset (key, type, data) VALUES ('big', 'svg', zeroblob(1048576));"
       "UPDATE decal SET payload_asset = 'big', payload_text = NULL;"
       "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 999) INSERT INTO decal "
       "(item_id, position, part, kind, payload_asset, x, y, width, height, quarter_turns, block, "
       "placement_margin, anchor, offset_x, offset_y) SELECT 1, k, 'lid', 'text', 'big', 0, 0, 1, 1, 0, 't', 0, "
       "'CENTER', 0, 0 FROM n;",
       "the design's decals hold more than 32 MiB of artwork and text, each decal counted"},
      // A NULL where the schema wants a value, the schema's rule put back.
      {"null_quantity",
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'quantity INTEGER NOT NULL', "
       "'quantity INTEGER') WHERE name = 'item'; PRAGMA writable_schema = RESET; UPDATE item SET quantity = NULL; "
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'quantity INTEGER,', "
       "'quantity INTEGER NOT NULL,') WHERE name = 'item'; PRAGMA writable_schema = RESET;",
       "the file is damaged: a row of its table item has no quantity, which every row must have"},
      {"null_stock_set",
       "PRAGMA foreign_keys = OFF; PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
       "'stock_set INTEGER NOT NULL', 'stock_set INTEGER') WHERE name = 'design'; PRAGMA writable_schema = RESET; "
       "UPDATE design SET stock_set = NULL;",
       "the design row names no stock set"},
      {"quantity", "UPDATE item SET quantity = 4294967295;",
       "item 1: quantity must be between 1 and 100000, got 4294967295"},
      {"unreadable_history", "UPDATE flyway_schema_history SET version = 'x1' WHERE version = '3';",
       "the migration history holds an unreadable version \"x1\""},
      {"failed_history", "UPDATE flyway_schema_history SET success = 0 WHERE version = '5';",
       "the migration history records migration 5 as failed"},
      // Rows that break the schema's CHECK constraints, which the quick check
      // leaves to the reader: a value of the wrong kind is named.
      {"broken_check",
       "PRAGMA ignore_check_constraints = ON; UPDATE param SET integer_value = NULL WHERE kind = 'integer';",
       "Column integer_value holds no value where an integer was expected"},
      {"text_position", "UPDATE decal SET position = 'first';",
       "Column position holds a text where an integer was expected"},
  };
  return cases;
}

// A saved design of one item with `params` parameters and one decal.
inline Status save_small_design(const std::string& path, int params) {
  static const Catalog catalog;
  document::Design design;
  design.stock.id = "stock-1";
  document::CutListItem item;
  item.product = "tray";
  for (int k = 0; k < params; ++k) item.params.insert_or_assign("P" + std::to_string(k), document::ParamValue(double(k)));
  item.decals.push_back(document::Decal::create("lid", "text", "Hello", 1, 2, 30, 10, 0, "t"));
  design.items.push_back(item);
  design.extras.insert_or_assign("cam", document::ValueTree::map({{"speed", document::ValueTree::integer(3)}}));
  return write_design_file(path, design, catalog);
}

// Changes the file with the sqlite3 tool (read-write, stopping at the first
// failure): empty when it took the SQL, else what it said.
inline std::string run_sqlite3(const std::string& path, const std::string& sql) {
  const std::string script = path + ".sql";
  std::ofstream(script) << sql;
  using test_support::shell_quoted;
  const test_support::CommandRun run =
      test_support::run_command("sqlite3 -bail " + shell_quoted(path) + " < " + shell_quoted(script) + " 2>&1");
  std::filesystem::remove(script);
  if (run.status != 0) return run.output.empty() ? std::string("the sqlite3 tool failed") : run.output;
  return {};
}

}  // namespace kolvo::design::store::crafted
