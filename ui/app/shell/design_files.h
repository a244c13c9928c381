// The File menu's design operations: New, Open, Save and Save As, and
// `open_design_path`, the one way a design file is opened (File > Open, Open
// Recent, the file handed over at start or by a later launch). The server
// creates, loads and saves the design; the window only names a path. Every
// request runs on the writes lane, behind the design edits it carries, and
// its answer is applied on the Qt thread; what the user is told goes to the
// status line.
//
// Unsaved changes are never dropped unasked: New, Open and every open of a
// named file first ask whether to save them, and go on only once the save
// has succeeded (or the user chose to discard them). Nor is another's save:
// a save the server refuses because the file changed on disk since this
// design read it asks whether to save under another name.
//
// Threads: the operations and the answers on the Qt thread, the requests on
// "kolvo-client-writes". The state lock is held only to read or change the
// state's fields, never across a dialog, a request or an applied answer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kDefaultSaveName = "cutlist.kolvo";

// What goes on once the unsaved changes were settled (saved or discarded).
using AfterSave = std::function<void(AppModel&)>;

// The "new" action: a new design on the server, the previous one closed.
void start_new_design(AppModel& model);
// The "open" action: the open dialog, then the chosen file.
void open_design(AppModel& model);
// Opens the design file at `path` in place of the shown design.
void open_design_path(AppModel& model, const std::filesystem::path& path);
// The "save" action: to the design's file, or where the save dialog says.
void save_design(AppModel& model);
// The "save_as" action: always through the save dialog.
void save_design_as(AppModel& model);
// Saves the current design to `path` once the queued item edits have gone
// ahead of it on the writes lane; `then` runs after a successful save.
void save_design_to(AppModel& model, const std::filesystem::path& path, AfterSave then = {});

// When there are unsaved changes, asks whether to save them: Save saves (to
// the design's file or through the save dialog) and runs `then` once that
// succeeded; Discard runs `then` at once; Cancel, a cancelled save dialog
// or no design to save runs nothing. Without unsaved changes `then` runs at
// once.
void settle_unsaved_changes(AppModel& model, AfterSave then);

// Where the design dialogs start: the folder of the design's file, else of
// the first recent file; none unless that candidate exists as a folder.
std::optional<std::filesystem::path> dialog_start_folder(const AppModel& model);
// A chosen save path whose file name is valid UTF-8 with no "." gets
// ".kolvo"; any other stays as chosen.
std::filesystem::path with_design_extension(const std::filesystem::path& path);
// The path's file name as text (invalid bytes as U+FFFD); the whole path
// when it has no file name.
std::string path_display_name(const std::filesystem::path& path);

// The status line of an open that failed with the server's `message`: the
// file named once, by its display name ("Couldn't open bad.kolvo: it is not
// a Kolvo design: it is not a design file").
std::string open_failure_text(const std::filesystem::path& path, std::string message);

}  // namespace kolvo::ui
