// The store's names for base's whole-file replace (base/files): a design save
// fills the temporary file through SQLite, then renames it over the target
// while it holds the target's turn, the same turn that every other whole-file
// write of the target takes.
#pragma once

#include "base/files/file_replace.h"

namespace kolvo::design::store {

using files::file_place;
using files::file_steps;
using files::FilePlace;
using files::FileSteps;
using files::remove_quietly;
using files::rename_over;
using files::ScopedFileSteps;
using files::shown_path;
using files::sync_folder;
using files::TARGET_LOCK_LIMIT;
using files::TargetLock;
using files::temporary_path;

}  // namespace kolvo::design::store
