// The window's own preferences.toml. No copy is kept in memory: readers load
// it afresh; a change reads it, sets what it changes and writes it whole
// back, all under the file's turn (which other Kolvo processes take too), so
// another window's change in between is never lost.
//
// Three top-level keys, any order when read; the writer puts exactly
//   starts = 2
//   theme = "dark"
//   quorvane_export = true
// each line ended by a line feed, then every other key the file held
// (another version's) as TOML writes it, replacing the file whole (temporary
// file, sync, rename), so a failed write leaves the old one. A file that
// does not read is never written over.
//
// Qt thread (and the launcher before the event loop); one writer per user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The largest file read; a larger one is not read, nor written over.
inline constexpr std::size_t kPreferencesMaxBytes = 1 << 20;

// A count above kMaxStarts is written as kMaxStarts.
std::string preferences_text(const Preferences& preferences);

// Reads the file, hands its preferences (the defaults when there is none) to
// `change` and writes the result back, keeping the keys it does not know.
// Creates missing folders; a failure gives the reason alone (caller names the
// file): "the file does not read ({why}), so it is left as it was" for a file
// that is not the preferences' (not UTF-8, not TOML, a known key of the wrong
// kind, past kPreferencesMaxBytes, not a regular file).
Status update_preferences(const std::filesystem::path& path, const std::function<void(Preferences&)>& change);

// update_preferences, setting all three.
Status save_preferences(const Preferences& preferences, const std::filesystem::path& path);

// One more start, staying at kMaxStarts; a failure is only logged, and the
// start goes on.
void count_start(const std::filesystem::path& path);

}  // namespace kolvo::ui
