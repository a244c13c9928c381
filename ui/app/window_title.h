// The main window's title: the program's label, the design's file (or
// "Untitled") and a mark while there are unsaved changes, e.g.
// "Kolvo — /home/ana/boxes.kolvo •". A build whose version text is not a
// plain release number says so: "Kolvo - DEV — Untitled".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo::ui {

struct AppModel;

// This build's version text.
std::string_view program_version();

// Whether `version` splits at every "." into runs of one or more ASCII
// digits ("0.1.0", "10.20"); "1.0-rc1", ".1", "1.", "1..2" and "" do not.
bool is_release_version(std::string_view version);

// "Kolvo" for a release version, else "Kolvo - DEV".
std::string title_label(std::string_view version);

// The label, " — ", the file as text (invalid bytes as U+FFFD) or "Untitled",
// and " •" when `dirty`.
std::string compose_window_title(std::string_view label, const std::optional<std::filesystem::path>& file,
                                 bool dirty);

// Recomposes the title from the state and hands it to the window. Holds
// the title lock throughout, the state lock only while copying. Qt thread.
void update_window_title(const AppModel& model);

}  // namespace kolvo::ui
