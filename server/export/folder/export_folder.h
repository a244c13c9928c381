// How an export puts files into a folder on the server's disk: every name
// checked before anything is written, every step taken from the folder's own
// descriptor following no link, each file whole before it appears. A guarded
// export (its previous export set aside first) keeps a manifest of every file
// that may exist, so an export cut off at any step leaves the previous export
// or the new one, never a mix.
//
// Invariants of a guarded folder, at every instant on disk:
//  1. `.kolvo-export` lists every file of this export that may exist (listed,
//     and the listing synced, before the file is created).
//  2. While `.kolvo-previous/` exists the export is unfinished: the next job
//     export undoes what the manifest lists and moves the previous one back.
//  3. A finished export's set-aside becomes `.kolvo-discard` only after every
//     file and folder of the export is synced; a `.kolvo-discard` is only
//     ever deleted.
//  4. Putting the previous export back moves its manifest last.
//  5. Until every file of the export is synced, `.kolvo-export` begins with
//     kUnfinishedLine, so a person or a program looking at the folder after
//     a kill sees a half export for what it is; `finish` rewrites it without
//     that line before the set-aside is retired.
//
// Every file-system call goes through `FolderSteps`, so tests can fail or cut
// off any one. Synchronous, on the calling (blocking-pool) thread.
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
// The first line of an unfinished export's manifest: a reserved name (and no
// "/"), which every reader of the manifest passes over as no file of it.
inline constexpr std::string_view kUnfinishedLine =
    ".kolvo-unfinished: this export did not finish; its files are not all here, and the next export into this "
    "folder puts the previous export back first";
// The temporary a plain export writes a file to, beside it, before renaming.
inline constexpr std::string_view kWriteTempName = ".kolvo-write.tmp";

inline constexpr std::chrono::milliseconds kExportLockLimit{60000};

// Each step answers as its system call does (a value, or -1 with errno);
// `list` gives a directory's entry names (no "." or ".."), in the system's order.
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

// "." dropped, each ".." taking away the name before it (never above the
// root), repeated and trailing slashes dropped; a relative path that comes to
// nothing gives "". Touches no file.
std::string normalize_lexically(std::string_view path);

// The normalised name, components joined by "/", or the refusal:
// "an export file needs a name"; "the export file name {name} is absolute";
// "... holds a control character"; "... leaves the export folder"; "... names no file";
// "... is reserved for the export's own files" (first component ".kolvo-...").
Result<std::string> checked_export_name(std::string_view name);

// The path below the folder, "/" between components, when it lies inside it
// (compared component by component, absolute and normal); else the whole
// path; "" for an empty path.
std::string relative_text(std::string_view folder, std::string_view path);

// For every CAM project among the paths (extension exactly "qvpr"), its name
// plus "-wal", "-shm" and "-journal", in that order, mapped to the project.
// Touches no file.
std::vector<std::pair<std::string, std::string>> project_sidecars(const std::vector<std::string>& paths);

// Anything that is no directory and no regular file or link (FIFO, socket,
// device) is Other.
enum class WalkEntry : std::uint8_t { File, Link, Other };

// Visits every non-directory entry below the directory (path: the directory's
// text, "/", the path below it), depth first. Links are reported, never
// followed; FIFOs, sockets and devices come as Other, so a folder holding only
// one is not taken for empty. The directory itself must not be a link. The
// first listing or metadata failure ends the walk and is returned; a tree
// deeper than 256 levels fails.
Status walk_files(const std::string& directory,
                  const std::function<void(const std::string& path, WalkEntry entry)>& visitor);

// Removes `start` and each parent while empty and below the folder (never the
// folder itself); stops at the first that stays.
void prune_empty_dirs(const std::string& folder, const std::string& start);

// Removes the folder (absolute and normal) and each parent below `top`, the
// highest folder an export made, while empty; stops at the first that stays.
void remove_made_folders(const std::string& folder, const std::string& top);
// The highest folder that making `folder` (absolute and normal) would make:
// the first of it and its parents that does not exist; empty when it exists.
std::string highest_missing_folder(const std::string& folder);

// Removes each listed file (inside the folder, absolute or relative to it;
// one outside is passed over) and its projects' sidecars, pruning emptied
// folders; then the manifest and its temporary; then puts the previous export
// back. A failure other than not-found stops it at once and is returned.
Status undo_export(const std::string& folder, const std::vector<std::string>& paths);

// Moves every file of `.kolvo-previous/` back (replacing one of the same
// name), its manifest last, then removes it; nothing to do when it is missing
// or no real directory. The first failure is returned, the rest left in place.
Status restore_previous_export(const std::string& folder);

// Removes a finished export's leftovers: its set-aside renamed
// `.kolvo-discard` (nothing of it is put back) and a cut-short manifest
// rewrite `.kolvo-export.tmp` (the names it adds were never written).
Status clear_finished_leftovers(const std::string& folder);

// Exports of one folder, in this process and others, take turns. The folder
// must exist. Fails with a sentence after `limit`.
Result<design::store::TargetLock> lock_export_folder(const std::string& folder,
                                                     std::chrono::milliseconds limit = kExportLockLimit);

// One export into one folder. Move-only; used by one thread at a time.
class ExportFolder {
 public:
  // A plain export: the text made absolute and normal, created with every
  // missing parent, its turn taken; nothing is set aside or undone. Fails with
  // "cannot make an empty path absolute", "a folder name cannot hold a NUL character",
  // the system's reason, or the lock's sentence.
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

  // Returns the absolute path written. A refused name changes nothing; else
  // the name is noted (a guarded export's manifest rewritten and synced), its
  // folders made and the bytes written: in place when guarded, else through a
  // temporary renamed over it. A link on the way is refused; the system's
  // reason on other failures.
  Result<std::string> write_file(std::string_view name, std::string_view bytes);

  // For a file written by someone else, by absolute path inside the folder;
  // "{path} is not inside the export folder" otherwise.
  Status note_written(std::string_view path);

  // Syncs every folder written into and, when guarded, retires the set-aside
  // (renamed `.kolvo-discard`, then removed; a failed removal is only logged).
  // Returns the absolute paths written, in order. A failing sync or rename is
  // returned and the export stays unfinished.
  Result<std::vector<std::string>> finish();

  // The folders this export made, from `top` (absolute and normal) down to its
  // folder: a guarded export dropped unfinished removes them too, when empty.
  void made_folders_from(std::string top) { made_top_ = std::move(top); }

  const std::string& folder() const { return folder_; }
  bool is_guarded() const { return guarded_; }
  // Absolute, in the order noted.
  std::vector<std::string> written() const;

 private:
  ExportFolder(std::string folder, UniqueFd folder_fd, bool guarded, design::store::TargetLock turn);
  Status write_manifest(bool whole);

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
