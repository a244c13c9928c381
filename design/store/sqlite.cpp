/*
 * Wraps SQLite handles in owning objects and turns SQLite's result codes into Status and Result
 * values. Each way of opening goes through the private Connection::open, which hardens the handle
 * before handing it out; the in-memory forms then load their bytes into it. Connection::prepare
 * makes a Statement, which is bound, stepped, read by column and reset against the handle the
 * Connection owns. Transaction points at its Connection and rolls back unless committed. Error
 * texts come from the connection's last-error slot, so they must be taken before another call
 * overwrites it. Backup and row copying work across two connections.
 */
#include "design/store/sqlite.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "base/cancellation.h"

namespace kolvo::design::store {

namespace {

// Returns a copy, because the buffer behind sqlite3_errmsg may change with the next call on the
// same connection.
std::string error_text(sqlite3* db) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : nullptr;
  return text != nullptr ? std::string(text) : std::string("out of memory");
}

// Every connection distrusts the file's schema: the settings fail the open
// when SQLite refuses them, since a connection without them is not safe to
// hand a design file.
Status harden(sqlite3* db) {
  const struct {
    int option;
    int value;
  } settings[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
  };
  for (const auto& setting : settings) {
    // Starts at a value that no setting asks for, so an option that SQLite leaves unanswered
    // cannot pass as applied.
    int applied = -1;
    if (sqlite3_db_config(db, setting.option, setting.value, &applied) != SQLITE_OK ||
        applied != setting.value) {
      return fail("The database library refused a safety setting: " + error_text(db));
    }
  }
  // SQLITE_OK, SQLITE_ROW and SQLITE_DONE keep their values with extended codes on, so the
  // comparisons with them below still hold.
  sqlite3_extended_result_codes(db, 1);
  return ok();
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection

Result<Connection> Connection::open(const std::string& path, int flags, const char* vfs) {
  sqlite3* db = nullptr;
  int code = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, vfs);
  if (code != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it holds the better message.
    // The text is copied before the close destroys it; with no handle at all, only the code is
    // left to word the failure.
    std::string message = db != nullptr ? error_text(db) : std::string(sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return fail(message);
  }
  // Ownership is taken before hardening, so a refused setting closes the handle through the
  // destructor.
  Connection connection(db);
  KOLVO_TRY_STATUS(harden(db));
  return connection;
}

Result<Connection> Connection::open_held_file(const std::string& path) {
  // SQLite's own VFS without locks; the locking mode is set before the first
  // read, as a log without shared memory needs.
  KOLVO_TRY(Connection connection, open(path, SQLITE_OPEN_READWRITE, "unix-none"));
  KOLVO_TRY_STATUS(connection.execute_batch("PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL;"));
  return connection;
}

Result<Connection> Connection::open_memory() {
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

Result<Connection> Connection::open_file_copy(int fd, std::size_t size) {
  // Without the connection's mutex: every column read would otherwise take
  // and release it, a tenth of reading a large design.
  KOLVO_TRY(Connection connection,
            open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX));
  // SQLite owns the buffer from here: it frees it when the copy closes and
  // may grow it while the copy is migrated.
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(size > 0 ? size : 1));
  if (bytes == nullptr) return fail("out of memory for a copy of " + std::to_string(size) + " bytes");
  std::size_t got = 0;
  // pread may return fewer bytes than asked, so the loop goes on from what it has. It reads at
  // explicit offsets from 0 and leaves the descriptor's own position alone.
  while (got < size) {
    ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, as freeing the buffer or building the string could change errno.
      int error = errno;
      sqlite3_free(bytes);
      return fail(n == 0 ? std::string("the file ended early") : std::string(std::strerror(error)));
    }
    got += static_cast<std::size_t>(n);
  }
  // A file last written in WAL mode is read as a rollback-journal one: an
  // in-memory copy cannot hold WAL, so its `-wal` file is never consulted
  // (the design open refuses a file whose `-wal` still holds frames).
  if (size >= 20 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
  // The two sizes are the database's length and the buffer's capacity. They are equal here, so any
  // growth goes through the RESIZEABLE flag. FREEONCLOSE hands over the buffer even when this call
  // fails, so no path after it may free the bytes.
  int code = sqlite3_deserialize(connection.db_, "main", bytes, static_cast<sqlite3_int64>(size),
                                 static_cast<sqlite3_int64>(size),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (code != SQLITE_OK) return fail(error_text(connection.db_));  // SQLite has freed the buffer
  return connection;
}

// Unlike open_file_copy, this keeps the connection's mutex and leaves the header bytes as they
// are. The image is copied, so the caller's bytes may go away once this returns.
Result<Connection> Connection::open_image(std::string_view image) {
  KOLVO_TRY(Connection connection, open_memory());
  // One byte for an empty image, for the same reason as in open_file_copy: a null result must mean
  // a lack of memory and nothing else.
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.empty() ? 1 : image.size()));
  if (bytes == nullptr) return fail("out of memory for a database of " + std::to_string(image.size()) + " bytes");
  if (!image.empty()) std::memcpy(bytes, image.data(), image.size());
  const int code = sqlite3_deserialize(connection.db_, "main", bytes, static_cast<sqlite3_int64>(image.size()),
                                       static_cast<sqlite3_int64>(image.size()),
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (code != SQLITE_OK) return fail(error_text(connection.db_));
  return connection;
}

Result<std::string> Connection::image() const {
  sqlite3_int64 size = 0;
  // With no flags SQLite returns a fresh copy from its own allocator, which has to be released
  // with sqlite3_free once the string holds the bytes.
  unsigned char* bytes = sqlite3_serialize(db_, "main", &size, 0);
  if (bytes == nullptr) {
    // A null result with size 0 counts as an empty image, not a failure; open_image accepts such
    // an image.
    if (size == 0) return std::string();
    return fail("out of memory for a database of " + std::to_string(size) + " bytes");
  }
  std::string image(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return image;
}

// None of the open functions calls this, so a caller that opens a database from outside has to.
// The limits belong to the connection and bind our own SQL on it too: afterwards a statement
// cannot use a parameter numbered above ?1000 or return more than 200 columns.
Status Connection::limit_for_outside_file() {
  const struct {
    int limit;
    int value;
  } limits[] = {
      {SQLITE_LIMIT_LENGTH, 32 << 20},        {SQLITE_LIMIT_SQL_LENGTH, 1 << 20},
      {SQLITE_LIMIT_COLUMN, 200},             {SQLITE_LIMIT_EXPR_DEPTH, 200},
      {SQLITE_LIMIT_COMPOUND_SELECT, 50},     {SQLITE_LIMIT_FUNCTION_ARG, 16},
      {SQLITE_LIMIT_ATTACHED, 0},             {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
      {SQLITE_LIMIT_TRIGGER_DEPTH, 10},       {SQLITE_LIMIT_VARIABLE_NUMBER, 1000},
  };
  for (const auto& each : limits) sqlite3_limit(db_, each.limit, each.value);
  // sqlite3_limit reports no error: it quietly cuts a request down to the library's built-in
  // maximum. Passing -1 reads the value without changing it, so a library built with less than 32
  // << 20 = 33554432 bytes is caught here.
  if (sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1) != 32 << 20) {
    return fail("The database library refused a safety limit");
  }
  follow_current_token();
  return ok();
}

void Connection::follow_current_token() {
  // A nonzero return makes SQLite interrupt the running statement. The handler runs on the thread
  // that steps the statement and captures nothing, so it stays valid when the Connection is moved.
  // A connection has one progress handler; setting another replaces this one.
  sqlite3_progress_handler(
      db_, 100, [](void*) -> int { return current_token_cancelled() ? 1 : 0; }, nullptr);
}

Result<Connection> Connection::open_read_only(const std::string& path) {
  return open(path, SQLITE_OPEN_READONLY);
}

Result<Connection> Connection::open_read_write(const std::string& path) {
  return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

Result<Connection> Connection::open_existing(const std::string& path) {
  return open(path, SQLITE_OPEN_READWRITE);
}

// The source is left with a null handle, whose closing does nothing. Statements hold the SQLite
// handle itself and survive the move, but a Transaction holds the Connection's address, so a
// connection must not be moved while one is open on it.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test a self-assignment would close the handle and then keep using it.
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

// Rows are discarded. Statements that ran before the failing one keep their effect unless the
// caller wraps the batch in a transaction and rolls it back.
Status Connection::execute_batch(std::string_view sql) {
  // sqlite3_exec wants a terminated text; the batch runs statement by
  // statement and stops at the first failure.
  std::string text(sql);
  char* message = nullptr;
  int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    // SQLite may fail without allocating a message, in which case the connection's own error text
    // stands in. The message is copied before it is freed, and freeing null does nothing.
    std::string sentence = message != nullptr ? std::string(message) : error_text(db_);
    sqlite3_free(message);
    return fail(sentence);
  }
  return ok();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  // sqlite3_prepare_v2 takes the length as an int. Passing the length also means the view need not
  // be zero-terminated.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail("SQL text too long");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (code != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error_text(db_));
  }
  // SQLite reports success with no statement for text that is empty or holds only spaces and
  // comments.
  if (stmt == nullptr) return fail("SQL text holds no statement");
  // Wrapped before the tail is examined, so the refusal below still finalizes the statement.
  Statement statement(db_, stmt);
  // The tail begins just after the first statement. "SELECT 1; \n" passes because only blanks are
  // left, while "SELECT 1; SELECT 2" fails at the second S. A comment after the semicolon is
  // refused too.
  for (const char* rest = tail; rest != nullptr && rest < sql.data() + sql.size(); ++rest) {
    if (*rest != ' ' && *rest != '\n' && *rest != '\t' && *rest != '\r' && *rest != ';') {
      return fail("SQL text holds more than one statement");
    }
  }
  return statement;
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::string Connection::last_error() const { return error_text(db_); }

// ---------------------------------------------------------------------------
// Statement

std::string_view storage_class_phrase(StorageClass storage) {
  switch (storage) {
    case StorageClass::Integer: return "an integer";
    case StorageClass::Real: return "a real number";
    case StorageClass::Text: return "a text";
    case StorageClass::Blob: return "a blob";
    case StorageClass::Null: return "no value";
  }
  // Reached only by a value outside the enumeration.
  return "no value";
}

// Column names are copied into the map once, at preparation, so later lookups need no SQLite call
// and a Column can refer to the map's own key.
Statement::Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
  int count = sqlite3_column_count(stmt_);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt_, i);
    if (name != nullptr) columns_.emplace(name, i);  // the first of a repeated name wins
  }
}

