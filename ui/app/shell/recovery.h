// The unsaved design kept when the program is ended from outside (session
// end, shut-down, `kill`): the server's copy goes to the one file of the
// per-user "recovery" folder, under the design's file name. The next start
// offers it: Open moves it to the "recovered" folder beside and opens it,
// Discard removes it, a box closed unanswered keeps it. A clean quit writes
// none; an end with nothing unsaved removes an old one, except an earlier
// run's not yet offered.
//
// `keep_unsaved_design` and the offer on the Qt thread; the keep's reads run
// behind the queued edits on the writes lane, or on the Qt thread when that
// lane is too slow.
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
// The keep's wait for the edits queued ahead; then it reads the server's
// design without them.
inline constexpr std::chrono::milliseconds kKeepLaneWait{1000};

std::filesystem::path recovery_folder(const std::filesystem::path& user_folder);
std::optional<std::filesystem::path> kept_design_file(const std::filesystem::path& user_folder);
// Every file of the recovery folder; failures go to the log.
void remove_kept_design(const std::filesystem::path& user_folder);
// Replaces any other; `file_name` is a bare name.
Result<std::filesystem::path> write_kept_design(const std::filesystem::path& user_folder, std::string_view file_name,
                                                std::string_view bytes);

// Blocking. With unsaved changes (the file behind it, or no file and
// `changed_here`) its copy is kept and the path logged; else a kept one goes.
void keep_design_from_server(const client::Client& client, const std::string& design_id, bool changed_here,
                             const std::filesystem::path& user_folder);

// Qt thread, before the window goes: sends the edits waiting for the typing
// pause, then keeps the shown design behind them, waiting `kKeepLaneWait` at
// most for the lane before reading the server directly. An earlier kept
// design whose offer is unanswered stays.
void keep_unsaved_design(AppModel& model);

// At start, before the offer is posted: an earlier run's kept design counts
// as unanswered, so an end before its question leaves it for the next start.
void hold_kept_design_for_offer(AppModel& model);
// Qt thread, at start.
void offer_kept_design(AppModel& model);

}  // namespace kolvo::ui
