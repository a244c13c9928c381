// The thin layer over the system SQLite that every design-file operation goes
// through: a connection, a prepared statement with numbered parameters and
// columns read by name, a transaction guard and the online backup. No ORM: the
// store's SQL texts are written out where they are used.
//
// Design files come from anywhere, so every connection is opened defensively:
// the file's own schema is not trusted (no functions with side effects in its
// views or defaults), its triggers and views never run on our copy, and SQL
// cannot corrupt the database file through writable_schema and the like.
//
// Failures carry SQLite's own message text; the storage-class checks of column
// reads, which SQLite leaves to the caller, word their own sentence.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kolvo::design::store {

class Statement;

// One open database. Move-only; closing happens in the destructor (statements
// must not outlive it).
class Connection {
 public:
  // A fresh, empty in-memory database.
  static Result<Connection> open_memory();
  // An existing file, read-only; fails with SQLite's text when it cannot open.
  static Result<Connection> open_read_only(const std::string& path);
  // A file opened for writing, created when missing.
  static Result<Connection> open_read_write(const std::string& path);
  // An existing file opened for writing, never created; SQLite opens it
  // read-only when the file cannot be written.
  static Result<Connection> open_existing(const std::string& path);
  // A private in-memory copy of the `size` bytes read from the open file
  // `fd` (from its start): SQLite never touches the file itself, so no
  // journal or `-wal`/`-shm` file is read or made beside it and a read-only
  // folder is no obstacle. The copy may be written (migrated). Fails with
  // the system's text when the bytes cannot be read, or when the file ends
  // before `size` bytes. The copy is one thread's own: SQLite takes no
  // locks for it, so it must not be used by two threads at once.
  static Result<Connection> open_file_copy(int fd, std::size_t size);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs every statement of the text in turn; the first failure stops the
  // batch and is returned.
  Status execute_batch(std::string_view sql);
  // Prepares one statement (text after the first statement is refused, so a
  // caller never silently drops part of its SQL).
  Result<Statement> prepare(std::string_view sql);

  // Tightens SQLite's run-time limits for a database from outside: texts and
  // blobs up to 32 MiB, short SQL, few columns, shallow expressions, no
  // attached databases. Also makes the connection follow the calling
  // thread's cancellation token (`follow_current_token`).
  Status limit_for_outside_file();

  // From now on a statement of this connection stops with SQLite's
  // "interrupted" once the token in the running thread's slot is cancelled
  // (checked every hundred or so virtual-machine steps), so a long check or
  // migration of an outside file ends when its work is stopped.
  void follow_current_token();

  // True while a transaction is open (SQLite is out of autocommit mode).
  bool in_transaction() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // SQLite's text for the last failure on this connection.
  std::string last_error() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  static Result<Connection> open(const std::string& path, int flags);

  sqlite3* db_ = nullptr;
};

// SQLite's storage classes, as a column of one row holds them.
enum class StorageClass { Integer, Real, Text, Blob, Null };

// "an integer", "a real number", "a text", "a blob", "no value".
std::string_view storage_class_phrase(StorageClass storage);

// One prepared statement. Parameters are bound by their ?N number; columns of
// the current row are read by name, with a check of the storage class.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, std::int64_t value);
  Status bind(int index, double value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind_blob(int index, std::span<const std::uint8_t> bytes);
  Status bind_null(int index);
  Status bind(int index, const std::optional<std::int64_t>& value);

  // Advances to the next row: true when a row is ready, false when done.
  Result<bool> step();
  // Steps a statement that yields no rows (or ignores them) to its end.
  Status run();
  // Makes the statement ready to run again; bindings stay.
  Status reset();
  Status clear_bindings();

  // A column of the result by its name, found once: reads through it skip
  // the name's lookup (the form for loops over many rows).
  struct Column {
    int index = 0;
    std::string_view name;  // the statement's own copy
  };
  Result<Column> column(std::string_view name) const;

  // The current row's column of that name. Reads fail with a sentence naming
  // the column and what it holds when the storage class is not the one asked
  // for; `number` takes an integer or a real, the optional forms take null too.
  Result<StorageClass> storage(std::string_view column) const;
  Result<std::int64_t> integer(std::string_view column) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view column) const;
  Result<double> number(std::string_view column) const;
  Result<std::optional<double>> optional_number(std::string_view column) const;
  Result<std::string> text(std::string_view column) const;
  // The text without a copy: valid until the statement steps or resets.
  Result<std::string_view> text_view(std::string_view column) const;
  // The integer when the column holds one, none when it holds anything else.
  Result<std::optional<std::int64_t>> integer_if(std::string_view column) const;
  Result<std::optional<std::string>> optional_text(std::string_view column) const;
  Result<std::vector<std::uint8_t>> blob(std::string_view column) const;

  // The same reads through a column found before.
  StorageClass storage(Column column) const;
  Result<std::int64_t> integer(Column column) const;
  Result<std::optional<std::int64_t>> optional_integer(Column column) const;
  Result<double> number(Column column) const;
  Result<std::optional<double>> optional_number(Column column) const;
  Result<std::string> text(Column column) const;
  Result<std::string_view> text_view(Column column) const;
  std::optional<std::int64_t> integer_if(Column column) const;
  Result<std::optional<std::string>> optional_text(Column column) const;
  Result<std::vector<std::uint8_t>> blob(Column column) const;

  // Columns of the result, in order.
  int column_count() const;
  std::string column_name(int index) const;

 private:
  friend class Connection;
  friend Status copy_table_rows(Connection& from, Connection& to, std::string_view table);
  Statement(sqlite3* db, sqlite3_stmt* stmt);
  Status check(int code) const;
  Status check_kind(Column column, std::initializer_list<StorageClass> accepted, std::string_view wanted) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::map<std::string, int, std::less<>> columns_;
};

// BEGIN DEFERRED on creation; ROLLBACK on destruction unless committed, and
// only while the connection still has a transaction open (a failed COMMIT or
// a statement SQLite answered with an automatic rollback leaves none).
class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();
  // Rolls back now; harmless when nothing is open.
  void rollback();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
  bool done_ = false;
};

// Copies the whole main database of `from` into `to` with SQLite's online
// backup, in one step. While the source is busy or locked by another process
// the step is retried, for at most `busy_limit`; then the copy fails.
Status backup_database(Connection& from, Connection& to,
                       std::chrono::milliseconds busy_limit = std::chrono::milliseconds(0));

// Copies every row of `table` in `from` into the table of that name in `to`,
// value for value (storage classes kept); the table must exist in both with
// as many columns. Fails with SQLite's text.
Status copy_table_rows(Connection& from, Connection& to, std::string_view table);

}  // namespace kolvo::design::store