// Moving the map keeps its nodes, so a Column found before the move still has a valid name, now
// owned by the new statement. The source's null statement makes its destructor harmless.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), columns_(std::move(other.columns_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    columns_ = std::move(other.columns_);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Must follow directly on the call whose code it gets, since the text is the connection's most
// recent error.
Status Statement::check(int code) const {
  if (code == SQLITE_OK) return ok();
  return fail(error_text(db_));
}

// Parameters count from 1. SQLite refuses a bind on a statement that has been stepped and not
// reset, so reset() comes before binding the next set of values.
Status Statement::bind(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind(int index, double value) { return check(sqlite3_bind_double(stmt_, index, value)); }

Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's view need not
  // outlive it.
  return check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
  // A null pointer would bind NULL, not an empty blob.
  static const std::uint8_t empty = 0;
  const void* data = bytes.empty() ? &empty : bytes.data();
  return check(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

Status Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

// Stop at false: another step would make SQLite reset the statement and run it again from the
// start.
Result<bool> Statement::step() {
  int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(error_text(db_));
}

// Leaves the statement finished but not reset, so a caller that wants to bind and run it again
// must call reset() first.
Status Statement::run() {
  while (true) {
    KOLVO_TRY(bool row, step());
    if (!row) return ok();
  }
}

// sqlite3_reset repeats the error of the last step. After a failed step this therefore reports a
// failure even though the statement has been reset.
Status Statement::reset() { return check(sqlite3_reset(stmt_)); }

Status Statement::clear_bindings() { return check(sqlite3_clear_bindings(stmt_)); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name != nullptr ? std::string(name) : std::string();
}

// The match is exact, including case. The returned name is the map's key, not the caller's
// argument, so it lives as long as the statement. The index means something only for the statement
// it came from.
Result<Statement::Column> Statement::column(std::string_view name) const {
  auto found = columns_.find(name);
  if (found == columns_.end()) return fail("The query has no column " + std::string(name));
  return Column{found->second, found->first};
}

namespace {

StorageClass storage_at(sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_TEXT: return StorageClass::Text;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Null;
  }
}

}  // namespace

StorageClass Statement::storage(Column column) const { return storage_at(stmt_, column.index); }

// Runs before the value getters, because they convert: SQLite would read the text "abc" as the
// integer 0 without complaint. Asking for an integer from a column named size that holds a text
// gives "Column size holds a text where an integer was expected".
Status Statement::check_kind(Column column, std::initializer_list<StorageClass> accepted,
                             std::string_view wanted) const {
  const StorageClass found = storage(column);
  for (StorageClass each : accepted) {
    if (each == found) return ok();
  }
  return fail("Column " + std::string(column.name) + " holds " + std::string(storage_class_phrase(found)) +
              " where " + std::string(wanted) + " was expected");
}

Result<std::int64_t> Statement::integer(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Integer}, "an integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column.index));
}

