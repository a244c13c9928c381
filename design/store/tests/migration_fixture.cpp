/*
 * Builds SQLite databases for tests at a chosen schema version, fills them with first-layout rows
 * written as plain SQL text, and reads them back as strings that tests can compare. A test takes a
 * database from database_through, adds rows, then migrates it further or copies it to a file.
 * Writes go through exec and queries through rows, and both record a test failure and carry on
 * instead of throwing. Parameter sets share one table and one number space, so the set ids given
 * to the design and to items must not meet.
 */
#include "design/store/tests/migration_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "design/store/migrations.h"
#include "tests/support/run_command.h"

namespace kolvo::design::store::testing {

Connection database_through(std::uint32_t version) {
  auto db = Connection::open_memory();
  // A Connection has to be returned and there is none to give, and gtest's ASSERT macros work only
  // in functions that return void, so the failure is recorded and the process ends.
  if (!db) {
    ADD_FAILURE() << db.error().message;
    std::abort();
  }
  if (version > 0) {
    Status migrated = run_migrations_through(*db, version);
    EXPECT_TRUE(migrated) << (migrated ? "" : migrated.error().message);
  }
  return std::move(db).value();
}

void exec(Connection& db, std::string_view sql) {
  Status done = db.execute_batch(sql);
  EXPECT_TRUE(done) << (done ? "" : done.error().message) << "\n  in: " << sql;
}

// ASSERT leaves only this function: after a failure the calling test still runs on, with the
// database as the failed migration left it.
void migrate_through(Connection& db, std::uint32_t version) {
  Status migrated = run_migrations_through(db, version);
  ASSERT_TRUE(migrated) << migrated.error().message;
}

void migrate_rest(Connection& db) {
  Status migrated = run_migrations(db, false);
  ASSERT_TRUE(migrated) << migrated.error().message;
  EXPECT_EQ(integrity(db), "ok");
  EXPECT_EQ(foreign_key_problems(db), "");
}

// A sound database answers with the single row "ok". Otherwise there is a row for each problem,
// joined by newlines with none at the end, so a plain comparison with "ok" is enough.
std::string integrity(Connection& db) {
  std::string out;
  for (const std::string& row : rows(db, "PRAGMA integrity_check")) out += (out.empty() ? "" : "\n") + row;
  return out;
}

std::string foreign_key_problems(Connection& db) {
  std::string out;
  for (const std::string& row : rows(db, "PRAGMA foreign_key_check")) out += row + "\n";
  return out;
}

std::vector<std::string> rows(Connection& db, std::string_view sql) {
  std::vector<std::string> out;
  // The text's length is passed because a string_view need not end in a zero byte. Only the first
  // statement of `sql` is compiled, as the tail is not asked for. When preparing fails, `stmt`
  // stays null and there is nothing to finalize.
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << db.last_error() << "\n  in: " << sql;
    return out;
  }
  int code;
  while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i > 0) row += "|";
      // The type is asked for first: reading a column as text may convert it, after which its type
      // is no longer defined, and a null column would give a null pointer.
      if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
        row += "NULL";
      } else {
        // Text comes before the byte count, so that the count is that of the converted UTF-8 text.
        // Building the string by length also keeps zero bytes inside a value.
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, i));
      }
    }
    out.push_back(row);
  }
  // The loop ends on any code but SQLITE_ROW. If that was an error, the rows read before it are
  // still returned, beside the recorded failure.
  if (code != SQLITE_DONE) ADD_FAILURE() << db.last_error() << "\n  in: " << sql;
  sqlite3_finalize(stmt);
  return out;
}

// Gives the first row only, with its columns joined by "|". An empty result can mean no row or an
// empty text.
std::string value(Connection& db, std::string_view sql) {
  std::vector<std::string> found = rows(db, sql);
  return found.empty() ? std::string() : found.front();
}

std::vector<std::string> params(Connection& db, std::int64_t set_id) {
  std::string id = std::to_string(set_id);
  std::vector<std::string> out;
  // The inner SELECT orders the entries before group_concat joins them, so a list of 1.0 and 2.0
  // under HOLES reads "HOLES=list:[1.0,2.0]". In SQL a null makes a whole concatenation null,
  // hence the COALESCE to '' that lets an empty list read "[]".
  for (const std::string& row :
       rows(db, "SELECT key || '=' || kind || ':' || CASE kind WHEN 'list' THEN '[' || COALESCE((SELECT "
                "group_concat(COALESCE(e.text_value, e.real_value, e.integer_value), ',') FROM (SELECT * FROM "
                "param_element e WHERE e.set_id = param.set_id AND e.key = param.key ORDER BY e.position) e), '') "
                "|| ']' ELSE COALESCE(text_value, real_value, integer_value, asset_key) END FROM param "
                "WHERE set_id = " + id + " ORDER BY position")) {
    out.push_back(row);
  }
  return out;
}

