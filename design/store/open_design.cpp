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

#include "base/log.h"
#include "base/not_built.h"
#include "base/unicode.h"
#include "design/store/design_reader.h"
#include "design/store/design_writer.h"
#include "design/store/file_replace.h"
#include "design/store/migrations.h"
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
  DesignFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
  DesignFile(DesignFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  DesignFile& operator=(DesignFile&&) = delete;
  DesignFile(const DesignFile&) = delete;
  DesignFile& operator=(const DesignFile&) = delete;
  ~DesignFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }
  // The same file, its size now known.
  DesignFile sized(std::size_t size) && { return DesignFile(std::exchange(fd_, -1), size); }

 private:
  int fd_;
  std::size_t size_;
};

// Only regular files are read: a FIFO or a device would block or never end,
// a file above the cap is refused, and a final name that is a symbolic link
// is refused (links in the folders above it are followed).
Result<DesignFile> open_checked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int error = errno;
    if (error == ELOOP) return fail("cannot read " + shown(path) + ": the file is a symbolic link");
    return fail("cannot read " + shown(path) + ": " + std::strerror(error));
  }
  DesignFile file(fd, 0);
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

// Generated columns are computed whenever their row is read, whatever the
// connection's trust settings; triggers and views are never part of a design
// file. A schema holding any of them is refused before a row is read.
Status check_plain_schema(Connection& copy) {
  KOLVO_TRY(Statement entries, copy.prepare("SELECT type, name FROM sqlite_schema"));
  std::vector<std::string> tables;
  while (true) {
    KOLVO_TRY(bool row, entries.step());
    if (!row) break;
    if (tables.size() >= 1000) return fail("the file's schema has more than 1000 entries");
    KOLVO_TRY(std::string type, entries.text("type"));
    KOLVO_TRY(std::optional<std::string> name, entries.optional_text("name"));
    if (type == "trigger" || type == "view") return fail("the file holds a " + type + ", which design files never have");
    if (type == "table" && name) tables.push_back(std::move(*name));
  }
  KOLVO_TRY(Statement columns, copy.prepare("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)"));
  for (const std::string& table : tables) {
    KOLVO_TRY_STATUS(columns.reset());
    KOLVO_TRY_STATUS(columns.bind(1, std::string_view(table)));
    KOLVO_TRY(bool generated, columns.step());
    if (generated) return fail("the file holds a generated column, which design files never have");
  }
  return ok();
}

// SQLite's quick check of the whole copy: the shape of every table's and
// index's b-tree, each page used once, the free list, and NOT NULL columns.
// The schema's CHECK constraints are left out of it: evaluating them row by
// row costs six times the rest of the check on a large design, and they
// guard nothing the reader lets pass, since the reader checks each value it
// reads itself (a value of the wrong kind fails the open with a sentence, an
// unknown name is a repair finding).
Status check_quick(Connection& copy) {
  KOLVO_TRY_STATUS(copy.execute_batch("PRAGMA ignore_check_constraints = ON"));
  Status whole = [&]() -> Status {
    KOLVO_TRY(Statement check, copy.prepare("PRAGMA quick_check"));
    KOLVO_TRY(bool row, check.step());
    if (!row) return ok();
    KOLVO_TRY(std::string first, check.text(check.column_name(0)));
    if (first != "ok") return fail(first);
    return ok();
  }();
  // Migrations may write to the copy next, under the constraints.
  KOLVO_TRY_STATUS(copy.execute_batch("PRAGMA ignore_check_constraints = OFF"));
  return whole;
}

