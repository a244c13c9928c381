/*
 * Writes an export's files below one folder through directory descriptors, refusing links inside
 * it, and can take a whole export back. Unguarded, a file is written under a temporary name and
 * renamed into place. Guarded, its name goes into a manifest first; then finish() retires the
 * previous export that was set aside, or the destructor removes the noted files and moves the
 * set-aside ones back. Files are synced before their folders, and folders before the manifest that
 * calls the export whole. The free functions run the same undo and restore on a folder given by
 * name.
 */
#include "server/export/folder/export_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/log.h"
#include "base/unicode.h"
#include "base/path_components.h"
#include "base/unique_fd.h"

namespace kolvo::server {

namespace {

constexpr std::string_view kLogTarget = "kolvo_server::cam::folder";
// Bounds the recursion of the two tree walks, which keep one descriptor open per level: depth 256
// is still accepted, 257 fails.
constexpr int kMaxDepth = 256;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

FolderSteps& system_steps() {
  static FolderSteps steps;
  return steps;
}

// One pointer for the whole process, not one per thread: a swap by ScopedFolderSteps is seen by
// every thread that asks for the steps afterwards.
std::atomic<FolderSteps*>& current_steps() {
  static std::atomic<FolderSteps*> steps{&system_steps()};
  return steps;
}

std::string reason(int error) { return std::strerror(error); }

// Joins the first `count` parts, which must not exceed parts.size(): {"a", "b", "c"} with 2 gives
// "a/b", and 0 gives the empty string, which stands for the root folder itself.
std::string join_components(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// Makes a name fit for a message or log line: invalid UTF-8 is replaced and control characters
// become '?', so "a\nb" shows as "a?b". The unsigned cast matters where char is signed, as bytes
// from 0x80 up would otherwise compare below 0x20.
std::string shown(std::string_view text) {
  std::string out;
  for (char c : unicode::lossy_utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return out;
}

std::string link_refusal(std::string_view rel) {
  return shown(rel) + " is a link inside the export folder; links are not followed";
}

// The directory below `root` named by the first `count` components, each
// opened without following a link; created on the way when `create`. A link
// refuses; a missing one is ENOENT in `missing` when given, else a failure.
Result<UniqueFd> open_folder_below(int root, const std::vector<std::string>& parts, std::size_t count, bool create,
                             bool* missing = nullptr) {
  FolderSteps& steps = folder_steps();
  // Opening "." gives a descriptor of its own, so with a count of 0 the caller still receives one
  // it may close without touching `root`.
  UniqueFd current(steps.openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (current.get() < 0) return fail(reason(errno));
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = parts[i].c_str();
    // EEXIST only says that the name is taken, perhaps by a file or a link; the open below decides
    // whether it is a real folder.
    if (create && steps.mkdirat(current.get(), name, kFolderMode) != 0 && errno != EEXIST) return fail(reason(errno));
    UniqueFd next(steps.openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (next.get() < 0) {
      // Kept aside because the fstatat below may overwrite errno.
      const int error = errno;
      if (error == ENOENT && missing != nullptr) {
        *missing = true;
        return UniqueFd();
      }
      // Opening a link with O_NOFOLLOW and O_DIRECTORY can report either error, and a plain file
      // gives ENOTDIR too. The fstatat tells them apart, so only a real link gets the link answer
      // and a plain file keeps its system error.
      if (error == ELOOP || error == ENOTDIR) {
        struct stat info{};
        if (steps.fstatat(current.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
          if (missing != nullptr) {
            *missing = true;  // nothing of ours lies behind a link
            return UniqueFd();
          }
          return fail(link_refusal(join_components(parts, i + 1)));
        }
      }
      return fail(reason(error));
    }
    // Moving the child in lets go of the parent's descriptor, so the descent holds at most two of
    // its own at a time, however deep the path.
    current = std::move(next);
  }
  return current;
}

// write() may take only part of the bytes: of 10 bytes a first call may take 4, and the next then
// starts at offset 4 with 6 left. Empty input makes no call and succeeds.
Status write_all(int fd, std::string_view bytes) {
  FolderSteps& steps = folder_steps();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = steps.write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(reason(errno));
    }
    // A write that takes nothing and reports no error would keep this loop running forever, so it
    // counts as an I/O error.
    if (wrote == 0) return fail(reason(EIO));
    done += static_cast<std::size_t>(wrote);
  }
  return ok();
}

// Creates or truncates the file (never through a link), writes it whole and
// syncs it.
Status write_synced(int dir, const std::string& name, std::string_view bytes, std::string_view rel) {
  FolderSteps& steps = folder_steps();
  UniqueFd file(steps.openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (file.get() < 0) {
    if (errno == ELOOP) return fail(link_refusal(rel));
    return fail(reason(errno));
  }
  KOLVO_TRY_STATUS(write_all(file.get(), bytes));
  // The sync comes before success is reported, because callers go on to rename the file or to list
  // it as complete.
  if (steps.fsync(file.get()) != 0) return fail(reason(errno));
  return ok();
}

Status sync_fd(int fd) {
  if (folder_steps().fsync(fd) != 0) return fail(reason(errno));
  return ok();
}

// Removes the entry and, for a real directory, everything below it; never
// follows a link. Not-found is success.
Status remove_tree_at(int dir, const std::string& name, int depth = 0) {
  FolderSteps& steps = folder_steps();
  if (depth > kMaxDepth) return fail("the folder is nested more than 256 levels deep");
  struct stat info{};
  // AT_SYMLINK_NOFOLLOW describes the entry itself, so a link to a folder is not S_ISDIR here and
  // is unlinked below as a single entry, its target untouched.
  if (steps.fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return ok();
    return fail(reason(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    UniqueFd sub(steps.openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (sub.get() < 0) return fail(reason(errno));
    std::vector<std::string> names;
    // The names are collected in full before the first removal, so deleting entries cannot disturb
    // the reading of the directory.
    if (steps.list(sub.get(), names) != 0) return fail(reason(errno));
    for (const std::string& entry : names) KOLVO_TRY_STATUS(remove_tree_at(sub.get(), entry, depth + 1));
    // AT_REMOVEDIR takes only an empty folder, so the children go first. ENOENT means someone else
    // removed it, which is the result wanted.
    if (steps.unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return fail(reason(errno));
    return ok();
  }
  if (steps.unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return fail(reason(errno));
  return ok();
}

using RelVisitor = std::function<void(const std::string& rel, WalkEntry entry)>;

// Visits depth first and reports links, regular files and other entries by their path below the
// start. Folders are entered but not reported, so an empty one leaves no trace for the visitor.
// The first failure ends the walk, after some entries may already have been visited.
Status walk_at(int dir, const std::string& prefix, const RelVisitor& visitor, int depth) {
  FolderSteps& steps = folder_steps();
  if (depth > kMaxDepth) return fail("the folder is nested more than 256 levels deep");
  std::vector<std::string> names;
  if (steps.list(dir, names) != 0) return fail(reason(errno));
  for (const std::string& name : names) {
    struct stat info{};
    if (steps.fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(reason(errno));
    const std::string rel = prefix.empty() ? name : prefix + "/" + name;
    if (S_ISLNK(info.st_mode)) {
      visitor(rel, WalkEntry::Link);
    } else if (S_ISDIR(info.st_mode)) {
      UniqueFd sub(steps.openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
      if (sub.get() < 0) return fail(reason(errno));
      KOLVO_TRY_STATUS(walk_at(sub.get(), rel, visitor, depth + 1));
    } else {
      visitor(rel, S_ISREG(info.st_mode) ? WalkEntry::File : WalkEntry::Other);
    }
  }
  return ok();
}

// Removes `rel_dir` and then its parents while they are empty. For "a/b/c" it tries c, then b,
// then a, and never the root itself. The first folder that still holds something ends it, as do
// other errors, silently: pruning is a courtesy and must not fail an undo.
void prune_rel(int root, const std::string& rel_dir) {
  std::vector<std::string> parts = path_components(rel_dir);
  while (!parts.empty()) {
    bool missing = false;
    Result<UniqueFd> parent = open_folder_below(root, parts, parts.size() - 1, false, &missing);
    if (!parent) return;
    // A folder already gone (or never made) lets its parent go on.
    if (!missing && folder_steps().unlinkat(parent->get(), parts.back().c_str(), AT_REMOVEDIR) != 0 &&
        errno != ENOENT)
      return;
    parts.pop_back();
  }
}

// Removes one file below the root; not-found (or a link on the way) is
// success. The emptied folders are pruned either way, so a folder made for a
// file that never appeared goes too.
Status remove_rel(int root, const std::string& rel) {
  const std::vector<std::string> parts = path_components(rel);
  if (parts.empty()) return ok();
  bool missing = false;
  // `missing` turns an absent folder or a link on the way into an empty descriptor instead of a
  // failure, so the unlink below must be skipped then.
  KOLVO_TRY(UniqueFd parent, open_folder_below(root, parts, parts.size() - 1, false, &missing));
  if (!missing && folder_steps().unlinkat(parent.get(), parts.back().c_str(), 0) != 0 && errno != ENOENT)
    return fail(reason(errno));
  parent.reset();
  if (parts.size() > 1) prune_rel(root, join_components(parts, parts.size() - 1));
  return ok();
}

// The path below the folder, relative and normal, when it lies inside it.
std::optional<std::string> inside_rel(std::string_view folder, std::string_view path) {
  if (path.empty()) return std::nullopt;
  const std::string whole = path.front() == '/' ? normalize_lexically(path)
                                                : normalize_lexically(std::string(folder) + "/" + std::string(path));
  const std::string base = normalize_lexically(folder);
  if (base == "/") {
    if (whole.size() > 1) return whole.substr(1);
    return std::nullopt;
  }
  // The slash test keeps a sibling with the same beginning out: "/outer/x" starts with "/out", but
  // its character at index 4 is 'e'.
  if (whole.size() <= base.size() || whole.compare(0, base.size(), base) != 0 || whole[base.size()] != '/')
    return std::nullopt;
  return whole.substr(base.size() + 1);
}

// Compares the start of the text only, so the prefix is reserved directly in the export folder;
// the same name deeper down, as in "sub/" followed by the prefix, is free.
bool is_reserved_rel(const std::string& rel) {
  return rel.compare(0, kReservedPrefix.size(), kReservedPrefix) == 0;
}

// Moves the set-aside files back by renaming them. Each one moved leaves the set-aside folder, so
// a restore that was interrupted can be run again and carries on with what is left. Without a
// set-aside folder there is nothing to do and it succeeds.
Status restore_at(int root) {
  FolderSteps& steps = folder_steps();
  const std::string previous(kPreviousName);
  struct stat info{};
  if (steps.fstatat(root, previous.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return ok();
  UniqueFd set_aside(steps.openat(root, previous.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (set_aside.get() < 0) return fail(reason(errno));
  std::vector<std::string> files;
  KOLVO_TRY_STATUS(walk_at(
      set_aside.get(), "",
      [&](const std::string& rel, WalkEntry entry) {
        if (entry == WalkEntry::File) files.push_back(rel);
      },
      0));
  // The set-aside manifest comes back last: until it is back, the folder
  // holds no manifest that could name a restored file as this export's.
  std::stable_partition(files.begin(), files.end(), [](const std::string& rel) { return rel != kManifestName; });
  std::vector<std::string> synced;
  for (const std::string& rel : files) {
    const std::vector<std::string> parts = path_components(rel);
    if (rel == kManifestName) {
      // The restored files' folders and the root reach the disk before the manifest moves;
      // otherwise a crash could keep the manifest and lose the renames it relies on.
      for (const std::string& folder : synced) {
        KOLVO_TRY(UniqueFd dir, open_folder_below(root, path_components(folder), path_components(folder).size(), false));
        KOLVO_TRY_STATUS(sync_fd(dir.get()));
      }
      KOLVO_TRY_STATUS(sync_fd(root));
    }
    if (rel == kManifestName && steps.fstatat(set_aside.get(), rel.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        info.st_size == 0) {
      // The empty manifest a set-aside of a folder without one made: the
      // folder had none, so it is dropped, again as the last step.
      if (steps.unlinkat(set_aside.get(), rel.c_str(), 0) != 0) return fail(reason(errno));
      continue;
    }
    KOLVO_TRY(UniqueFd from, open_folder_below(set_aside.get(), parts, parts.size() - 1, false));
    // Created again when needed, since the undo before this may have pruned the emptied folder.
    // The source side is opened without creating, as the walk just found the file there.
    KOLVO_TRY(UniqueFd to, open_folder_below(root, parts, parts.size() - 1, true));
    if (steps.renameat(from.get(), parts.back().c_str(), to.get(), parts.back().c_str()) != 0)
      return fail(reason(errno));
    const std::string folder = join_components(parts, parts.size() - 1);
    if (!folder.empty() && std::find(synced.begin(), synced.end(), folder) == synced.end()) synced.push_back(folder);
  }
  set_aside.reset();
  // The renames took only the files, so the folders that held them are still standing and go here.
  KOLVO_TRY_STATUS(remove_tree_at(root, previous));
  return sync_fd(root);
}

// The order is what makes a broken-off undo repeatable: the listed files go first, then the
// manifest that names them, and the previous export comes back last, when its names are free
// again.
Status undo_at(int root, const std::string& folder, const std::vector<std::string>& paths) {
  std::vector<std::string> all = paths;
  // The database files beside a project may exist although the export never listed them, so they
  // are derived from the project paths and removed with them.
  for (const auto& [sidecar, project] : project_sidecars(paths)) all.push_back(sidecar);
  for (const std::string& path : all) {
    const std::optional<std::string> rel = inside_rel(folder, path);
    // Never outside the folder, and never the guard's own names: a manifest
    // read back from disk is outside input.
    if (!rel || is_reserved_rel(*rel)) continue;
    KOLVO_TRY_STATUS(remove_rel(root, *rel));
  }
  for (std::string_view own : {kManifestName, kManifestTempName}) {
    if (folder_steps().unlinkat(root, std::string(own).c_str(), 0) != 0 && errno != ENOENT) return fail(reason(errno));
  }
  return restore_at(root);
}

Result<UniqueFd> open_root(const std::string& folder) {
  // O_NOFOLLOW is left out here: the export folder itself may be reached through a link, and only
  // what lies below it is held to the no-link rule.
  UniqueFd root(folder_steps().openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (root.get() < 0) return fail(reason(errno));
  return root;
}

}  // namespace

int FolderSteps::openat(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }
int FolderSteps::mkdirat(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }
int FolderSteps::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to);
}
int FolderSteps::unlinkat(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }
ssize_t FolderSteps::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
ssize_t FolderSteps::read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
int FolderSteps::fsync(int fd) { return ::fsync(fd); }
int FolderSteps::fstatat(int dir, const char* name, struct stat* info, int flags) {
  return ::fstatat(dir, name, info, flags);
}
int FolderSteps::list(int dir, std::vector<std::string>& names) {
  // A fresh open has a read position of its own and leaves `dir` with the caller; a duplicate
  // would share its position, and closedir would close `dir` if it were handed over directly.
  UniqueFd copy(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!copy.valid()) return -1;
  DIR* stream = ::fdopendir(copy.get());
  if (stream == nullptr) {
    const int error = errno;
    copy.reset();
    errno = error;
    return -1;
  }
  static_cast<void>(copy.release());  // the stream owns it now
  // readdir returns null both at the end and on failure, and only errno tells them apart. It is
  // cleared before each call, as the work in the loop may set it.
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(stream);
  // closedir may change errno, and the callers read it after a -1. On failure `names` can hold
  // part of the listing.
  errno = error;
  return error == 0 ? 0 : -1;
}

FolderSteps& folder_steps() { return *current_steps().load(); }

// The steps passed in must outlive this object. Nested scopes have to end in reverse order, since
// each one puts back the pointer it found.
ScopedFolderSteps::ScopedFolderSteps(FolderSteps& steps) : previous_(current_steps().exchange(&steps)) {}
ScopedFolderSteps::~ScopedFolderSteps() { current_steps().store(previous_); }

// Resolves "." and ".." as text, without asking the file system, so links play no part. "/a/../b"
// becomes "/b", and "/../a" becomes "/a" because nothing lies above the root. A relative
// "../a/../b" becomes "../b", and "." becomes the empty string.
std::string normalize_lexically(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> kept;
  for (std::string& part : path_components(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(std::move(part));  // a relative path may lead above its start
      }
      continue;
    }
    kept.push_back(std::move(part));
  }
  const std::string joined = join_components(kept, kept.size());
  return absolute ? "/" + joined : joined;
}

// Returns the normalized name that the other methods use as the path below the folder. The checks
// on the raw text come first, because normalizing would hide a leading or trailing slash.
Result<std::string> checked_export_name(std::string_view name) {
  if (name.empty()) return fail("an export file needs a name");
  const std::string quoted = "the export file name " + shown(name);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // This covers NUL as well, at which the system calls would cut the name short, and the
    // newline, which separates names in the manifest.
    if (byte < 0x20 || byte == 0x7f) return fail(quoted + " holds a control character");
  }
  if (name.front() == '/') return fail(quoted + " is absolute");
  if (name.back() == '/') return fail(quoted + " names no file");
  const std::string normal = normalize_lexically(name);
  // After normalizing, a ".." can only stand at the front, so this test is enough: "a/../../b"
  // becomes "../b" and is refused, while "..a" is an ordinary name.
  if (normal == ".." || normal.compare(0, 3, "../") == 0) return fail(quoted + " leaves the export folder");
  const std::vector<std::string> parts = path_components(normal);
  // "a/.." passes the checks above but normalizes to nothing, which leaves no file to write.
  if (parts.empty() || parts.back() == "." || parts.back() == "..") return fail(quoted + " names no file");
  if (is_reserved_rel(parts.front())) return fail(quoted + " is reserved for the export's own files");
  return normal;
}

// Gives text to show, not a path to open: invalid UTF-8 is replaced and each backslash becomes a
// slash, so it may not lead back to the file. A path outside the folder comes back absolute where
// it could be made so.
std::string relative_text(std::string_view folder, std::string_view path) {
  if (path.empty()) return "";
  std::string whole(path);
  if (whole.front() != '/') {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(whole), error);
    if (!error) whole = absolute.string();
  }
  whole = normalize_lexically(whole);
  const std::optional<std::string> rel = inside_rel(folder, whole);
  std::string text = unicode::lossy_utf8(rel ? *rel : whole);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// Pairs each possible SQLite companion file with its project, whether or not it exists:
// "/out/a.qvpr" yields "/out/a.qvpr-wal", "-shm" and "-journal". A project listed twice is paired
// once.
std::vector<std::pair<std::string, std::string>> project_sidecars(const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, std::string>> sidecars;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    const std::size_t slash = path.rfind('/');
    const std::string_view file = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = file.rfind('.');
    // A name that is only a dot and the extension has none.
    if (dot == std::string_view::npos || dot == 0 || file.substr(dot + 1) != "qvpr") continue;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      std::string sidecar = path + suffix;
      if (seen.insert(sidecar).second) sidecars.emplace_back(std::move(sidecar), path);
    }
  }
  return sidecars;
}

Status walk_files(const std::string& directory,
                  const std::function<void(const std::string& path, WalkEntry entry)>& visitor) {
  UniqueFd root(folder_steps().openat(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (root.get() < 0) return fail(reason(errno));
  const std::string base = directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1)
                                                                            : directory;
  return walk_at(
      root.get(), "", [&](const std::string& rel, WalkEntry entry) { visitor(base + "/" + rel, entry); }, 0);
}

void prune_empty_dirs(const std::string& folder, const std::string& start) {
  const std::optional<std::string> rel = inside_rel(folder, start);
  if (!rel) return;
  Result<UniqueFd> root = open_root(folder);
  if (root) prune_rel(root->get(), *rel);
}

// For "/a/b/c" where only "/a" exists it returns "/a/b", and an empty string when the folder is
// already there. It has to be asked before the folders are made. symlink_status makes a dangling
// link count as present.
std::string highest_missing_folder(const std::string& folder) {
  std::error_code error;
  std::string top;
  for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, error));
       at = at.parent_path()) {
    top = at.string();
    if (at == at.parent_path()) break;
  }
  return top;
}

// Takes back what was made from `folder` up to and including `top`: with "/a/b/c" and "/a/b" it
// removes c, then b, and leaves "/a". Only empty folders can go, and the first refusal ends it, so
// a folder in use by others stays. An empty `top` means nothing was made.
void remove_made_folders(const std::string& folder, const std::string& top) {
  if (top.empty() || !(folder == top || folder.starts_with(top + "/"))) return;
  std::string at = folder;
  for (;;) {
    if (folder_steps().unlinkat(AT_FDCWD, at.c_str(), AT_REMOVEDIR) != 0) return;
    if (at.size() <= top.size()) return;
    const std::size_t slash = at.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    at.resize(slash);
  }
}

// Takes no turn on the folder itself. The paths are compared with the normalized folder, and those
// outside it are skipped rather than reported.
Status undo_export(const std::string& folder, const std::vector<std::string>& paths) {
  KOLVO_TRY(UniqueFd root, open_root(folder));
  return undo_at(root.get(), normalize_lexically(folder), paths);
}

Status restore_previous_export(const std::string& folder) {
  KOLVO_TRY(UniqueFd root, open_root(folder));
  return restore_at(root.get());
}

// Touches only what an export no longer needs, the discard folder and a half-made manifest. The
// set-aside previous export and the manifest itself stay, since an undo would still need them.
Status clear_finished_leftovers(const std::string& folder) {
  KOLVO_TRY(UniqueFd root, open_root(folder));
  KOLVO_TRY_STATUS(remove_tree_at(root.get(), std::string(kDiscardName)));
  if (folder_steps().unlinkat(root.get(), std::string(kManifestTempName).c_str(), 0) != 0 && errno != ENOENT)
    return fail(reason(errno));
  return sync_fd(root.get());
}

Result<design::store::TargetLock> lock_export_folder(const std::string& folder, std::chrono::milliseconds limit) {
  // The folder's own turn, not its parent's: an export holds it for as long
  // as it runs, and exports into other folders beside it, or a design saved
  // next to it, must not wait that long (nor fail past the limit) for it. The
  // turn is an export's, and its failures say so.
  return design::store::TargetLock::acquire_folder(folder, limit,
                                                   {"cannot export into " + shown(folder), "another export into it"});
}

ExportFolder::ExportFolder(std::string folder, UniqueFd folder_fd, bool guarded, design::store::TargetLock turn)
    : folder_(std::move(folder)), folder_fd_(std::move(folder_fd)), guarded_(guarded), turn_(std::move(turn)) {}

// The source is marked finished and gives up its descriptor, so its destructor cannot undo the
// export that now belongs to the new object.
ExportFolder::ExportFolder(ExportFolder&& other) noexcept
    : folder_(std::move(other.folder_)),
      folder_fd_(std::move(other.folder_fd_)),
      guarded_(other.guarded_),
      finished_(std::exchange(other.finished_, true)),
      written_(std::move(other.written_)),
      seen_(std::move(other.seen_)),
      folders_(std::move(other.folders_)),
      folders_seen_(std::move(other.folders_seen_)),
      turn_(std::move(other.turn_)),
      made_top_(std::move(other.made_top_)) {}

// An export that is guarded and not finished is undone here, so returning early on any error is
// enough to roll back. A failure can only be logged.
ExportFolder::~ExportFolder() {
  if (!folder_fd_.valid()) return;
  bool undone_whole = false;
  if (guarded_ && !finished_) {
    if (Status undone = undo_at(folder_fd_.get(), folder_, written()); !undone) {
      log::error(kLogTarget,
                 "a failed export into " + shown(folder_) + " could not be undone: " + undone.error().message);
    } else {
      undone_whole = true;
    }
  }
  folder_fd_.reset();
  // Runs only after a complete undo; after a partial one the folder may still hold files of either
  // export. The turn, if still held, is let go after this body, so no other export gets in
  // between.
  if (undone_whole && made_top_) remove_made_folders(folder_, *made_top_);
}

Result<ExportFolder> ExportFolder::open(std::string_view folder_text) {
  if (folder_text.empty()) return fail("cannot make an empty path absolute");
  // The system would read the text only up to the NUL: another folder.
  if (folder_text.find('\0') != std::string_view::npos) return fail("a folder name cannot hold a NUL character");
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(folder_text), error);
  if (error) return fail(error.message());
  const std::string folder = normalize_lexically(absolute.string());
  FolderSteps& steps = folder_steps();
  // Every missing folder on the way, from the root down; links above the
  // export folder are the client's choice of place and are followed.
  const std::vector<std::string> parts = path_components(folder);
  // For "/a/b/c" this makes "/a", "/a/b" and "/a/b/c" in turn and accepts those that exist. The
  // folder has to exist before it can be opened and its turn taken.
  for (std::size_t i = 1; i <= parts.size(); ++i) {
    const std::string prefix = "/" + join_components(parts, i);
    if (steps.mkdirat(AT_FDCWD, prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return fail(reason(errno));
  }
  KOLVO_TRY(UniqueFd root, open_root(folder));
  KOLVO_TRY(design::store::TargetLock turn, lock_export_folder(folder));
  // An unguarded export keeps no manifest and undoes nothing: files already written stay if a
  // later one fails.
  return ExportFolder(folder, std::move(root), false, std::move(turn));
}

// The caller has prepared the folder and passes in the turn it took; from here on, destroying the
// object without a successful finish() rolls the export back.
Result<ExportFolder> ExportFolder::guarded(const std::string& prepared_folder, design::store::TargetLock turn) {
  KOLVO_TRY(UniqueFd root, open_root(prepared_folder));
  return ExportFolder(normalize_lexically(prepared_folder), std::move(root), true, std::move(turn));
}

std::vector<std::string> ExportFolder::written() const {
  std::vector<std::string> paths;
  paths.reserve(written_.size());
  // The root folder adds no text of its own, so "a.nc" becomes "/a.nc" and not "//a.nc".
  for (const std::string& rel : written_) paths.push_back((folder_ == "/" ? "" : folder_) + "/" + rel);
  return paths;
}

// Writes the full list each time under a temporary name and renames it over the manifest, so a
// reader finds either the old list or the new one. Until `whole` is set, the first line marks the
// export as unfinished.
Status ExportFolder::write_manifest(bool whole) {
  std::string text;
  if (!whole) text += std::string(kUnfinishedLine) + "\n";
  // Each name as written: here a backslash is a character of a name, not a
  // separator, so the undo removes exactly the file that was written.
  for (const std::string& rel : written_) text += rel + "\n";
  const std::string temp(kManifestTempName);
  const int folder = folder_fd_.get();
  KOLVO_TRY_STATUS(write_synced(folder, temp, text, temp));
  if (folder_steps().renameat(folder, temp.c_str(), folder, std::string(kManifestName).c_str()) != 0)
    return fail(reason(errno));
  // Syncing the folder makes the rename itself durable; the sync of the file covered only its
  // content.
  return sync_fd(folder);
}

// Takes absolute paths only, although inside_rel would accept a relative one. A path noted before
// succeeds without rewriting the manifest. When guarded, the name is on the disk before this
// returns, so an undo after a crash can find the file.
Status ExportFolder::note_written(std::string_view path) {
  const std::optional<std::string> rel = inside_rel(folder_, path);
  if (!rel || path.empty() || path.front() != '/') return fail(shown(path) + " is not inside the export folder");
  if (!seen_.insert(*rel).second) return ok();
  written_.push_back(*rel);
  if (!guarded_) return ok();
  return write_manifest(false);
}

Result<std::string> ExportFolder::write_file(std::string_view name, std::string_view bytes) {
  KOLVO_TRY(const std::string rel, checked_export_name(name));
  const std::string path = (folder_ == "/" ? "" : folder_) + "/" + rel;
  // Noted before anything is made, so an undo finds the file and its folders.
  KOLVO_TRY_STATUS(note_written(path));
  const std::vector<std::string> parts = path_components(rel);
  KOLVO_TRY(UniqueFd parent, open_folder_below(folder_fd_.get(), parts, parts.size() - 1, true));
  const std::string folder_rel = join_components(parts, parts.size() - 1);
  if (folders_seen_.insert(folder_rel).second) folders_.push_back(folder_rel);
  const std::string& file = parts.back();
  // A guarded file goes straight to its final name, since a failure is met by undoing the whole
  // export. An unguarded one has no undo, so the steps below keep the old file intact until the
  // new one is complete.
  if (guarded_) {
    KOLVO_TRY_STATUS(write_synced(parent.get(), file, bytes, rel));
    return path;
  }
  FolderSteps& steps = folder_steps();
  struct stat info{};
  if (steps.fstatat(parent.get(), file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    // The rename below would replace a link rather than follow it, so links are refused here,
    // before anything is written.
    if (S_ISLNK(info.st_mode)) return fail(link_refusal(rel));
    if (S_ISDIR(info.st_mode)) return fail(reason(EISDIR));
  } else if (errno != ENOENT) {
    return fail(reason(errno));
  }
  // The temporary file sits in the target's own folder, because a rename works only within one
  // file system.
  const std::string temp(kWriteTempName);
  if (Status wrote = write_synced(parent.get(), temp, bytes, rel); !wrote) {
    (void)steps.unlinkat(parent.get(), temp.c_str(), 0);
    return fail(wrote.error());
  }
  if (steps.renameat(parent.get(), temp.c_str(), parent.get(), file.c_str()) != 0) {
    const int error = errno;
    (void)steps.unlinkat(parent.get(), temp.c_str(), 0);
    return fail(reason(error));
  }
  return path;
}

// On failure the export stays unfinished and keeps its turn, so the caller may call again or let
// the destructor undo a guarded one. Once finished, further calls only return the paths.
Result<std::vector<std::string>> ExportFolder::finish() {
  if (finished_) return written();
  // Every folder written into, deepest first, then the export folder: the
  // files themselves were synced as they were written.
  for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
    // The empty entry stands for files written directly into the export folder, which is synced
    // after the loop.
    if (it->empty()) continue;
    const std::vector<std::string> parts = path_components(*it);
    KOLVO_TRY(UniqueFd dir, open_folder_below(folder_fd_.get(), parts, parts.size(), false));
    KOLVO_TRY_STATUS(sync_fd(dir.get()));
  }
  KOLVO_TRY_STATUS(sync_fd(folder_fd_.get()));
  if (guarded_) {
    // Every file is on the disk: the manifest now says the export is whole.
    if (!written_.empty()) KOLVO_TRY_STATUS(write_manifest(true));
    FolderSteps& steps = folder_steps();
    const std::string previous(kPreviousName);
    const std::string discard(kDiscardName);
    struct stat info{};
    if (steps.fstatat(folder_fd_.get(), previous.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      // A discard left by an earlier export is only ever deleted.
      KOLVO_TRY_STATUS(remove_tree_at(folder_fd_.get(), discard));
      if (steps.renameat(folder_fd_.get(), previous.c_str(), folder_fd_.get(), discard.c_str()) != 0) {
        return fail(reason(errno));
      }
      // Set as soon as the rename succeeds: the previous export is no longer under the name
      // restore_at looks for, so an undo from here on would delete the new files and bring nothing
      // back. What fails after this is only logged, and clear_finished_leftovers can remove the
      // discard later.
      finished_ = true;
      Status retired = sync_fd(folder_fd_.get());
      if (retired) retired = remove_tree_at(folder_fd_.get(), discard);
      if (!retired)
        log::warn(kLogTarget, "the previous export set aside in " + shown(folder_) +
                                  " was not removed: " + retired.error().message);
    } else if (errno != ENOENT) {
      return fail(reason(errno));
    }
  }
  finished_ = true;
  // Let go last, so the next export into this folder starts only when the old set has been dealt
  // with.
  turn_.reset();
  return written();
}

}  // namespace kolvo::server
