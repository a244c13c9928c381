// Saving a design file: the session's design is written into a fresh
// in-memory database in one transaction, then copied to a temporary file
// beside the target and renamed over it (file_replace.h). A failure at any
// step leaves the existing file as it was. Everything the session holds is
// written, what the engine cannot use included (unknown products, kept-aside
// items, retained values, extras, unreadable parts).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "design/store/file_guard.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// The first stock is the job stock ("stock-1" when there is none), an item
// lacking its product's preset parameter gets its default, kept-aside items
// follow the items with pieces renumbered into the layout. Fails with "piece
// placed more than once: " + the piece.
Result<document::Design> design_from_session(const SessionDesign& session);

Result<Connection> write_design_database(const document::Design& design, const Catalog& catalog);

// The codes of a save's refusals that the caller answers apart (Error::code).
inline constexpr std::string_view SAVE_FILE_CHANGED = "file_changed";
inline constexpr std::string_view SAVE_FILE_IN_USE = "file_in_use";
inline constexpr std::string_view SAVE_READ_ONLY = "read_only_file";

struct ReplaceGuard {
  // The file as this design last read or wrote it: a file there now that
  // differs is not replaced (SAVE_FILE_CHANGED); one that matches has its
  // unknown tables copied into the new file. None: whatever is there is
  // replaced, nothing kept. A file gone since is no conflict.
  std::optional<FileIdentity> expected;
  // False when the open found no unknown tables (the identity then proves
  // there are still none), sparing the save a read of the old file.
  bool unknown_tables = true;
};

// Temporary file, synchronous=FULL, rename, folder sync. Saves of one target
// take turns (across Kolvo processes too); an existing file is held under
// SQLite's writer lock from the checks to the rename, so a program holding it
// past DESIGN_FILE_BUSY_LIMIT fails the save (SAVE_FILE_IN_USE). A file whose
// mode denies writing is not replaced (SAVE_READ_ONLY).
Status write_design_file(const std::string& target, const document::Design& design, const Catalog& catalog,
                         const ReplaceGuard& guard = {}, FileIdentity* written = nullptr);

// The last step of a save alone.
Status replace_with_database(const std::string& target, Connection& database, const ReplaceGuard& guard = {},
                             FileIdentity* written = nullptr);

Status save_design_file(const std::string& target, const SessionDesign& session, const Catalog& catalog,
                        const ReplaceGuard& guard = {}, FileIdentity* written = nullptr);

// Whether a save may write over the target without asking: nothing, an empty
// file, something a save refuses anyway (a folder), or a Kolvo design (SQLite
// header and Kolvo's application id). Reads at most 100 bytes; an unreadable
// file is not taken for a design.
bool holds_kolvo_design_or_nothing(const std::string& target);

}  // namespace kolvo::design::store
