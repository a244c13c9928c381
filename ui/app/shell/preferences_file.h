// The window's own preferences.toml. No copy is kept in memory: readers load
// it afresh; a change loads it, sets one key, writes it whole back.
//
// Three top-level keys, any order when read, other keys skipped; the writer
// puts exactly
//   starts = 2
//   theme = "dark"
//   quorvane_export = true
// each line ended by a line feed, replacing the file whole (temporary file,
// sync, rename), so a failed write leaves the old one.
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

// TOML integers are signed 64-bit; a larger count would make the file
// unreadable (and the count start over).
inline constexpr std::uint64_t kMaxStarts = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The defaults when the file is absent, unreadable or not UTF-8 (silently),
// or not TOML or a known key is of the wrong kind (a warning naming file and
// problem; the valid keys are not used either).
Preferences load_preferences(const std::filesystem::path& path);

// A count above kMaxStarts is written as kMaxStarts.
std::string preferences_text(const Preferences& preferences);

// Creates missing folders; a failure gives the reason alone (caller names the file).
Status save_preferences(const Preferences& preferences, const std::filesystem::path& path);

// One more start, staying at kMaxStarts; a failure is only logged, and the
// start goes on.
void count_start(const std::filesystem::path& path);

}  // namespace kolvo::ui
