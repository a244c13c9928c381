/*
 * Brings a design database to a wanted schema version by running, in list order, the migrations
 * that its history table does not record. The table of SQL scripts and code steps is built at
 * compile time. run_migrations picks the highest version, and run_migration_list reads the
 * history, compares recorded script checksums with the compiled scripts and hands each missing
 * step to apply. apply runs the step and writes its history row inside the caller's transaction,
 * so the two belong together. Foreign keys and the SQL function for the scripts are set up before
 * that transaction begins.
 */
#include "design/store/migrations.h"

#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <limits>

#include "base/unicode.h"
#include "design/store/code_migrations.h"

namespace kolvo::design::store {

namespace {

// The scripts of migrations/, compiled in byte for byte (their checksums
// depend on every byte): EMBEDDED_SCRIPTS, rows of (file name, text).
struct EmbeddedScript {
  std::string_view name;
  std::string_view text;
};
#include "design/store/migration_scripts.inc"

// A listed script that is not in the folder fails the build here.
consteval std::string_view script(std::string_view name) {
  for (const EmbeddedScript& each : EMBEDDED_SCRIPTS) {
    if (each.name == name) return each.text;
  }
  // Reaching a throw while a consteval function is evaluated is a compile error, so this is how a
  // missing script stops the build.
  throw "a migration script named in the table is missing from design/store/migrations";
}

// The file name serves twice, as the key of the compiled text and as the script name written to
// the history row, so renaming a file also changes what new rows record.
#define KOLVO_SQL_MIGRATION(version, file) Migration{file, script(file), version}

constinit const Migration TABLE[] = {
    KOLVO_SQL_MIGRATION(1, "V1__design.sql"),
    KOLVO_SQL_MIGRATION(2, "V2__decal_box_upright.sql"),
    KOLVO_SQL_MIGRATION(3, "V3__decal_qr.sql"),
    KOLVO_SQL_MIGRATION(4, "V4__item_enabled.sql"),
    KOLVO_SQL_MIGRATION(5, "V5__tag.sql"),
    KOLVO_SQL_MIGRATION(6, "V6__mount.sql"),
    KOLVO_SQL_MIGRATION(7, "V7__qr_plate.sql"),
    KOLVO_SQL_MIGRATION(8, "V8__regular_box_angled_lid_ring.sql"),
    KOLVO_SQL_MIGRATION(9, "V9__upright_fob_decals.sql"),
    Migration{"io.V10__dice_tower_size", &v10_dice_tower_size, 10},
    KOLVO_SQL_MIGRATION(11, "V11__joint_fit.sql"),
    KOLVO_SQL_MIGRATION(12, "V12__kolvo_maker_art.sql"),
    KOLVO_SQL_MIGRATION(13, "V13__orders.sql"),
    KOLVO_SQL_MIGRATION(14, "V14__decal_text_block.sql"),
    KOLVO_SQL_MIGRATION(15, "V15__decal_raster.sql"),
    Migration{"io.V16__dice_tower_passages", &v16_dice_tower_passages, 16},
    KOLVO_SQL_MIGRATION(17, "V17__maker_qr_defaults.sql"),
    KOLVO_SQL_MIGRATION(18, "V18__qr_plate_bottom_line.sql"),
    KOLVO_SQL_MIGRATION(19, "V19__desk_sign_back.sql"),
    KOLVO_SQL_MIGRATION(20, "V20__order_placing.sql"),
    Migration{"io.V21__vent_size", &v21_vent_size, 21},
    KOLVO_SQL_MIGRATION(22, "V22__decal_face.sql"),
    KOLVO_SQL_MIGRATION(23, "V23__score_edges.sql"),
    KOLVO_SQL_MIGRATION(24, "V24__desk_sign_back_turned.sql"),
    KOLVO_SQL_MIGRATION(25, "V25__insert_defaults.sql"),
    KOLVO_SQL_MIGRATION(26, "V26__item_fits_in.sql"),
    KOLVO_SQL_MIGRATION(27, "V27__item_stacked.sql"),
    KOLVO_SQL_MIGRATION(28, "V28__lantern_handle.sql"),
    KOLVO_SQL_MIGRATION(29, "V29__fill_finish.sql"),
    KOLVO_SQL_MIGRATION(30, "V30__stocks.sql"),
    KOLVO_SQL_MIGRATION(31, "V31__item_stock.sql"),
    KOLVO_SQL_MIGRATION(32, "V32__item_stock_role.sql"),
};

#undef KOLVO_SQL_MIGRATION

// A new migration needs both its row in the table and a higher LATEST_SCHEMA_VERSION; changing one
// alone does not compile.
static_assert(std::size(TABLE) == LATEST_SCHEMA_VERSION);
// The 32 table rows less the three code steps, V10, V16 and V21, leave 29 scripts. A new script
// raises this number, a new code step does not.
static_assert(std::size(EMBEDDED_SCRIPTS) == 29, "migrations/ holds a script the table does not list");

constexpr std::string_view HISTORY_TABLE = R"(CREATE TABLE IF NOT EXISTS "flyway_schema_history" (
    "installed_rank" INT NOT NULL PRIMARY KEY,
    "version" VARCHAR(50),
    "description" VARCHAR(200) NOT NULL,
    "type" VARCHAR(20) NOT NULL,
    "script" VARCHAR(1000) NOT NULL,
    "checksum" INT,
    "installed_by" VARCHAR(100) NOT NULL,
    "installed_on" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now')),
    "execution_time" INT NOT NULL,
    "success" BOOLEAN NOT NULL
);
CREATE INDEX IF NOT EXISTS "flyway_schema_history_s_idx" ON "flyway_schema_history" ("success");)";

