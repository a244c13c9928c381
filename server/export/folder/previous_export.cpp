/*
 * Clears the way for a new export and brings back what a partial one should keep.
 * `read_export_manifest` turns the old listing into paths, the stray and open-project checks
 * refuse on what they find, `set_aside_previous_export` moves the listed files, and
 * `carry_over_previous_files` later copies some back through the running export. The functions
 * hold no state between calls: what they share is on disk, in the manifest, the staging folder and
 * `.kolvo-previous/`. Paths are compared as text, so both sides must be normalised first.
 */
#include "server/export/folder/previous_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "base/unicode.h"
#include "base/path_components.h"
#include "base/unique_fd.h"
#include "server/cam/quorvane/gateway.h"

namespace kolvo::server {
namespace {

// Both modes are what is asked for; the process's umask may narrow them. The folder mode serves
// the staging folder and the folders made below the set-aside.
constexpr mode_t kAsideFolderMode = 0755;
constexpr mode_t kMarkerMode = 0644;
// A manifest lists one line per file; far below this for any real job.
constexpr std::size_t kManifestLimit = 64u << 20;

// Callers pass errno straight after the failing call, since a later call may overwrite it.
std::string reason(int error) { return std::strerror(error); }

// The part of a normal absolute path below the normal absolute folder, or
// none when it is the folder itself or lies elsewhere.
std::optional<std::string> below(const std::string& folder, const std::string& path) {
  // The root ends in its own slash, so the general test would look for a second one: for "/a" it
  // would find "a" at index 1 and refuse. Here "/a" gives "a".
  if (folder == "/") {
    if (path.size() > 1 && path.front() == '/') return path.substr(1);
    return std::nullopt;
  }
  // The character after the prefix must be a slash, or a sibling would pass: with the folder
  // "/out", "/out2/a" shares the prefix but has "2" at index 4, while "/out/a" gives "a".
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
    return std::nullopt;
  return path.substr(folder.size() + 1);
}

// Looks at the start of the relative path alone: ".kolvo-previous/a" is reserved, "sub/.kolvo-x"
// is not.
bool under_reserved_name(std::string_view rel) { return rel.starts_with(kReservedPrefix); }

// The directory below `dir` named by the first `count` components, each
// opened without following a link and made when `create`.
Result<UniqueFd> open_below(int dir, const std::vector<std::string>& parts, std::size_t count, bool create) {
  FolderSteps& steps = folder_steps();
  // Opening "." gives a descriptor apart from the caller's `dir`, so a count of 0 also returns one
  // the caller owns.
  UniqueFd current(steps.openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (current.get() < 0) return fail(reason(errno));
  for (std::size_t i = 0; i < count; ++i) {
    // EEXIST is no failure here: the open that follows decides whether what is there is a real
    // directory.
    if (create && steps.mkdirat(current.get(), parts[i].c_str(), kAsideFolderMode) != 0 && errno != EEXIST)
      return fail(reason(errno));
    // O_NOFOLLOW guards the last component of a path only, so the way is opened one name at a
    // time. For "a/b/c" with a count of 2, "a" is opened from `dir` and "b" from "a"; "c" is left
    // to the caller.
    UniqueFd next(steps.openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (next.get() < 0) return fail(reason(errno));
    current = std::move(next);
  }
  return current;
}

// Whether the entry exists as a plain file, looked at without following a link.
bool plain_file_at(int dir, const char* name) {
  struct stat info{};
  return folder_steps().fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool present(const std::string& path) {
  struct stat info{};
  return folder_steps().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

Status sync(int fd) {
  if (folder_steps().fsync(fd) != 0) return fail(reason(errno));
  return ok();
}

// Moves one file below the root to the same place below the aside folder.
Status move_aside(int root, int aside, const std::string& folder, const std::string& rel) {
  FolderSteps& steps = folder_steps();
  const std::vector<std::string> parts = path_components(rel);
  if (parts.empty()) return ok();
  Result<UniqueFd> from = open_below(root, parts, parts.size() - 1, false);
  // A folder on the way that is gone or is a link holds nothing to move.
  if (!from) return ok();
  if (!plain_file_at(from->get(), parts.back().c_str())) return ok();
  // The target folders are made only once the source is known to be a plain file, so a listed file
  // that is gone leaves no empty folders in the set-aside.
  KOLVO_TRY(UniqueFd to, open_below(aside, parts, parts.size() - 1, true));
  // A rename, not a copy: cut off here, the file is in one place or the other, never half in both.
  if (steps.renameat(from->get(), parts.back().c_str(), to.get(), parts.back().c_str()) != 0)
    return fail(reason(errno));
  // A file directly in the folder has no parent to prune. For "a/b/c.txt" the pruning starts at
  // "a/b" and works up towards the folder.
  if (parts.size() > 1) {
    std::string parent = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += "/" + parts[i];
    prune_empty_dirs(folder, parent);
  }
  return ok();
}

}  // namespace

bool path_set_insert(PathSet& set, std::string path) {
  // Compares text, so callers normalise first; "/out/./a" and "/out/a" would otherwise count as
  // two.
  for (const std::string& held : set)
    if (held == path) return false;
  set.push_back(std::move(path));
  return true;
}

Result<PathSet> read_export_manifest(const std::string& folder, const std::string& manifest_path) {
  FolderSteps& steps = folder_steps();
  struct stat info{};
  if (steps.fstatat(AT_FDCWD, manifest_path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return PathSet{};
  // O_NOFOLLOW again after the look above: a link put there in between makes the open fail instead
  // of being read.
  UniqueFd file(steps.openat(AT_FDCWD, manifest_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (file.get() < 0) return fail(reason(errno));
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = steps.read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(reason(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each append, so the text outgrows the limit by at most one 16 KiB buffer before
    // the refusal; exactly 64 MiB passes.
    if (text.size() > kManifestLimit) return fail("the manifest " + unicode::lossy_utf8(manifest_path) + " is larger than 64 MiB");
  }
  // Checked on the whole text, because a read may end in the middle of a character.
  if (!unicode::is_valid_utf8(text)) return fail("the manifest " + unicode::lossy_utf8(manifest_path) + " is not UTF-8 text");
  const std::string base = normalize_lexically(folder);
  PathSet set;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts; `start` then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim_white_space(line);
    if (line.empty()) continue;
    const std::string joined = line.front() == '/' ? std::string(line) : base + "/" + std::string(line);
    // Normalising comes before the test for lying below the folder, so ".." cannot slip through:
    // in "/out", "sub/../a" becomes "/out/a" and is kept, "../x" becomes "/x" and is dropped.
    std::string path = normalize_lexically(joined);
    const std::optional<std::string> rel = below(base, path);
    // The export's own names are never a previous file: undoing one would
    // remove the set-aside copy of the previous export.
    if (!rel || under_reserved_name(*rel)) continue;
    path_set_insert(set, std::move(path));
  }
  return set;
}

void collect_stray_file(const StrayContext& context, const std::string& path, WalkEntry entry) {
  const std::optional<std::string> rel = below(context.folder, path);
  // A link, FIFO, socket or device is never what an export wrote.
  if (entry != WalkEntry::File) {
    context.strays->push_back(path);
    return;
  }
  if (path == context.manifest_path) return;
  if (rel && under_reserved_name(*rel)) return;
  // Matches by exact text, so the walk must start from the same normal folder text the manifest
  // was read with. Without a list, a previous file counts as a stray.
  if (context.previous != nullptr)
    for (const std::string& held : *context.previous)
      if (held == path) return;
  if (context.sidecars != nullptr)
    for (const auto& [sidecar, project] : *context.sidecars)
      if (sidecar == path) return;
  context.strays->push_back(path);
}

std::vector<std::string> display_first_paths(const std::vector<std::string>& paths, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < paths.size() && i < count; ++i) out.push_back(unicode::lossy_utf8(paths[i]));
  return out;
}

std::string stray_files_refusal(const std::string& folder, const std::vector<std::string>& strays) {
  std::string names;
  // With five strays a to e the sentence names "a, b, c, …"; with three or fewer there is no
  // ellipsis.
  for (const std::string& name : display_first_paths(strays, 3)) names += (names.empty() ? "" : ", ") + name;
  return unicode::lossy_utf8(folder) + " holds files that are not a Kolvo export (" + names +
         (strays.size() > 3 ? ", …" : "") + "); choose an empty folder";
}

Result<std::vector<std::string>> check_open_cam_projects(
    const std::string& folder, const std::vector<std::pair<std::string, std::string>>& sidecars,
    const CamGateway& gateway) {
  std::vector<std::pair<std::string, std::string>> found;
  // A sidecar on disk is the cue to ask, not proof that its project is open.
  for (const auto& entry : sidecars)
    if (present(entry.first)) found.push_back(entry);
  if (found.empty()) return std::vector<std::string>{};
  CamOutcome<std::vector<std::string>> open = gateway.open_projects();
  if (!open)
    return fail(unicode::lossy_utf8(folder) +
                " holds a previous export whose projects may be open in Quorvane, and Quorvane could not say: " +
                open.error().text());
  // Both sides are normalised so that two spellings of one path match; links are not resolved, as
  // the normalising touches no file.
  PathSet open_set;
  for (const std::string& project : *open) path_set_insert(open_set, normalize_lexically(project));
  std::vector<std::string> out;
  // One open project refuses the whole export, whatever sidecars were already gathered. A project
  // with several sidecars is simply looked up again for each.
  for (const auto& [sidecar, project] : found) {
    const std::string normal = normalize_lexically(project);
    for (const std::string& held : open_set)
      if (held == normal)
        return fail("Quorvane has " + unicode::lossy_utf8(project) + " open, a project of the previous export in " +
                    unicode::lossy_utf8(folder) + "; close it in Quorvane and export again");
    out.push_back(sidecar);
  }
  return out;
}

Status set_aside_previous_export(const std::string& folder_text, const std::vector<std::string>& paths) {
  FolderSteps& steps = folder_steps();
  const std::string folder = normalize_lexically(folder_text);
  UniqueFd root(steps.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (root.get() < 0) return fail(reason(errno));
  const std::string previous(kPreviousName);
  const std::string staging(kAsideStagingName);
  const std::string manifest(kManifestName);
  struct stat info{};
  // Any entry of this name refuses, a file or link included, since its type is not tested.
  if (steps.fstatat(root.get(), previous.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
    return fail(unicode::lossy_utf8(folder) + " still holds an unfinished export's " + previous +
                "; it must be repaired before another export");
  // A staging folder left by an earlier cut would make the `mkdirat` below fail; its manifest must
  // also be back in the folder to be staged again.
  KOLVO_TRY_STATUS(recover_set_aside(folder));

  // The aside folder appears whole, with the manifest already inside it.
  if (steps.mkdirat(root.get(), staging.c_str(), kAsideFolderMode) != 0) return fail(reason(errno));
  {
    UniqueFd stage(steps.openat(root.get(), staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (stage.get() < 0) return fail(reason(errno));
    if (plain_file_at(root.get(), manifest.c_str())) {
      // From here until the staging folder is renamed, the folder has no manifest of its own;
      // `recover_set_aside` covers a cut in that span.
      if (steps.renameat(root.get(), manifest.c_str(), stage.get(), manifest.c_str()) != 0) return fail(reason(errno));
    } else {
      // A folder without a manifest gets an empty one in the set-aside, which
      // the restore drops, so the header's rule for `.kolvo-previous/` holds.
      UniqueFd marker(steps.openat(stage.get(), manifest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     kMarkerMode));
      if (marker.get() < 0) return fail(reason(errno));
    }
    // The manifest's entry must be on disk before the folder takes its final name, or a power cut
    // could leave `.kolvo-previous/` without it.
    KOLVO_TRY_STATUS(sync(stage.get()));
  }
  if (steps.renameat(root.get(), staging.c_str(), root.get(), previous.c_str()) != 0) {
    // Saved first, since the recovery makes system calls that may change errno.
    const int error = errno;
    // The staged manifest goes back at once when it can; else the next
    // export's `recover_set_aside` puts it back.
    (void)recover_set_aside(folder);
    return fail(reason(error));
  }
  // Makes the rename durable before any file moves, so that files found missing after a power cut
  // have a `.kolvo-previous/` to come back from.
  KOLVO_TRY_STATUS(sync(root.get()));

  UniqueFd aside(steps.openat(root.get(), previous.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (aside.get() < 0) return fail(reason(errno));
  // Callers may list more than the manifest does, such as sidecars, so each path is normalised and
  // tested again here.
  for (const std::string& path : paths) {
    const std::optional<std::string> rel = below(folder, normalize_lexically(path));
    if (!rel || under_reserved_name(*rel)) continue;
    KOLVO_TRY_STATUS(move_aside(root.get(), aside.get(), folder, *rel));
  }
  return sync(aside.get());
}

Status recover_set_aside(const std::string& folder_text) {
  FolderSteps& steps = folder_steps();
  const std::string folder = normalize_lexically(folder_text);
  UniqueFd root(steps.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (root.get() < 0) return fail(reason(errno));
  const std::string staging(kAsideStagingName);
  const std::string manifest(kManifestName);
  struct stat info{};
  if (steps.fstatat(root.get(), staging.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return ok();
  // Something other than a directory holds no staged manifest. `unlinkat` removes a link itself,
  // never its target.
  if (!S_ISDIR(info.st_mode)) {
    if (steps.unlinkat(root.get(), staging.c_str(), 0) != 0) return fail(reason(errno));
    return sync(root.get());
  }
  UniqueFd stage(steps.openat(root.get(), staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (stage.get() < 0) return fail(reason(errno));
  // Cut after the manifest was staged, the folder has none and it moves back. An empty marker
  // moves back the same way and later reads as an empty list.
  if (plain_file_at(stage.get(), manifest.c_str())) {
    // The staged manifest is the previous export's, unless the folder holds one.
    const int moved = plain_file_at(root.get(), manifest.c_str())
                          ? steps.unlinkat(stage.get(), manifest.c_str(), 0)
                          : steps.renameat(stage.get(), manifest.c_str(), root.get(), manifest.c_str());
    if (moved != 0) return fail(reason(errno));
  }
  // Only the manifest is ever staged: anything else keeps the folder.
  if (steps.unlinkat(root.get(), staging.c_str(), AT_REMOVEDIR) != 0) return fail(reason(errno));
  // One sync of the folder covers both the manifest's return and the staging folder's removal.
  return sync(root.get());
}

namespace {

// The bytes of one set-aside file, read without following a link; none when
// it is not there as a plain file.
Result<std::optional<std::string>> read_set_aside_file(int aside, const std::string& rel) {
  FolderSteps& steps = folder_steps();
  const std::vector<std::string> parts = path_components(rel);
  if (parts.empty()) return std::optional<std::string>();
  Result<UniqueFd> dir = open_below(aside, parts, parts.size() - 1, false);
  // A way that cannot be opened reads as not there; once the file has been seen, a failure to open
  // or read it is an error.
  if (!dir || !plain_file_at(dir->get(), parts.back().c_str())) return std::optional<std::string>();
  UniqueFd file(steps.openat(dir->get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (file.get() < 0) return fail(reason(errno));
  // Held whole in memory, because `write_file` takes a file's bytes in one piece.
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = steps.read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(reason(errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Status carry_over_previous_files(ExportFolder& export_folder, const std::function<bool(std::string_view rel)>& keep) {
  FolderSteps& steps = folder_steps();
  const std::string& folder = export_folder.folder();
  const std::string previous = folder + "/" + std::string(kPreviousName);
  // The set-aside manifest still names files by their old places, so it is resolved against the
  // folder, not `.kolvo-previous/`: "a/b" gives "/out/a/b", and its relative part then finds the
  // copy in the set-aside.
  KOLVO_TRY(const PathSet files, read_export_manifest(folder, previous + "/" + std::string(kManifestName)));
  if (files.empty()) return ok();
  UniqueFd aside(steps.openat(AT_FDCWD, previous.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (aside.get() < 0) return fail(reason(errno));
  // Taken once, before the loop: the manifest's set has no duplicates, so a file copied below
  // cannot come up again.
  std::unordered_set<std::string> written;
  for (const std::string& path : export_folder.written()) written.insert(path);
  for (const std::string& path : files) {
    const std::optional<std::string> rel = below(folder, path);
    // A file the new export wrote wins over its previous version, and `keep` is not asked about
    // it.
    if (!rel || under_reserved_name(*rel) || written.contains(path) || !keep(*rel)) continue;
    KOLVO_TRY(std::optional<std::string> bytes, read_set_aside_file(aside.get(), *rel));
    if (!bytes) continue;
    // Going through `write_file` puts the copy in the new manifest, so undoing the export removes
    // the copy while the original stays set aside.
    KOLVO_TRY_STATUS(export_folder.write_file(*rel, *bytes));
  }
  return ok();
}

}  // namespace kolvo::server
