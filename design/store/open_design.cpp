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
#include <thread>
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
#include "design/store/kept_tables.h"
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

// The name of a file beside the design, as a finding's subject.
std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What the open made of a journal or a log beside the file.
enum class BesideUse { None, Played, SetAside };

// The files an open found beside the design and means to play, copied whole
// into a private folder under the lock, so that every way of playing them
// reads one state and the user's files are read once.
struct RawCopies {
  PrivateFolder folder;
  std::string journal_name;  // the user's journal and log, for messages
  std::string wal_name;
};

// The design as SQLite reads it from the raw copies with the journal rolled
// back and the log played (each when asked), in a private working folder:
// SQLite plays a hot journal at the first read, then the log, and writing
// the file back out of WAL mode moves every frame of the log into it.
Result<Connection> play_in_private(const RawCopies& raw, bool journal, bool wal, int attempt) {
  const std::string work = raw.folder.file("work-" + std::to_string(attempt));
  if (::mkdir(work.c_str(), 0700) != 0) return fail("the private copy cannot be made: " + std::string(std::strerror(errno)));
  const std::string copy = work + "/design.kolvo";
  const auto place = [&](const std::string& from, const std::string& to) -> Status {
    std::error_code error;
    std::filesystem::copy_file(from, to, error);
    if (error) return fail("the private copy cannot be written: " + error.message());
    return ok();
  };
  KOLVO_TRY_STATUS(place(raw.folder.file("raw.kolvo"), copy));
  if (journal) KOLVO_TRY_STATUS(place(raw.folder.file("raw.kolvo-journal"), copy + "-journal"));
  if (wal) KOLVO_TRY_STATUS(place(raw.folder.file("raw.kolvo-wal"), copy + "-wal"));
  {
    KOLVO_TRY(Connection db, Connection::open_existing(copy));
    db.follow_current_token();
    if (Status read = db.execute_batch(wal ? "PRAGMA journal_mode=DELETE" : "PRAGMA user_version"); !read) {
      return fail(read.error().message);
    }
  }
  if (journal && std::filesystem::exists(copy + "-journal") && has_hot_journal(copy + "-journal")) {
    return fail("SQLite did not play it back");
  }
  if (wal && std::filesystem::exists(copy + "-wal")) return fail("SQLite did not write its log into the file");
  KOLVO_TRY(DesignFile played, open_checked(copy));
  return Connection::open_file_copy(played.fd(), played.size());
}

// The bytes the open reads, taken under SQLite's shared lock, as a SQLite
// reader takes them: no other program's rollback writer is halfway through
// the file while they are copied, and a hot journal (one whose writer is
// gone: no reserved lock on the file) is judged and rolled back from the
// same state. A WAL writer does not wait for that lock, so the file's
// identity, its log included, is read before and after the copy, and the
// copy taken again until both agree.
struct LockedRead {
  std::optional<Connection> copy;
  FileIdentity identity;
  BesideUse journal = BesideUse::None;
  BesideUse wal = BesideUse::None;
  std::string journal_reason;  // why the journal is not this file's
  std::string wal_reason;      // why the log is not this file's
  // Set when a journal or log was played: the check of the copy it took to
  // choose between the ways of playing them (the first way's damage when
  // every way is damaged).
  bool checked = false;
  std::optional<Damage> damage;
};

// Checks a copy as an open does: the schema first (nothing of it runs
// before this), then the pages. A refusal of the schema in our own words
// fails; damage is a value.
Result<std::optional<Damage>> check_copy(Connection& db, bool full, const std::string& not_kolvo,
                                         const std::string& stopped) {
  if (Status plain = check_plain_schema(db); !plain) {
    if (current_token_cancelled()) return fail(stopped);
    // The refusals of the check itself are sentences of ours already.
    if (plain.error().message.starts_with("the file")) return fail(not_kolvo + ": " + plain.error().message);
    return std::optional<Damage>(Damage{"the file is damaged: its list of tables cannot be read", plain.error().message});
  }
  return check_whole(db, full);
}

