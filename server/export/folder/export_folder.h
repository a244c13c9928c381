// The one way an export puts files into a folder on the server's disk: every
// name checked before anything is written, every step taken from the folder's
// own descriptor with no link below it followed, each file made whole before
// it appears, and for a guarded export (one whose previous export was set
// aside first) a manifest that always lists every file that may exist, so that
// an export cut off at any step leaves the previous export or the new one,
// never a mix.
//
// Invariants of a guarded folder, at every instant on disk:
//  1. `.kolvo-export` lists every file of this export that may exist (a name
//     is listed, and the listing synced, before its file is created).
//  2. While `.kolvo-previous/` exists the export is unfinished: the next job
//     export undoes what the manifest lists and moves the previous one back.
//  3. A finished export's set-aside is renamed to `.kolvo-discard` only after
//     every file and folder of the export is synced; a `.kolvo-discard` is
//     only ever deleted.
//  4. Putting the previous export back moves its manifest last.
//
// Every file-system call goes through `FolderSteps`, so tests can fail or cut
// off any one of them. Synchronous, on the calling (blocking-pool) thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"
#include "design/store/file_replace.h"

namespace kolvo::server {

// The export's own top-level names; an export file may never take one.
inline constexpr std::string_view kManifestName = ".kolvo-export";
inline constexpr std::string_view kManifestTempName = ".kolvo-export.tmp";
inline constexpr std::string_view kPreviousName = ".kolvo-previous";
inline constexpr std::string_view kDiscardName = ".kolvo-discard";
// Every top-level name that begins so is reserved.
inline constexpr std::string_view kReservedPrefix = ".kolvo-";
// The temporary a plain export writes a file to, beside it, before renaming.
inline constexpr std::string_view kWriteTempName = ".kolvo-write.tmp";

// How long an export waits for another export of its folder.
inline constexpr std::chrono::milliseconds kExportLockLimit{60000};

// The file-system steps, each answering as the system call does (a value, or
// -1 with errno). `list` fills the names of a directory's entries (no "." or
// ".."), in the system's order.
class FolderSteps {
 public:
  virtual ~FolderSteps() = default;
  virtual int openat(int dir, const char* name, int flags, mode_t mode);
  virtual int mkdirat(int dir, const char* name, mode_t mode);
  virtual int renameat(int from_dir, const char* from, int to_dir, const char* to);
  virtual int unlinkat(int dir, const char* name, int flags);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual ssize_t read(int fd, void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int fstatat(int dir, const char* name, struct stat* info, int flags);
  virtual int list(int dir, std::vector<std::string>& names);
};

// The steps in use: the system's, unless a test installed others.
FolderSteps& folder_steps();

// Installs other steps for its lifetime (tests; one at a time).
class ScopedFolderSteps {
 public:
  explicit ScopedFolderSteps(FolderSteps& steps);
  ~ScopedFolderSteps();
  ScopedFolderSteps(const ScopedFolderSteps&) = delete;
  ScopedFolderSteps& operator=(const ScopedFolderSteps&) = delete;

