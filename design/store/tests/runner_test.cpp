/*
 * Runs migrations against fresh, partly migrated and damaged databases and checks what the history
 * table and the schema hold afterwards. Most tests start from database_through(n), where n is the
 * highest version already applied, spoil flyway_schema_history by SQL where a fault is wanted, and
 * then call run_migrations on the same connection. Two tests give run_migration_list a short list
 * of their own, so that a script or a code step fails at a known point and the rollback can be
 * seen.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace runner_test {

using testing::database_through;
using testing::exec;
using testing::rows;
using testing::value;

// The checksum is read only as null or not, and the time columns are left out, so the rows can be
// compared as fixed text. The order by rank puts version n at index n - 1.
constexpr std::string_view HISTORY =
    R"(SELECT installed_rank, version, description, type, script, checksum IS NULL, installed_by, success
       FROM flyway_schema_history ORDER BY installed_rank)";

TEST(RunMigrations, FreshDatabaseGetsAllThirtyTwoInOrder) {
  Connection db = database_through(0);
  ASSERT_TRUE(run_migrations(db, false));
  std::vector<std::string> history = rows(db, HISTORY);
  ASSERT_EQ(history.size(), 32u);
  for (std::uint32_t version = 1; version <= 32; ++version) {
    const Migration& migration = MIGRATIONS[version - 1];
    // These three versions run as code instead of a script, so their rows say JDBC and have no
    // checksum to store.
    bool code = version == 10 || version == 16 || version == 21;
    // Version 10 gives "10|10|<description>|JDBC|<name>|1||1"; the empty field near the end is
    // installed_by, and the last 1 is success.
    std::string expected = std::to_string(version) + "|" + std::to_string(version) + "|" +
                           migration_description(migration.name) + "|" + (code ? "JDBC" : "SQL") + "|" +
                           std::string(migration.name) + "|" + (code ? "1" : "0") + "||1";
    EXPECT_EQ(history[version - 1], expected);
  }
  // SQL rows carry their script's checksum; the time columns are filled.
  EXPECT_EQ(value(db, "SELECT checksum FROM flyway_schema_history WHERE version = '1'"),
            std::to_string(script_checksum(std::get<std::string_view>(MIGRATIONS[0].body))));
  // The pattern tests the shape of the time down to milliseconds. A single row of another shape
  // would bring the count below 32.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM flyway_schema_history WHERE installed_on GLOB "
                      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]' "
                      "AND execution_time >= 0"),
            "32");
  EXPECT_EQ(value(db, "PRAGMA application_id"), "1263488086");
  EXPECT_EQ(value(db, "PRAGMA foreign_keys"), "0");  // the caller switches them back on
}

TEST(RunMigrations, SecondRunWritesNothing) {
  Connection db = database_through(32);
  std::vector<std::string> before = rows(db, "SELECT * FROM flyway_schema_history");
  // SQLite's running count of inserted, updated and deleted rows also catches a rewrite with the
  // same values, which comparing the rows before and after would miss.
  sqlite3_int64 changed = sqlite3_total_changes64(db.handle());
  ASSERT_TRUE(run_migrations(db, false));
  EXPECT_EQ(sqlite3_total_changes64(db.handle()), changed);
  EXPECT_EQ(rows(db, "SELECT * FROM flyway_schema_history"), before);
}

TEST(RunMigrations, BaseOnlyThenTheRest) {
  Connection db = database_through(0);
  // With true the run stops after version 1, so the mount table, which a later version brings, is
  // not there yet.
  ASSERT_TRUE(run_migrations(db, true));
  EXPECT_EQ(rows(db, "SELECT installed_rank, version FROM flyway_schema_history"),
            std::vector<std::string>{"1|1"});
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'mount'"), "0");
  ASSERT_TRUE(run_migrations(db, false));
  // A count of 32 with ranks from 1 to 32 shows that the second run went on from rank 2 and did
  // not record version 1 again.
  EXPECT_EQ(value(db, "SELECT COUNT(*) || ' ' || MIN(installed_rank) || ' ' || MAX(installed_rank) FROM "
                      "flyway_schema_history"),
            "32 1 32");
}

TEST(RunMigrations, AnyHighestVersionStopsThere) {
  Connection db = database_through(12);
  // The version column is text, where '9' sorts above '12', so the maximum needs the cast.
  EXPECT_EQ(value(db, "SELECT MAX(CAST(version AS INTEGER)) || ' ' || COUNT(*) FROM flyway_schema_history"), "12 12");
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'job_order'"), "0");
}

TEST(RunMigrations, StoredChecksumMustMatchTheScript) {
  Connection db = database_through(32);
  // Adding 1 keeps the checksum non-null but wrong. A null would be accepted, as the next test
  // shows.
  exec(db, "UPDATE flyway_schema_history SET checksum = checksum + 1 WHERE version = '5'");
  Status result = run_migrations(db, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Migration checksum mismatch for migration version 5");
  // A refused run must not leave a transaction open on the caller's connection.
  EXPECT_FALSE(db.in_transaction());
}

TEST(RunMigrations, NullChecksumCountsAsApplied) {
  Connection db = database_through(32);
  exec(db, "UPDATE flyway_schema_history SET checksum = NULL WHERE version = '7'");
  // With no stored checksum there is nothing to compare, so version 7 passes and is not run a
  // second time; the count stays at 32.
  ASSERT_TRUE(run_migrations(db, false));
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM flyway_schema_history"), "32");
}

TEST(RunMigrations, HistoryRowsThatCannotBeReadFailWithASentence) {
  // A row the history cannot vouch for would have its migration run again
  // over rows it already changed.
  const struct {
    // The values in table order: rank, version, description, type, script, checksum, installed_by,
    // installed_on, execution time, success. The version 4294967296 is 2^32, one more than 32 bits
    // can hold, and the last case is readable but has success 0.
    const char* row;
    const char* message;
  } cases[] = {
      {"(2, '1.1', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 1)",
       "the migration history holds an unreadable version \"1.1\""},
      {"(2, '', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 1)", "the migration history holds an unreadable version \"\""},
      {"(2, '+', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 1)",
       "the migration history holds an unreadable version \"+\""},
      {"(2, '4294967296', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 1)",
       "the migration history holds an unreadable version \"4294967296\""},
      {"(2, '2', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 0)", "the migration history records migration 2 as failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Connection db = database_through(1);
    exec(db, std::string("INSERT INTO flyway_schema_history VALUES ") + c.row);
    auto applied = applied_migrations(db);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message, c.message);
    // The runner must stop on the same row that the reader refused.
    EXPECT_FALSE(run_migrations(db, false));
  }
  // A row that names no version at all is no migration's, and "+3" is 3.
  Connection db = database_through(1);
  exec(db, R"(INSERT INTO flyway_schema_history VALUES (2, NULL, '<< Flyway Baseline >>', 'BASELINE', 'x', NULL, '',
              '2020-01-01', 0, 1);
              INSERT INTO flyway_schema_history VALUES (3, '+3', 'x', 'SQL', 'x', NULL, '', '2020-01-01', 0, 1);)");
  auto applied = applied_migrations(db);
  ASSERT_TRUE(applied) << applied.error().message;
  // The two are version 1 and version 3; the row with the null version is left out of the list.
  ASSERT_EQ(applied->size(), 2u);
  EXPECT_EQ((*applied)[1], (AppliedMigration{3, std::nullopt}));
  ASSERT_TRUE(run_migrations(db, false));
  // The only row for version 3 is spelled '+3'. Had the runner applied migration 3 again, it would
  // have added a row spelled '3'.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM flyway_schema_history WHERE version = '3'"), "0");
}

TEST(AppliedMigrations, EmptyWithoutHistoryAndRefusesBadColumns) {
  Connection db = database_through(0);
  auto none = applied_migrations(db);
  ASSERT_TRUE(none);
  // A missing history table means that nothing has been applied and is not an error.
  EXPECT_TRUE(none->empty());

  const struct {
    std::string_view row;
    std::string_view message;
  } cases[] = {
      {"1, X'31', 'd', 'SQL', 's', NULL", "Column version holds a blob where a text was expected"},
      {"1, '1', 'd', 'SQL', 's', 'abc'", "Column checksum holds a text where an integer or no value was expected"},
      {"1, '1', 'd', 'SQL', 's', 1.5", "Column checksum holds a real number where an integer or no value was expected"},
      {"1, '1', 'd', 'SQL', 's', 4294967296",
       "Column checksum holds an integer beyond 32 bits where a checksum was expected"},
  };
  for (const auto& each : cases) {
    Connection bad = database_through(0);
    // Columns declared BLOB store values without converting them, so the wrong types reach the
    // reader exactly as the cases give them.
    exec(bad, R"(CREATE TABLE flyway_schema_history (installed_rank INT, version BLOB, description TEXT,
                 type TEXT, script TEXT, checksum BLOB, installed_by TEXT DEFAULT '', installed_on TEXT DEFAULT '',
                 execution_time INT DEFAULT 0, success BOOLEAN DEFAULT 1))");
    exec(bad, "INSERT INTO flyway_schema_history (installed_rank, version, description, type, script, checksum) "
              "VALUES (" + std::string(each.row) + ")");
    auto read = applied_migrations(bad);
    ASSERT_FALSE(read) << each.row;
    EXPECT_EQ(read.error().message, each.message);
    Status run = run_migrations(bad, false);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().message, each.message);
  }
}

// A test-only list: the second script fails at its third statement.
constexpr std::string_view GOOD_SCRIPT = "CREATE TABLE first (a INTEGER);";
// Two statements succeed before the third fails, so there is work to undo; the fourth must not
// run.
constexpr std::string_view BAD_SCRIPT =
    "CREATE TABLE second (a INTEGER);\nINSERT INTO second VALUES (1);\nINSERT INTO no_such_table VALUES (2);\n"
    "INSERT INTO second VALUES (3);";

Status fail_at_second_item(Connection& db) {
  // Writes for the first item, then fails on the second, as a database
  // failure partway through a code migration would.
  KOLVO_TRY(Statement items, db.prepare("SELECT a FROM first ORDER BY a"));
  // With rows 1 and 2 in the table, the first pass inserts 100 and the second fails, so a write is
  // pending when the error is returned.
  int seen = 0;
  while (true) {
    KOLVO_TRY(bool row, items.step());
    if (!row) break;
    if (++seen == 2) return fail("second item refused");
    KOLVO_TRY_STATUS(db.execute_batch("INSERT INTO first VALUES (100)"));
  }
  return ok();
}

TEST(RunMigrations, FailedScriptLeavesNoTraceOfTheRun) {
  const Migration list[] = {
      {"V1__first.sql", GOOD_SCRIPT, 1},
      {"V2__second.sql", BAD_SCRIPT, 2},
  };
  Connection db = database_through(0);
  // The first script succeeds, yet its table must vanish too, because the scripts of one run stand
  // or fall together.
  Status result = run_migration_list(db, list, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no such table: no_such_table");
  EXPECT_FALSE(db.in_transaction());
  // The history table, created before the transaction, stays; nothing else.
  EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            std::vector<std::string>{"flyway_schema_history"});
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM flyway_schema_history"), "0");
}

TEST(RunMigrations, FailedCodeMigrationLeavesDatabaseAsBefore) {
  const Migration list[] = {
      {"V1__first.sql", GOOD_SCRIPT, 1},
      {"io.V2__code", &fail_at_second_item, 2},
  };
  Connection db = database_through(0);
  // Version 1 is applied in a run of its own, so the failing run below has only version 2 to undo.
  ASSERT_TRUE(run_migration_list(db, list, 1));
  exec(db, "INSERT INTO first VALUES (1); INSERT INTO first VALUES (2);");
  // A surviving 100 would show up as an extra row here.
  std::vector<std::string> before = rows(db, "SELECT * FROM first ORDER BY rowid");
  std::vector<std::string> history = rows(db, "SELECT * FROM flyway_schema_history");

  Status result = run_migration_list(db, list, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "second item refused");  // the migration's own failure, unchanged
  EXPECT_EQ(rows(db, "SELECT * FROM first ORDER BY rowid"), before);
  EXPECT_EQ(rows(db, "SELECT * FROM flyway_schema_history"), history);
}

TEST(RestampBaseMigration, DatesTheFirstRowToNow) {
  Connection db = database_through(1);
  exec(db, "UPDATE flyway_schema_history SET installed_on = '2001-01-01 00:00:00.000'");
  ASSERT_TRUE(restamp_base_migration(db));
  // 1.0 / 1440 is one minute in days. SQLite's 'now' is UTC, so a stamp in a local time hours away
  // would fail.
  EXPECT_EQ(value(db, "SELECT abs(julianday('now') - julianday(installed_on)) < 1.0 / 1440 "
                      "FROM flyway_schema_history WHERE version = '1'"),
            "1");
}

}  // namespace
}  // namespace kolvo::design::store
