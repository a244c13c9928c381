// The check of an outside design file's schema before anything of it runs.
// SQLite evaluates schema code on its own: an index's expression or partial
// condition while rows are checked or migrated, a CHECK constraint and a
// computed column default on every write, a generated column on every read.
// A crafted file can make each cost without bound, so a schema holding code
// that the design format never writes is refused before a row is touched.
#pragma once

#include <string>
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

}  // namespace kolvo::design::store
