// The previous export in an export folder, before a job export writes: its
// manifest read into the paths it wrote, the folder's other files found and
// named in a refusal, the CAM application asked whether it has one of the
// previous projects open, and the previous files moved into
// `.kolvo-previous/` so that a failed export can put them back.
//
// The move is safe to cut off after any step: the manifest goes first, and
// `.kolvo-previous/` only ever appears with it inside (made under
// `.kolvo-aside.tmp` and renamed) and keeps it until the restore's last
// move, so a folder holding `.kolvo-previous/` with a manifest never also
// holds the previous manifest, and the repair of an unfinished
// export (undo what the folder's manifest lists, put the previous export
// back) never removes a previous file. A cut before that rename leaves the
// staging folder, which `recover_set_aside` undoes. Every file-system step
// goes through the guard's `FolderSteps`; no link is followed.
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

// Where a set-aside is assembled before it becomes `.kolvo-previous`.
inline constexpr std::string_view kAsideStagingName = ".kolvo-aside.tmp";

// An insertion-ordered set of absolute, normal paths inside the folder.
using PathSet = std::vector<std::string>;

// Adds the path unless it is there already; true when added.
bool path_set_insert(PathSet& set, std::string path);

// The manifest's paths: each line (a CR before its LF dropped, blanks
// trimmed, empty lines skipped) joined onto the folder and normalised, kept
// when it lies below the folder and outside the export's own `.kolvo-*`
// names. A manifest that is missing, a folder or a link reads as empty; a
// read failure of a plain file (also text that is not UTF-8) is the error.
Result<PathSet> read_export_manifest(const std::string& folder, const std::string& manifest_path);

// What the folder walk checks each entry against.
struct StrayContext {
  std::string folder;         // absolute, normal
  std::string manifest_path;  // folder + "/.kolvo-export"
  const PathSet* previous = nullptr;
  const std::vector<std::pair<std::string, std::string>>* sidecars = nullptr;  // sidecar → project
  std::vector<std::string>* strays = nullptr;
};

// Appends the walked path to the strays unless it is the manifest, one of
// the previous export's files or a sidecar of its projects, or lies under a
// top-level `.kolvo-*` name. A link is always a stray: later steps would
// write through it.
void collect_stray_file(const StrayContext& context, const std::string& path, WalkEntry entry);

// The first `count` paths as text for the user (bytes that are not UTF-8
// shown as U+FFFD).
std::vector<std::string> display_first_paths(const std::vector<std::string>& paths, std::size_t count);

// "{folder} holds files that are not a Kolvo export ({three names}[, …]);
// choose an empty folder".
std::string stray_files_refusal(const std::string& folder, const std::vector<std::string>& strays);

// The sidecars that are present (a plain file, not a folder or a link), in
// order, once the CAM application has said none of their projects is open.
// None present: an empty list and the application is not asked. Refusals:
// "{folder} holds a previous export whose projects may be open in Quorvane,
// and Quorvane could not say: {reason}"; "Quorvane has {project} open, a
// project of the previous export in {folder}; close it in Quorvane and export
// again".
Result<std::vector<std::string>> check_open_cam_projects(
    const std::string& folder, const std::vector<std::pair<std::string, std::string>>& sidecars,
    const CamGateway& gateway);

// Moves the folder's manifest (or makes an empty one, which the restore
// drops, when the folder has none), then each listed path that is present (in
// order; one outside the folder, the manifest again, or a missing one is
// passed over) to the same place below `.kolvo-previous/`, pruning the
// folders each move empties. Fails when `.kolvo-previous` already exists
// (an unfinished export must be repaired first) and at the first failed
// step, leaving what was moved in place for the repair.
Status set_aside_previous_export(const std::string& folder, const std::vector<std::string>& paths);

// Writes again, through the guarded export, each file of the set-aside
// previous export (as its manifest lists them) that `keep` takes by its path
// below the folder and that the export has not written itself: an export of
// part of the job keeps the rest of the previous one. Copied, never moved, so
// an export cut off or undone still finds the whole previous export set
// aside. A file gone from the set-aside is passed over; a link is never
// followed; the first other failure is returned.
Status carry_over_previous_files(ExportFolder& export_folder, const std::function<bool(std::string_view rel)>& keep);

// Undoes a set-aside cut off before `.kolvo-previous` appeared: the staged
// manifest goes back when the folder has none, and the staging folder is
// removed. Nothing to do without one. Run before the manifest is read.
Status recover_set_aside(const std::string& folder);

}  // namespace kolvo::server