Result<std::optional<std::int64_t>> Statement::optional_integer(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Integer, StorageClass::Null}, "an integer or no value"));
  // Null has to be told apart first, since sqlite3_column_int64 returns 0 for it.
  if (sqlite3_column_type(stmt_, column.index) == SQLITE_NULL) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, column.index));
}

// No conversion takes place: a real 2.0 or a text "2" gives none, just as null does.
std::optional<std::int64_t> Statement::integer_if(Column column) const {
  if (sqlite3_column_type(stmt_, column.index) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt_, column.index);
}

// An integer is widened, so 3 reads as 3.0; integers beyond 2^53 may be rounded.
Result<double> Statement::number(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Integer, StorageClass::Real}, "a number"));
  return sqlite3_column_double(stmt_, column.index);
}

Result<std::optional<double>> Statement::optional_number(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Integer, StorageClass::Real, StorageClass::Null},
                              "a number or no value"));
  if (sqlite3_column_type(stmt_, column.index) == SQLITE_NULL) return std::optional<double>();
  return std::optional<double>(sqlite3_column_double(stmt_, column.index));
}

Result<std::string_view> Statement::text_view(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Text}, "a text"));
  // The text is fetched before its length, so that the count belongs to the UTF-8 form the pointer
  // refers to. Taking the length from SQLite keeps zero bytes inside the text.
  const unsigned char* data = sqlite3_column_text(stmt_, column.index);
  int size = sqlite3_column_bytes(stmt_, column.index);
  if (data == nullptr) return std::string_view();
  return std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

