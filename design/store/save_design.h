// Saving a design file: the session's design is written into a fresh
// in-memory database in one transaction, then copied to a temporary file
// beside the target and renamed over it (file_replace.h). A failure at any
// step leaves the existing file as it was. Everything the session holds is
// written, what the engine cannot use included (unknown products, kept-aside
// items, retained values, extras, unreadable parts).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "design/store/beside_files.h"
#include "design/store/file_guard.h"
#include "design/store/kept_tables.h"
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
  // The design's own file as this design last read or wrote it (its log
  // included): a file there now that differs is not replaced
  // (SAVE_FILE_CHANGED). None: whatever is at the target is replaced. A file
  // gone since is no conflict.
  std::optional<FileIdentity> expected = std::nullopt;
  // Where the design's own file is: the guard holds for a target at that
  // place, however its path is spelled, and for the same file under another
  // name. None: the target is taken for the design's own file.
  std::optional<FileLocation> location = std::nullopt;
  // What the design's file held that this version does not read: written
  // into the new file, whatever the target.
  std::shared_ptr<const KeptFileParts> kept = nullptr;
  // What the open of the design's own file set aside beside it: a save over
  // that file removes it, never plays it into the old file.
  BesideSetAside set_aside = {};
};

// Temporary file, synchronous=FULL, rename, folder sync. Saves of one target
// take turns (across Kolvo processes too); an existing file is held under
// SQLite's writer lock from the checks to the rename, so a program holding it
// past DESIGN_FILE_BUSY_LIMIT fails the save (SAVE_FILE_IN_USE), and the
// design's own file is compared again under the exclusive lock, its log
// included. A file whose mode denies writing is not replaced (SAVE_READ_ONLY).
// No journal, log or log index is left beside the new file.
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
