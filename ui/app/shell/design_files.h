// The File menu's New, Open, Save and Save As, and `open_design_path`, the
// one way a design file is opened (Open, Open Recent, the file handed over at
// start or by a later launch). The server creates, loads and saves; the
// window names a path and tells the outcome in the status line.
//
// Unsaved changes are never dropped unasked: New and every open first ask to
// save, and go on only once saved or discarded. Nor is another's save: a
// save refused because the file changed on disk since it was read, or
// because the file is read-only, asks to save under another name. Nor is a
// value still being typed: every command that reads, saves or ends the
// design finishes it first (`finish_typed_value`).
//
// Operations and answers on the Qt thread; requests on "kolvo-client-writes"
// behind the edits they carry. The state lock is never held across a dialog,
// a request or an applied answer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/scheduler.h"
#include "ui/app/client_context.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kDefaultSaveName = "cutlist.kolvo";

// Runs once the unsaved changes were saved or discarded.
using AfterSave = std::function<void(AppModel&)>;

// "new": the previous design closed on the server.
void start_new_design(AppModel& model);
// "open": the dialog, then the chosen file.
void open_design(AppModel& model);
void open_design_path(AppModel& model, const std::filesystem::path& path);
// "save": to the design's file, else through the save dialog.
void save_design(AppModel& model);
// "save_as": always through the dialog.
void save_design_as(AppModel& model);
// Behind the queued item edits on the writes lane; `then` runs after a
// successful save.
void save_design_to(AppModel& model, const std::filesystem::path& path, AfterSave then = {});

// The value being typed in the window's focused field, finished first, as
// leaving the field would: taken, its edit queued ahead of anything the
// command sends after, and true; or refused: the field keeps the text and
// says why, the status line says "{refused}: {sentence}", and false, so the
// command does nothing.
bool finish_typed_value(AppModel& model, std::string_view refused);

// Runs `task` on `lane` once every design write posted before it has been
// answered, the item edits waiting for their typing pause among them, so a
// command that reads the design (an export, a component) reads every edit
// made before it.
void after_design_writes(AppModel& model, LaneKind lane, service::Task task);

// The value being typed is finished first (refused: "{refused}: …" and
// nothing more). Then, with unsaved changes, asks: Save saves (to the file or
// through the dialog) and runs `then` once it succeeded; Discard runs it at
// once; Cancel, a cancelled dialog or no design runs nothing. Else `then`
// runs at once.
void settle_unsaved_changes(AppModel& model, std::string_view refused, AfterSave then);

// The design file's folder, else the first recent file's, if it exists.
std::optional<std::filesystem::path> dialog_start_folder(const AppModel& model);
// Adds ".kolvo" to a file name that is valid UTF-8 with no ".".
std::filesystem::path with_design_extension(const std::filesystem::path& path);
// Invalid bytes as U+FFFD; the whole path when it has no file name.
std::string path_display_name(const std::filesystem::path& path);

// The file named once, by display name, e.g.
// "Couldn't open bad.kolvo: it is not a Kolvo design: it is not a design file"
std::string open_failure_text(const std::filesystem::path& path, std::string message);

}  // namespace kolvo::ui
