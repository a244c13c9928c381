// Opening a design file: a SQLite design file of any build up to this one is
// copied into memory, checked, migrated there and read; the file itself is
// only read and never changes. A legacy YAML design text is read by the YAML
// design reader, which lives above the store and fills its slot at start-up.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "design/document/design_document.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// What the YAML design reader gives: the design in the V1 conventions, its
// load notes and value trees (which the opener drops).
struct YamlDesignRead {
  Design design;
  RepairReport notes;
  std::vector<ValueTree> trees;
};

// The YAML design reader: the canonical path, the catalog and the include
// chain (ending with this design's own path).
using YamlDesignReader = std::function<Result<YamlDesignRead>(const std::string& canonical_path,
                                                              const Catalog& catalog,
                                                              std::span<const std::string> include_chain)>;

// Installs the YAML design reader (at start-up, before any open); an empty
// function removes it.
void set_yaml_design_reader(YamlDesignReader reader);

// Files larger than this are refused before they are read.
inline constexpr long long MAX_DESIGN_FILE_BYTES = 1LL << 30;
// How long the copy of a file that another process holds busy keeps retrying.
inline constexpr std::chrono::milliseconds DESIGN_FILE_BUSY_LIMIT{5000};

// Imports a legacy design (in the first schema's conventions, as the YAML
// reader gives it): written into a fresh database in the first schema's
// layout, brought forward by every migration, then read. Files that values
// name stay as written (nothing is read from disk); markup and data URLs
// become embedded files.
Result<Design> import_legacy_design(const Design& design, const Catalog& catalog, RepairReport& notes);
// The same import's database, migrated, before it is read.
Result<Connection> import_legacy_database(const Design& design, const Catalog& catalog);

// The design of the file at `path`, in the newest conventions; the notes of
// the reading are appended to `notes`. `include_chain` is the canonical paths
// of the designs including this one, outermost first (empty for a user's open).
Result<Design> open_design_file(const std::string& path, const Catalog& catalog, RepairReport& notes,
                                std::span<const std::string> include_chain = {});

}  // namespace kolvo::design::store
