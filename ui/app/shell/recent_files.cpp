/*
 * Keeps the list of recently used design files in step between a text file, the shared state and
 * the shell's menu. Every change goes through one routine: it copies the window's list, takes the
 * file's turn, reads the file again, applies the caller's change, drops entries that are no longer
 * files and writes the result. If that fails, the same change is made to the window's copy
 * instead. Either way the shell is told first and the state replaced last, with the state lock
 * held only for the copying and the replacing.
 */
#include "ui/app/shell/recent_files.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/files/file_replace.h"
#include "base/log.h"
#include "base/unicode.h"
#include "service/files/replace_file.h"
#include "ui/app/app_model.h"
#include "ui/app/shell/design_files.h"
#include "ui/core/edit_utils.h"

namespace kolvo::ui {

namespace {

// A folder in the file's place reads as no file (the stream would throw);
// past kRecentFilesMaxBytes only the start is read, which holds every line
// the list keeps.
std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::error_code error;
  // The overload with an error code reports a failed look-up without throwing; a failure counts as
  // no file.
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kRecentFilesMaxBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail flags, which is normal here, so only
  // bad() means a read error. A 30-byte file gives a count of 30, and the text is cut to that.
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool is_listed(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::filesystem::path& entry) { return same_path_components(entry, path); });
}

bool exists_as_file(const std::filesystem::path& path) {
  std::error_code error;
  // A path that cannot be examined counts as missing, so its entry is dropped from the list.
  return std::filesystem::is_regular_file(path, error) && !error;
}

std::string recent_text(const std::vector<std::filesystem::path>& paths) {
  std::string text;
  for (const std::filesystem::path& path : paths) {
    // Bytes that are not UTF-8 are replaced, because one such byte in the file would make
    // load_recent_files refuse the whole list.
    text += unicode::lossy_utf8(path.string());
    text += '\n';
  }
  return text;
}

}  // namespace

std::vector<std::filesystem::path> load_recent_files(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> paths;
  const std::optional<std::string> text = read_text(file);
  if (!text || !unicode::is_valid_utf8(*text)) return paths;
  std::string_view rest = *text;
  while (!rest.empty() && paths.size() < kMaxRecentFiles) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line feed still counts: "a\r\nb" gives "a", then "b", and the empty
    // remainder ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim_white_space(line);
    if (line.empty()) continue;
    std::filesystem::path path = normalize_path(std::filesystem::path(std::string(line)));
    // Compared after normalising, so two spellings of one path count as a repeat; the earlier,
    // more recent one stays.
    if (!is_listed(paths, path)) paths.push_back(std::move(path));
  }
  return paths;
}

namespace {

using RecentChange = std::function<void(std::vector<std::filesystem::path>&)>;

// The list as the file holds it now (the window's own when there is no file)
// changed and written back under the file's turn, which other Kolvo windows
// take too: a file another window wrote since this one read it keeps that
// window's entries. The whole file is replaced at once, so a failed write
// leaves the old list; the window then shows its own list changed.
void change_recent_files(AppModel& model, const RecentChange& change) {
  std::vector<std::filesystem::path> shown;
  {
    std::lock_guard guard(model.state_lock);
    shown = model.state.recent;
  }
  std::vector<std::filesystem::path> paths;
  // The steps sit in a lambda so that an early return from a failed one leaves only the lambda and
  // reaches the fallback below. The turn is held until the lambda ends, covering the read, the
  // change, the write and the sync.
  Status written = [&]() -> Status {
    const std::string file = model.recent_path.string();
    KOLVO_TRY_STATUS(service::create_folders(model.recent_path.parent_path().string(), 0755));
    KOLVO_TRY(files::FilePlace place, files::file_place(file));
    KOLVO_TRY(files::TargetLock turn, files::TargetLock::acquire(place));
    std::error_code error;
    // An existing file wins even when it gives an empty list; the window's own list stands in only
    // when there is no file.
    paths = std::filesystem::exists(model.recent_path, error) ? load_recent_files(model.recent_path) : shown;
    change(paths);
    // Runs after the change, so a path just added is checked too.
    std::erase_if(paths, [](const std::filesystem::path& path) { return !exists_as_file(path); });
    KOLVO_TRY_STATUS(files::write_over(place, turn, recent_text(paths), 0644));
    return files::sync_folder(place.folder);
  }();
  if (!written) {
    log::warn(kShellFilesLogTarget, "cannot keep the recent files: " + written.error().message);
    paths = std::move(shown);
    change(paths);
    std::erase_if(paths, [](const std::filesystem::path& path) { return !exists_as_file(path); });
  }
  // Before the move below, which leaves paths without its entries.
  if (model.window.shell) model.window.shell->set_recent_files(paths);
  std::lock_guard guard(model.state_lock);
  model.state.recent = std::move(paths);
}

}  // namespace

void store_recent_files(AppModel& model, std::vector<std::filesystem::path> paths) {
  change_recent_files(model, [&](std::vector<std::filesystem::path>& kept) { kept = std::move(paths); });
}

void remember_recent_file(AppModel& model, const std::filesystem::path& path) {
  // Normalised like the entries load_recent_files gives, so the comparison below is between like
  // forms.
  const std::filesystem::path first = normalize_path(path);
  change_recent_files(model, [&](std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> changed{first};
    for (const std::filesystem::path& entry : paths) {
      // With a, b, c listed, opening c gives c, a, b. With eight listed and a new one opened, the
      // loop stops once the new one and seven old ones are in, and the oldest falls off.
      if (changed.size() == kMaxRecentFiles) break;
      if (!same_path_components(entry, first)) changed.push_back(entry);
    }
    paths = std::move(changed);
  });
}

void forget_recent_file(AppModel& model, const std::filesystem::path& path) {
  const std::filesystem::path gone = normalize_path(path);
  change_recent_files(model, [&](std::vector<std::filesystem::path>& paths) {
    std::erase_if(paths, [&](const std::filesystem::path& entry) { return same_path_components(entry, gone); });
  });
}

void open_recent_file(AppModel& model, std::size_t position) {
  std::optional<std::filesystem::path> path;
  {
    std::lock_guard guard(model.state_lock);
    // The path is copied out under the lock, so it stays valid whatever happens to the list once
    // the lock is released.
    if (position < model.state.recent.size()) path = model.state.recent[position];
  }
  if (path) open_design_path(model, *path);
}

}  // namespace kolvo::ui
