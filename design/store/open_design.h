// Opening a design file: a SQLite design file of any build up to this one is
// copied into memory, checked, migrated and read; the file never changes. A
// legacy YAML text goes to the YAML reader, installed above the store at start-up.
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
#include "design/store/beside_files.h"
#include "design/store/file_guard.h"
#include "design/store/kept_tables.h"
#include "design/store/open_budget.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// The design is in the V1 conventions, what it could not use kept in its
// unreadable trees.
struct YamlDesignRead {
  document::Design design;
  RepairReport notes;
};

// One open shares its counts and each included design as read, by canonical
// path: a design included many times is read once, each inclusion still counts.
struct IncludedRead {
  Result<document::Design> design;
  RepairReport notes;
  // Charged again at each inclusion.
  std::size_t designs = 0;  // the designs it included in turn
  std::size_t bytes = 0;    // its text and embedded files
};
struct IncludeBudget : OpenBudget {
  std::map<std::string, std::shared_ptr<const IncludedRead>> reads;
};

// `paths`: outermost first (a YAML design's own path is appended before its
// reader runs). `trusted_folders`: besides the outermost design's own, where
// named files may come from. `budget`: made by the first design, shared by all.
struct IncludeChain {
  std::vector<std::string> paths;
  std::vector<std::string> trusted_folders;
  std::shared_ptr<IncludeBudget> budget;
};

using YamlDesignReader =
    std::function<Result<YamlDesignRead>(const std::string& canonical_path, const Catalog& catalog,
                                         const IncludeChain& include_chain)>;

// At start-up, before any open; an empty function removes it.
void set_yaml_design_reader(YamlDesignReader reader);
bool yaml_design_reader_installed();

// Larger files are refused unread: an open holds the bytes once, as its private
// copy, within a memory budget of about twice this.
inline constexpr long long MAX_DESIGN_FILE_BYTES = 128LL << 20;
// How long copying a file another process holds busy keeps retrying.
inline constexpr std::chrono::milliseconds DESIGN_FILE_BUSY_LIMIT{5000};

// A design in the first schema's conventions (as the YAML reader gives it) is
// written into a fresh first-schema database, migrated, then read. Named files
// stay as written (nothing is read from disk); markup and data URLs become
// embedded files.
Result<document::Design> import_legacy_design(const document::Design& design, const Catalog& catalog, RepairReport& notes);
// The import's migrated database, unread. A non-finite coordinate or size is
// imported as 0, with a finding in `notes` when given.
Result<Connection> import_legacy_database(const document::Design& design, const Catalog& catalog,
                                          RepairReport* notes = nullptr);

struct OpenedFile {
  // Another program's hot journal was rolled back in a private copy: the
  // design differs from the unchanged file, so it opens as not saved.
  bool recovered = false;
  // The file as read (a save over it compares); also set for a YAML text.
  std::optional<FileIdentity> identity;
  // Tables this version does not know (each a finding).
  bool unknown_tables = false;
  // What the file holds that this version does not read, for every save of
  // the design to write back (kept_tables.h); none when there is nothing.
  std::shared_ptr<const KeptFileParts> kept;
  // What beside the file the open set aside unplayed.
  BesideSetAside set_aside;
};

// The design in the newest conventions; notes are appended to `notes`.
// `include_chain` is empty for a user's open. The file and everything beside
// it are only read: the file's own hot journal is rolled back into a private
// copy, checked whole and opened (`recovered`, a finding); a journal not its
// own is set aside unplayed (a finding); the file's own write-ahead log is
// played as SQLite plays it, any other set aside unplayed (a finding). Bytes
// are read under SQLite's shared lock: a file held locked past
// DESIGN_FILE_BUSY_LIMIT fails with "the file is in use by another program".
// For the outermost design a mode that denies writing, other names of the
// file (hard links), an owner or group a save cannot keep, and what a save
// keeps or drops are findings, and a temporary file a killed save left is
// removed. Stops once the calling thread's token is cancelled.
Result<document::Design> open_design_file(const std::string& path, const Catalog& catalog, RepairReport& notes,
                                const IncludeChain& include_chain = {}, OpenedFile* opened = nullptr);

}  // namespace kolvo::design::store