namespace {

// Called before every parameter, so a set that already exists must be no error.
void ensure_set(Connection& db, std::int64_t set_id) {
  exec(db, "INSERT OR IGNORE INTO param_set (id) VALUES (" + std::to_string(set_id) + ")");
}

// `columns` names the value column, and `values` holds the kind followed by the value, in that
// order. add_real(db, 1, "T", 6) on an empty set inserts (1, 'T', 0, 'real', 6.0); the next
// parameter of the set gets position 1. The key is placed between quotes as it stands, so it must
// hold no single quote.
void add_param(Connection& db, std::int64_t set_id, std::string_view key, std::string_view columns,
               const std::string& values) {
  ensure_set(db, set_id);
  std::string id = std::to_string(set_id);
  exec(db, "INSERT INTO param (set_id, key, position, kind, " + std::string(columns) + ") VALUES (" + id + ", '" +
               std::string(key) + "', (SELECT COALESCE(MAX(position) + 1, 0) FROM param WHERE set_id = " + id +
               "), " + values + ")");
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Seventeen significant digits bring any finite double back exactly. A whole number gets ".0" so
// that SQL reads it as a real: 164 becomes "164.0", while 1e+20 stays as it is. The search for i
// or n keeps the suffix off inf and nan.
std::string real_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  std::string text = buffer;
  if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("in") == std::string::npos) {
    text += ".0";
  }
  return text;
}

}  // namespace

void add_design(Connection& db, std::int64_t stock_set, std::int64_t retained_stock_set) {
  ensure_set(db, stock_set);
  ensure_set(db, retained_stock_set);
  exec(db, "INSERT INTO design (id, stock_set, retained_stock_set) VALUES (1, " + std::to_string(stock_set) +
               ", " + std::to_string(retained_stock_set) + ")");
}

// Item 1 owns sets 11 and 12, item 2 sets 21 and 22. Ids from 1 up stay clear of the design's
// default sets 1 and 2, which an item 0 would share.
std::int64_t own_set(std::int64_t item_id) { return 10 * item_id + 1; }
std::int64_t retained_set(std::int64_t item_id) { return 10 * item_id + 2; }

void add_item(Connection& db, std::int64_t id, std::int64_t position, std::string_view product) {
  ensure_set(db, own_set(id));
  ensure_set(db, retained_set(id));
  exec(db, "INSERT INTO item (id, position, product, quantity, param_set, retained_set) VALUES (" +
               std::to_string(id) + ", " + std::to_string(position) + ", " + quoted(product) + ", 1, " +
               std::to_string(own_set(id)) + ", " + std::to_string(retained_set(id)) + ")");
}

void add_real(Connection& db, std::int64_t set_id, std::string_view key, double value) {
  add_param(db, set_id, key, "real_value", "'real', " + real_text(value));
}

void add_integer(Connection& db, std::int64_t set_id, std::string_view key, std::int64_t value) {
  add_param(db, set_id, key, "integer_value", "'integer', " + std::to_string(value));
}

void add_text(Connection& db, std::int64_t set_id, std::string_view key, std::string_view value) {
  add_param(db, set_id, key, "text_value", "'text', " + quoted(value));
}

void add_boolean(Connection& db, std::int64_t set_id, std::string_view key, bool value) {
  add_param(db, set_id, key, "integer_value", std::string("'boolean', ") + (value ? "1" : "0"));
}

// Writes a text decal with payload 'A' and a margin of 2.0. An empty `placement` is stored as
// NULL, while the anchor is written in every case.
void add_decal(Connection& db, std::int64_t item_id, std::int64_t position, std::string_view part, double x,
               double y, double width, double height, std::int64_t quarter_turns, std::string_view placement,
               std::string_view anchor, double offset_x, double offset_y) {
  exec(db,
       "INSERT INTO decal (item_id, position, part, kind, payload_text, x, y, width, height, quarter_turns, "
       "block, placement, placement_margin, anchor, offset_x, offset_y) VALUES (" +
           std::to_string(item_id) + ", " + std::to_string(position) + ", " + quoted(part) + ", 'text', 'A', " +
           real_text(x) + ", " + real_text(y) + ", " + real_text(width) + ", " + real_text(height) + ", " +
           std::to_string(quarter_turns) + ", '', " + (placement.empty() ? "NULL" : quoted(placement)) +
           ", 2.0, " + quoted(anchor) + ", " + real_text(offset_x) + ", " + real_text(offset_y) + ")");
}

const Catalog& empty_catalog() {
  static const Catalog catalog;
  return catalog;
}

std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The path is returned even when the copy fails, so a later open in the test may fail as well; the
// first recorded failure is the one to read.
std::string write_file(Connection& db, const TempFolder& folder, std::string_view name) {
  std::string path = folder.file(name);
  auto file = Connection::open_read_write(path);
  EXPECT_TRUE(file);
  if (file) {
    Status copied = backup_database(db, *file);
    EXPECT_TRUE(copied) << (copied ? "" : copied.error().message);
  }
  return path;
}

bool has_issue(const RepairReport& notes, IssueKind kind) {
  for (const RepairIssue& note : notes)
    if (note.kind == kind) return true;
  return false;
}

bool have_sqlite_cli() { return test_support::have_tool("sqlite3"); }

// Both arguments are quoted for the shell, so spaces and quotes in the SQL reach the tool intact.
// Only the output is returned, so a failing query shows as error text in it and not as a status.
std::string sqlite_cli(const std::string& path, const std::string& sql) {
  using test_support::shell_quoted;
  return test_support::run_command("sqlite3 -batch -readonly -cmd '.nullvalue NULL' " + shell_quoted(path) + " " +
                                   shell_quoted(sql) + " 2>&1")
      .output;
}

}  // namespace kolvo::design::store::testing