constexpr std::string_view HISTORY_EXISTS =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'flyway_schema_history')";

constexpr std::string_view HISTORY_ROWS =
    R"(SELECT "version", "checksum", "success" FROM "flyway_schema_history" WHERE "version" IS NOT NULL)";

// The rank is one past the highest so far, and 1 in an empty table. "installed_on" is left out so
// that the column's default stamps the current time, which restamp_base_migration later rewrites
// for V1.
constexpr std::string_view HISTORY_INSERT = R"(INSERT INTO "flyway_schema_history"
           ("installed_rank", "version", "description", "type", "script", "checksum",
            "installed_by", "execution_time", "success")
           VALUES ((SELECT COALESCE(MAX("installed_rank"), 0) + 1 FROM "flyway_schema_history"),
                   ?1, ?2, ?3, ?4, ?5, '', ?6, 1))";

// An optional plus sign, then decimal digits only, within 32 bits.
std::optional<std::uint32_t> parse_version(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the value before the next multiplication is below 2^32 and the
    // 64-bit sum cannot wrap. "4294967295" is read, "4294967296" is not, and "+007" gives 7.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// At most 40 bytes of an outside text for a message, invalid UTF-8 replaced.
std::string printable(std::string_view text) {
  std::string shown;
  for (char32_t code_point : unicode::decode_utf8(text.substr(0, 40))) unicode::append_utf8(shown, code_point);
  return "\"" + shown + (text.size() > 40 ? "…" : "") + "\"";
}

// Whole milliseconds since `start`, the rest cut off: 2.3456 s gives 2 s and 345 ms, so 2345. A
// span too long for the result stops at the largest 64-bit value instead of overflowing.
std::int64_t elapsed_milliseconds(std::chrono::steady_clock::time_point start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t s = seconds.count();
  if (s > max / 1000) return max;
  std::int64_t ms = s * 1000;
  std::int64_t rest = nanos.count() / 1'000'000;
  return ms > max - rest ? max : ms + rest;
}

const AppliedMigration* find_applied(const std::vector<AppliedMigration>& applied, std::uint32_t version) {
  for (const AppliedMigration& row : applied) {
    if (row.version == version) return &row;
  }
  return nullptr;
}

// V17 writes the maker's product page, a build setting; it reaches the script
// as a function so that the script text, and so its checksum, stay the same
// whatever the setting.
void maker_url_function(sqlite3_context* context, int, sqlite3_value**) {
  std::string_view url = maker_product_url();
  // SQLITE_STATIC makes SQLite use these bytes without copying them, so the view has to refer to
  // text that stays in place, not to a temporary string.
  sqlite3_result_text(context, url.data(), static_cast<int>(url.size()), SQLITE_STATIC);
}

Status install_functions(Connection& connection) {
  // The name and the argument count of 0 are what the frozen script calls, so neither can change.
  // The deterministic flag promises SQLite the same answer for the same call, which holds because
  // the setting is fixed at build time.
  int code = sqlite3_create_function_v2(connection.handle(), "kolvo_maker_url", 0,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                        &maker_url_function, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return fail(connection.last_error());
  return ok();
}

// Runs one step and records it. It opens no transaction of its own: a caller outside one could be
// left with a changed schema and no history row, and the step would then run again at the next
// open.
Status apply(Connection& connection, const Migration& migration) {
  auto start = std::chrono::steady_clock::now();
  // Stays empty for a code step, which has no script text to sum.
  std::optional<std::int64_t> checksum;
  if (const auto* sql = std::get_if<std::string_view>(&migration.body)) {
    KOLVO_TRY_STATUS(connection.execute_batch(*sql));
    checksum = script_checksum(*sql);
  } else {
    KOLVO_TRY_STATUS(std::get<CodeMigration>(migration.body)(connection));
  }
  // Taken before the history row is prepared, so the recorded time covers the step alone.
  std::int64_t took = elapsed_milliseconds(start);

  KOLVO_TRY(Statement insert, connection.prepare(HISTORY_INSERT));
  KOLVO_TRY_STATUS(insert.bind(1, std::to_string(migration.version)));
  KOLVO_TRY_STATUS(insert.bind(2, migration_description(migration.name)));
  KOLVO_TRY_STATUS(insert.bind(3, migration.is_sql() ? "SQL" : "JDBC"));
  KOLVO_TRY_STATUS(insert.bind(4, migration.name));
  KOLVO_TRY_STATUS(insert.bind(5, checksum));
  KOLVO_TRY_STATUS(insert.bind(6, took));
  return insert.run();
}

}  // namespace

constinit const std::span<const Migration> MIGRATIONS(TABLE);

std::string_view maker_product_url() { return KOLVO_MAKER_PRODUCT_URL; }

Status set_foreign_keys(Connection& connection, int on) {
  return connection.execute_batch(on != 0 ? "PRAGMA foreign_keys=1" : "PRAGMA foreign_keys=0");
}

Result<std::vector<AppliedMigration>> applied_migrations(Connection& connection) {
  std::vector<AppliedMigration> applied;
  // Asked first because preparing a query on a table that does not exist is an error in SQLite,
  // while a database without a history is an ordinary new one here.
  KOLVO_TRY(Statement exists, connection.prepare(HISTORY_EXISTS));
  KOLVO_TRY(bool has_row, exists.step());
  if (!has_row) return applied;
  KOLVO_TRY(std::int64_t present, exists.integer(exists.column_name(0)));
  if (present == 0) return applied;

  KOLVO_TRY(Statement rows, connection.prepare(HISTORY_ROWS));
  while (true) {
    KOLVO_TRY(bool row, rows.step());
    if (!row) break;
    KOLVO_TRY(std::string version_text, rows.text("version"));
    KOLVO_TRY(std::optional<std::int64_t> checksum, rows.optional_integer("checksum"));
    // The sums are compared as signed 32-bit values. Narrowing a larger number would drop its high
    // bits and could make it equal a sum it is not.
    if (checksum && (*checksum < std::numeric_limits<std::int32_t>::min() ||
                     *checksum > std::numeric_limits<std::int32_t>::max())) {
      return fail("Column checksum holds an integer beyond 32 bits where a checksum was expected");
    }
    // A row the history cannot vouch for would have its migration run again
    // over rows it already changed: the open stops instead.
    std::optional<std::uint32_t> version = parse_version(version_text);
    if (!version) {
      return fail("the migration history holds an unreadable version " + printable(version_text));
    }
    KOLVO_TRY(std::optional<std::int64_t> success, rows.optional_integer("success"));
    // A missing success mark counts as a failure too; only an exact 1 passes.
    if (!success || *success != 1) {
      return fail("the migration history records migration " + std::to_string(*version) + " as failed");
    }
    applied.push_back({*version, checksum ? std::optional<std::int32_t>(static_cast<std::int32_t>(*checksum))
                                          : std::nullopt});
  }
  return applied;
}

Status run_migration_list(Connection& connection, std::span<const Migration> migrations,
                          std::uint32_t highest) {
  KOLVO_TRY_STATUS(set_foreign_keys(connection, 0));
  KOLVO_TRY_STATUS(install_functions(connection));
  KOLVO_TRY_STATUS(connection.execute_batch(HISTORY_TABLE));
  // Read after the table is made, so a new database gives an empty list here and every step up to
  // `highest` runs.
  KOLVO_TRY(std::vector<AppliedMigration> applied, applied_migrations(connection));

  KOLVO_TRY(Transaction transaction, Transaction::begin(connection));
  for (const Migration& migration : migrations) {
    // Skips rather than stops, so a list passed in need not be sorted for the bound to hold; the
    // steps still run in list order.
    if (migration.version > highest) continue;
    if (const AppliedMigration* row = find_applied(applied, migration.version)) {
      // A recorded script must have the text compiled in now, or the schema in the file may differ
      // from the one later steps expect. A row without a checksum and a code step have nothing to
      // compare and count as applied.
      if (migration.is_sql() && row->checksum &&
          *row->checksum != script_checksum(std::get<std::string_view>(migration.body))) {
        return fail("Migration checksum mismatch for migration version " + std::to_string(migration.version));
      }
      continue;
    }
    KOLVO_TRY_STATUS(apply(connection, migration));
  }
  // The single commit covers every step of the run; a step that fails returns before reaching it.
  return transaction.commit();
}

Status run_migrations_through(Connection& connection, std::uint32_t highest) {
  return run_migration_list(connection, MIGRATIONS, highest);
}

Status run_migrations(Connection& connection, bool base_only) {
  return run_migrations_through(connection, base_only ? 1 : LATEST_SCHEMA_VERSION);
}

// Cuts the ".sql" ending, or for a code step everything through the last dot, then everything
// through the first "__". "V23__score_edges.sql" goes by way of "V23__score_edges" to
// "score_edges", and the underscores left become spaces. A name without "__" keeps its whole
// remainder.
std::string migration_description(std::string_view name) {
  std::string_view rest = name;
  if (name.size() > 3 && name.ends_with(".sql")) {
    rest = name.substr(0, name.size() - 4);
  } else if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
    rest = name.substr(dot + 1);
  }
  if (auto marker = rest.find("__"); marker != std::string_view::npos) rest = rest.substr(marker + 2);
  std::string description(rest);
  for (char& c : description) {
    if (c == '_') c = ' ';
  }
  return description;
}

