// Who the program says it is to the desktop: the application's name, the
// desktop file it belongs to and its window icon, as the UI start and the
// start-up failure box both create the application with them.
#pragma once

#include <string>
#include <string_view>

namespace kolvo::ui::bridge {

// The reverse-domain identifier of an installed Kolvo.
inline constexpr std::string_view kDesktopFileName = "app.kolvo.Kolvo";

struct ApplicationIdentity {
  std::string name;               // "Kolvo"
  std::string desktop_file_name;  // kDesktopFileName, or "kolvo-dev" for a developer build
  std::string icon_path;          // in the program's Qt resources
};

// The identity for the running executable at `executable_path`: a build
// whose file is named kolvo-dev (any folder, any extension) is told apart
// from an installed Kolvo by its desktop file name "kolvo-dev".
ApplicationIdentity application_identity(std::string_view executable_path);

}  // namespace kolvo::ui::bridge
