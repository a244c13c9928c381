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
#include "design/store/file_guard.h"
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
  DesignFile(UniqueFd fd, std::size_t size, bool read_only = false)
      : fd_(std::move(fd)), size_(size), read_only_(read_only) {}
  DesignFile(DesignFile&&) noexcept = default;
  DesignFile& operator=(DesignFile&&) = delete;
  int fd() const { return fd_.get(); }
  std::size_t size() const { return size_; }
  // Whether its mode denies this process writing it (see mode_denies_writing).
  bool read_only() const { return read_only_; }
  // The same file, its size now known.
  DesignFile sized(std::size_t size, bool read_only) && { return DesignFile(std::move(fd_), size, read_only); }

 private:
  UniqueFd fd_;
  std::size_t size_;
  bool read_only_ = false;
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
  return std::move(file).sized(static_cast<std::size_t>(info.st_size), mode_denies_writing(info));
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
  const UniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return false;
  unsigned char head[8] = {};
  return ::pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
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
  const UniqueFd to(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!to.valid()) return fail(std::strerror(errno));
  return copy_bytes(from, to.get(), size);
}

// A rollback journal beside the design, open for reading.
struct JournalFile {
  UniqueFd fd;
  std::size_t size = 0;
};

Result<JournalFile> open_journal(const std::string& journal) {
  UniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return fail(std::string("it cannot be read: ") + std::strerror(errno));
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (info.st_size > 2 * MAX_DESIGN_FILE_BYTES) return fail("it is larger than any design's journal");
  return JournalFile{std::move(fd), static_cast<std::size_t>(info.st_size)};
}

std::uint32_t big_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

