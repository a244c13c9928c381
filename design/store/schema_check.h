// The check of an outside design file's schema before anything of it runs.
// SQLite evaluates schema code on its own: an index's expression or partial
// condition while rows are checked or migrated, a CHECK constraint and a
// computed column default on every write, a generated column on every read.
// A crafted file can make each cost without bound, so a schema holding code
// that the design format never writes is refused before a row is touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// Fails, with a sentence beginning "the file holds", when the schema has a
// trigger, a view, a generated column, an index on an expression or with a
// condition, a collation, or a CHECK constraint or a computed column default that no
// migration of the format writes; other failures are SQLite's own texts (the
// schema cannot be read).
Status check_plain_schema(Connection& copy);

// The tables of `db` that the newest schema does not have (another
// program's, or a later version's that left no history row), in the order
// they were made; SQLite's own tables are not among them.
Result<std::vector<std::string>> unknown_tables(Connection& db);

// A column of one of the newest schema's tables that the schema does not
// have (another program's ALTER TABLE ... ADD COLUMN), in the table's order.
struct UnknownColumn {
  std::string table;
  std::string column;
};
// Known tables missing from `db` have none.
Result<std::vector<UnknownColumn>> unknown_columns(Connection& db);

// Whether a stored schema text makes a virtual table ("CREATE VIRTUAL TABLE").
bool is_virtual_table_text(std::string_view sql);

}  // namespace kolvo::design::store