// Plays the raw copies the ways SQLite might have meant them, the way as
// judged first, then without the log, then without the journal: the first
// way whose copy is whole is the file's state, and what it leaves out is set
// aside, since what it held does not fit the file.
Result<LockedRead> choose_played_copy(LockedRead read, const RawCopies& raw, const std::string& not_kolvo,
                                      const std::string& stopped) {
  struct Way {
    BesideUse journal;
    BesideUse wal;
  };
  std::vector<Way> ways{{read.journal, read.wal}};
  if (read.wal == BesideUse::Played) ways.push_back({read.journal, BesideUse::SetAside});
  if (read.journal == BesideUse::Played) {
    ways.push_back({BesideUse::SetAside, read.wal == BesideUse::Played ? BesideUse::SetAside : read.wal});
  }
  std::optional<Connection> first_copy;
  std::optional<Damage> first_damage;
  for (std::size_t k = 0; k < ways.size(); ++k) {
    const Way& way = ways[k];
    Result<Connection> played = play_in_private(raw, way.journal == BesideUse::Played, way.wal == BesideUse::Played,
                                                static_cast<int>(k));
    if (!played) {
      if (current_token_cancelled()) return fail(stopped);
      if (k > 0) continue;
      if (way.journal == BesideUse::Played) {
        return fail(not_kolvo + ": " + raw.journal_name +
                    " beside it holds a change another program left unfinished, which cannot be rolled back: " +
                    played.error().message);
      }
      return fail(not_kolvo + ": the changes in " + raw.wal_name + " beside it cannot be played: " +
                  played.error().message);
    }
    KOLVO_TRY(std::optional<Damage> damage, check_copy(*played, true, not_kolvo, stopped));
    if (damage) {
      if (k == 0) {
        first_damage = std::move(damage);
        first_copy.emplace(std::move(*played));
      }
      continue;
    }
    if (read.journal == BesideUse::Played && way.journal == BesideUse::SetAside) {
      read.journal_reason = "rolled back, it leaves the file's pages not fitting together";
    }
    if (read.wal == BesideUse::Played && way.wal == BesideUse::SetAside) {
      read.wal_reason = "played, it leaves the file's pages not fitting together";
    }
    read.journal = way.journal;
    read.wal = way.wal;
    read.copy.emplace(std::move(*played));
    read.checked = true;
    return read;
  }
  read.copy.emplace(std::move(*first_copy));
  read.checked = true;
  read.damage = std::move(first_damage);
  return read;
}