std::int32_t script_checksum(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  uLong crc = crc32(0L, Z_NULL, 0);
  // The line bytes in order, without terminators: runs between CR and LF bytes.
  std::size_t start = 0;
  // Adds the bytes from `start` up to `end` to the sum. An empty run, as between the CR and LF of
  // one line ending, adds nothing.
  auto feed = [&](std::size_t end) {
    while (start < end) {
      // zlib takes the length as a 32-bit uInt, so a longer run goes in pieces of at most 1 GiB;
      // the sum is the same however the bytes are split.
      std::size_t chunk = std::min<std::size_t>(end - start, 1u << 30);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data() + start), static_cast<uInt>(chunk));
      start += chunk;
    }
  };
  // Because terminators are left out and not replaced, "a\r\nb\n", "a\nb" and "ab" all have the
  // same sum, and a checkout that changes line endings does not break recorded files.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      feed(i);
      start = i + 1;
    }
  }
  // The last line may have no terminator, and its bytes are still waiting here.
  feed(text.size());
  // The history holds the sum as a signed number: the CRC 0xFFFFFFFF is stored as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(crc & 0xFFFFFFFFu));
}

// Matches the text '1', which is how apply writes the version of V1. It must come after the run
// that records V1, since with no such row the update changes nothing.
Status restamp_base_migration(Connection& connection) {
  return connection.execute_batch(
      R"(UPDATE "flyway_schema_history" SET "installed_on" = strftime('%Y-%m-%d %H:%M:%f','now') )"
      R"(WHERE "version" = '1')");
}

}  // namespace kolvo::design::store
