// The migration runner: every design database (an open's copy, a YAML import,
// a save's fresh database) reaches the newest schema through `run_migrations`,
// in one transaction, each step recorded in `flyway_schema_history`.
//
// The history table's name, columns, the types "SQL" and "JDBC" and the CRC-32
// line checksums follow Flyway's layout and are file-format facts. A released
// script's text is frozen: any change, a comment included, changes its checksum
// and makes every file that recorded the old one fail to open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// Runs inside the runner's transaction.
using CodeMigration = Status (*)(Connection&);

struct Migration {
  // Also the history row's script: "V12__kolvo_maker_art.sql" for a script,
  // "io.V10__dice_tower_size" for code.
  std::string_view name;
  std::variant<std::string_view, CodeMigration> body;
  std::uint32_t version = 0;

  bool is_sql() const { return std::holds_alternative<std::string_view>(body); }
};

// The 32 migrations, V1 to V32, in ascending version order.
extern const std::span<const Migration> MIGRATIONS;

inline constexpr std::uint32_t LATEST_SCHEMA_VERSION = 32;

// Applies the missing migrations of MIGRATIONS; with `base_only`, V1 alone.
// Foreign keys are off afterwards: the caller switches them on again.
Status run_migrations(Connection& connection, bool base_only);

// Test fixtures stop at any version to write rows in an older layout.
Status run_migrations_through(Connection& connection, std::uint32_t highest);

// Tests pass lists with a failing step.
Status run_migration_list(Connection& connection, std::span<const Migration> migrations,
                          std::uint32_t highest);

Status set_foreign_keys(Connection& connection, int on);

struct AppliedMigration {
  std::uint32_t version = 0;
  std::optional<std::int32_t> checksum;
  friend bool operator==(const AppliedMigration&, const AppliedMigration&) = default;
};

// The successful history rows whose version reads as a number, in the order
// the table returns them; empty when there is no history table.
Result<std::vector<AppliedMigration>> applied_migrations(Connection& connection);

// "V23__score_edges.sql" -> "score edges", "io.V21__vent_size" -> "vent size".
std::string migration_description(std::string_view name);

// Flyway's checksum of a script: the CRC-32 of its lines with the byte-order
// mark and every line terminator removed, as a signed 32-bit integer.
std::int32_t script_checksum(std::string_view text);

// A YAML import runs V1, writes its rows, then runs the rest. V9 tells a file
// first written before V5 by the time between the V1 and V5 rows, so an import
// that takes over a minute would turn every fob decal it wrote: call this
// before the second run to date the V1 row to that run's start.
Status restamp_base_migration(Connection& connection);

// The maker's product page that V17 writes into QR defaults (a build setting).
std::string_view maker_product_url();

}  // namespace kolvo::design::store
