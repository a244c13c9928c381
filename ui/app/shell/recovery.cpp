/*
 * Saves a copy of a design with unsaved changes when the window ends, and offers it to the user
 * later. Keeping flushes pending edits, then queues the copy behind earlier work on the writes
 * lane, with the calling thread as a fallback when that lane is slow; a shared turn lets just one
 * of them do it. The copy lies in one folder until the question is answered, then is moved to a
 * second folder and opened, or removed. A flag in the state blocks keeping while the question is
 * pending, so the copy being asked about is not replaced.
 */
#include "ui/app/shell/recovery.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files/file_replace.h"
#include "base/log.h"
#include "base/unicode.h"
#include "client/calls_design.h"
#include "ui/app/app_model.h"
#include "ui/app/bug_report.h"
#include "ui/app/edits/item_edits.h"
#include "ui/app/shell/design_files.h"

namespace kolvo::ui {

namespace fs = std::filesystem;

namespace {

// Two folders, because whatever lies in the first is offered again and may be removed, while an
// opened copy in the second is left alone by both.
constexpr std::string_view kRecoveryFolderName = "recovery";
constexpr std::string_view kRecoveredFolderName = "recovered";
constexpr std::string_view kUnnamedDesign = "design.kolvo";
// Positions in the button list that offer_kept_design passes to the dialog; the two must change
// together.
constexpr std::size_t kOpenButton = 0;
constexpr std::size_t kDiscardButton = 1;

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that does not exist yet ends here with an empty list.
  if (error) return files;
  for (const fs::directory_entry& entry : entries) {
    std::error_code kind;
    if (entry.is_regular_file(kind) && !kind) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the first file the same one on each call.
  std::sort(files.begin(), files.end());
  return files;
}

// "name.kolvo", else "name 2.kolvo", "name 3.kolvo", ...: a place in
// `folder` that no file holds yet.
fs::path free_place(const fs::path& folder, const fs::path& name) {
  std::error_code error;
  fs::path place = folder / name;
  // With "part.kolvo" and "part 2.kolvo" present, the result is "part 3.kolvo".
  for (int number = 2; fs::exists(place, error) && number < 1000; ++number) {
    place = folder / (name.stem().string() + " " + std::to_string(number) + name.extension().string());
  }
  return place;
}

// The bare file name the server's attachment name ("project/NAME") carries.
std::string kept_name(std::string_view attachment) {
  constexpr std::string_view prefix = "project/";
  if (attachment.starts_with(prefix)) attachment.remove_prefix(prefix.size());
  // "project/a.kolvo" gives "a.kolvo"; "project/" and a bare "project" carry no name and get the
  // default one.
  if (attachment.empty() || attachment == "project") return std::string(kUnnamedDesign);
  return std::string(attachment);
}

// The keep runs once: on the writes lane, or on the Qt thread once the wait
// for that lane has run out, whichever comes first.
struct KeepTurn {
  std::mutex lock;
  std::condition_variable finished;
  bool taken = false;
  bool done = false;

