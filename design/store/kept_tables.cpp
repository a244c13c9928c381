#include "design/store/kept_tables.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "design/store/migrations.h"
#include "design/store/schema_check.h"

namespace kolvo::design::store {

namespace {

// Runs one CREATE TABLE or CREATE INDEX text of another file's schema: one
// statement alone (a text SQLite stored with more after it is refused, as
// prepare refuses every tail), and nothing but a creation.
Status run_schema_statement(Connection& db, const std::string& sql) {
  std::string head;
  for (const char c : sql.substr(0, 20)) head += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (!head.starts_with("create table") && !head.starts_with("create index") &&
      !head.starts_with("create unique index")) {
    return fail("its stored text creates no table or index");
  }
  KOLVO_TRY(Statement statement, db.prepare(sql));
  return statement.run();
}

// The stored texts that make `table`: the table's first, then its indexes.
Result<std::vector<std::string>> schema_texts(Connection& db, const std::string& table) {
  KOLVO_TRY(Statement schema, db.prepare("SELECT sql FROM sqlite_schema WHERE tbl_name = ?1 AND sql IS NOT NULL AND "
                                         "type IN ('table', 'index') ORDER BY type = 'index', rowid"));
  KOLVO_TRY_STATUS(schema.bind(1, std::string_view(table)));
  std::vector<std::string> made;
  while (true) {
    KOLVO_TRY(bool row, schema.step());
    if (!row) break;
    KOLVO_TRY(std::string sql, schema.text("sql"));
    made.push_back(std::move(sql));
  }
  return made;
}

Result<bool> has_sequence_table(Connection& db) {
  KOLVO_TRY(Statement query, db.prepare("SELECT count(*) AS n FROM sqlite_schema WHERE name = 'sqlite_sequence'"));
  KOLVO_TRY(bool row, query.step());
  if (!row) return false;
  KOLVO_TRY(std::int64_t count, query.integer("n"));
  return count > 0;
}

// An AUTOINCREMENT table's mark (the largest id it ever handed out), which
// copying its rows alone would lower to the largest id it holds now.
Status copy_sequence(Connection& from, Connection& to, const std::string& table) {
  KOLVO_TRY(bool marked, has_sequence_table(from));
  if (!marked) return ok();
  KOLVO_TRY(Statement query, from.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1"));
  KOLVO_TRY_STATUS(query.bind(1, std::string_view(table)));
  KOLVO_TRY(bool row, query.step());
  if (!row) return ok();
  KOLVO_TRY(std::optional<std::int64_t> seq, query.integer_if("seq"));
  if (!seq) return ok();
  KOLVO_TRY(bool made, has_sequence_table(to));
  if (!made) return ok();  // the table in `to` has no AUTOINCREMENT
  KOLVO_TRY(Statement update, to.prepare("UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2"));
  KOLVO_TRY_STATUS(update.bind(1, *seq));
  KOLVO_TRY_STATUS(update.bind(2, std::string_view(table)));
  KOLVO_TRY_STATUS(update.run());
  if (to.changes() > 0) return ok();
  KOLVO_TRY(Statement insert, to.prepare("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
  KOLVO_TRY_STATUS(insert.bind(1, std::string_view(table)));
  KOLVO_TRY_STATUS(insert.bind(2, *seq));
  return insert.run();
}

// One table made in `to` as `from` holds it, inside the caller's transaction:
// the table, its rows, its indexes, its mark.
Status copy_table(Connection& from, Connection& to, const std::string& table) {
  KOLVO_TRY(std::vector<std::string> made, schema_texts(from, table));
  if (made.empty()) return fail("it has no stored text");
  KOLVO_TRY_STATUS(run_schema_statement(to, made.front()));
  KOLVO_TRY_STATUS(copy_table_rows(from, to, table));
  for (std::size_t k = 1; k < made.size(); ++k) KOLVO_TRY_STATUS(run_schema_statement(to, made[k]));
  return copy_sequence(from, to, table);
}

Result<std::string> stored_text(Connection& db, const std::string& table) {
  KOLVO_TRY(Statement query, db.prepare("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1"));
  KOLVO_TRY_STATUS(query.bind(1, std::string_view(table)));
  KOLVO_TRY(bool row, query.step());
  if (!row) return std::string();
  KOLVO_TRY(std::optional<std::string> sql, query.optional_text("sql"));
  return sql.value_or(std::string());
}

Result<std::int64_t> user_version(Connection& db) {
  KOLVO_TRY(Statement query, db.prepare("PRAGMA user_version"));
  KOLVO_TRY(bool row, query.step());
  if (!row) return std::int64_t{0};
  return query.integer(query.column_name(0));
}

// Runs `body` with the connection's foreign keys off (rows of the kept tables
// may name rows of ours by ids a save renumbers), inside one transaction.
Status without_foreign_keys(Connection& db, const std::function<Status()>& body) {
  KOLVO_TRY_STATUS(set_foreign_keys(db, 0));
  Status done = [&]() -> Status {
    KOLVO_TRY(Transaction transaction, Transaction::begin(db));
    KOLVO_TRY_STATUS(body());
    return transaction.commit();
  }();
  KOLVO_TRY_STATUS(set_foreign_keys(db, 1));
  return done;
}

}  // namespace

Result<std::shared_ptr<const KeptFileParts>> keep_file_parts(Connection& copy, RepairReport& notes) {
  auto parts = std::make_shared<KeptFileParts>();
  KOLVO_TRY(parts->user_version, user_version(copy));
  KOLVO_TRY(std::vector<std::string> unknown, unknown_tables(copy));
  // A virtual table is made by its module's code, which a save cannot trust
  // to be there; the tables it keeps its data in go with it.
  std::vector<std::string> virtual_tables;
  for (const std::string& table : unknown) {
    KOLVO_TRY(std::string sql, stored_text(copy, table));
    if (is_virtual_table_text(sql)) virtual_tables.push_back(table);
  }
  const auto belongs_to = [&](const std::string& table) -> const std::string* {
    for (const std::string& owner : virtual_tables) {
      if (table == owner || (table.size() > owner.size() + 1 && table.starts_with(owner) && table[owner.size()] == '_'))
        return &owner;
    }
    return nullptr;
  };
  for (const std::string& owner : virtual_tables) {
    std::string with;
    for (const std::string& table : unknown) {
      if (table != owner && belongs_to(table) == &owner) with += (with.empty() ? " with " : ", ") + table;
    }
    push_repair_issue(notes, IssueKind::VIRTUAL_TABLE_DROPPED, std::nullopt, owner,
                      "the file holds a virtual table this version of Kolvo does not know (" + owner + with +
                          "): the design opens without it, and a save does not keep it, since only the program "
                          "that made it can make it again");
  }
  KOLVO_TRY(Connection kept, Connection::open_memory());
  Status made = without_foreign_keys(kept, [&]() -> Status {
    for (const std::string& table : unknown) {
      if (belongs_to(table) != nullptr) continue;
      KOLVO_TRY_STATUS(kept.execute_batch("SAVEPOINT one_table"));
      if (Status copied = copy_table(copy, kept, table); !copied) {
        KOLVO_TRY_STATUS(kept.execute_batch("ROLLBACK TO one_table; RELEASE one_table"));
        push_repair_issue(notes, IssueKind::UNKNOWN_TABLE_DROPPED, std::nullopt, table,
                          "the file holds a table this version of Kolvo does not know (" + table +
                              ") that cannot be made again (" + copied.error().message +
                              "): the design opens without it, and a save does not keep it");
        continue;
      }
      KOLVO_TRY_STATUS(kept.execute_batch("RELEASE one_table"));
      parts->tables.push_back(table);
      push_repair_issue(notes, IssueKind::UNKNOWN_TABLE_KEPT, std::nullopt, table,
                        "the file holds a table this version of Kolvo does not know (" + table +
                            "): it is kept as it is, and every save of this design keeps it, under this name or "
                            "another");
    }
    return ok();
  });
  if (!made) return fail(made.error());
  if (parts->tables.empty() && parts->user_version == 0) return std::shared_ptr<const KeptFileParts>();
  if (!parts->tables.empty()) {
    KOLVO_TRY(parts->image, kept.image());
  }
  return std::shared_ptr<const KeptFileParts>(std::move(parts));
}

Status restore_file_parts(const KeptFileParts& parts, Connection& database) {
  if (!parts.tables.empty()) {
    KOLVO_TRY(Connection kept, Connection::open_image(parts.image));
    KOLVO_TRY_STATUS(kept.limit_for_outside_file());
    KOLVO_TRY_STATUS(without_foreign_keys(database, [&]() -> Status {
      for (const std::string& table : parts.tables) {
        if (Status copied = copy_table(kept, database, table); !copied) {
          return fail("table " + table + ": " + copied.error().message);
        }
      }
      return ok();
    }));
  }
  if (parts.user_version != 0) {
    KOLVO_TRY_STATUS(database.execute_batch("PRAGMA user_version = " + std::to_string(parts.user_version)));
  }
  return ok();
}

}  // namespace kolvo::design::store
