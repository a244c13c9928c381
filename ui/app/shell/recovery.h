// The unsaved design kept when the program is ended from outside (a session
// ending, a shut-down, `kill`), where no question can be asked: the server's
// copy of it goes to the one file of the per-user folder's "recovery"
// folder, named as the design's own file. The next start offers it: Open
// moves it to the "recovered" folder beside it and opens it from there,
// Discard removes it, a box closed without an answer keeps it for the next
// start. A clean quit writes none (its question settles the changes), and an
// end from outside with nothing unsaved removes an old one, except an
// earlier run's whose question has not been asked yet.
//
// Threads: `keep_unsaved_design` and the offer on the Qt thread; the keep's
// reads run behind the queued edits on the writes lane, or on the Qt thread
// when that lane does not get to them in time.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "client/client.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kRecoveryLogTarget = "kolvo_ui_app::shell::recovery";
// How long the keep waits for the edits queued ahead of it before it reads
// the design the server holds without them.
inline constexpr std::chrono::milliseconds kKeepLaneWait{1000};

std::filesystem::path recovery_folder(const std::filesystem::path& user_folder);
// The kept design, when the recovery folder holds a file.
std::optional<std::filesystem::path> kept_design_file(const std::filesystem::path& user_folder);
// Removes every file of the recovery folder; the failures go to the log.
void remove_kept_design(const std::filesystem::path& user_folder);
// Writes `bytes` as the one kept design, named `file_name` (a bare file
// name), in place of any other; the path written, or why not.
Result<std::filesystem::path> write_kept_design(const std::filesystem::path& user_folder, std::string_view file_name,
                                                std::string_view bytes);

// Reads the design `design_id` from the server: when it has unsaved changes
// (its file is behind it; a design without a file counts as changed when
// `changed_here`), its copy becomes the kept design and its path is logged;
// otherwise a kept design goes. Blocking.
void keep_design_from_server(const client::Client& client, const std::string& design_id, bool changed_here,
                             const std::filesystem::path& user_folder);

// The end from outside, Qt thread, before the window goes: the edits waiting
// for the typing pause are sent, and behind them the shown design is kept
// (`keep_design_from_server`); waits `kKeepLaneWait` at most for the writes
// lane, then reads the server directly. While the offer of an earlier kept
// design is unanswered that one stays as it is.
void keep_unsaved_design(AppModel& model);

// At start, before the offer is posted: a design kept by an earlier run
// counts as unanswered from now, so that an end from outside before its
// question is asked leaves it for the next start rather than removing it.
void hold_kept_design_for_offer(AppModel& model);
// Qt thread, at start: with a kept design, asks whether to open it.
void offer_kept_design(AppModel& model);

}  // namespace kolvo::ui
