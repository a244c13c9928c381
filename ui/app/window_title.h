// The main window's title, e.g. "Kolvo — /home/ana/boxes.kolvo •" (the mark
// while unsaved); a build that is not a release: "Kolvo - DEV — Untitled".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo::ui {

struct AppModel;

std::string_view program_version();

// Runs of ASCII digits split by "." ("0.1.0", "10.20"); not "1.0-rc1", ".1",
// "1.", "1..2" or "".
bool is_release_version(std::string_view version);

// "Kolvo" for a release version, else "Kolvo - DEV".
std::string title_label(std::string_view version);

// The label, " — ", the file as text (invalid bytes as U+FFFD) or "Untitled",
// " (read-only)" when the file's mode denies writing, and " •" when `dirty`.
std::string compose_window_title(std::string_view label, const std::optional<std::filesystem::path>& file,
                                 bool dirty, bool read_only = false);

// Qt thread. Holds the title lock throughout, the state lock only while
// copying.
void update_window_title(const AppModel& model);

}  // namespace kolvo::ui