Result<std::string> Statement::text(Column column) const {
  KOLVO_TRY(std::string_view text, text_view(column));
  return std::string(text);
}

Result<std::optional<std::string>> Statement::optional_text(Column column) const {
  // Only null gives an empty optional; an integer or a blob goes on to text_view and fails there.
  if (sqlite3_column_type(stmt_, column.index) == SQLITE_NULL) return std::optional<std::string>();
  KOLVO_TRY(std::string_view text, text_view(column));
  return std::optional<std::string>(std::string(text));
}

Result<std::vector<std::uint8_t>> Statement::blob(Column column) const {
  KOLVO_TRY_STATUS(check_kind(column, {StorageClass::Blob}, "a blob"));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column.index));
  int size = sqlite3_column_bytes(stmt_, column.index);
  // SQLite returns a null pointer for a blob of length zero, which is a valid empty value here.
  if (data == nullptr || size <= 0) return std::vector<std::uint8_t>();
  return std::vector<std::uint8_t>(data, data + size);
}

// By name: the column looked up, then read as above.
Result<StorageClass> Statement::storage(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return storage(found);
}
Result<std::int64_t> Statement::integer(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return integer(found);
}
Result<std::optional<std::int64_t>> Statement::optional_integer(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return optional_integer(found);
}
// A missing column is a failure here, while a value that is not an integer is an empty optional;
// callers have to tell the two apart.
Result<std::optional<std::int64_t>> Statement::integer_if(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return integer_if(found);
}
Result<double> Statement::number(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return number(found);
}
Result<std::optional<double>> Statement::optional_number(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return optional_number(found);
}
Result<std::string_view> Statement::text_view(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return text_view(found);
}
Result<std::string> Statement::text(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return text(found);
}
Result<std::optional<std::string>> Statement::optional_text(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return optional_text(found);
}
Result<std::vector<std::uint8_t>> Statement::blob(std::string_view name) const {
  KOLVO_TRY(Column found, column(name));
  return blob(found);
}

// ---------------------------------------------------------------------------
// Transaction

Result<Transaction> Transaction::begin(Connection& connection) {
  // DEFERRED takes no lock yet, so success here does not promise that a later write will get one.
  // SQLite does not nest BEGIN: a second one on the same connection fails.
  KOLVO_TRY_STATUS(connection.execute_batch("BEGIN DEFERRED"));
  return Transaction(connection);
}

