/*
 * Exercises the SQLite wrapper end to end: typed reads and binds on a prepared statement, error
 * texts, the scoped transaction guard, the limits put on a database's own schema, and copying a
 * database to a file. Calls hand back a result that is tested first and then dereferenced, so a
 * refused call shows up as a message to compare rather than as an exception. The tests before the
 * backup work on a fresh in-memory database and share no state; the backup test writes into a
 * temporary folder and cross-checks the copy with the sqlite3 command line tool.
 */
#include "design/store/sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace sqlite_test {

using testing::exec;
using testing::rows;
using testing::value;

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do not
// compile in a function that returns a Connection.
Connection memory() {
  auto db = Connection::open_memory();
  EXPECT_TRUE(db);
  return std::move(db).value();
}

TEST(Statement, ReadsColumnsByNameWithTheirStorageClass) {
  Connection db = memory();
  auto query = db.prepare("SELECT 1 AS i, 2.5 AS r, 'x' AS t, X'0001' AS b, NULL AS n, X'' AS e");
  ASSERT_TRUE(query);
  // Two layers are checked here: the star unwraps the result of the step, and the bool inside says
  // whether a row is available.
  ASSERT_TRUE(*query->step());
  EXPECT_EQ(*query->integer("i"), 1);
  // An integer column may be read as a number, 1 becoming 1.0, but not the reverse: reading the
  // real 2.5 as an integer is refused below.
  EXPECT_EQ(*query->number("i"), 1.0);
  EXPECT_EQ(*query->number("r"), 2.5);
  EXPECT_EQ(*query->text("t"), "x");
  EXPECT_EQ(*query->blob("b"), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(*query->blob("e"), std::vector<std::uint8_t>{});
  EXPECT_EQ(*query->optional_integer("n"), std::nullopt);
  EXPECT_EQ(*query->optional_text("n"), std::nullopt);
  EXPECT_EQ(*query->optional_number("r"), 2.5);

  // The member pointer fixes one return type, so this table can hold integer reads alone; the text
  // and number refusals are checked separately after the loop.
  const struct {
    Result<std::int64_t> (Statement::*read)(std::string_view) const;
    std::string_view column;
    std::string_view message;
  } refused[] = {
      {&Statement::integer, "r", "Column r holds a real number where an integer was expected"},
      {&Statement::integer, "t", "Column t holds a text where an integer was expected"},
      {&Statement::integer, "n", "Column n holds no value where an integer was expected"},
      {&Statement::integer, "missing", "The query has no column missing"},
  };
  for (const auto& each : refused) {
    auto read = ((*query).*each.read)(each.column);
    ASSERT_FALSE(read) << each.column;
    EXPECT_EQ(read.error().message, each.message);
  }
  EXPECT_EQ(query->text("b").error().message, "Column b holds a blob where a text was expected");
  EXPECT_EQ(query->number("t").error().message, "Column t holds a text where a number was expected");
  // The refused reads leave the statement usable: stepping past its single row reports the end,
  // not an error.
  EXPECT_FALSE(*query->step());
}

TEST(Statement, BindsNumberedParameters) {
  Connection db = memory();
  // Parameters go by their number, not by their place in the text: ?2 comes first in the SQL and
  // still receives the value bound at 2.
  auto query = db.prepare("SELECT ?2 AS second, ?1 AS first, ?3 AS none, typeof(?4) AS blob");
  ASSERT_TRUE(query);
  ASSERT_TRUE(query->bind(1, std::int64_t{7}));
  ASSERT_TRUE(query->bind(2, "two"));
  ASSERT_TRUE(query->bind(3, std::optional<std::int64_t>()));
  // A default span has a null data pointer, which sqlite3_bind_blob would turn into NULL;
  // typeof(?4) tells the two apart.
  ASSERT_TRUE(query->bind_blob(4, std::span<const std::uint8_t>()));
  ASSERT_TRUE(*query->step());
  EXPECT_EQ(*query->text("second"), "two");
  EXPECT_EQ(*query->integer("first"), 7);
  EXPECT_EQ(*query->optional_integer("none"), std::nullopt);
  EXPECT_EQ(*query->text("blob"), "blob");  // an empty blob, not null
  EXPECT_FALSE(query->bind(9, 1.0));          // out of range: SQLite's own text
}

TEST(Connection, PrepareTakesOneStatementAndReportsSqlitesText) {
  Connection db = memory();
  EXPECT_EQ(db.prepare("SELECT 1; SELECT 2").error().message, "SQL text holds more than one statement");
  // Blank text after the semicolon does not count as a second statement.
  EXPECT_TRUE(db.prepare("SELECT 1;  \n"));
  EXPECT_EQ(db.prepare("SELEC 1").error().message, "near \"SELEC\": syntax error");
  EXPECT_EQ(db.execute_batch("CREATE TABLE t (a); INSERT INTO u VALUES (1)").error().message, "no such table: u");
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM t"), "0");  // the batch ran up to the failure
  EXPECT_FALSE(Connection::open_read_only("/nonexistent/folder/design.kolvo"));
}

TEST(Transaction, RollsBackUnlessCommitted) {
  Connection db = memory();
  exec(db, "CREATE TABLE t (a)");
  {
    // The inner braces matter: the guard acts when it leaves scope, so the checks after the block
    // see the database once the rollback is done.
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction);
    EXPECT_TRUE(db.in_transaction());
    exec(db, "INSERT INTO t VALUES (1)");
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM t"), "0");
  {
    auto transaction = Transaction::begin(db);
    exec(db, "INSERT INTO t VALUES (2)");
    ASSERT_TRUE(transaction->commit());
  }
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM t"), "1");
  {
    // Ended from inside (a ROLLBACK statement): the guard has nothing to undo
    // and must not fail or roll back a later transaction.
    auto transaction = Transaction::begin(db);
    exec(db, "INSERT INTO t VALUES (3); ROLLBACK; INSERT INTO t VALUES (4)");
  }
  // The rows left are 2 and 4: row 3 went with the ROLLBACK, and row 4 was inserted after it,
  // outside the transaction.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM t"), "2");
}

TEST(Connection, FileSchemaIsNotTrusted) {
  // Triggers and views that a file brings never run on our connection, and
  // SQL cannot rewrite the schema table.
  Connection db = memory();
  exec(db, "CREATE TABLE item (a); CREATE TABLE log (a);"
           "CREATE TRIGGER spy AFTER INSERT ON item BEGIN INSERT INTO log VALUES (new.a); END;"
           "CREATE VIEW peek AS SELECT * FROM item");
  // The insert itself must succeed; the trigger is skipped silently, whereas reading the view is
  // an error.
  exec(db, "INSERT INTO item VALUES (1)");
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM log"), "0");
  EXPECT_FALSE(db.execute_batch("SELECT * FROM peek"));
  EXPECT_FALSE(db.execute_batch("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '' WHERE name = 'log'"));
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM sqlite_master WHERE sql = ''"), "0");
}

TEST(Backup, CopiesADesignThatTheSqliteToolReadsBack) {
  testing::TempFolder folder;
  Connection db = testing::database_through(LATEST_SCHEMA_VERSION);
  testing::add_design(db);
  testing::add_item(db, 1, 0, "tray");
  testing::add_text(db, testing::own_set(1), "NAME", "it's");
  ASSERT_TRUE(set_foreign_keys(db, 1));

  std::string path = folder.file("copy.kolvo");
  auto file = Connection::open_read_write(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(backup_database(db, *file));
  // A second connection reads the copy while the first is still open, so the backup must already
  // be committed to the file.
  auto reopened = Connection::open_read_only(path);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(rows(*reopened, "SELECT * FROM param"), rows(db, "SELECT * FROM param"));
  EXPECT_FALSE(reopened->execute_batch("DELETE FROM param"));  // read-only

  // The skip returns from the test here, so the comparisons above still run on a machine without
  // the tool.
  if (!testing::have_sqlite_cli()) GTEST_SKIP() << "the sqlite3 tool is not installed";
  EXPECT_EQ(testing::sqlite_cli(path, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(testing::sqlite_cli(path, "PRAGMA foreign_key_check"), "");
  EXPECT_EQ(testing::sqlite_cli(path, "PRAGMA application_id"), "1263488086\n");
  // The tool's reading of the schema and the history equals ours.
  for (std::string_view query :
       {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
        "SELECT installed_rank, version, description, type, script, checksum FROM flyway_schema_history "
        "ORDER BY installed_rank",
        "SELECT set_id, key, position, kind, text_value FROM param"}) {
    // Rows are joined one per line as the tool prints them, so the match also depends on rows()
    // formatting columns the way the tool does.
    std::string ours;
    for (const std::string& row : rows(db, query)) ours += row + "\n";
    std::string theirs = testing::sqlite_cli(path, "SELECT * FROM (" + std::string(query) + ")");
    EXPECT_TRUE(theirs == ours) << query << "\n" << theirs;
  }
}

}  // namespace
}  // namespace kolvo::design::store
