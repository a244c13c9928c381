// Saving a design file. The session's design becomes the file document, the
// document is written into a fresh in-memory database at the newest schema in
// one transaction, and only then is the database copied into a temporary file
// beside the target and renamed over it (see file_replace.h). A failure at any
// step leaves an existing file at the target as it was.
//
// Everything the session holds is written, what the engine cannot use
// included: items of products the catalog no longer knows, kept-aside items,
// decals and mounts, retained values, extras and unreadable parts.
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

// The file document of a session's design: the first stock is the job stock
// (or "stock-1" when there is none), an item lacking its product's preset
// parameter gets that entry's default, kept-aside items follow the items with
// their pieces renumbered into the layout. Fails with "piece placed more than
// once: " + the piece when the layout names a piece twice.
Result<document::Design> design_from_session(const SessionDesign& session);

// A fresh in-memory database at the newest schema holding the design.
Result<Connection> write_design_database(const document::Design& design, const Catalog& catalog);

// The codes of a save's refusals that the caller answers apart (Error::code).
inline constexpr std::string_view SAVE_FILE_CHANGED = "file_changed";
inline constexpr std::string_view SAVE_FILE_IN_USE = "file_in_use";
inline constexpr std::string_view SAVE_READ_ONLY = "read_only_file";

// What a save checks of a file it replaces, besides what every save checks.
struct ReplaceGuard {
  // The file as this design last read or wrote it, for a save over the
  // design's own file: a file there now that differs was written by another
  // program or user since, and is not replaced (SAVE_FILE_CHANGED). When it
  // matches, the tables it holds that this version does not know are copied
  // into the new file. None: a file there is replaced as it is (the caller
  // asked), and nothing of it is kept. A file gone since is no conflict.
  std::optional<FileIdentity> expected;
  // Whether that file may hold such tables: false when the open found none
  // (the identity then shows the file still has none), which spares the
  // save reading the old file through.
  bool unknown_tables = true;
};

// Writes the design over the target: temporary file, synchronous=FULL,
// rename, folder sync. Saves of one target take turns (in this process and
// with other Kolvo processes); an existing file is held under SQLite's
// writer lock from the checks to the rename, so another SQLite program
// that holds it locked past DESIGN_FILE_BUSY_LIMIT fails the save
// (SAVE_FILE_IN_USE). A file whose mode denies writing is not replaced
// (SAVE_READ_ONLY). `written`, when given, receives the new file's identity.
Status write_design_file(const std::string& target, const document::Design& design, const Catalog& catalog,
                         const ReplaceGuard& guard = {}, FileIdentity* written = nullptr);

// The last step of a save alone: copies a finished database over the target.
Status replace_with_database(const std::string& target, Connection& database, const ReplaceGuard& guard = {},
                             FileIdentity* written = nullptr);

Status save_design_file(const std::string& target, const SessionDesign& session, const Catalog& catalog,
                        const ReplaceGuard& guard = {}, FileIdentity* written = nullptr);

// Whether a save may write over the target without asking: nothing is there,
// an empty file, something a save refuses anyway (a folder), or a file that
// opens as a Kolvo design does (the SQLite header and Kolvo's application
// id). Reads at most the first 100 bytes; a file that cannot be read is not
// taken for a design.
bool holds_kolvo_design_or_nothing(const std::string& target);

}  // namespace kolvo::design::store