 private:
  FolderSteps* previous_;
};

// The path with "." dropped and each ".." taking away the name before it
// (nothing above the root); repeated slashes and a trailing one dropped. A
// relative path that comes to nothing gives "". Touches no file.
std::string normalize_lexically(std::string_view path);

// The export file name as the guard writes it (normalised, components joined
// by "/"), or the refusal: "an export file needs a name"; "the export file
// name {name} is absolute"; "... holds a control character"; "... leaves the
// export folder"; "... names no file"; "... is reserved for the export's own
// files" (a first component beginning ".kolvo-").
Result<std::string> checked_export_name(std::string_view name);

// The path below the folder with "/" between components, when it lies inside
// it (component by component, after making it absolute and normal); the whole
// path otherwise; "" for an empty path.
std::string relative_text(std::string_view folder, std::string_view path);

// The sidecars of every CAM project among the paths (extension exactly
// "qvpr"): its whole name followed by "-wal", "-shm" and "-journal", each once,
// in that order, mapped to its project. Touches no file.
std::vector<std::pair<std::string, std::string>> project_sidecars(const std::vector<std::string>& paths);

// What an entry below a folder is: a regular file, a symbolic link, or
// anything else that is no directory (a FIFO, a socket, a device node).
enum class WalkEntry : std::uint8_t { File, Link, Other };

// Calls the visitor with every entry below the directory that is not itself a
// directory (its path: the directory's text, "/", the path below it), a
// sub-directory's entries before the next entry's; links are reported, never
// followed, and FIFOs, sockets and devices are reported as Other, so that a
// folder holding only one is not taken for empty. The
// directory itself must not be a link. The first listing or metadata failure
// ends the walk and is returned; a tree deeper than 256 levels fails.
Status walk_files(const std::string& directory,
                  const std::function<void(const std::string& path, WalkEntry entry)>& visitor);

// Removes the start directory and each parent while it is empty and lies below
// the folder (never the folder itself); stops at the first that stays.
void prune_empty_dirs(const std::string& folder, const std::string& start);

// The folder (absolute and normal) and each of its parents below `top` (the
// highest folder an export made on its way), removed while empty; stops at
// the first that stays. The folders an export made go with what it wrote.
void remove_made_folders(const std::string& folder, const std::string& top);

// Removes each listed file (a path inside the folder, absolute or relative to
// it; one outside is passed over) and the sidecars of its projects, pruning the
// emptied folders; then the manifest and its temporary; then puts the previous
// export back. A failure other than not-found stops it at once and is returned.
Status undo_export(const std::string& folder, const std::vector<std::string>& paths);

// Moves every file of `.kolvo-previous/` back into the folder (replacing one of
// the same name), its manifest last, then removes it. Nothing to do when it is
// missing or is no real directory. The first failure is returned and leaves
// the rest in place.
Status restore_previous_export(const std::string& folder);

// Removes what a finished export may leave behind: its set-aside renamed
// `.kolvo-discard` (the export it guarded is whole, so nothing of it is put
// back) and a manifest rewrite `.kolvo-export.tmp` cut short (the names it
// adds were never written). Nothing to do when neither exists.
Status clear_finished_leftovers(const std::string& folder);

// The turn of one export folder: exports of it, in this process and others,
// take turns. The folder must exist. Fails with a sentence after `limit`.
Result<design::store::TargetLock> lock_export_folder(const std::string& folder,
                                                     std::chrono::milliseconds limit = kExportLockLimit);

// One export into one folder. Move-only; used by one thread at a time.
class ExportFolder {
 public:
  // A plain export: the text made absolute and normal, created with every
  // missing parent, and its turn taken. Nothing is ever set aside or undone.
  // Fails with "cannot make an empty path absolute", "a folder name cannot
  // hold a NUL character", the system's reason, or the lock's sentence.
  static Result<ExportFolder> open(std::string_view folder_text);

  // A guarded export into a prepared folder (absolute, normal, existing, its
  // previous export already in `.kolvo-previous/`) whose turn the caller holds.
  static Result<ExportFolder> guarded(const std::string& prepared_folder, design::store::TargetLock turn);

  ExportFolder(ExportFolder&& other) noexcept;
  ExportFolder& operator=(ExportFolder&&) = delete;
  ExportFolder(const ExportFolder&) = delete;
  ExportFolder& operator=(const ExportFolder&) = delete;
  // Dropped unfinished, a guarded export is undone (a failure is logged).
  ~ExportFolder();

  // Writes one file; the absolute path written. The name is checked first
  // (refused: nothing happens); then it is noted (a guarded export's manifest
  // rewritten and synced), its folders made and the bytes written: in place
  // for a guarded export, else through a temporary renamed over it. A link
  // on the way is refused. The system's reason on failure.
  Result<std::string> write_file(std::string_view name, std::string_view bytes);

  // Notes a file written by someone else, by its absolute path inside the
  // folder; "{path} is not inside the export folder" otherwise.
  Status note_written(std::string_view path);

  // Syncs every folder written into and, when guarded, retires the set-aside
  // export (renamed to `.kolvo-discard`, then removed: a failure to remove is
  // only logged). The absolute paths written, in order. A failing sync or
  // rename is returned and the export stays unfinished.
  Result<std::vector<std::string>> finish();

  // The folders this export made on its way, from `top` (absolute and
  // normal) down to its folder: dropped unfinished and undone, a guarded
  // export removes them too, when empty, so a failed export leaves nothing
  // it made.
  void made_folders_from(std::string top) { made_top_ = std::move(top); }

  const std::string& folder() const { return folder_; }
  bool is_guarded() const { return guarded_; }
  // The absolute paths noted so far, first noted first.
  std::vector<std::string> written() const;

 private:
  ExportFolder(std::string folder, UniqueFd folder_fd, bool guarded, design::store::TargetLock turn);
  Status write_manifest();

  std::string folder_;
  UniqueFd folder_fd_;
  bool guarded_ = false;
  bool finished_ = false;
  std::vector<std::string> written_;  // relative, normal
  std::unordered_set<std::string> seen_;
  std::vector<std::string> folders_;  // relative folders written into, each once
  std::unordered_set<std::string> folders_seen_;
  std::optional<design::store::TargetLock> turn_;
  std::optional<std::string> made_top_;
};

}  // namespace kolvo::server
