// Test fixtures for design databases of any schema version: a database
// migrated through V1..k-1, rows written in that version's layout, then the
// rest applied, with the integrity checks every migrated database must pass.
// Shared by the migration tests and the open and save tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/catalog.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store::testing {

// A fresh in-memory database migrated through `version` (0: no migration).
Connection database_through(std::uint32_t version);

// Runs SQL that must succeed (a test's rows); fails the test otherwise.
void exec(Connection& db, std::string_view sql);

// Applies the migrations up to `version` (the one under test), so its effect
// is seen alone.
void migrate_through(Connection& db, std::uint32_t version);

// Applies every remaining migration, then checks the result: integrity and
// foreign keys. Fails the test on any problem.
void migrate_rest(Connection& db);

// PRAGMA integrity_check's answer ("ok") and foreign_key_check's rows, as text.
std::string integrity(Connection& db);
std::string foreign_key_problems(Connection& db);

// The rows of a query, each column as text ("NULL" for null, reals in
// SQLite's own text form), columns joined by "|".
std::vector<std::string> rows(Connection& db, std::string_view sql);
// The single value of a query, as `rows` writes it; "" when there is no row.
std::string value(Connection& db, std::string_view sql);

// A set's parameters as "key=kind:value" in position order; lists as
// "key=list:[a,b]" from their entries.
std::vector<std::string> params(Connection& db, std::int64_t set_id);

// Version-1 layout helpers: a set, a design row, an item with its two sets
// (own = 10 * id + 1, retained = 10 * id + 2), a parameter.
void add_design(Connection& db, std::int64_t stock_set = 1, std::int64_t retained_stock_set = 2);
void add_item(Connection& db, std::int64_t id, std::int64_t position, std::string_view product);
std::int64_t own_set(std::int64_t item_id);
std::int64_t retained_set(std::int64_t item_id);
void add_real(Connection& db, std::int64_t set_id, std::string_view key, double value);
void add_integer(Connection& db, std::int64_t set_id, std::string_view key, std::int64_t value);
void add_text(Connection& db, std::int64_t set_id, std::string_view key, std::string_view value);
void add_boolean(Connection& db, std::int64_t set_id, std::string_view key, bool value);
// A decal in the V1 layout, on `part`, at x/y with width/height and turns.
void add_decal(Connection& db, std::int64_t item_id, std::int64_t position, std::string_view part, double x,
               double y, double width, double height, std::int64_t quarter_turns,
               std::string_view placement = "", std::string_view anchor = "CENTER", double offset_x = 0,
               double offset_y = 0);

using test_support::TempFolder;

// A catalog with no products, for files whose items need none.
const Catalog& empty_catalog();
// A file's bytes (the shared reader: a file that cannot be read fails the test).
using test_support::file_text;
// The names in a folder, sorted.
std::vector<std::string> listing(const std::string& folder);

// Writes the database to a new file (online backup); the file's path.
std::string write_file(Connection& db, const TempFolder& folder, std::string_view name);

// Whether the report holds a finding of that kind.
bool has_issue(const RepairReport& notes, IssueKind kind);

// True when the sqlite3 command line tool is on the PATH.
bool have_sqlite_cli();
// Runs the sqlite3 tool read-only on a file with one SQL text (nulls shown
// as NULL); its standard output and errors.
std::string sqlite_cli(const std::string& path, const std::string& sql);

}  // namespace kolvo::design::store::testing
