// The program's log, set up before anything else: one line per record to
// standard error and to "kolvo.log" in the per-user folder, the program's own
// targets down to the level KOLVO_LOG names, every other target at warn and
// error only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/log.h"

namespace kolvo::app {

// A log file larger than this is emptied at start; one of exactly this size is appended to.
inline constexpr std::uintmax_t kLogFileLimit = 4194304;

// KOLVO_LOG's level: "off", "error", "warn", "info", "debug" or "trace",
// blanks around it and ASCII case ignored; anything else or unset: info.
log::LevelFilter log_level_from(const std::optional<std::string>& value);

// The logger of `folder`/kolvo.log: the folder made when missing, the file
// emptied first when it is larger than kLogFileLimit. Without a file (it
// cannot be made or opened) the logger writes to standard error only.
std::unique_ptr<log::Logger> make_file_logger(const std::string& folder);

// Installs make_file_logger(folder) as the process's logger (a logger already
// installed stays) and sets the level from KOLVO_LOG. Never fails.
void install_logging(const std::string& folder);

}  // namespace kolvo::app