bool read_exactly(int fd, void* into, std::size_t size, std::size_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(into) + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Why the journal is not this file's, or none when it is. A journal belongs
// to the file when its header is one SQLite writes for it (the file's page
// size, a sector size SQLite uses, the file's size before the change) and
// every page it holds, as far as SQLite would play it back (the count its
// header gives, each record's checksum sound), is a page of this file; its
// copy of the first page, when it holds one, is this file's header as it was
// (the change counter the file has, or one less). Anything else is another
// file's journal, or no journal: SQLite would play it into the file all the
// same, which is why it is only ever judged here.
std::optional<std::string> journal_mismatch(const DesignFile& file, const JournalFile& journal) {
  unsigned char head[100] = {};
  if (file.size() < sizeof head || !read_exactly(file.fd(), head, sizeof head, 0)) return "the file has no header";
  const std::uint32_t raw_page = (std::uint32_t{head[16]} << 8) | head[17];
  const std::uint32_t page_size = raw_page == 1 ? 65536 : raw_page;
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return "the file has no page size";
  const std::size_t file_pages = file.size() / page_size;
  unsigned char header[28] = {};
  if (journal.size < sizeof header || !read_exactly(journal.fd.get(), header, sizeof header, 0)) {
    return "it is too short to be a journal";
  }
  const std::uint32_t records = big_endian(header + 8);
  const std::uint32_t nonce = big_endian(header + 12);
  const std::uint32_t size_before = big_endian(header + 16);
  const std::uint32_t sector = big_endian(header + 20);
  const std::uint32_t journal_page = big_endian(header + 24);
  if (journal_page != page_size) {
    return "its pages are of " + std::to_string(journal_page) + " bytes, the file's of " + std::to_string(page_size);
  }
  if (sector < 32 || sector > 65536 || (sector & (sector - 1)) != 0) return "its header gives no sector size";
  if (size_before == 0) return "it gives the file no size before the change";
  const std::size_t record_size = std::size_t{page_size} + 8;
  std::size_t held = journal.size > sector ? (journal.size - sector) / record_size : 0;
  if (records != 0xFFFFFFFFu) held = std::min<std::size_t>(held, records);
  std::vector<unsigned char> record(record_size);
  for (std::size_t k = 0; k < held; ++k) {
    if (!read_exactly(journal.fd.get(), record.data(), record_size, sector + k * record_size)) break;
    const std::uint32_t page = big_endian(record.data());
    const unsigned char* data = record.data() + 4;
    std::uint32_t sum = nonce;
    for (std::size_t i = page_size - 200; i > 0; i = i > 200 ? i - 200 : 0) sum += data[i];
    // SQLite stops its playback at the first record that is not sound.
    if (page == 0 || sum != big_endian(data + page_size)) break;
    if (page > size_before) {
      return "it holds page " + std::to_string(page) + ", past the " + std::to_string(size_before) +
             " pages it gives the file";
    }
    if (page > file_pages) return "it holds page " + std::to_string(page) + ", past the file's end";
    if (page == 1) {
      const std::uint32_t counter = big_endian(head + 24);
      const std::uint32_t was = big_endian(data + 24);
      if (std::memcmp(data, head, 16) != 0 || data[16] != head[16] || data[17] != head[17]) {
        return "its copy of the first page is not a header of this file";
      }
      if (counter != was && counter != was + 1) return "its copy of the first page is of another version of a file";
    }
  }
  return std::nullopt;
}

// A change cut short in another program leaves a hot journal beside the
// file: the pages it was overwriting, the file half old and half new (whole
// page by page or not). The journal is never played into the user's file:
// the file's bytes (as the open read them, under the same lock) and the
// journal's go into a private folder, SQLite rolls the journal back there,
// and the result is the open's copy. The user's file and journal stay as
// they are.
Result<Connection> recover_from_journal(const DesignFile& file, const JournalFile& journal) {
  const int fd = journal.fd.get();
  const std::size_t journal_size = journal.size;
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

// What the open made of a journal beside the file.
enum class JournalUse { None, RolledBack, SetAside };

// The bytes the open reads, taken under SQLite's shared lock, as a SQLite
// reader takes them: no other program's writer is halfway through the file
// while they are copied, and a hot journal (one whose writer is gone: no
// reserved lock on the file) is judged and rolled back from the same state.
struct LockedRead {
  Connection copy;
  FileIdentity identity;
  JournalUse journal = JournalUse::None;
  std::string set_aside_reason;  // why the journal is not this file's
};

Result<LockedRead> read_under_lock(const std::string& path, const DesignFile& file, const std::string& not_kolvo) {
  auto lock = SqliteFileLock::acquire(file.fd(), SqliteLockLevel::Shared, DESIGN_FILE_BUSY_LIMIT);
  if (!lock && lock.error().message == FILE_IN_USE) {
    return fail("cannot open " + shown(path) + ": " + std::string(FILE_IN_USE) +
                " (it holds the file locked); open it again once that program is done with it");
  }
  if (!lock) return fail("cannot open " + shown(path) + ": " + lock.error().message);
  auto identity = file_identity(file.fd());
  if (!identity) return fail("cannot read " + shown(path) + ": " + identity.error().message);
  if (identity->size > MAX_DESIGN_FILE_BYTES) {
    return fail(not_kolvo + ": the file is larger than " + std::to_string(MAX_DESIGN_FILE_BYTES >> 20) + " MiB");
  }
  // The size as the lock finds it: a writer may have grown the file since it was opened.
  const DesignFile locked(UniqueFd(::dup(file.fd())), static_cast<std::size_t>(identity->size), file.read_only());
  if (locked.fd() < 0) return fail("cannot read " + shown(path) + ": " + std::strerror(errno));
  auto copied = Connection::open_file_copy(locked.fd(), locked.size());
  if (!copied) return fail(not_kolvo + ": " + copied.error().message);
  LockedRead read{std::move(copied).value(), *identity, JournalUse::None, {}};
  const std::string journal = path + "-journal";
  if (reserved_by_another(locked.fd()) || !has_hot_journal(journal)) return read;
  auto opened = open_journal(journal);
  std::optional<std::string> mismatch = opened ? journal_mismatch(locked, *opened) : opened.error().message;
  if (mismatch) {
    read.journal = JournalUse::SetAside;
    read.set_aside_reason = std::move(*mismatch);
    return read;
  }
  auto recovered = recover_from_journal(locked, *opened);
  if (!recovered) {
    if (current_token_cancelled()) return fail("the open of " + shown(path) + " was stopped before it ended");
    return fail(not_kolvo + ": " + base_name(journal) +
                " beside it holds a change another program left unfinished, which cannot be rolled back: " +
                recovered.error().message);
  }
  read.copy = std::move(recovered).value();
  read.journal = JournalUse::RolledBack;
  return read;
}

}  // namespace

Result<Connection> committed_file_copy(const std::string& path, int fd, std::size_t size) {
  const DesignFile file(UniqueFd(::dup(fd)), size);
  if (file.fd() < 0) return fail(std::strerror(errno));
  const std::string journal = path + "-journal";
  if (!reserved_by_another(file.fd()) && has_hot_journal(journal)) {
    auto opened = open_journal(journal);
    if (opened && !journal_mismatch(file, *opened)) return recover_from_journal(file, *opened);
  }
  return Connection::open_file_copy(file.fd(), file.size());
}

namespace {

Result<document::Design> open_sqlite(const std::string& path, const DesignFile& file, RepairReport& notes,
                           OpenBudget* budget, OpenedFile* opened) {
  KOLVO_TRY_STATUS(check_no_pending_wal(path, file));
  const std::string not_kolvo = shown(path) + " is not a Kolvo design";
  const std::string journal = path + "-journal";
  KOLVO_TRY(LockedRead locked, read_under_lock(path, file, not_kolvo));
  if (opened != nullptr) opened->identity = locked.identity;
  Connection copy = std::move(locked.copy);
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
  // body damaged past the first pages can copy without error. A file found
  // beside a journal has the full check: its pages may come from two states.
  const bool journal_beside = locked.journal != JournalUse::None;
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
  if (damage && locked.journal == JournalUse::RolledBack) {
    return damaged(Damage{damage->sentence + ", even with the unfinished change in " + base_name(journal) +
                              " beside it rolled back",
                          damage->detail});
  }
  if (damage && locked.journal == JournalUse::SetAside) {
    return damaged(Damage{damage->sentence + ", and " + base_name(journal) + " beside it cannot mend it: " +
                              locked.set_aside_reason + ", so it is not this file's journal",
                          damage->detail});
  }
  if (damage) return damaged(*damage);
  if (locked.journal == JournalUse::RolledBack) {
    log::info("kolvo::design_store", shown(path) + ": the change in " + shown(journal) + " rolled back in a private copy");
    push_repair_issue(notes, IssueKind::HOT_JOURNAL_ROLLED_BACK, std::nullopt, base_name(journal),
                      "another program's change to the file was cut short, leaving its journal beside it; the "
                      "change was rolled back in a private copy, as SQLite rolls it back, so the design is the "
                      "file as it was before that change and is not saved: the file and its journal stay as they "
                      "are until you save");
    if (opened != nullptr) opened->recovered = true;
  } else if (locked.journal == JournalUse::SetAside) {
    log::info("kolvo::design_store", shown(path) + ": " + shown(journal) + " set aside: " + locked.set_aside_reason);
    push_repair_issue(notes, IssueKind::JOURNAL_SET_ASIDE, std::nullopt, base_name(journal),
                      "a journal beside the file is not this file's (" + locked.set_aside_reason +
                          "), so it was set aside unplayed: the design opens as the file holds it; the journal "
                          "stays as it is");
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
  // Tables of another program or a later version: a save over this file
  // copies them into the new one as they are (see replace_with_database).
  KOLVO_TRY(std::vector<std::string> unknown, unknown_tables(copy));
  if (opened != nullptr) opened->unknown_tables = !unknown.empty();
  for (const std::string& table : unknown) {
    push_repair_issue(notes, IssueKind::UNKNOWN_TABLE_KEPT, std::nullopt, table,
                      "the file holds a table this version of Kolvo does not know (" + table +
                          "): it is kept as it is, and a save over this file keeps it");
  }
  Result<document::Design> read = read_design(copy, notes, budget);
  if (!read && current_token_cancelled()) return fail(stopped);
  return read;
}

// A save of this design killed before its rename leaves its temporary file
// beside the design (Kolvo's own, named for the design: see temporary_path).
// It is removed under the design's save turn, so a save running now keeps
// its own; when the turn is not free at once it stays for the next save.
void remove_leftover_of_save(const std::string& path) {
  auto place = file_place(path);
  if (!place) return;
  const std::string leftover = temporary_path(*place);
  struct stat info{};
  if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  auto turn = TargetLock::acquire(*place, std::chrono::milliseconds(0));
  if (!turn) return;
  remove_quietly(leftover);
  remove_quietly(leftover + "-journal");
}

Result<std::string> canonical_path(const std::string& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return fail(error.message());
  return canonical.string();
}

Result<document::Design> open_yaml(const std::string& path, const Catalog& catalog, RepairReport& notes,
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
Status write_first_schema_rows(Connection& db, const document::Design& design, const Catalog& catalog) {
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
    const document::CutListItem& item = design.items[i];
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
Status write_later_columns(Connection& db, const document::Design& design) {
  KOLVO_TRY(Transaction transaction, Transaction::begin(db));
  RowWriter rows(db);
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    const document::CutListItem& item = design.items[i];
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

Result<document::Design> import_legacy_design(const document::Design& design, const Catalog& catalog, RepairReport& notes) {
  KOLVO_TRY(Connection db, import_legacy_database(design, catalog, &notes));
  return read_design(db, notes);
}

namespace {

// A legacy text may hold numbers a design file cannot (".nan", ".inf" in
// YAML): each such coordinate or size becomes 0, with a finding, so the
// import reads what it can instead of failing the whole open.
document::Design with_finite_numbers(const document::Design& design, RepairReport* notes) {
  using Field = std::pair<double*, const char*>;
  document::Design made = design;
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
    for (document::Decal& decal : made.items[i].decals) {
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
    for (document::Mount& mount : made.items[i].mounts) {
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
  for (document::PiecePose& pose : made.layout) {
    finite(pose.x, std::nullopt, pose.piece, "the piece's x");
    finite(pose.y, std::nullopt, pose.piece, "the piece's y");
  }
  return made;
}

}  // namespace

Result<Connection> import_legacy_database(const document::Design& given, const Catalog& catalog, RepairReport* notes) {
  const document::Design design = with_finite_numbers(given, notes);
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

Result<document::Design> open_design_file(const std::string& path, const Catalog& catalog, RepairReport& notes,
                                const IncludeChain& include_chain, OpenedFile* opened) {
  KOLVO_TRY(DesignFile file, open_checked(path));
  KOLVO_TRY(Form form, sniff(path, file));
  const bool outermost = include_chain.paths.empty();
  if (outermost) remove_leftover_of_save(path);
  if (outermost && file.read_only()) {
    push_repair_issue(notes, IssueKind::READ_ONLY_FILE, std::nullopt, base_name(path),
                      shown_path(base_name(path)) +
                          " is read-only: the design opens, but a save must go under another name");
  }
  if (form == Form::Sqlite) return open_sqlite(path, file, notes, include_chain.budget.get(), opened);
  if (opened != nullptr) {
    if (auto identity = file_identity(file.fd())) opened->identity = *identity;
  }
  // A design file (".kolvo") is a SQLite file; one that is not is no design,
  // whatever a YAML reader would make of its text. YAML designs are named
  // ".kolvo.yaml" or ".yaml".
  if (path.ends_with(".kolvo")) return fail(shown(path) + " is not a Kolvo design: it is not a design file");
  return open_yaml(path, catalog, notes, include_chain);
}

}  // namespace kolvo::design::store
