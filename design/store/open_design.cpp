#include "design/store/open_design.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "base/log.h"
#include "base/not_built.h"
#include "base/unicode.h"
#include "base/unique_fd.h"
#include "design/store/design_reader.h"
#include "design/store/design_writer.h"
#include "design/store/file_replace.h"
#include "design/store/migrations.h"
#include "design/store/schema_check.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

namespace {

std::mutex& reader_mutex() {
  static std::mutex mutex;
  return mutex;
}

YamlDesignReader& reader_slot() {
  static YamlDesignReader reader;
  return reader;
}

std::string shown(const std::string& path) { return shown_path(path); }

enum class Form { Sqlite, Yaml };

// An open design file, checked to be a regular file within the size cap.
class DesignFile {
 public:
  DesignFile(UniqueFd fd, std::size_t size) : fd_(std::move(fd)), size_(size) {}
  DesignFile(DesignFile&&) noexcept = default;
  DesignFile& operator=(DesignFile&&) = delete;
  int fd() const { return fd_.get(); }
  std::size_t size() const { return size_; }
  // The same file, its size now known.
  DesignFile sized(std::size_t size) && { return DesignFile(std::move(fd_), size); }

 private:
  UniqueFd fd_;
  std::size_t size_;
};

// Only regular files are read: a FIFO or a device would block or never end,
// a file above the cap is refused, and a final name that is a symbolic link
// is refused (links in the folders above it are followed).
Result<DesignFile> open_checked(const std::string& path) {
  UniqueFd opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!opened.valid()) {
    int error = errno;
    if (error == ELOOP) return fail("cannot read " + shown(path) + ": the file is a symbolic link");
    return fail("cannot read " + shown(path) + ": " + std::strerror(error));
  }
  const int fd = opened.get();
  DesignFile file(std::move(opened), 0);
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail("cannot read " + shown(path) + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail("cannot read " + shown(path) + ": not a regular file");
  if (info.st_size > MAX_DESIGN_FILE_BYTES) {
    return fail(shown(path) + " is not a Kolvo design: the file is larger than " +
                std::to_string(MAX_DESIGN_FILE_BYTES >> 20) + " MiB");
  }
  return std::move(file).sized(static_cast<std::size_t>(info.st_size));
}

// A SQLite file is one that begins with SQLite's header, or that is so short
// that all it holds is the start of one (a cut file, not a YAML text).
Result<Form> sniff(const std::string& path, const DesignFile& file) {
  static constexpr char SQLITE_HEADER[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  if (file.size() == 0) return fail(shown(path) + " is not a Kolvo design: the file is empty");
  char header[16];
  std::size_t got = 0;
  while (got < sizeof header) {
    ssize_t n = ::pread(file.fd(), header + got, sizeof header - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read " + shown(path) + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > 0 && std::memcmp(header, SQLITE_HEADER, got) == 0) return Form::Sqlite;
  return Form::Yaml;
}

// SQLite's check of the whole copy: the shape of every table's and index's
// b-tree, each page used once, the free list and NOT NULL columns; the full
// check (`integrity_check`) also compares every index with its table, which
// finds a page put in from another file. The quick form serves a file
// alone; the full one a file found beside a journal, whose pages may come
// from two states. The schema's CHECK constraints are left out of both:
// evaluating them row by row costs six times the rest of the check on a
// large design, and they guard nothing the reader lets pass, since the
// reader checks each value it reads itself (a value of the wrong kind fails
// the open with a sentence, an unknown name is a repair finding).
struct Damage {
  std::string sentence;  // in the program's words
  std::string detail;    // SQLite's report, for the log
};

std::optional<Damage> check_whole(Connection& copy, bool full) {
  const auto damage = [](std::string detail) {
    // A NULL where the schema wants a value is named: "NULL value in item.quantity".
    static constexpr std::string_view kNull = "NULL value in ";
    std::string sentence = "the file is damaged: some of its pages do not fit together";
    if (detail.starts_with(kNull)) {
      const std::string_view place = std::string_view(detail).substr(kNull.size());
      const std::size_t dot = place.find('.');
      if (dot != std::string_view::npos && dot > 0 && dot + 1 < place.size()) {
        sentence = "the file is damaged: a row of its table " + unicode::lossy_utf8(place.substr(0, dot)) +
                   " has no " + unicode::lossy_utf8(place.substr(dot + 1)) + ", which every row must have";
      }
    }
    return Damage{std::move(sentence), std::move(detail)};
  };
  if (Status off = copy.execute_batch("PRAGMA ignore_check_constraints = ON"); !off) return damage(off.error().message);
  std::optional<Damage> found = [&]() -> std::optional<Damage> {
    auto check = copy.prepare(full ? "PRAGMA integrity_check(20)" : "PRAGMA quick_check(20)");
    if (!check) return damage(check.error().message);
    auto row = check->step();
    if (!row) return damage(row.error().message);
    if (!*row) return std::nullopt;
    auto first = check->text(check->column_name(0));
    if (!first) return damage(first.error().message);
    if (*first == "ok") return std::nullopt;
    return damage(*first);
  }();
  // Migrations may write to the copy next, under the constraints.
  if (Status on = copy.execute_batch("PRAGMA ignore_check_constraints = OFF"); !on && !found) {
    return damage(on.error().message);
  }
  return found;
}

Status check_application_id(Connection& copy) {
  KOLVO_TRY(Statement query, copy.prepare("PRAGMA application_id"));
  KOLVO_TRY(bool row, query.step());
  if (!row) return fail("the file has no application id");
  KOLVO_TRY(std::int64_t id, query.integer(query.column_name(0)));
  if (id == 0) return fail("the file carries no application id; a Kolvo design carries 1263488086");
  if (id != 1263488086) {
    return fail("its application id is " + std::to_string(id) +
                ", which is another program's; a Kolvo design carries 1263488086");
  }
  return ok();
}

// A file in WAL mode (header bytes 18 and 19 are 2) whose `-wal` file holds
// frames (more than its 32-byte header) may have its last commits there
// alone; the copy reads only the main file, so it would open an older design
// without a word. Such a file is refused, naming the WAL file.
Status check_no_pending_wal(const std::string& path, const DesignFile& file) {
  unsigned char versions[2] = {0, 0};
  if (file.size() < 20 || ::pread(file.fd(), versions, 2, 18) != 2) return ok();
  if (versions[0] != 2 && versions[1] != 2) return ok();
  const std::string wal = path + "-wal";
  struct stat info{};
  if (::lstat(wal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 32) return ok();
  return fail("cannot open " + shown(path) + ": its latest changes may be only in " + shown(wal) +
              ", which is not read; open and close the design in the program that last wrote it, so that they are "
              "written into the file, then open it again");
}

// The eight bytes a rollback journal's header begins with (and, when it
// names a super-journal, ends with).
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// A rollback journal that SQLite would play back: a regular file beside the
// design that begins with the journal's magic number (a journal emptied or
// zeroed by a finished save does not).
bool has_hot_journal(const std::string& journal) {
  struct stat info{};
  if (::lstat(journal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 28) return false;
  const int fd = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char head[8] = {};
  const bool magic = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                     std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
  ::close(fd);
  return magic;
}

// Copies `size` bytes of `from` (from its start) to the end of `to`.
Status copy_bytes(int from, int to, std::size_t size) {
  std::vector<char> buffer(std::size_t{1} << 20);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(from, buffer.data(), std::min(buffer.size(), size - done), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) return fail("the file ended early");
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(n)) {
      const ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n) - written);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(std::strerror(errno));
      written += static_cast<std::size_t>(w);
    }
    done += static_cast<std::size_t>(n);
  }
  return ok();
}

// A private folder of this process, removed with everything in it.
class PrivateFolder {
 public:
  static Result<PrivateFolder> make() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return fail("no folder for temporary files: " + error.message());
    std::string pattern = (base / "kolvo-recovery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail("cannot make a private folder: " + std::string(std::strerror(errno)));
    return PrivateFolder(std::move(pattern));
  }
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Writes the first `size` bytes of `from` into a new file at `path`.
Status write_private_file(const std::string& path, int from, std::size_t size) {
  const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (to < 0) return fail(std::strerror(errno));
  Status copied = copy_bytes(from, to, size);
  ::close(to);
  return copied;
}

// A save cut short in another program leaves a hot journal beside the file:
// the pages it was overwriting, the file half old and half new. SQLite
// cannot tell whose journal it is, so it is never played into the user's
// file: the file's bytes (as the open read them) and the journal's go into
// a private folder, SQLite rolls the journal back there, and the result is
// the open's copy. The user's file and journal stay as they are.
Result<Connection> recover_from_journal(const DesignFile& file, const std::string& journal) {
  const int fd = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(std::string("it cannot be read: ") + std::strerror(errno));
  DesignFile journal_file(UniqueFd(fd), 0);
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (info.st_size > 2 * MAX_DESIGN_FILE_BYTES) return fail("it is larger than any design's journal");
  const auto journal_size = static_cast<std::size_t>(info.st_size);
  // A journal that names a journal of several files ends with the magic
  // number; SQLite would look for that other journal wherever it says.
  unsigned char tail[8] = {};
  if (journal_size >= 36 && ::pread(fd, tail, sizeof tail, static_cast<off_t>(journal_size - 8)) == 8 &&
      std::memcmp(tail, kJournalMagic, sizeof tail) == 0) {
    return fail("it belongs to a change of several files at once");
  }
  KOLVO_TRY(PrivateFolder folder, PrivateFolder::make());
  const std::string copy = folder.file("design.kolvo");
  if (Status wrote = write_private_file(copy, file.fd(), file.size()); !wrote) {
    return fail("the private copy cannot be written: " + wrote.error().message);
  }
  if (Status wrote = write_private_file(copy + "-journal", fd, journal_size); !wrote) {
    return fail("the private copy cannot be written: " + wrote.error().message);
  }
  {
    KOLVO_TRY(Connection db, Connection::open_existing(copy));
    db.follow_current_token();
    // The first read takes the shared lock, and with it SQLite plays the
    // journal back and removes it.
    if (Status read = db.execute_batch("PRAGMA user_version"); !read) return fail(read.error().message);
  }
  if (std::filesystem::exists(copy + "-journal") && has_hot_journal(copy + "-journal")) {
    return fail("SQLite did not play it back");
  }
  KOLVO_TRY(DesignFile recovered, open_checked(copy));
  return Connection::open_file_copy(recovered.fd(), recovered.size());
}

// The name of a file beside the design, as a finding's subject.
std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

Result<Design> open_sqlite(const std::string& path, const DesignFile& file, RepairReport& notes,
                           OpenBudget* budget, OpenedFile* opened) {
  KOLVO_TRY_STATUS(check_no_pending_wal(path, file));
  const std::string not_kolvo = shown(path) + " is not a Kolvo design";
  const std::string journal = path + "-journal";
  const bool journal_beside = has_hot_journal(journal);
  auto copied = Connection::open_file_copy(file.fd(), file.size());
  if (!copied) return fail(not_kolvo + ": " + copied.error().message);
  Connection copy = std::move(copied).value();
  if (Status limited = copy.limit_for_outside_file(); !limited) return fail(limited.error());
  // What SQLite says of a damaged file ("*** in database main *** On tree
  // page ...", "malformed database schema") goes to the log; the sentence
  // says what is wrong with the file in the program's words.
  // A statement stopped by the open's token reads as a failure of its own;
  // it says nothing of the file.
  const std::string stopped = "the open of " + shown(path) + " was stopped before it ended";
  const auto damaged = [&](const Damage& damage) {
    if (current_token_cancelled()) return fail(stopped);
    log::warn("kolvo::design_store", shown(path) + ": " + damage.sentence + ": " + damage.detail);
    return fail(not_kolvo + ": " + damage.sentence);
  };
  // The schema first (nothing of it runs before this), then the pages: a
  // body damaged past the first pages can copy without error.
  const auto check = [&](Connection& db) -> Result<std::optional<Damage>> {
    if (Status plain = check_plain_schema(db); !plain) {
      if (current_token_cancelled()) return fail(stopped);
      // The refusals of the check itself are sentences of ours already.
      if (plain.error().message.starts_with("the file")) return fail(not_kolvo + ": " + plain.error().message);
      return std::optional<Damage>(
          Damage{"the file is damaged: its list of tables cannot be read", plain.error().message});
    }
    return check_whole(db, journal_beside);
  };
  KOLVO_TRY(std::optional<Damage> damage, check(copy));
  if (damage && journal_beside) {
    // Only a file that is not whole is mended, and only in a private copy.
    auto recovered = recover_from_journal(file, journal);
    if (!recovered) {
      return damaged(Damage{damage->sentence + ", and " + base_name(journal) +
                                " beside it cannot mend it: " + recovered.error().message,
                            damage->detail});
    }
    copy = std::move(recovered).value();
    if (Status limited = copy.limit_for_outside_file(); !limited) return fail(limited.error());
    KOLVO_TRY(std::optional<Damage> still, check(copy));
    if (still) {
      return damaged(Damage{damage->sentence + ", and playing back " + base_name(journal) +
                                " beside it does not mend it",
                            still->detail});
    }
    log::info("kolvo::design_store", shown(path) + " recovered from " + shown(journal) + " in a private copy");
    push_repair_issue(notes, IssueKind::RECOVERED_FROM_JOURNAL, std::nullopt, base_name(journal),
                      "the file was damaged, as a save cut short leaves it; the design was recovered by playing "
                      "the journal beside it back into a private copy and is not saved: the file and its journal "
                      "stay as they are until you save");
    if (opened != nullptr) opened->recovered = true;
  } else if (damage) {
    return damaged(*damage);
  } else if (journal_beside) {
    log::info("kolvo::design_store", shown(path) + " is whole; " + shown(journal) + " beside it is left unapplied");
    push_repair_issue(notes, IssueKind::JOURNAL_UNAPPLIED, std::nullopt, base_name(journal),
                      "a journal beside the file was left unapplied: the file is whole and the design opens as "
                      "the file holds it; the journal stays as it is");
  }
  if (Status ours = check_application_id(copy); !ours) return fail(not_kolvo + ": " + ours.error().message);
  auto applied = applied_migrations(copy);
  if (!applied) {
    if (applied.error().message.starts_with("the migration history")) return fail(not_kolvo + ": " + applied.error().message);
    return damaged(Damage{"its record of schema versions cannot be read", applied.error().message});
  }
  std::uint32_t highest = 0;
  for (const AppliedMigration& row : *applied) highest = std::max(highest, row.version);
  if (highest > LATEST_SCHEMA_VERSION) {
    return fail(shown(path) + " was saved by a newer version of Kolvo (schema " + std::to_string(highest) +
                "); update Kolvo to open it");
  }
  Status migrated = run_migrations(copy, false);
  if (!migrated && current_token_cancelled()) return fail(stopped);
  if (!migrated) return fail("cannot migrate " + shown(path) + ": " + migrated.error().message);
  KOLVO_TRY_STATUS(set_foreign_keys(copy, 1));
  Result<Design> read = read_design(copy, notes, budget);
  if (!read && current_token_cancelled()) return fail(stopped);
  return read;
}

Result<std::string> canonical_path(const std::string& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return fail(error.message());
  return canonical.string();
}

Result<Design> open_yaml(const std::string& path, const Catalog& catalog, RepairReport& notes,
                         const IncludeChain& include_chain) {
  KOLVO_TRY(std::string canonical, canonical_path(path));
  IncludeChain chain = include_chain;
  chain.paths.push_back(canonical);
  if (!chain.budget) chain.budget = std::make_shared<IncludeBudget>();
  YamlDesignReader reader;
  {
    std::lock_guard lock(reader_mutex());
    reader = reader_slot();
  }
  if (!reader) return not_installed("the reader of legacy YAML designs");
  KOLVO_TRY(YamlDesignRead read, reader(canonical, catalog, chain));
  notes.insert(notes.end(), read.notes.begin(), read.notes.end());
  return import_legacy_design(read.design, catalog, notes);
}

// The import's first transaction: every row of the first schema.
Status write_first_schema_rows(Connection& db, const Design& design, const Catalog& catalog) {
  KOLVO_TRY(Transaction transaction, Transaction::begin(db));
  RowWriter rows(db);
  SetWriter sets{&rows, 1};
  AssetWriter assets{&rows, false, {}};
  KOLVO_TRY(std::int64_t stock_set, write_param_set(sets, assets, design.stock.params, nullptr));
  KOLVO_TRY(std::int64_t retained_stock_set, write_param_set(sets, assets, design.stock.retained, nullptr));
  {
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO design (id, stock_set, retained_stock_set) VALUES (1, ?1, ?2)"));
    KOLVO_TRY_STATUS(insert->bind(1, stock_set));
    KOLVO_TRY_STATUS(insert->bind(2, retained_stock_set));
    KOLVO_TRY_STATUS(insert->run());
  }
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    const CutListItem& item = design.items[i];
    std::shared_ptr<const product::Product> product = catalog.find_product(item.product);
    KOLVO_TRY(std::int64_t own, write_param_set(sets, assets, item.params, product.get()));
    KOLVO_TRY(std::int64_t kept, write_param_set(sets, assets, item.retained, nullptr));
    auto id = static_cast<std::int64_t>(i + 1);
    {
      KOLVO_TRY(Statement * insert, rows.statement("INSERT INTO item (id, position, product, quantity, param_set, "
                                                   "retained_set) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
      KOLVO_TRY_STATUS(insert->bind(1, id));
      KOLVO_TRY_STATUS(insert->bind(2, static_cast<std::int64_t>(i)));
      KOLVO_TRY_STATUS(insert->bind(3, std::string_view(item.product)));
      KOLVO_TRY_STATUS(insert->bind(4, std::int64_t{item.quantity}));
      KOLVO_TRY_STATUS(insert->bind(5, own));
      KOLVO_TRY_STATUS(insert->bind(6, kept));
      KOLVO_TRY_STATUS(insert->run());
    }
    for (std::size_t k = 0; k < item.decals.size(); ++k) {
      KOLVO_TRY_STATUS(write_v1_decal(rows, assets, id, k, item.decals[k]));
    }
  }
  KOLVO_TRY_STATUS(write_layout_pieces(rows, design.layout));
  KOLVO_TRY_STATUS(write_extras(rows, design.extras));
  KOLVO_TRY_STATUS(write_unreadable(rows, design.unreadable));
  return transaction.commit();
}

// The import's second transaction, at the newest schema: what the first
// schema had no column for.
Status write_later_columns(Connection& db, const Design& design) {
  KOLVO_TRY(Transaction transaction, Transaction::begin(db));
  RowWriter rows(db);
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    const CutListItem& item = design.items[i];
    auto id = static_cast<std::int64_t>(i + 1);
    {
      KOLVO_TRY(Statement * update, rows.statement("UPDATE item SET enabled = ?1 WHERE id = ?2"));
      KOLVO_TRY_STATUS(update->bind(1, std::int64_t{item.enabled ? 1 : 0}));
      KOLVO_TRY_STATUS(update->bind(2, id));
      KOLVO_TRY_STATUS(update->run());
    }
    for (std::size_t k = 0; k < item.decals.size(); ++k) {
      KOLVO_TRY(Statement * update, rows.statement("UPDATE decal SET qr_level = ?1, qr_encoding = ?2 WHERE item_id "
                                                   "= ?3 AND position = ?4"));
      KOLVO_TRY_STATUS(update->bind(1, std::string_view(item.decals[k].qr_level)));
      KOLVO_TRY_STATUS(update->bind(2, std::string_view(item.decals[k].qr_encoding)));
      KOLVO_TRY_STATUS(update->bind(3, id));
      KOLVO_TRY_STATUS(update->bind(4, static_cast<std::int64_t>(k)));
      KOLVO_TRY_STATUS(update->run());
    }
    KOLVO_TRY_STATUS(write_mounts(rows, id, item.mounts));
  }
  return transaction.commit();
}

}  // namespace

Result<Design> import_legacy_design(const Design& design, const Catalog& catalog, RepairReport& notes) {
  KOLVO_TRY(Connection db, import_legacy_database(design, catalog, &notes));
  return read_design(db, notes);
}

namespace {

// A legacy text may hold numbers a design file cannot (".nan", ".inf" in
// YAML): each such coordinate or size becomes 0, with a finding, so the
// import reads what it can instead of failing the whole open.
Design with_finite_numbers(const Design& design, RepairReport* notes) {
  using Field = std::pair<double*, const char*>;
  Design made = design;
  const auto finite = [&](double& value, std::optional<std::uint32_t> item, std::string_view subject,
                          std::string_view what) {
    if (std::isfinite(value)) return;
    if (notes != nullptr) {
      push_repair_issue(*notes, IssueKind::INVALID_VALUE, item, subject,
                        std::string(what) + " is not a finite number; 0 instead");
    }
    value = 0;
  };
  for (std::size_t i = 0; i < made.items.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(std::min<std::size_t>(i, std::numeric_limits<std::uint32_t>::max()));
    for (Decal& decal : made.items[i].decals) {
      const Field fields[] = {{&decal.x, "the decal's x"},
                              {&decal.y, "the decal's y"},
                              {&decal.width, "the decal's width"},
                              {&decal.height, "the decal's height"},
                              {&decal.line_spacing, "the decal's line spacing"},
                              {&decal.pitch, "the decal's pitch"},
                              {&decal.placement.placement_margin, "the decal's placement margin"},
                              {&decal.placement.offset_x, "the decal's offset x"},
                              {&decal.placement.offset_y, "the decal's offset y"}};
      for (const auto& [value, what] : fields) finite(*value, index, decal.part, what);
    }
    for (Mount& mount : made.items[i].mounts) {
      const Field fields[] = {{&mount.x, "the mount's x"},
                              {&mount.y, "the mount's y"},
                              {&mount.diameter, "the mount's diameter"},
                              {&mount.length, "the mount's length"},
                              {&mount.angle, "the mount's angle"},
                              {&mount.placement.placement_margin, "the mount's placement margin"},
                              {&mount.placement.offset_x, "the mount's offset x"},
                              {&mount.placement.offset_y, "the mount's offset y"}};
      for (const auto& [value, what] : fields) finite(*value, index, mount.part, what);
    }
  }
  for (PiecePose& pose : made.layout) {
    finite(pose.x, std::nullopt, pose.piece, "the piece's x");
    finite(pose.y, std::nullopt, pose.piece, "the piece's y");
  }
  return made;
}

}  // namespace

Result<Connection> import_legacy_database(const Design& given, const Catalog& catalog, RepairReport* notes) {
  const Design design = with_finite_numbers(given, notes);
  KOLVO_TRY(Connection db, Connection::open_memory());
  db.follow_current_token();
  KOLVO_TRY_STATUS(run_migrations(db, true));
  KOLVO_TRY_STATUS(write_first_schema_rows(db, design, catalog));
  // The rows were written "at V1" just now: however long the writing took,
  // the migrations that look at when V1 was applied must see this run.
  KOLVO_TRY_STATUS(restamp_base_migration(db));
  Status migrated = run_migrations(db, false);
  if (!migrated) return fail("cannot migrate the imported design: " + migrated.error().message);
  KOLVO_TRY_STATUS(set_foreign_keys(db, 1));
  KOLVO_TRY_STATUS(write_later_columns(db, design));
  return db;
}

void set_yaml_design_reader(YamlDesignReader reader) {
  std::lock_guard lock(reader_mutex());
  reader_slot() = std::move(reader);
}

bool yaml_design_reader_installed() {
  std::lock_guard lock(reader_mutex());
  return static_cast<bool>(reader_slot());
}

Result<Design> open_design_file(const std::string& path, const Catalog& catalog, RepairReport& notes,
                                const IncludeChain& include_chain, OpenedFile* opened) {
  KOLVO_TRY(DesignFile file, open_checked(path));
  KOLVO_TRY(Form form, sniff(path, file));
  if (form == Form::Sqlite) return open_sqlite(path, file, notes, include_chain.budget.get(), opened);
  // A design file (".kolvo") is a SQLite file; one that is not is no design,
  // whatever a YAML reader would make of its text. YAML designs are named
  // ".kolvo.yaml" or ".yaml".
  if (path.ends_with(".kolvo")) return fail(shown(path) + " is not a Kolvo design: it is not a design file");
  return open_yaml(path, catalog, notes, include_chain);
}

}  // namespace kolvo::design::store
