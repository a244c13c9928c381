#include "design/store/save_design.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <limits>
#include <string_view>

#include "document/item_quantity.h"
#include "design/store/design_writer.h"
#include "base/unique_fd.h"
#include "design/store/beside_files.h"
#include "design/store/file_guard.h"
#include "design/store/file_replace.h"
#include "design/store/kept_tables.h"
#include "design/store/layout_pieces.h"
#include "design/store/migrations.h"
#include "design/store/open_design.h"
#include "design/store/schema_check.h"

namespace kolvo::design::store {

namespace {

document::ParamSet param_set_of(const mark_base::Settings& settings) {
  document::ParamSet set;
  for (const auto& [key, value] : settings.values()) set.insert_or_assign(key, value);
  return set;
}

// The item's parameters, with its product's preset parameter at its default
// when the item lacks it, so that the file names the preset it was made from.
document::ParamSet item_params(const JobItem& item) {
  mark_base::Settings::Map values = item.params.values();
  if (item.product) {
    std::optional<std::string> preset = item.product->presets_param();
    if (preset && !values.contains(*preset)) {
      if (auto schema = item.product->product_settings_schema(); schema && *schema) {
        for (const document::SettingEntry& entry : (*schema)->entries) {
          if (entry.key() == *preset) {
            values.emplace(*preset, document::setting_default_value(entry));
            break;
          }
        }
      }
    }
  }
  document::ParamSet set;
  for (auto& [key, value] : values) set.insert_or_assign(key, std::move(value));
  return set;
}

// The item's decals as the file lists them: each kept-aside decal back at its
// place among them (by increasing place, at most at the end), the drawn ones
// in order around them.
std::vector<document::Decal> with_kept_decals(const JobItem& item) {
  std::vector<document::Decal> decals = item.decals;
  std::vector<std::pair<std::size_t, std::size_t>> order;  // place, kept index
  for (std::size_t k = 0; k < item.kept_decals.size(); ++k) {
    const std::size_t place = k < item.kept_decal_places.size() ? item.kept_decal_places[k] : SIZE_MAX;
    order.emplace_back(place, k);
  }
  std::stable_sort(order.begin(), order.end());
  for (const auto& [place, k] : order) {
    const auto at = static_cast<std::ptrdiff_t>(std::min(place, decals.size()));
    decals.insert(decals.begin() + at, item.kept_decals[k]);
  }
  return decals;
}

document::CutListItem document_item(const JobItem& item) {
  document::CutListItem out;
  out.product = std::string(item_product_id(item));
  out.params = item_params(item);
  out.retained = item.retained;
  out.decals = with_kept_decals(item);
  out.mounts = item.mounts;
  out.mounts.insert(out.mounts.end(), item.kept_mounts.begin(), item.kept_mounts.end());
  out.quantity = static_cast<std::int32_t>(std::min<std::uint32_t>(item.quantity, 2147483647u));
  out.enabled = item.enabled;
  out.order = item.order;
  out.placing = item.placing;
  out.fits_in = item.fits_in;
  out.stacked = item.stacked;
  out.fill_finish = item.fill_finish;
  out.stock = item.stock;
  out.stock_roles = item.stock_roles;
  return out;
}

document::CutListItem document_item(const KeptAsideItem& item) {
  document::CutListItem out;
  out.product = item.product;
  out.params = item.params;
  out.decals = item.decals;
  out.mounts = item.mounts;
  out.order = item.order;
  out.placing = item.placing;
  out.stock = item.stock;
  out.stock_roles = item.stock_roles;
  out.quantity = static_cast<std::int32_t>(std::min<std::uint32_t>(item.quantity, 2147483647u));
  out.enabled = item.enabled;
  out.fits_in = std::nullopt;
  out.stacked = true;
  out.fill_finish = document::FillFinish::Inherit;
  return out;
}

Status bind_text_or_null(Statement& statement, int index, const std::optional<std::string>& text) {
  return text ? statement.bind(index, std::string_view(*text)) : statement.bind_null(index);
}

Status write_stock_row(RowWriter& rows, std::int64_t position, const document::DesignStock& stock, std::int64_t params,
                       std::int64_t retained) {
  KOLVO_TRY(Statement * insert, rows.statement("INSERT INTO stock (position, id, name, param_set, retained_set) "
                                               "VALUES (?1, ?2, ?3, ?4, ?5)"));
  KOLVO_TRY_STATUS(insert->bind(1, position));
  KOLVO_TRY_STATUS(insert->bind(2, std::string_view(stock.id)));
  KOLVO_TRY_STATUS(insert->bind(3, std::string_view(stock.name)));
  KOLVO_TRY_STATUS(insert->bind(4, params));
  KOLVO_TRY_STATUS(insert->bind(5, retained));
  return insert->run();
}

std::int64_t capped(std::size_t index) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min<std::uint64_t>(index, most));
}

