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

#include <string>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// The file document of a session's design: the first stock is the job stock
// (or "stock-1" when there is none), an item lacking its product's preset
// parameter gets that entry's default, kept-aside items follow the items with
// their pieces renumbered into the layout. Fails with "piece placed more than
// once: " + the piece when the layout names a piece twice.
Result<Design> design_from_session(const SessionDesign& session);

// A fresh in-memory database at the newest schema holding the design.
Result<Connection> write_design_database(const Design& design, const Catalog& catalog);

// Writes the design over the target: temporary file, synchronous=FULL,
// rename, folder sync. Saves of one target in this process take turns.
Status write_design_file(const std::string& target, const Design& design, const Catalog& catalog);

// The last step of a save alone: copies a finished database over the target.
Status replace_with_database(const std::string& target, Connection& database);

Status save_design_file(const std::string& target, const SessionDesign& session, const Catalog& catalog);

// Whether a save may write over the target without asking: nothing is there,
// an empty file, something a save refuses anyway (a folder), or a file that
// opens as a Kolvo design does (the SQLite header and Kolvo's application
// id). Reads at most the first 100 bytes; a file that cannot be read is not
// taken for a design.
bool holds_kolvo_design_or_nothing(const std::string& target);

}  // namespace kolvo::design::store
