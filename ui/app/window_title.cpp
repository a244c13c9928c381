/*
 * Builds the main window's title from the program version and the document's file, unsaved and
 * read-only state, and sets it on the shell if there is one.
 */
#include "ui/app/window_title.h"

#include <mutex>

#include "base/unicode.h"
#include "ui/app/app_model.h"
#include "ui/app/version.h"

namespace kolvo::ui {

std::string_view program_version() { return KOLVO_VERSION; }

bool is_release_version(std::string_view version) {
  // Digits since the last dot: "1.2.0" passes, while "", "1.", "1..2" and "1.2-rc" do not.
  std::size_t run = 0;
  for (char c : version) {
    if (c == '.') {
      if (run == 0) return false;
      run = 0;
    } else if (c >= '0' && c <= '9') {
      ++run;
    } else {
      return false;
    }
  }
  return run > 0;
}

std::string title_label(std::string_view version) {
  return is_release_version(version) ? "Kolvo" : "Kolvo - DEV";
}

std::string compose_window_title(std::string_view label, const std::optional<std::filesystem::path>& file,
                                 bool dirty, bool read_only) {
  std::string title(label);
  title += " \u2014 ";
  title += file ? unicode::lossy_utf8(file->native()) : std::string("Untitled");
  // An untitled document gets no read-only mark.
  if (file && read_only) title += " (read-only)";
  if (dirty) title += " \u2022";
  return title;
}

void update_window_title(const AppModel& model) {
  // Held until the title is set, so concurrent updates cannot leave an older title on top.
  // `state_lock` covers only the copying and is free again before the shell is called.
  std::lock_guard title(model.title_lock);
  std::optional<std::filesystem::path> file;
  bool dirty = false;
  bool read_only = false;
  {
    std::lock_guard state(model.state_lock);
    file = model.state.file;
    dirty = model.state.dirty;
    read_only = model.state.file_read_only;
  }
  if (model.window.shell)
    model.window.shell->set_title(compose_window_title(title_label(program_version()), file, dirty, read_only));
}

}  // namespace kolvo::ui