Status write_item(RowWriter& rows, SetWriter& sets, AssetWriter& assets, const Catalog& catalog,
                  const std::vector<JobOrder>& orders, std::size_t index, const document::CutListItem& item) {
  std::shared_ptr<const product::Product> product = catalog.find_product(item.product);
  KOLVO_TRY(std::int64_t own, write_param_set(sets, assets, item.params, product.get()));
  KOLVO_TRY(std::int64_t kept, write_param_set(sets, assets, item.retained, nullptr));
  std::size_t order_index = 0;
  while (order_index < orders.size() && orders[order_index].number != item.order) ++order_index;
  std::int64_t id = capped(index + 1);
  // A file the reader would refuse is never written; a quantity below 1 is
  // kept for the repair to report.
  if (item.quantity >= 1) {
    if (Result<std::int32_t> quantity = document::checked_quantity(item.quantity); !quantity) {
      return fail("item " + std::to_string(index + 1) + ": " + quantity.error().message);
    }
  }
  {
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO item (id, position, product, quantity, param_set, retained_set, enabled, "
                             "order_id, fits_in, stacked, fill_finish, stock) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                             "?8, ?9, ?10, ?11, ?12)"));
    KOLVO_TRY_STATUS(insert->bind(1, id));
    KOLVO_TRY_STATUS(insert->bind(2, capped(index)));
    KOLVO_TRY_STATUS(insert->bind(3, std::string_view(item.product)));
    KOLVO_TRY_STATUS(insert->bind(4, std::int64_t{item.quantity}));
    KOLVO_TRY_STATUS(insert->bind(5, own));
    KOLVO_TRY_STATUS(insert->bind(6, kept));
    KOLVO_TRY_STATUS(insert->bind(7, std::int64_t{item.enabled ? 1 : 0}));
    KOLVO_TRY_STATUS(insert->bind(8, capped(order_index + 1)));
    if (item.fits_in) {
      KOLVO_TRY_STATUS(insert->bind(9, capped(*item.fits_in)));
    } else {
      KOLVO_TRY_STATUS(insert->bind_null(9));
    }
    KOLVO_TRY_STATUS(insert->bind(10, std::int64_t{item.stacked ? 1 : 0}));
    KOLVO_TRY_STATUS(insert->bind(11, document::fill_finish_name(item.fill_finish)));
    KOLVO_TRY_STATUS(bind_text_or_null(*insert, 12, item.stock));
    KOLVO_TRY_STATUS(insert->run());
  }
  for (std::size_t k = 0; k < item.decals.size(); ++k) {
    KOLVO_TRY_STATUS(write_decal(rows, assets, id, k, item.decals[k]));
  }
  for (const auto& [role, stock] : item.stock_roles) {
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO item_stock_role (item_id, role, stock) VALUES (?1, ?2, ?3)"));
    KOLVO_TRY_STATUS(insert->bind(1, id));
    KOLVO_TRY_STATUS(insert->bind(2, std::string_view(role)));
    KOLVO_TRY_STATUS(insert->bind(3, std::string_view(stock)));
    KOLVO_TRY_STATUS(insert->run());
  }
  return write_mounts(rows, id, item.mounts);
}

