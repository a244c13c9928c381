// The design files opened or saved most recently: at most eight, the most
// recent first, only files that exist, kept in "recent.txt" in the per-user
// folder (one path per line, each ending in a line feed) and shown as the
// File menu's Open Recent.
//
// Threads: everything on the Qt thread. The list is read and replaced under
// the state lock; the file is written and the window told with it released.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kShellFilesLogTarget = "kolvo_ui_app::shell::files";
inline constexpr std::size_t kMaxRecentFiles = 8;

// The paths of `recent.txt`: lines end at a line feed (a carriage return
// before it dropped), are trimmed, blank ones skipped, each made absolute and
// lexically normal; a repeat is skipped and only the first eight are taken.
// A file that is missing, unreadable or not UTF-8 gives an empty list.
std::vector<std::filesystem::path> load_recent_files(const std::filesystem::path& file);

// The one way the list changes: keeps the entries that exist as files,
// rewrites `recent.txt` whole (creating its folder; a failure is one warning
// and nothing more), shows them in Open Recent and stores them in the state.
void store_recent_files(AppModel& model, std::vector<std::filesystem::path> paths);
// Puts the path first (normalised; an equal entry moves up, the ninth goes).
void remember_recent_file(AppModel& model, const std::filesystem::path& path);
// Takes the path out (compared after normalising).
void forget_recent_file(AppModel& model, const std::filesystem::path& path);

// Open Recent's entry at `position` (0 the most recent), opened as File >
// Open would; a position past the list does nothing.
void open_recent_file(AppModel& model, std::size_t position);

}  // namespace kolvo::ui