  bool take() {
    std::lock_guard guard(lock);
    // The exchange hands back the old value, so the first caller gets true and each later one
    // false.
    return !std::exchange(taken, true);
  }
  // The flag changes under the lock, so a waiter cannot miss it between testing it and going to
  // sleep.
  void finish() {
    {
      std::lock_guard guard(lock);
      done = true;
    }
    finished.notify_all();
  }
};

}  // namespace

fs::path recovery_folder(const fs::path& user_folder) { return user_folder / kRecoveryFolderName; }

std::optional<fs::path> kept_design_file(const fs::path& user_folder) {
  std::vector<fs::path> files = files_in(recovery_folder(user_folder));
  if (files.empty()) return std::nullopt;
  return files.front();
}

void remove_kept_design(const fs::path& user_folder) {
  for (const fs::path& file : files_in(recovery_folder(user_folder))) {
    std::error_code error;
    // Removing a file that is already gone returns false without an error and is not logged. A
    // failure does not stop the remaining removals.
    if (!fs::remove(file, error) && error)
      log::warn(kRecoveryLogTarget, "cannot remove the kept design " + file.string() + ": " + error.message());
  }
}

Result<fs::path> write_kept_design(const fs::path& user_folder, std::string_view file_name, std::string_view bytes) {
  // Folder parts are dropped, so "../a.kolvo" becomes "a.kolvo" and the copy stays inside the
  // recovery folder.
  const fs::path name = fs::path(std::string(file_name)).filename();
  if (name.empty() || name == "." || name == "..") return fail("the kept design needs a file name");
  const fs::path target = recovery_folder(user_folder) / name;
  // The new copy is written before older ones are removed, so a failed write leaves the earlier
  // copy in place.
  if (Status written = files::replace_file(target.string(), bytes, files::ReplaceOptions{0600, 0700}); !written)
    return fail("cannot write " + target.string() + ": " + written.error().message);
  // One kept design: an older one under another name goes.
  for (const fs::path& file : files_in(recovery_folder(user_folder))) {
    std::error_code error;
    if (file.filename() != name) (void)fs::remove(file, error);
  }
  return target;
}

void keep_design_from_server(const client::Client& client, const std::string& design_id, bool changed_here,
                             const fs::path& user_folder) {
  client::ClientResult<client::DesignView> view = client::get_design(client, design_id);
  if (!view) {
    log::warn(kRecoveryLogTarget, "cannot read the design to keep its unsaved changes: " + view.error().message);
    return;
  }
  // For a design that has a file, the server's saved flag decides. Without a file that flag is not
  // consulted, and the window's own record of changes decides.
  const bool unsaved = view->file ? !view->saved : changed_here;
  if (!unsaved) {
    // Nothing would be lost, so a copy left from before goes too; otherwise it would be offered
    // later.
    remove_kept_design(user_folder);
    return;
  }
  client::ClientResult<std::pair<std::string, bug_report::Bytes>> copy = fetch_design_copy(client, design_id);
  if (!copy) {
    log::error(kRecoveryLogTarget, "cannot keep the unsaved design: " + copy.error().message);
    return;
  }
  // A view into the fetched bytes, valid while copy lives.
  const std::string_view bytes(reinterpret_cast<const char*>(copy->second.data()), copy->second.size());
  Result<fs::path> kept = write_kept_design(user_folder, kept_name(copy->first), bytes);
  if (!kept) {
    log::error(kRecoveryLogTarget, "cannot keep the unsaved design: " + kept.error().message);
    return;
  }
  log::info(kRecoveryLogTarget, "kept the unsaved design in " + kept->string());
}

void keep_unsaved_design(AppModel& model) {
  bool changed_here = false;
  {
    std::lock_guard guard(model.state_lock);
    // The kept file still awaits its answer; going on could overwrite or remove it.
    if (model.state.kept_design_offer_open) return;
    changed_here = model.state.dirty;
  }
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  // Flushed before the keep is queued, so that the copy fetched from the server can include these
  // edits.
  if (model.editor) flush_item_edits(*model.editor);
  auto turn = std::make_shared<KeepTurn>();
  // Captures copies and a shared turn, nothing by reference: the lane may reach this job after the
  // function has returned.
  const auto keep = [client = model.client, id = *design_id, changed_here, folder = model.user_folder, turn] {
    if (!turn->take()) return;
    keep_design_from_server(client, id, changed_here, folder);
    turn->finish();
  };
  model.context->lane(LaneKind::Writes)(keep);
  {
    std::unique_lock guard(turn->lock);
    // The inner scope releases the lock before take() below, which locks the same mutex and would
    // otherwise deadlock.
    if (turn->finished.wait_for(guard, kKeepLaneWait, [&] { return turn->done; })) return;
  }
  // Winning the turn here makes the queued job return at once when the lane gets to it. No
  // finish() is needed, since nobody else waits on this turn.
  if (turn->take()) {
    log::warn(kRecoveryLogTarget, "the queued edits did not reach the server in time; keeping the design without them");
    keep_design_from_server(model.client, *design_id, changed_here, model.user_folder);
    return;
  }
  // The lane took it meanwhile: its write ends within the client's bound.
  std::unique_lock guard(turn->lock);
  turn->finished.wait_for(guard, kKeepLaneWait, [&] { return turn->done; });
}

void hold_kept_design_for_offer(AppModel& model) {
  const bool kept = kept_design_file(model.user_folder).has_value();
  std::lock_guard guard(model.state_lock);
  // Set ahead of the question, so a keep that comes between the two leaves the file alone.
  model.state.kept_design_offer_open = kept;
}

void offer_kept_design(AppModel& model) {
  const std::optional<fs::path> kept = kept_design_file(model.user_folder);
  if (!kept) {
    // Gone meanwhile: nothing is held for a question any more.
    std::lock_guard guard(model.state_lock);
    model.state.kept_design_offer_open = false;
    return;
  }
  const std::string name = path_display_name(*kept);
  {
    std::lock_guard guard(model.state_lock);
    model.state.kept_design_offer_open = true;
  }
  // The state lock is not held while the dialog waits for an answer; the flag set above protects
  // the kept file meanwhile.
  const std::optional<std::size_t> pressed = model.dialogs->ask_buttons(
      "Kolvo", "Kolvo was ended with unsaved changes to " + name + ". They were kept: open them?",
      "Open moves the kept copy to " + (model.user_folder / kRecoveredFolderName).string() +
          " and opens it; save it where you want it. Discard removes it.",
      {"Open", "Discard"});
  {
    std::lock_guard guard(model.state_lock);
    model.state.kept_design_offer_open = false;
  }
  if (pressed == kDiscardButton) {
    remove_kept_design(model.user_folder);
    return;
  }
  // A dialog closed without a choice gives no value, which equals neither button; the kept file
  // stays where it is and can be offered again.
  if (pressed != kOpenButton) return;
  const fs::path folder = model.user_folder / kRecoveredFolderName;
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path place = free_place(folder, kept->filename());
  // A failure to create the folder skips the move and shares its message. In both cases the copy
  // is still in the recovery folder, so it is not lost.
  if (!error) fs::rename(*kept, place, error);
  if (error) {
    model.context->show_status("Error: cannot move the kept design to " + unicode::lossy_utf8(place.string()) + ": " +
                               error.message());
    return;
  }
  log::info(kRecoveryLogTarget, "opening the kept design from " + place.string());
  open_design_path(model, place);
}

}  // namespace kolvo::ui
