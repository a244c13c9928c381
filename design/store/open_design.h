// Opening a design file: a SQLite design file of any build up to this one is
// copied into memory, checked, migrated there and read; the file itself is
// only read and never changes. A legacy YAML design text is read by the YAML
// design reader, which lives above the store and fills its slot at start-up.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/store/file_guard.h"
#include "design/store/open_budget.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// What the YAML design reader gives: the design in the V1 conventions (the
// parts it could not use kept in its unreadable trees) and its load notes.
struct YamlDesignRead {
  document::Design design;
  RepairReport notes;
};

// What one open shares among the designs it includes: its counts, and each
// included design as it was read, by canonical path, so that a design
// included many times is read once (each inclusion still counts).
struct IncludedRead {
  Result<document::Design> design;
  RepairReport notes;
  // What the read drew from the open's counts, charged again at each inclusion.
  std::size_t designs = 0;  // the designs it included in turn
  std::size_t bytes = 0;    // its text and embedded files
};
struct IncludeBudget : OpenBudget {
  std::map<std::string, std::shared_ptr<const IncludedRead>> reads;
};

// The designs being opened, outermost first (a YAML design's own canonical
// path is appended before its reader runs), the folders besides the outermost
// design's own that named files may come from (none unless the caller trusts
// some), and the budget every design of the open draws on (made by the first).
struct IncludeChain {
  std::vector<std::string> paths;
  std::vector<std::string> trusted_folders;
  std::shared_ptr<IncludeBudget> budget;
};

// The YAML design reader: the canonical path, the catalog and the include
// chain, passed on unchanged but for this design's path.
using YamlDesignReader =
    std::function<Result<YamlDesignRead>(const std::string& canonical_path, const Catalog& catalog,
                                         const IncludeChain& include_chain)>;

// Installs the YAML design reader (at start-up, before any open); an empty
// function removes it.
void set_yaml_design_reader(YamlDesignReader reader);
// Whether a reader is installed (the program's start-up check).
bool yaml_design_reader_installed();

// Files larger than this are refused before they are read: an open holds the
// file's bytes once, as its private copy, within a memory budget of about
// twice this.
inline constexpr long long MAX_DESIGN_FILE_BYTES = 128LL << 20;
// How long the copy of a file that another process holds busy keeps retrying.
inline constexpr std::chrono::milliseconds DESIGN_FILE_BUSY_LIMIT{5000};

// Imports a legacy design (in the first schema's conventions, as the YAML
// reader gives it): written into a fresh database in the first schema's
// layout, brought forward by every migration, then read. Files that values
// name stay as written (nothing is read from disk); markup and data URLs
// become embedded files.
Result<document::Design> import_legacy_design(const document::Design& design, const Catalog& catalog, RepairReport& notes);
// The same import's database, migrated, before it is read. A coordinate or
// size that is not a finite number is imported as 0, with a finding in
// `notes` when given.
Result<Connection> import_legacy_database(const document::Design& design, const Catalog& catalog,
                                          RepairReport* notes = nullptr);

// What an open tells besides the design and its notes.
struct OpenedFile {
  // A change another program left unfinished (its hot journal beside the
  // file) was rolled back in a private copy: the design differs from the
  // file, which is unchanged, so it opens as not saved.
  bool recovered = false;
  // The file as the open read it (a save over it compares), for a design
  // file read under its lock; a YAML text's too.
  std::optional<FileIdentity> identity;
  // The file holds tables this version does not know (each a finding).
  bool unknown_tables = false;
};

// The design of the file at `path`, in the newest conventions; the notes of
// the reading are appended to `notes`. `include_chain` holds the designs
// including this one (empty for a user's open). The file and everything
// beside it are only read: a hot rollback journal that belongs to the file is
// rolled back into a private copy, which is checked whole and opened
// (`recovered`, with a finding); one that does not is set aside unplayed
// (with a finding). The bytes are read under SQLite's shared lock: a file
// another program holds locked past DESIGN_FILE_BUSY_LIMIT fails with "the
// file is in use by another program". For the outermost design (an empty
// chain) a mode that denies writing and tables this version does not know
// are findings, and a temporary file a killed save of it left is removed.
// Statements on the file's copy stop once the calling thread's cancellation
// token is cancelled.
Result<document::Design> open_design_file(const std::string& path, const Catalog& catalog, RepairReport& notes,
                                const IncludeChain& include_chain = {}, OpenedFile* opened = nullptr);

// The design file's bytes as an open reads them, for a save that holds the
// file `fd` at `path` (of `size` bytes) under SQLite's lock: a private copy,
// with a hot journal beside it that is the file's own rolled back into it,
// so the save sees the state the design was read from, not a change another
// program left half done. Fails with the reason.
Result<Connection> committed_file_copy(const std::string& path, int fd, std::size_t size);

}  // namespace kolvo::design::store
