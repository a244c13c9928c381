// The window's own preferences in preferences.toml (the GUI starts counted,
// the colour scheme, the Quorvane export switch). No copy is kept in memory:
// every reader loads the file afresh, every change loads it, sets one key and
// writes the whole file back.
//
// The file: three top-level keys, any order when read, other keys skipped;
// the writer puts exactly
//   starts = 2
//   theme = "dark"
//   quorvane_export = true
// each line ended by a line feed. It is replaced whole (temporary file, sync,
// rename), so a failed write leaves the old file as it was.
//
// Qt thread (and the launcher before the event loop); one writer per user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "base/result.h"
#include "ui/core/shell_records.h"

namespace kolvo::ui {

inline constexpr std::string_view kPrefsLogTarget = "kolvo_ui_app::prefs";

// The largest count the file holds: TOML integers are signed 64-bit, so a
// larger one would make the file unreadable (and the count start over).
inline constexpr std::uint64_t kMaxStarts = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The defaults when the file is absent, unreadable or not UTF-8 (silently),
// or when it is not TOML or a known key holds a value of the wrong kind (a
// warning naming the file and the problem; the valid keys are not used
// either).
Preferences load_preferences(const std::filesystem::path& path);

// The file's three lines (a count above kMaxStarts is written as kMaxStarts).
std::string preferences_text(const Preferences& preferences);

// Writes the file whole, creating its missing folders; the failure's reason
// alone (the caller names the file).
Status save_preferences(const Preferences& preferences, const std::filesystem::path& path);

// Loads, counts one start (staying at kMaxStarts) and saves; a failure is
// only logged, and the start goes on.
void count_start(const std::filesystem::path& path);

}  // namespace kolvo::ui