Status write_rows(Connection& db, const document::Design& design, const Catalog& catalog) {
  KOLVO_TRY(Transaction transaction, Transaction::begin(db));
  RowWriter rows(db);
  SetWriter sets{&rows, 1};
  AssetWriter assets{&rows, true, {}};
  KOLVO_TRY(std::int64_t stock_set, write_param_set(sets, assets, design.stock.params, nullptr));
  KOLVO_TRY(std::int64_t retained_stock_set, write_param_set(sets, assets, design.stock.retained, nullptr));
  {
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO design (id, stock_set, retained_stock_set) VALUES (1, ?1, ?2)"));
    KOLVO_TRY_STATUS(insert->bind(1, stock_set));
    KOLVO_TRY_STATUS(insert->bind(2, retained_stock_set));
    KOLVO_TRY_STATUS(insert->run());
  }
  KOLVO_TRY_STATUS(write_stock_row(rows, 0, design.stock, stock_set, retained_stock_set));
  for (std::size_t n = 0; n < design.stocks.size(); ++n) {
    const document::DesignStock& stock = design.stocks[n];
    KOLVO_TRY(std::int64_t own, write_param_set(sets, assets, stock.params, nullptr));
    KOLVO_TRY(std::int64_t kept, write_param_set(sets, assets, stock.retained, nullptr));
    KOLVO_TRY_STATUS(write_stock_row(rows, capped(n + 1), stock, own, kept));
  }
  KOLVO_TRY(std::vector<JobOrder> orders, write_job_orders(rows, design.items));
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    KOLVO_TRY_STATUS(write_item(rows, sets, assets, catalog, orders, i, design.items[i]));
  }
  KOLVO_TRY_STATUS(write_layout_pieces(rows, design.layout));
  KOLVO_TRY_STATUS(write_extras(rows, design.extras));
  KOLVO_TRY_STATUS(write_unreadable(rows, design.unreadable));
  return transaction.commit();
}

// The file at the target as the save finds it, held under SQLite's writer
// lock from the check to the rename: no other SQLite program is reading or
// writing it then, and what it holds is what was compared.
struct HeldTarget {
  UniqueFd fd;
  std::optional<SqliteFileLock> lock;
  FileIdentity identity;
  bool writable = true;  // held as a writer (else as a reader, the file not open for writing)
};

