/*
 * Builds the text of the About window and finds and opens the user guide. Opening starts from a
 * GuidePlace, which describes the running process; the search for a local copy works from that
 * record alone, so a caller can pass in another place. A found index file becomes a file URL,
 * otherwise the versioned online address is used, and either goes to the dialogs object to open.
 */
#include "ui/app/shell/about_guide.h"

#include <cstdlib>
#include <system_error>

#include "base/log.h"
#include "base/unicode.h"
#include "ui/app/app_model.h"
#include "ui/app/shell_build.h"
#include "ui/app/version.h"

namespace kolvo::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "kolvo";

bool kept_as_is(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '_' || c == '~';
}

}  // namespace

AboutView about_view() {
  return AboutView{"About Kolvo",
                   std::string("Kolvo ") + KOLVO_VERSION,
                   {AboutRow{"version", "Version", std::string(KOLVO_VERSION) + ", released " + KOLVO_BUILD_DATE},
                    AboutRow{"about", "About", "The flat-pack design application."}}};
}

void show_about_window(AppModel& model) { model.window.shell->show_about(about_view()); }

GuidePlace current_guide_place() {
  GuidePlace place;
  place.sandboxed = std::getenv("FLATPAK_ID") != nullptr;
  std::error_code error;
  // The error_code overload does not throw on a failed read; the executable then stays unset,
  // which sends open_guide online.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error && !executable.empty()) place.executable = std::move(executable);
  return place;
}

std::string online_guide_url() {
  return std::string("https://") + KOLVO_GUIDE_HOST + "/docs/" + std::string(kProgram) + "/" + KOLVO_VERSION + "/";
}

std::optional<fs::path> find_local_guide(const GuidePlace& place) {
  if (place.sandboxed || !place.executable || !place.executable->has_parent_path()) return std::nullopt;
  const fs::path folder = place.executable->parent_path();
  // For /usr/bin/kolvo these are /usr/bin/docs, /usr/share/doc/kolvo/html and /usr/Resources/docs,
  // with the ".." left in until file_url resolves it.
  const fs::path candidates[] = {folder / "docs", folder / ".." / "share" / "doc" / kProgram / "html",
                                 folder / ".." / "Resources" / "docs"};
  for (const fs::path& candidate : candidates) {
    const fs::path index = candidate / "index.html";
    std::error_code error;
    const fs::file_status status = fs::status(index, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) continue;
    return index;
  }
  return std::nullopt;
}

std::string file_url(const fs::path& path) {
  std::error_code error;
  // Resolves symlinks and ".."; this fails for a path that does not exist, which is then used as
  // given.
  fs::path canonical = fs::canonical(fs::absolute(path, error), error);
  if (error) canonical = path;
  std::string text = unicode::lossy_utf8(canonical.string());
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.starts_with("//?/")) text.erase(0, 4);
  std::string url = text.starts_with("/") ? "file://" : "file:///";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Where char is signed, a byte above 0x7F would be negative and index outside kHex; unsigned,
    // 0xC3 gives %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (kept_as_is(byte)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

void open_guide(AppModel& model, const GuidePlace& place) {
  const std::optional<fs::path> local = find_local_guide(place);
  const std::string url = local ? file_url(*local) : online_guide_url();
  Status opened = model.dialogs->open_url(url);
  if (opened) return;
  log::warn(kHelpLogTarget, "could not open the guide: " + opened.error().message);
  model.dialogs->show_message(MessageLevel::Information, "Documentation", "Documentation",
                              "The guide is at:\n" + url);
}

void open_guide(AppModel& model) { open_guide(model, current_guide_place()); }

}  // namespace kolvo::ui
