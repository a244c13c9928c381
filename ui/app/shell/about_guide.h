// The Help menu's two entries: the About window's content, and the user
// guide opened in the desktop's browser (the local copy installed beside the
// program when there is one, else the online guide of this version). Qt
// thread; neither calls the server nor takes a lock of the state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/shell_records.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kHelpLogTarget = "kolvo_ui_app::shell::help";

// "About Kolvo", "Kolvo {version}", the version row ("{version}, released
// {date}") and the about row.
AboutView about_view();
// Hands `about_view` to the window.
void show_about_window(AppModel& model);

// Where the program runs, as the guide's search needs it: the running
// executable (none when unknown) and whether it runs in a Flatpak sandbox
// (FLATPAK_ID set at all, even empty).
struct GuidePlace {
  std::optional<std::filesystem::path> executable;
  bool sandboxed = false;
};
// This process's place: /proc/self/exe and FLATPAK_ID.
GuidePlace current_guide_place();

// "https://{host}/docs/kolvo/{version}/".
std::string online_guide_url();
// The first of docs/, ../share/doc/kolvo/html/ and ../Resources/docs/ beside
// the executable whose index.html exists and is not a folder; none inside a
// sandbox, without an executable or when none is found.
std::optional<std::filesystem::path> find_local_guide(const GuidePlace& place);
// The file's URL: canonical when it can be, "/" for "\", "file://" before an
// absolute path ("file:///" otherwise), every byte but ASCII letters, digits
// and "-./:_~" percent-encoded in upper-case hexadecimal.
std::string file_url(const std::filesystem::path& path);

// Opens the local guide, else the online one; when the desktop refuses, one
// warning and an information box with the URL on the second line of its text.
void open_guide(AppModel& model, const GuidePlace& place);
void open_guide(AppModel& model);

}  // namespace kolvo::ui