Result<HeldTarget> hold_target(const FilePlace& place, const struct stat& found, const std::string& cannot) {
  HeldTarget held;
  bool writable = true;
  held.fd = UniqueFd(::open(place.absolute.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!held.fd.valid() && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Read alone, it can still be held against writers, as a reader holds it.
    writable = false;
    held.fd = UniqueFd(::open(place.absolute.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  }
  if (!held.fd.valid()) return fail(cannot + std::strerror(errno));
  held.writable = writable;
  KOLVO_TRY(held.identity, design_file_identity(held.fd.get(), place.absolute));
  if (held.identity.device != static_cast<std::uint64_t>(found.st_dev) ||
      held.identity.inode != static_cast<std::uint64_t>(found.st_ino)) {
    return fail(cannot + "another program replaced the file while it was being saved: save again", std::string(SAVE_FILE_CHANGED));
  }
  // A writer's reserved lock while the new file is made (readers go on),
  // raised to the exclusive one for the rename (see replace_file).
  auto lock = SqliteFileLock::acquire(held.fd.get(), writable ? SqliteLockLevel::Reserved : SqliteLockLevel::Shared,
                                      DESIGN_FILE_BUSY_LIMIT);
  if (!lock && lock.error().message == FILE_IN_USE) {
    return fail(cannot + std::string(FILE_IN_USE) +
                    " (it holds the file locked): save again once that program is done with it, or save under "
                    "another name",
                std::string(SAVE_FILE_IN_USE));
  }
  if (!lock) return fail(cannot + lock.error().message);
  held.lock.emplace(std::move(lock).value());
  // What the lock found: a writer that held it may have changed the file.
  KOLVO_TRY(held.identity, design_file_identity(held.fd.get(), place.absolute));
  return held;
}

// The size of the file the database makes: its pages.
Result<std::int64_t> database_bytes(Connection& database) {
  KOLVO_TRY(Statement query, database.prepare("SELECT page_count * page_size AS bytes FROM pragma_page_count(), "
                                              "pragma_page_size()"));
  KOLVO_TRY(bool row, query.step());
  if (!row) return std::int64_t{0};
  return query.integer("bytes");
}

// Whether the target is the design's own file: at the place the design's
// file was read or written (whatever the path's spelling), or the same file
// under another name. A guard without a place takes every target for it.
bool is_own_file(const FilePlace& place, const struct stat& found, bool had_file, const ReplaceGuard& guard) {
  if (!guard.expected) return false;
  if (!guard.location) return true;
  if (guard.location->folder_device == place.folder_device && guard.location->folder_inode == place.folder_inode &&
      guard.location->name == place.name) {
    return true;
  }
  return had_file && static_cast<std::uint64_t>(found.st_dev) == guard.expected->device &&
         static_cast<std::uint64_t>(found.st_ino) == guard.expected->inode;
}

Status refuse_changed(const std::string& cannot) {
  return fail(cannot + "the file changed on disk since this design was opened or last saved (another program or "
                       "another window saved it); save under another name to keep both, or open the file again "
                       "to see what it holds now",
              std::string(SAVE_FILE_CHANGED));
}

// The new file is given the old one's group and owner where the system lets
// this process give them (the open said where it does not).
void keep_owner(int fd, const struct stat& old_file) {
  const OwnerKept kept = owner_a_save_keeps(old_file);
  const uid_t owner = kept.owner ? old_file.st_uid : static_cast<uid_t>(-1);
  const gid_t group = kept.group ? old_file.st_gid : static_cast<gid_t>(-1);
  if (owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) (void)::fchown(fd, owner, group);
}

// What is left beside the new file once it has the name: an emptied
// journal and log, and the log's index, which SQLite would play nothing from
// (clear_beside saw to that). Removed while the new file is held under
// SQLite's exclusive lock, so no SQLite program opens the new file beside
// them.
void remove_played_beside(const std::string& target) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) remove_quietly(target + suffix);
}

// Copies the finished database into the temporary file and renames it over
// the target. The temporary file is removed after any failure before the
// rename took effect. The new file keeps the old one's permissions, and its
// group and owner where it may.
Status replace_file(Connection& memory, const FilePlace& place, const ReplaceGuard& guard, FileIdentity* written) {
  const std::string cannot = "cannot save " + shown_path(place.given) + ": ";
  struct stat old_file{};
  const bool had_file = ::lstat(place.absolute.c_str(), &old_file) == 0;
  if (had_file && S_ISLNK(old_file.st_mode)) return fail(cannot + "the file is a symbolic link");
  if (had_file && !S_ISREG(old_file.st_mode)) return fail(cannot + "not a regular file");
  // A rename goes around the file's mode: the mode is asked first.
  if (had_file && mode_denies_writing(old_file)) {
    return fail(cannot + shown_path(place.given) + " is read-only: save it under another name", std::string(SAVE_READ_ONLY));
  }
  const bool own = is_own_file(place, old_file, had_file, guard);
  std::optional<HeldTarget> held;
  if (had_file) {
    KOLVO_TRY(HeldTarget target, hold_target(place, old_file, cannot));
    held.emplace(std::move(target));
    if (own && held->identity != *guard.expected) return refuse_changed(cannot);
  }
  if (guard.kept) {
    if (Status kept = restore_file_parts(*guard.kept, memory); !kept) {
      return fail(cannot + "what the design's file holds that this version does not know cannot be kept: " +
                  kept.error().message);
    }
  }
  // A file no open would read is never written.
  KOLVO_TRY(std::int64_t bytes, database_bytes(memory));
  if (bytes > MAX_DESIGN_FILE_BYTES) {
    return fail(cannot + "the design would take " + std::to_string(bytes) + " bytes, more than the " +
                std::to_string(MAX_DESIGN_FILE_BYTES) + " bytes a design file may hold; nothing was written");
  }
  std::string temporary = temporary_path(place);
  // What a killed save of this target left (its temporary file, and a
  // journal that would be played back into the new one) goes first.
  const std::string journal = temporary + "-journal";
  remove_quietly(temporary);
  remove_quietly(journal);
  // The temporary file is made here, so that a folder that takes no new
  // file is told in the system's words, not as SQLite's "unable to open".
  {
    UniqueFd made(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!made.valid()) {
      const int error = errno;
      return fail(cannot + "no file can be made in the folder " + shown_path(place.folder) + " (" +
                  std::strerror(error) + "); save it in another folder");
    }
    if (had_file) keep_owner(made.get(), old_file);
  }
  Status copied = [&]() -> Status {
    KOLVO_TRY(Connection file, Connection::open_read_write(temporary));
    // Every commit of the copy reaches the disk before the rename can.
    KOLVO_TRY_STATUS(file.execute_batch("PRAGMA synchronous=FULL"));
    KOLVO_TRY_STATUS(backup_database(memory, file, DESIGN_FILE_BUSY_LIMIT));
    KOLVO_TRY_STATUS(file.execute_batch("PRAGMA journal_mode=DELETE"));
    return ok();
  }();  // the temporary database closes here; a failing close is ignored
  if (copied && had_file && ::chmod(temporary.c_str(), old_file.st_mode & 07777) != 0) {
    copied = fail(std::strerror(errno));
  }
  // The new file held as a SQLite writer holds a file it commits: from the
  // rename until nothing SQLite would play into it is left beside it.
  UniqueFd fresh;
  std::optional<SqliteFileLock> fresh_lock;
  if (copied) {
    fresh = UniqueFd(::open(temporary.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fresh.valid()) copied = fail(std::strerror(errno));
  }
  // The new file's identity, which a rename keeps: the next save compares.
  if (copied && written != nullptr) {
    Result<FileIdentity> identity = file_identity(fresh.get());
    if (identity) *written = *identity;
    if (!identity) copied = fail(identity.error().message);
  }
  if (copied) {
    auto lock = SqliteFileLock::acquire(fresh.get(), SqliteLockLevel::Exclusive, DESIGN_FILE_BUSY_LIMIT);
    if (lock) fresh_lock.emplace(std::move(*lock));
    if (!lock) copied = fail(lock.error().message);
  }
  // The rename waits, as a SQLite commit does, until the readers of the old
  // file are done with it.
  if (copied && held && held->writable) {
    if (Status exclusive = held->lock->raise(SqliteLockLevel::Exclusive, DESIGN_FILE_BUSY_LIMIT); !exclusive) {
      fresh_lock.reset();
      remove_quietly(temporary);
      remove_quietly(journal);
      if (exclusive.error().message == FILE_IN_USE) {
        return fail(cannot + std::string(FILE_IN_USE) +
                        " (it is reading the file): save again once that program is done with it, or save under "
                        "another name",
                    std::string(SAVE_FILE_IN_USE));
      }
      return fail(cannot + exclusive.error().message);
    }
    // A WAL writer takes no lock a reserved lock keeps out, but no SQLite
    // program has the file open while the exclusive lock is held: what the
    // file and its log hold now is what is replaced.
    if (own) {
      Result<FileIdentity> now = design_file_identity(held->fd.get(), place.absolute);
      if (!now || *now != *guard.expected) {
        fresh_lock.reset();
        remove_quietly(temporary);
        remove_quietly(journal);
        return now ? refuse_changed(cannot) : fail(cannot + now.error().message);
      }
    }
  }
  // What SQLite would play into a file of this name goes before the rename,
  // while no SQLite program can open the old file: the old file's own
  // journal and log taken into it, any other removed. After the rename only
  // what plays nothing is left, so a kill at any step leaves a file that
  // SQLite reads as the old design or the new one.
  if (copied && (!held || held->writable)) copied = clear_beside(place.absolute, held ? held->fd.get() : -1, own ? guard.set_aside : BesideSetAside{});
  if (copied && held && !held->writable && sqlite_would_play_beside(place.absolute)) {
    copied = fail("another program's latest changes are beside the file (in its journal or its log), and this "
                  "program cannot write the file to take them in: save it under another name");
  }
  if (copied) copied = rename_over(temporary, place.absolute);
  if (!copied) {
    fresh_lock.reset();
    remove_quietly(temporary);
    remove_quietly(journal);
    return fail(cannot + copied.error().message);
  }
  remove_played_beside(place.absolute);
  fresh_lock.reset();
  Status synced = sync_folder(place.folder);
  if (!synced) {
    return fail("the design was written to " + shown_path(place.given) +
                ", but the system did not confirm that it reached the disk: " + synced.error().message);
  }
  return ok();
}

}  // namespace

Result<document::Design> design_from_session(const SessionDesign& session) {
  document::Design design;
  if (session.stocks.empty()) {
    design.stock.id = "stock-1";
  } else {
    const document::Stock& first = session.stocks.front();
    design.stock.id = first.id;
    design.stock.name = first.name;
    design.stock.params = param_set_of(first.params);
  }
  design.stock.retained = session.retained_stock;
  for (std::size_t n = 1; n < session.stocks.size(); ++n) {
    const document::Stock& stock = session.stocks[n];
    document::DesignStock further{stock.id, stock.name, param_set_of(stock.params), {}};
    if (const document::ParamSet* retained = session.retained_stocks.find(stock.id)) further.retained = *retained;
    design.stocks.push_back(std::move(further));
  }
  for (const JobItem& item : session.items) design.items.push_back(document_item(item));
  design.layout = session.layout;
  for (const KeptAsideItem& item : session.kept_aside) {
    std::uint64_t index = design.items.size();
    design.items.push_back(document_item(item));
    for (const document::PiecePose& piece : item.layout) design.layout.push_back(renumber_piece(piece, index));
  }
  KOLVO_TRY_STATUS(check_pieces_placed_once(design.layout));
  design.extras = session.extras;
  design.unreadable = session.unreadable;
  return design;
}

Result<Connection> write_design_database(const document::Design& design, const Catalog& catalog) {
  KOLVO_TRY(Connection db, Connection::open_memory());
  KOLVO_TRY_STATUS(run_migrations(db, false));
  KOLVO_TRY_STATUS(set_foreign_keys(db, 1));
  KOLVO_TRY_STATUS(write_rows(db, design, catalog));
  return db;
}

Status write_design_file(const std::string& target, const document::Design& design, const Catalog& catalog,
                         const ReplaceGuard& guard, FileIdentity* written) {
  KOLVO_TRY(Connection memory, write_design_database(design, catalog));
  return replace_with_database(target, memory, guard, written);
}

Status replace_with_database(const std::string& target, Connection& database, const ReplaceGuard& guard,
                             FileIdentity* written) {
  KOLVO_TRY(FilePlace place, file_place(target));
  // A design is written as SQLite's bytes: under a YAML name it would be
  // read back as a design file, but no YAML reader could read it.
  std::string name = place.name;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name.ends_with(".yaml") || name.ends_with(".yml")) {
    return fail("cannot save " + shown_path(target) +
                ": Kolvo writes a design as a .kolvo file, never as YAML; save it under a name ending in .kolvo");
  }
  KOLVO_TRY(TargetLock lock, TargetLock::acquire(place));
  return replace_file(database, place, guard, written);
}

bool holds_kolvo_design_or_nothing(const std::string& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
  const UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return false;
  unsigned char header[100] = {};
  std::size_t have = 0;
  while (have < sizeof header) {
    const ssize_t got = ::read(fd.get(), header + have, sizeof header - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  constexpr std::string_view kSqlite("SQLite format 3\0", 16);
  // The application id, big-endian at byte 68 of the database header: "KOLV".
  constexpr unsigned char kKolvo[] = {0x4B, 0x4F, 0x4C, 0x56};
  return have == sizeof header && std::memcmp(header, kSqlite.data(), kSqlite.size()) == 0 &&
         std::memcmp(header + 68, kKolvo, sizeof kKolvo) == 0;
}

Status save_design_file(const std::string& target, const SessionDesign& session, const Catalog& catalog,
                        const ReplaceGuard& guard, FileIdentity* written) {
  KOLVO_TRY(document::Design design, design_from_session(session));
  return write_design_file(target, design, catalog, guard, written);
}

}  // namespace kolvo::design::store
