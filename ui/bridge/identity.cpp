#include "ui/bridge/identity.h"

namespace kolvo::ui::bridge {
namespace {

// The file name without its folder or extension; both separators count, as
// the program runs on Windows too.
std::string_view file_stem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

ApplicationIdentity application_identity(std::string_view executable_path) {
  const bool developer_build = file_stem(executable_path) == "kolvo-dev";
  return ApplicationIdentity{"Kolvo", std::string(developer_build ? "kolvo-dev" : kDesktopFileName),
                             ":/icons/kolvo-256.png"};
}

}  // namespace kolvo::ui::bridge