Status check_application_id(Connection& copy) {
  KOLVO_TRY(Statement query, copy.prepare("PRAGMA application_id"));
  KOLVO_TRY(bool row, query.step());
  if (!row) return fail("the file has no application id");
  KOLVO_TRY(std::int64_t id, query.integer(query.column_name(0)));
  if (id != 1263488086) return fail("the file belongs to another application");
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

// A rollback journal that SQLite would play back: a regular file beside the
// design that begins with the journal's magic number (a journal emptied or
// zeroed by a finished save does not).
bool has_hot_journal(const std::string& journal) {
  static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  struct stat info{};
  if (::lstat(journal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 28) return false;
  const int fd = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char head[8] = {};
  const bool magic = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                     std::memcmp(head, kMagic, sizeof kMagic) == 0;
  ::close(fd);
  return magic;
}

// A save cut short in another program's run leaves a hot journal beside the
// file: the pages it was overwriting, the main file half old and half new.
// The copy the open reads never consults the journal, so SQLite itself rolls
// it back into the file first, as every program using the file would on its
// next read. That takes writing the file and removing the journal; where the
// file or its folder cannot be written, the open says so.
Status roll_back_hot_journal(const std::string& path) {
  const std::string journal = path + "-journal";
  if (!has_hot_journal(journal)) return ok();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  const std::string refusal = "cannot open " + shown(path) + ": a save cut short left " + shown(journal) +
                              " beside it, which must be rolled back into the file first";
  if (!writable) {
    return fail(refusal + ", and the file or its folder cannot be written; copy both files into a folder you can "
                          "write to and open the copy");
  }
  Status rolled = [&]() -> Status {
    KOLVO_TRY(Connection db, Connection::open_existing(path));
    // The first read takes the shared lock, and with it SQLite plays the
    // journal back and removes it.
    return db.execute_batch("PRAGMA user_version");
  }();
  if (!rolled || has_hot_journal(journal)) {
    log::warn("kolvo::design_store", "rolling back " + shown(journal) + " failed: " +
                                         (rolled ? std::string("the journal is still there") : rolled.error().message));
    return fail(refusal + ", and rolling it back failed; open the design in the program that last wrote it, or "
                          "remove the journal to open the file as it is");
  }
  log::info("kolvo::design_store", "rolled " + shown(journal) + " back into the design before opening it");
  return ok();
}

Result<Design> open_sqlite(const std::string& path, const DesignFile& file, RepairReport& notes,
                           OpenBudget* budget) {
  KOLVO_TRY_STATUS(check_no_pending_wal(path, file));
  const std::string not_kolvo = shown(path) + " is not a Kolvo design";
  auto copied = Connection::open_file_copy(file.fd(), file.size());
  if (!copied) return fail(not_kolvo + ": " + copied.error().message);
  Connection copy = std::move(copied).value();
  if (Status limited = copy.limit_for_outside_file(); !limited) return fail(limited.error());
  // The schema first (nothing of it runs before this), then the pages: a
  // body damaged past the first pages can copy without error.
  // What SQLite says of a damaged file ("*** in database main *** On tree
  // page ...", "malformed database schema") goes to the log; the sentence
  // says what is wrong with the file in the program's words.
  const auto damaged = [&](std::string_view what, const std::string& detail) {
    log::warn("kolvo::design_store", shown(path) + ": " + std::string(what) + ": " + detail);
    return fail(not_kolvo + ": " + std::string(what));
  };
  if (Status plain = check_plain_schema(copy); !plain) {
    // The refusals of the check itself are sentences of ours already.
    if (plain.error().message.starts_with("the file")) return fail(not_kolvo + ": " + plain.error().message);
    return damaged("the file is damaged: its list of tables cannot be read", plain.error().message);
  }
  if (Status whole = check_quick(copy); !whole) {
    return damaged("the file is damaged: some of its pages do not fit together", whole.error().message);
  }
  if (Status ours = check_application_id(copy); !ours) return fail(not_kolvo);
  auto applied = applied_migrations(copy);
  if (!applied) {
    if (applied.error().message.starts_with("the migration history")) return fail(not_kolvo + ": " + applied.error().message);
    return damaged("its record of schema versions cannot be read", applied.error().message);
  }
  std::uint32_t highest = 0;
  for (const AppliedMigration& row : *applied) highest = std::max(highest, row.version);
  if (highest > LATEST_SCHEMA_VERSION) {
    return fail(shown(path) + " was saved by a newer version of Kolvo (schema " + std::to_string(highest) +
                "); update Kolvo to open it");
  }
  Status migrated = run_migrations(copy, false);
  if (!migrated) return fail("cannot migrate " + shown(path) + ": " + migrated.error().message);
  KOLVO_TRY_STATUS(set_foreign_keys(copy, 1));
  return read_design(copy, notes, budget);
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
  if (!reader) return not_built_yet("Reading legacy YAML designs");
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
                                const IncludeChain& include_chain) {
  KOLVO_TRY_STATUS(roll_back_hot_journal(path));
  KOLVO_TRY(DesignFile file, open_checked(path));
  KOLVO_TRY(Form form, sniff(path, file));
  if (form == Form::Sqlite) return open_sqlite(path, file, notes, include_chain.budget.get());
  // A design file (".kolvo") is a SQLite file; one that is not is no design,
  // whatever a YAML reader would make of its text. YAML designs are named
  // ".kolvo.yaml" or ".yaml".
  if (path.ends_with(".kolvo")) return fail(shown(path) + " is not a Kolvo design: it is not a design file");
  return open_yaml(path, catalog, notes, include_chain);
}

}  // namespace kolvo::design::store
