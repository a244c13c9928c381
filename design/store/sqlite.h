// The thin layer over the system SQLite under every design-file operation:
// connection, prepared statement, transaction guard, online backup. No ORM.
//
// Design files come from anywhere, so every connection is opened defensively:
// the file's schema is not trusted (no side-effecting functions in its views or
// defaults), its triggers and views never run on our copy, and SQL cannot
// corrupt the file through writable_schema and the like.
//
// Failures carry SQLite's own text; storage-class checks word their own.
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
  static Result<Connection> open_memory();
  static Result<Connection> open_read_only(const std::string& path);
  // Created when missing.
  static Result<Connection> open_read_write(const std::string& path);
  // Never created; SQLite opens it read-only when it cannot be written.
  static Result<Connection> open_existing(const std::string& path);
  // A private, writable in-memory copy of the first `size` bytes of `fd`:
  // SQLite never touches the file, so no journal or `-wal`/`-shm` is read or
  // made beside it and a read-only folder is no obstacle. Fails with the
  // system's text, or when the file ends early. SQLite takes no locks for the
  // copy: one thread at a time.
  static Result<Connection> open_file_copy(int fd, std::size_t size);
  // A private, writable in-memory database made from the bytes of `image`.
  static Result<Connection> open_image(std::string_view image);
  // A file this process already holds under SQLite's exclusive lock
  // (file_guard.h), opened to let SQLite take in what lies beside it: SQLite
  // takes no lock of its own, which would conflict with the one held, and
  // keeps a log's index in its own memory (the exclusive locking mode), never
  // in the `-shm` beside the file. synchronous=FULL. Safe only while that
  // lock keeps every other program away.
  static Result<Connection> open_held_file(const std::string& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // The first failure stops the batch.
  Status execute_batch(std::string_view sql);
  // Text after the first statement is refused, so no SQL is dropped silently.
  Result<Statement> prepare(std::string_view sql);

  // Tightens SQLite's run-time limits for a database from outside: texts and
  // blobs up to 32 MiB, short SQL, few columns, shallow expressions, no
  // attached databases. Also makes the connection follow the calling
  // thread's cancellation token (`follow_current_token`).
  Status limit_for_outside_file();

  // From now on a statement stops with SQLite's "interrupted" once the running
  // thread's token is cancelled (checked every hundred or so VM steps).
  void follow_current_token();

  // The main database's bytes, as open_image takes them.
  Result<std::string> image() const;

  bool in_transaction() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  std::string last_error() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  static Result<Connection> open(const std::string& path, int flags, const char* vfs = nullptr);

  sqlite3* db_ = nullptr;
};

enum class StorageClass { Integer, Real, Text, Blob, Null };

// "an integer", "a real number", "a text", "a blob", "no value".
std::string_view storage_class_phrase(StorageClass storage);

// Parameters are bound by their ?N number; columns are read by name, with a
// check of the storage class.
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

  // True when a row is ready, false when done.
  Result<bool> step();
  // Steps to the end, ignoring any rows.
  Status run();
  // Bindings stay.
  Status reset();
  Status clear_bindings();

  // A column found once by name: reads through it skip the lookup (for loops).
  struct Column {
    int index = 0;
    std::string_view name;  // the statement's own copy
  };
  Result<Column> column(std::string_view name) const;

  // Reads fail with a sentence naming the column and what it holds when the
  // storage class is not the one asked for; `number` takes an integer or a
  // real, the optional forms take null too.
  Result<StorageClass> storage(std::string_view column) const;
  Result<std::int64_t> integer(std::string_view column) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view column) const;
  Result<double> number(std::string_view column) const;
  Result<std::optional<double>> optional_number(std::string_view column) const;
  Result<std::string> text(std::string_view column) const;
  // The text without a copy: valid until the statement steps or resets.
  Result<std::string_view> text_view(std::string_view column) const;
  // None when the column holds anything but an integer.
  Result<std::optional<std::int64_t>> integer_if(std::string_view column) const;
  Result<std::optional<std::string>> optional_text(std::string_view column) const;
  Result<std::vector<std::uint8_t>> blob(std::string_view column) const;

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

// SQLite's online backup of the main database, in one step. While another
// process holds the source busy the step is retried for at most `busy_limit`.
Status backup_database(Connection& from, Connection& to,
                       std::chrono::milliseconds busy_limit = std::chrono::milliseconds(0));

// Value for value (storage classes kept); the table must exist in both with as
// many columns.
Status copy_table_rows(Connection& from, Connection& to, std::string_view table);

}  // namespace kolvo::design::store
