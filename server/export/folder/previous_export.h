// The previous export in an export folder, before a job export writes: its
// manifest read, the folder's other files named in a refusal, the CAM
// application asked whether it has a previous project open, and the previous
// files moved into `.kolvo-previous/` so a failed export can put them back.
//
// The move is safe to cut off after any step: the manifest goes first, and
// `.kolvo-previous/` only appears with it inside (made as `.kolvo-aside.tmp`
// and renamed) and keeps it until the restore's last move, so a folder with
// `.kolvo-previous/` and a manifest never also holds the previous manifest,
// and repairing an unfinished export never removes a previous file. A cut
// before that rename leaves the staging folder, which `recover_set_aside`
// undoes. Every step goes through the guard's `FolderSteps`; no link is
// followed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "server/export/folder/export_folder.h"

namespace kolvo::server {

class CamGateway;

inline constexpr std::string_view kAsideStagingName = ".kolvo-aside.tmp";

// Insertion-ordered; absolute, normal paths inside the folder.
using PathSet = std::vector<std::string>;

// True when added.
bool path_set_insert(PathSet& set, std::string path);

// Each line (a CR before its LF dropped, trimmed, empty lines skipped) joined
// onto the folder and normalised, kept when below the folder and outside the
// export's own `.kolvo-*` names. A missing manifest, a folder or a link reads
// as empty; a plain file's read failure (also non-UTF-8 text) is the error.
Result<PathSet> read_export_manifest(const std::string& folder, const std::string& manifest_path);

// What the folder walk checks each entry against.
struct StrayContext {
  std::string folder;         // absolute, normal
  std::string manifest_path;  // folder + "/.kolvo-export"
  const PathSet* previous = nullptr;
  const std::vector<std::pair<std::string, std::string>>* sidecars = nullptr;  // sidecar → project
  std::vector<std::string>* strays = nullptr;
};

// Appends the path unless it is the manifest, a previous export's file or a
// sidecar of its projects, or lies under a top-level `.kolvo-*` name. A link
// is always a stray: later steps would write through it.
void collect_stray_file(const StrayContext& context, const std::string& path, WalkEntry entry);

// For the user: bytes that are not UTF-8 shown as U+FFFD.
std::vector<std::string> display_first_paths(const std::vector<std::string>& paths, std::size_t count);

// "{folder} holds files that are not a Kolvo export ({three names}[, …]); choose an empty folder".
std::string stray_files_refusal(const std::string& folder, const std::vector<std::string>& strays);

// The sidecars present (a plain file, not a folder or link), in order, once
// the CAM application says none of their projects is open; none present: an
// empty list, the application not asked. Refusals:
// "{folder} holds a previous export whose projects may be open in Quorvane, and Quorvane could not say: {reason}";
// "Quorvane has {project} open, a project of the previous export in {folder}; close it in Quorvane and export again".
Result<std::vector<std::string>> check_open_cam_projects(
    const std::string& folder, const std::vector<std::pair<std::string, std::string>>& sidecars,
    const CamGateway& gateway);

// Moves the manifest (or makes an empty one, which the restore drops), then
// each listed path present (in order; one outside the folder, the manifest
// again or a missing one passed over) to the same place below
// `.kolvo-previous/`, pruning folders each move empties. Fails when
// `.kolvo-previous` exists (repair the unfinished export first) and at the
// first failed step, leaving what was moved for the repair.
Status set_aside_previous_export(const std::string& folder, const std::vector<std::string>& paths);

// Writes again, through the guarded export, each set-aside file (as its
// manifest lists them) that `keep` takes by its path below the folder and the
// export has not written: an export of part of the job keeps the rest.
// Copied, never moved, so an export cut off or undone still finds the whole
// previous export set aside. A file gone from the set-aside is passed over; no
// link is followed; the first other failure is returned.
Status carry_over_previous_files(ExportFolder& export_folder, const std::function<bool(std::string_view rel)>& keep);

// Undoes a set-aside cut off before `.kolvo-previous` appeared: the staged
// manifest goes back when the folder has none, the staging folder is removed.
// Run before the manifest is read.
Status recover_set_aside(const std::string& folder);

}  // namespace kolvo::server