// Marks the source as done, so only the new guard rolls back.
Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_), done_(std::exchange(other.done_, true)) {}

Transaction::~Transaction() {
  if (!done_) rollback();
}

Status Transaction::commit() {
  // Set before the attempt, because a failed commit is rolled back right here and leaves the
  // destructor nothing to do.
  done_ = true;
  Status committed = connection_->execute_batch("COMMIT");
  // A COMMIT that fails, for example because the database is busy, can leave the transaction open.
  // The status returned is still that of the COMMIT, whatever the rollback does.
  if (!committed) rollback();
  return committed;
}

void Transaction::rollback() {
  done_ = true;
  // ROLLBACK without an open transaction is an error in SQLite. The test asks the connection and
  // not done_, so an explicit call ends whatever transaction is open on it.
  if (connection_->in_transaction()) {
    // A failing ROLLBACK leaves nothing more to do: SQLite ends the
    // transaction itself on the errors that make it fail.
    (void)connection_->execute_batch("ROLLBACK");
  }
}

// ---------------------------------------------------------------------------
// Backup

Status backup_database(Connection& from, Connection& to, std::chrono::milliseconds busy_limit) {
  // The destination comes first in this call, and SQLite records the failures of a backup on that
  // connection.
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (backup == nullptr) return fail(to.last_error());
  auto start = std::chrono::steady_clock::now();
  int code;
  while (true) {
    code = sqlite3_backup_step(backup, 2147483647);
    if (code == SQLITE_OK) continue;  // pages remain
    bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    // The time runs from the start of the backup, not from the last retry. With the default limit
    // of 0 the first busy answer ends the loop. With 25 ms and exact sleeps, tries at 0, 10 and 20
    // ms wait again and the one at 30 ms gives up, so the limit can be overrun by a sleep.
    if (!busy || std::chrono::steady_clock::now() - start >= busy_limit) break;
    // Another process holds the file; give it the processor for a moment
    // rather than spinning on the lock.
    sqlite3_sleep(10);
  }
  // Finishing sets the destination's error to the step's failure, if any.
  int finished = sqlite3_backup_finish(backup);
  if (code != SQLITE_DONE) {
    std::string message = to.last_error();
    // "not an error" is SQLite's text for success. If the destination recorded nothing, the step's
    // own code supplies the words.
    return fail(message == "not an error" ? std::string(sqlite3_errstr(code)) : message);
  }
  if (finished != SQLITE_OK) return fail(to.last_error());
  return ok();
}

}  // namespace kolvo::design::store

namespace kolvo::design::store {

// ---------------------------------------------------------------------------
// Copying a table's rows

namespace {

// A name as an SQL identifier: in double quotes, each one inside doubled.
std::string quoted_identifier(std::string_view name) {
  // The name a"b becomes "a""b", so a quote in a table name cannot end the identifier.
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

// Opens no transaction of its own: rows inserted before a failure stay unless the caller rolls
// them back. Columns are matched by position, not by name, so both tables need the same column
// order. Rows already in the destination are kept.
Status copy_table_rows(Connection& from, Connection& to, std::string_view table) {
  const std::string name = quoted_identifier(table);
  KOLVO_TRY(Statement rows, from.prepare("SELECT * FROM " + name));
  const int columns = rows.column_count();
  if (columns <= 0) return ok();
  std::string insert = "INSERT INTO " + name + " VALUES (";
  // Three columns give "?1, ?2, ?3".
  for (int k = 1; k <= columns; ++k) insert += (k > 1 ? ", ?" : "?") + std::to_string(k);
  insert += ")";
  KOLVO_TRY(Statement into, to.prepare(insert));
  while (true) {
    KOLVO_TRY(bool row, rows.step());
    if (!row) return ok();
    for (int k = 0; k < columns; ++k) {
      // Columns count from 0 and parameters from 1. The value goes straight from one statement to
      // the other with its storage class, and SQLite copies it, so the next step of the source may
      // discard the original.
      const int bound = sqlite3_bind_value(into.stmt_, k + 1, sqlite3_column_value(rows.stmt_, k));
      if (bound != SQLITE_OK) return fail(to.last_error());
    }
    KOLVO_TRY_STATUS(into.run());
    // Without the reset SQLite would refuse the next row's binds. Old bindings need no clearing,
    // as each row overwrites every parameter.
    KOLVO_TRY_STATUS(into.reset());
  }
}

}  // namespace kolvo::design::store
