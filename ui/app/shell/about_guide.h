// The Help menu: the About window, and the user guide in the desktop's browser
// (the local copy beside the program, else this version's online guide). Qt
// thread; no server call, no state lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/shell_records.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kHelpLogTarget = "kolvo_ui_app::shell::help";

// "About Kolvo", "Kolvo {version}", the version row
// ("{version}, released {date}") and the about row.
AboutView about_view();
void show_about_window(AppModel& model);

// `sandboxed`: FLATPAK_ID set at all, even empty.
struct GuidePlace {
  std::optional<std::filesystem::path> executable;
  bool sandboxed = false;
};
// From /proc/self/exe and FLATPAK_ID.
GuidePlace current_guide_place();

// "https://{host}/docs/kolvo/{version}/".
std::string online_guide_url();
// The first of docs/, ../share/doc/kolvo/html/, ../Resources/docs/ beside the
// executable with an index.html that is not a folder; none in a sandbox or
// without an executable.
std::optional<std::filesystem::path> find_local_guide(const GuidePlace& place);
// Canonical when it can be, "/" for "\", "file://" before an absolute path
// ("file:///" otherwise), bytes but ASCII letters, digits and "-./:_~"
// percent-encoded in upper-case hex.
std::string file_url(const std::filesystem::path& path);

// Local, else online; when the desktop refuses, one warning and an
// information box with the URL on its text's second line.
void open_guide(AppModel& model, const GuidePlace& place);
void open_guide(AppModel& model);

}  // namespace kolvo::ui
