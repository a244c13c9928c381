// The name, desktop file and window icon the application is created with,
// by both the UI start and the start-up failure box.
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

// A build whose file is named kolvo-dev (any folder or extension) gets the
// desktop file name "kolvo-dev", apart from an installed Kolvo.
ApplicationIdentity application_identity(std::string_view executable_path);

}  // namespace kolvo::ui::bridge
