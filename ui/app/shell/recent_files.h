// The design files opened or saved last: at most eight existing files, most
// recent first, kept in the per-user "recent.txt" (one path per line, each
// ending in a line feed), shown as Open Recent.
//
// Qt thread. The list is read and replaced under the state lock; the file is
// written and the window told with it released.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kShellFilesLogTarget = "kolvo_ui_app::shell::files";
inline constexpr std::size_t kMaxRecentFiles = 8;
// Only the start of a longer file is read (it holds every line kept).
inline constexpr std::size_t kRecentFilesMaxBytes = 1 << 20;

// Lines end at a line feed (a carriage return before it dropped), trimmed,
// blanks and repeats skipped, made absolute and lexically normal; the first
// eight. Missing, unreadable or not UTF-8 gives an empty list.
std::vector<std::filesystem::path> load_recent_files(const std::filesystem::path& file);

// The ways the list changes, each on the list as `recent.txt` holds it now
// (another window's entries kept), under the file's turn: keeps existing
// files, rewrites the file whole (creating its folder; a failure is one
// warning, and the window's own list changed), shows and stores.
void store_recent_files(AppModel& model, std::vector<std::filesystem::path> paths);
// Put first (normalised); an equal entry moves up, the ninth goes.
void remember_recent_file(AppModel& model, const std::filesystem::path& path);
// Taken out; compared after normalising.
void forget_recent_file(AppModel& model, const std::filesystem::path& path);

// 0 the most recent, opened as File > Open would; past the list nothing.
void open_recent_file(AppModel& model, std::size_t position);

}  // namespace kolvo::ui