Result<LockedRead> read_under_lock(const std::string& path, const DesignFile& file, const std::string& not_kolvo,
                                   const std::string& stopped) {
  const std::string journal = path + "-journal";
  const std::string wal = path + "-wal";
  const auto deadline = std::chrono::steady_clock::now() + DESIGN_FILE_BUSY_LIMIT;
  const std::string in_use = "cannot open " + shown(path) + ": " + std::string(FILE_IN_USE);
  while (true) {
    std::optional<RawCopies> raw;
    LockedRead read;
    {
      auto lock = SqliteFileLock::acquire(file.fd(), SqliteLockLevel::Shared, DESIGN_FILE_BUSY_LIMIT);
      if (!lock && lock.error().message == FILE_IN_USE) {
        return fail(in_use + " (it holds the file locked); open it again once that program is done with it");
      }
      if (!lock) return fail("cannot open " + shown(path) + ": " + lock.error().message);
      auto identity = design_file_identity(file.fd(), path);
      if (!identity) return fail("cannot read " + shown(path) + ": " + identity.error().message);
      if (identity->size > MAX_DESIGN_FILE_BYTES) {
        return fail(not_kolvo + ": the file is larger than " + std::to_string(MAX_DESIGN_FILE_BYTES >> 20) + " MiB");
      }
      read.identity = *identity;
      // The size as the lock finds it: a writer may have grown the file since it was opened.
      const DesignFile locked(UniqueFd(::dup(file.fd())), static_cast<std::size_t>(identity->size), file.read_only());
      if (locked.fd() < 0) return fail("cannot read " + shown(path) + ": " + std::strerror(errno));
      std::optional<JournalFile> journal_file;
      if (!reserved_by_another(locked.fd()) && has_hot_journal(journal)) {
        auto opened = open_journal(journal);
        std::optional<std::string> mismatch = opened ? journal_mismatch(locked.fd(), locked.size(), *opened) : opened.error().message;
        if (mismatch) {
          read.journal = BesideUse::SetAside;
          read.journal_reason = std::move(*mismatch);
        } else {
          read.journal = BesideUse::Played;
          journal_file = std::move(*opened);
        }
      }
      std::optional<JournalFile> wal_file;
      if (identity->wal.frames > 0) {
        if (std::optional<std::string> mismatch = wal_mismatch(locked.fd(), locked.size(), identity->wal)) {
          read.wal = BesideUse::SetAside;
          read.wal_reason = std::move(*mismatch);
        } else {
          const std::uint64_t pages = identity->wal.database_pages;
          if (pages * identity->wal.page_size > static_cast<std::uint64_t>(MAX_DESIGN_FILE_BYTES)) {
            return fail(not_kolvo + ": with the changes in " + base_name(wal) + " beside it the file is larger than " +
                        std::to_string(MAX_DESIGN_FILE_BYTES >> 20) + " MiB");
          }
          auto opened = open_wal(wal);
          if (!opened) {
            return fail("cannot open " + shown(path) + ": its latest changes are in " + shown(wal) +
                        ", which cannot be read: " + opened.error().message);
          }
          read.wal = BesideUse::Played;
          wal_file = std::move(*opened);
        }
      }
      if (journal_file || wal_file) {
        KOLVO_TRY(PrivateFolder folder, PrivateFolder::make());
        raw.emplace(RawCopies{std::move(folder), base_name(journal), base_name(wal)});
        const auto keep = [&](const std::string& name, int from, std::size_t size) -> Status {
          if (Status wrote = write_private_file(raw->folder.file(name), from, size); !wrote) {
            return fail("cannot open " + shown(path) + ": the private copy cannot be written: " + wrote.error().message);
          }
          return ok();
        };
        KOLVO_TRY_STATUS(keep("raw.kolvo", locked.fd(), locked.size()));
        if (journal_file) KOLVO_TRY_STATUS(keep("raw.kolvo-journal", journal_file->fd.get(), journal_file->size));
        if (wal_file) KOLVO_TRY_STATUS(keep("raw.kolvo-wal", wal_file->fd.get(), wal_file->size));
      } else {
        auto copied = Connection::open_file_copy(locked.fd(), locked.size());
        if (!copied) return fail(not_kolvo + ": " + copied.error().message);
        read.copy.emplace(std::move(copied).value());
      }
      auto after = design_file_identity(file.fd(), path);
      if (!after) return fail("cannot read " + shown(path) + ": " + after.error().message);
      if (*after != read.identity) {
        if (std::chrono::steady_clock::now() >= deadline) {
          return fail(in_use + " (it kept changing the file while it was read); open it again once that program "
                               "is done with it");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
    }
    if (!raw) return read;
    return choose_played_copy(std::move(read), *raw, not_kolvo, stopped);
  }
}

}  // namespace

namespace {

Result<document::Design> open_sqlite(const std::string& path, const DesignFile& file, RepairReport& notes,
                           OpenBudget* budget, OpenedFile* opened) {
  const std::string not_kolvo = shown(path) + " is not a Kolvo design";
  const std::string journal = path + "-journal";
  const std::string wal = path + "-wal";
  // A statement stopped by the open's token reads as a failure of its own;
  // it says nothing of the file.
  const std::string stopped = "the open of " + shown(path) + " was stopped before it ended";
  KOLVO_TRY(LockedRead locked, read_under_lock(path, file, not_kolvo, stopped));
  if (opened != nullptr) {
    opened->identity = locked.identity;
    opened->set_aside = {locked.journal == BesideUse::SetAside, locked.wal == BesideUse::SetAside};
  }
  Connection copy = std::move(*locked.copy);
  if (Status limited = copy.limit_for_outside_file(); !limited) return fail(limited.error());
  // What SQLite says of a damaged file ("*** in database main *** On tree
  // page ...", "malformed database schema") goes to the log; the sentence
  // says what is wrong with the file in the program's words.
  const auto damaged = [&](const Damage& damage) {
    if (current_token_cancelled()) return fail(stopped);
    log::warn("kolvo::design_store", shown(path) + ": " + damage.sentence + ": " + damage.detail);
    return fail(not_kolvo + ": " + damage.sentence);
  };
  // A body damaged past the first pages can copy without error. A file found
  // beside a journal or a log has the full check: its pages may come from two
  // states.
  std::optional<Damage> damage = locked.damage;
  if (!locked.checked) {
    const bool beside = locked.journal != BesideUse::None || locked.wal != BesideUse::None;
    KOLVO_TRY(damage, check_copy(copy, beside, not_kolvo, stopped));
  }
  if (damage) {
    std::string sentence = damage->sentence;
    if (locked.journal == BesideUse::Played) {
      sentence += ", even with the unfinished change in " + base_name(journal) + " beside it rolled back";
    } else if (locked.journal == BesideUse::SetAside) {
      sentence += ", and " + base_name(journal) + " beside it cannot mend it: " + locked.journal_reason +
                  ", so it is not this file's journal";
    }
    if (locked.wal == BesideUse::Played) {
      sentence += ", even with the changes in " + base_name(wal) + " beside it played";
    } else if (locked.wal == BesideUse::SetAside) {
      sentence += ", and " + base_name(wal) + " beside it cannot mend it: " + locked.wal_reason +
                  ", so it is not this file's log";
    }
    return damaged(Damage{std::move(sentence), damage->detail});
  }
  if (locked.journal == BesideUse::Played) {
    log::info("kolvo::design_store", shown(path) + ": the change in " + shown(journal) + " rolled back in a private copy");
    push_repair_issue(notes, IssueKind::HOT_JOURNAL_ROLLED_BACK, std::nullopt, base_name(journal),
                      "another program's change to the file was cut short, leaving its journal beside it; the "
                      "change was rolled back in a private copy, as SQLite rolls it back, so the design is the "
                      "file as it was before that change and is not saved: the file and its journal stay as they "
                      "are until you save");
    if (opened != nullptr) opened->recovered = true;
  } else if (locked.journal == BesideUse::SetAside) {
    log::info("kolvo::design_store", shown(path) + ": " + shown(journal) + " set aside: " + locked.journal_reason);
    push_repair_issue(notes, IssueKind::JOURNAL_SET_ASIDE, std::nullopt, base_name(journal),
                      "a journal beside the file is not this file's (" + locked.journal_reason +
                          "), so it was set aside unplayed: the design opens as the file holds it; the journal "
                          "stays as it is until you save, and a save removes it");
  }
  if (locked.wal == BesideUse::Played) {
    // The file as SQLite reads it: nothing to say, and nothing unsaved.
    log::info("kolvo::design_store", shown(path) + ": the commits in " + shown(wal) + " played in a private copy");
  } else if (locked.wal == BesideUse::SetAside) {
    log::info("kolvo::design_store", shown(path) + ": " + shown(wal) + " set aside: " + locked.wal_reason);
    push_repair_issue(notes, IssueKind::WAL_SET_ASIDE, std::nullopt, base_name(wal),
                      "a write-ahead log beside the file is not this file's (" + locked.wal_reason +
                          "), so it was set aside unplayed: the design opens as the file holds it; the log stays as "
                          "it is until you save, and a save removes it, since SQLite would play it into any file "
                          "of this name");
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
  // Another program's columns on our tables: read before the migrations,
  // which may make a table again without them.
  KOLVO_TRY(std::vector<UnknownColumn> columns, unknown_columns(copy));
  for (const UnknownColumn& column : columns) {
    push_repair_issue(notes, IssueKind::UNKNOWN_COLUMN_DROPPED, std::nullopt, column.table + "." + column.column,
                      "the file's table " + column.table + " has a column this version of Kolvo does not know (" +
                          column.column + "): the design opens without it, and a save drops it with its values");
  }
  Status migrated = run_migrations(copy, false);
  if (!migrated && current_token_cancelled()) return fail(stopped);
  if (!migrated) return fail("cannot migrate " + shown(path) + ": " + migrated.error().message);
  KOLVO_TRY_STATUS(set_foreign_keys(copy, 1));
  // Tables of another program or a later version, and the header's user
  // version: every save of the design writes them back as they are.
  KOLVO_TRY(std::shared_ptr<const KeptFileParts> kept, keep_file_parts(copy, notes));
  if (opened != nullptr) {
    opened->kept = kept;
    opened->unknown_tables = kept && !kept->tables.empty();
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

// A save writes a new file and renames it over the old one: other names of
// the old file (hard links) keep the old design, and the new file belongs to
// the saver, given the old file's group and owner only where the system lets
// the saver give them.
void note_what_a_save_cannot_keep(const std::string& path, const DesignFile& file, RepairReport& notes) {
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0) return;
  const std::string name = base_name(path);
  if (info.st_nlink > 1) {
    const auto others = static_cast<unsigned long long>(info.st_nlink - 1);
    push_repair_issue(notes, IssueKind::HARD_LINKED_FILE, std::nullopt, name,
                      shown_path(name) + " has " + std::to_string(others) + " other name" + (others == 1 ? "" : "s") +
                          " on the disk (hard links): a save writes a new file under this name, so the other " +
                          (others == 1 ? "name keeps" : "names keep") + " the design as it is now");
  }
  const OwnerKept kept = owner_a_save_keeps(info);
  if (!kept.owner || !kept.group) {
    std::string whose;
    if (!kept.owner) whose = "user " + std::to_string(info.st_uid);
    if (!kept.group) whose += std::string(whose.empty() ? "" : " and ") + "group " + std::to_string(info.st_gid);
    push_repair_issue(notes, IssueKind::OWNER_NOT_KEPT, std::nullopt, name,
                      shown_path(name) + " belongs to " + whose +
                          ", which a save by you cannot give a file: a save writes a new file that belongs to you" +
                          (kept.group ? "" : " and your group") + ", with the same permissions");
  }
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
  if (outermost) note_what_a_save_cannot_keep(path, file, notes);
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
