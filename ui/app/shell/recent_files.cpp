#include "ui/app/shell/recent_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/unicode.h"
#include "service/files/replace_file.h"
#include "ui/app/app_model.h"
#include "ui/app/shell/design_files.h"
#include "ui/core/edit_utils.h"

namespace kolvo::ui {

namespace {

// A folder in the file's place reads as no file (the stream would throw).
std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool is_listed(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::filesystem::path& entry) { return same_path_components(entry, path); });
}

bool exists_as_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

std::string recent_text(const std::vector<std::filesystem::path>& paths) {
  std::string text;
  for (const std::filesystem::path& path : paths) {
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
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim_white_space(line);
    if (line.empty()) continue;
    std::filesystem::path path = normalize_path(std::filesystem::path(std::string(line)));
    if (!is_listed(paths, path)) paths.push_back(std::move(path));
  }
  return paths;
}

void store_recent_files(AppModel& model, std::vector<std::filesystem::path> paths) {
  std::erase_if(paths, [](const std::filesystem::path& path) { return !exists_as_file(path); });
  // The whole file is replaced at once, so a failed write leaves the old list.
  Status written = service::replace_file(model.recent_path.string(), recent_text(paths));
  if (!written) log::warn(kShellFilesLogTarget, "cannot keep the recent files: " + written.error().message);
  if (model.window.shell) model.window.shell->set_recent_files(paths);
  std::lock_guard guard(model.state_lock);
  model.state.recent = std::move(paths);
}

void remember_recent_file(AppModel& model, const std::filesystem::path& path) {
  std::vector<std::filesystem::path> paths;
  {
    std::lock_guard guard(model.state_lock);
    std::filesystem::path first = normalize_path(path);
    paths.push_back(first);
    for (const std::filesystem::path& entry : model.state.recent) {
      if (paths.size() == kMaxRecentFiles) break;
      if (!same_path_components(entry, first)) paths.push_back(entry);
    }
  }
  store_recent_files(model, std::move(paths));
}

void forget_recent_file(AppModel& model, const std::filesystem::path& path) {
  std::vector<std::filesystem::path> paths;
  {
    std::lock_guard guard(model.state_lock);
    const std::filesystem::path gone = normalize_path(path);
    for (const std::filesystem::path& entry : model.state.recent)
      if (!same_path_components(entry, gone)) paths.push_back(entry);
  }
  store_recent_files(model, std::move(paths));
}

void open_recent_file(AppModel& model, std::size_t position) {
  std::optional<std::filesystem::path> path;
  {
    std::lock_guard guard(model.state_lock);
    if (position < model.state.recent.size()) path = model.state.recent[position];
  }
  if (path) open_design_path(model, *path);
}

}  // namespace kolvo::ui
