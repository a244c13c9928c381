#include "ui/app/shell/design_files.h"

#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/unicode.h"
#include "client/calls_design.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_events.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/item_edits.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/shell/needed_packs.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/window_title.h"

namespace kolvo::ui {

namespace {

using UiExecutor = std::shared_ptr<const service::Executor>;

void post_ui(const UiExecutor& ui, service::Task task) {
  if (ui && *ui) (*ui)(std::move(task));
}

// A path not valid UTF-8 would reach the server with U+FFFD for its odd
// bytes and name another file, so it is refused before anything is sent.
bool refuse_unsendable_path(const AppModel& model, const std::filesystem::path& path) {
  if (unicode::is_valid_utf8(path.string())) return false;
  model.context->show_status("Error: " + path_display_name(path) + " is not a valid UTF-8 path");
  return true;
}

void count_open_started(AppModel& model) {
  model.context->open_sent();
  std::lock_guard guard(model.state_lock);
  ++model.state.opens_begun;
}

void count_open_answered(AppModel& model) { model.context->open_answered(); }

// The design that was current when a New or an open began is closed once
// the new one exists; a failure only goes to the debug log.
void close_previous_design(const client::Client& client, const std::optional<std::string>& previous) {
  if (!previous) return;
  client::ClientResult<void> closed = client::close_design(client, *previous);
  if (!closed)
    log::debug(kShellFilesLogTarget, "closing design " + *previous + " after a switch: " + closed.error().message);
}

void new_design_done(const std::weak_ptr<AppModel>& weak, client::ClientResult<client::DesignView> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  count_open_answered(*model);
  if (!answer) {
    model->context->show_status("Error: " + answer.error().message);
    start_owed_design_stream(*model);
    if (model->sheet) fetch_owed_sheet(*model->sheet);
    return;
  }
  {
    std::lock_guard guard(model->state_lock);
    model->state.file.reset();
  }
  // Said first: a value the design's change gave up says so after it.
  model->context->show_status("New design");
  apply_opened_design(*model, std::move(*answer));
}

void send_new_design(AppModel& model) {
  const std::optional<std::string> previous = model.context->current_design_id();
  model.context->show_status("New design \u2026");
  count_open_started(model);
  model.context->lane(LaneKind::Writes)([client = model.client, previous, weak = model.self_ref,
                                         ui = model.context->ui_executor()]() mutable {
    // Sent only after `settle_unsaved_changes`: its user has saved or chosen to drop them.
    client::ClientResult<client::DesignView> answer = client::new_design(client, client::UnsavedChanges::Discarded);
    if (answer) close_previous_design(client, previous);
    post_ui(ui, [weak = std::move(weak), answer = std::move(answer)]() mutable {
      new_design_done(weak, std::move(answer));
    });
  });
}

void open_path_done(const std::weak_ptr<AppModel>& weak, const std::filesystem::path& path,
                    client::ClientResult<client::DesignView> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  count_open_answered(*model);
  const std::string name = path_display_name(path);
  if (!answer) {
    model->context->show_status(open_failure_text(path, answer.error().message));
    forget_recent_file(*model, path);
    start_owed_design_stream(*model);
    if (model->sheet) fetch_owed_sheet(*model->sheet);
    return;
  }
  const std::string design_id = answer->id;
  {
    std::lock_guard guard(model->state_lock);
    model->state.file = path;
  }
  // Said first: a value the design's change gave up says so after it.
  model->context->show_status("Opened " + name);
  apply_opened_design(*model, std::move(*answer));
  remember_recent_file(*model, path);
  start_needed_packs_check(*model, design_id);
}

// The open itself, with no question asked.
void send_design_open(AppModel& model, const std::filesystem::path& path) {
  if (refuse_unsendable_path(model, path)) return;
  const std::optional<std::string> previous = model.context->current_design_id();
  model.context->show_status("Opening " + path_display_name(path) + " \u2026");
  count_open_started(model);
  model.context->lane(LaneKind::Writes)([client = model.client, path, previous, weak = model.self_ref,
                                         ui = model.context->ui_executor()]() mutable {
    // The user has answered "Save changes?" by now: what is unsaved goes.
    client::ClientResult<client::DesignView> answer =
        client::load_design(client, path.string(), client::UnsavedChanges::Discarded);
    if (answer) close_previous_design(client, previous);
    post_ui(ui, [weak = std::move(weak), path = std::move(path), answer = std::move(answer)]() mutable {
      open_path_done(weak, path, std::move(answer));
    });
  });
}

std::optional<std::filesystem::path> ask_save_path(AppModel& model);

// A save the file refused, said in the status line and asked about: Save
// As keeps the design under another name; Cancel keeps it open and unsaved.
struct RefusedSave {
  std::string_view status;  // after "Not saved: {name} "
  std::string_view title;
  std::string_view text;    // after "{name} "
};

// The file changed on disk since this design read or wrote it (another
// window, program or user saved it), so it is not replaced unasked.
constexpr RefusedSave kChangedFile{
    "changed on disk", "File changed on disk",
    "was changed by another program or window since this design was opened or last saved. Saving here would "
    "replace those changes, so it was not saved. Save this design under another name to keep both, or open the "
    "file again to see what it holds now."};
// The file's mode denies writing.
constexpr RefusedSave kReadOnlyFile{"is read-only", "File is read-only",
                                "is read-only, so this design was not saved. Save it under another name to keep "
                                "your changes."};

void ask_to_save_elsewhere(AppModel& model, const RefusedSave& refused, const std::filesystem::path& path,
                           const std::string& message, const AfterSave& then) {
  const std::string name = path_display_name(path);
  model.context->show_status("Not saved: " + name + " " + std::string(refused.status));
  const std::optional<std::size_t> pressed = model.dialogs->ask_buttons(
      std::string(refused.title), name + " " + std::string(refused.text), message, {"Save As\u2026", "Cancel"});
  if (!pressed || *pressed != 0) return;
  if (std::optional<std::filesystem::path> chosen = ask_save_path(model)) save_design_to(model, *chosen, then);
}

void save_done(const std::weak_ptr<AppModel>& weak, const std::string& design_id, const std::filesystem::path& path,
               std::uint64_t changes_saved, client::ClientResult<void> answer, const AfterSave& then) {
  const std::shared_ptr<AppModel> model = weak.lock();
  // An open answered first (the save queued behind it): the file and the
  // clean mark are not the shown design's, nor is the server's
  // "unknown design"; the open already settled the unsaved changes.
  if (!model || design_left(*model->context, design_id)) return;
  if (!answer) {
    if (refusal_dropped(*model->context, design_id, answer.error())) return;
    if (answer.error().code == "file_changed" || answer.error().code == "read_only_file") {
      ask_to_save_elsewhere(*model, answer.error().code == "file_changed" ? kChangedFile : kReadOnlyFile, path,
                            answer.error().message, then);
      return;
    }
    model->context->show_status("Error: " + answer.error().message);
    return;
  }
  bool changed_since = false;
  {
    std::lock_guard guard(model->state_lock);
    model->state.file = path;
    model->state.file_read_only = false;
    // A change made after the save was sent is not in the file.
    changed_since = model->state.changes_made != changes_saved;
    model->state.dirty = changed_since;
  }
  update_window_title(*model);
  remember_recent_file(*model, path);
  model->context->show_status("Saved " + path_display_name(path) +
                              (changed_since ? "; changes made since are not saved yet" : ""));
  if (then) then(*model);
}

// The chosen path with the design extension, or none.
std::optional<std::filesystem::path> ask_save_path(AppModel& model) {
  std::optional<std::string> chosen =
      model.dialogs->choose_design_save_path(dialog_start_folder(model), std::string(kDefaultSaveName));
  if (!chosen || chosen->empty()) return std::nullopt;
  return with_design_extension(std::filesystem::path(*chosen));
}

// Nothing without a design or when the dialog is cancelled.
void save_to_file_or_chosen(AppModel& model, AfterSave then) {
  if (!model.context->current_design_id()) return;
  std::optional<std::filesystem::path> file;
  {
    std::lock_guard guard(model.state_lock);
    file = model.state.file;
  }
  if (!file) file = ask_save_path(model);
  if (file) save_design_to(model, *file, std::move(then));
}

bool is_dirty(const AppModel& model) {
  std::lock_guard guard(model.state_lock);
  return model.state.dirty;
}

}  // namespace

std::string open_failure_text(const std::filesystem::path& path, std::string message) {
  // The server names the file in full, often twice
  // ("failed to load design from P: P is not a Kolvo design: …"); the line
  // names it once, first.
  std::vector<std::string> spellings{path.string()};
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (!error && canonical.string() != path.string()) spellings.push_back(canonical.string());
  for (const std::string& spelled : spellings) {
    const std::string loading = "failed to load design from " + spelled + ": ";
    if (message.starts_with(loading)) message.erase(0, loading.size());
  }
  for (const std::string& spelled : spellings) {
    if (spelled.empty()) continue;
    if (message.starts_with(spelled + " ")) message.replace(0, spelled.size(), "it");
    for (std::size_t at = message.find(spelled); at != std::string::npos; at = message.find(spelled, at))
      message.replace(at, spelled.size(), "the file");
  }
  return "Couldn't open " + path_display_name(path) + ": " + message;
}

bool finish_typed_value(AppModel& model, std::string_view refused) {
  if (!model.window.shell) return true;
  const std::optional<std::string> sentence = model.window.shell->finish_edit_in_progress();
  if (!sentence) return true;
  const std::string said = std::string(refused) + ": " + *sentence;
  model.context->show_status(said);
  // Gone with the next write answered: the value then taken, or another.
  if (model.gate) model.gate->said_refusal(said);
  return false;
}

void after_design_writes(AppModel& model, LaneKind lane, service::Task task) {
  if (model.editor) flush_item_edits(*model.editor);
  // The writes lane answers its tasks in order, each before the next.
  model.context->lane(LaneKind::Writes)([next = model.context->lane(lane), task = std::move(task)]() mutable {
    next(std::move(task));
  });
}

void settle_unsaved_changes(AppModel& model, std::string_view refused, AfterSave then) {
  if (!finish_typed_value(model, refused)) return;
  if (!is_dirty(model)) {
    if (then) then(model);
    return;
  }
  switch (model.dialogs->ask_save_changes()) {
    case SaveChoice::Save:
      save_to_file_or_chosen(model, std::move(then));
      return;
    case SaveChoice::Discard:
      if (then) then(model);
      return;
    case SaveChoice::Cancel:
      return;
  }
}

void start_new_design(AppModel& model) { settle_unsaved_changes(model, "No new design", send_new_design); }

void open_design(AppModel& model) {
  settle_unsaved_changes(model, "Not opened", [](AppModel& settled) {
    std::optional<std::string> chosen = settled.dialogs->choose_design_to_open(dialog_start_folder(settled));
    if (chosen && !chosen->empty()) send_design_open(settled, std::filesystem::path(*chosen));
  });
}

void open_design_path(AppModel& model, const std::filesystem::path& path) {
  settle_unsaved_changes(model, "Not opened", [path](AppModel& settled) { send_design_open(settled, path); });
}

void save_design(AppModel& model) {
  if (!finish_typed_value(model, "Not saved")) return;
  save_to_file_or_chosen(model, {});
}

void save_design_as(AppModel& model) {
  if (!model.context->current_design_id()) return;
  if (!finish_typed_value(model, "Not saved")) return;
  if (std::optional<std::filesystem::path> path = ask_save_path(model)) save_design_to(model, *path);
}

void save_design_to(AppModel& model, const std::filesystem::path& path, AfterSave then) {
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  if (refuse_unsendable_path(model, path)) return;
  // Edits still waiting for the typing pause go first, so the save stores them.
  if (model.editor) flush_item_edits(*model.editor);
  std::uint64_t changes = 0;
  {
    std::lock_guard guard(model.state_lock);
    changes = model.state.changes_made;
  }
  model.context->lane(LaneKind::Writes)([client = model.client, id = *design_id, path, weak = model.self_ref,
                                         ui = model.context->ui_executor(), changes, then = std::move(then)]() mutable {
    client::ClientResult<void> answer = client::save_design(client, id, path.string());
    post_ui(ui, [weak = std::move(weak), id = std::move(id), path = std::move(path), changes,
                 answer = std::move(answer), then = std::move(then)]() mutable {
      save_done(weak, id, path, changes, std::move(answer), then);
    });
  });
}

std::optional<std::filesystem::path> dialog_start_folder(const AppModel& model) {
  std::optional<std::filesystem::path> candidate;
  {
    std::lock_guard guard(model.state_lock);
    if (model.state.file && model.state.file->has_parent_path()) {
      candidate = model.state.file->parent_path();
    } else if (!model.state.recent.empty() && model.state.recent.front().has_parent_path()) {
      candidate = model.state.recent.front().parent_path();
    }
  }
  if (!candidate) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_directory(*candidate, error) || error) return std::nullopt;
  return candidate;
}

std::filesystem::path with_design_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || !unicode::is_valid_utf8(name) || name.find('.') != std::string::npos) return path;
  std::filesystem::path named = path;
  named += ".kolvo";
  return named;
}

std::string path_display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return unicode::lossy_utf8(name.empty() ? path.string() : name.string());
}

}  // namespace kolvo::ui
