/*
 * Sets up the process's log: the file is prepared and its logger installed before the level is
 * read from the environment.
 */
#include "app/logging.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "service/files/replace_file.h"

namespace kolvo::app {

log::LevelFilter log_level_from(const std::optional<std::string>& value) {
  if (!value) return log::LevelFilter::info;
  // An unknown name falls back to info just as an unset variable does, so a typing mistake never
  // silences the log.
  return log::parse_level_filter(*value).value_or(log::LevelFilter::info);
}

std::unique_ptr<log::Logger> make_file_logger(const std::string& folder) {
  // The folder is the user's own, like the GUI's lock and socket beside the log.
  (void)service::create_folders(folder, 0700);
  const std::string path = (std::filesystem::path(folder) / "kolvo.log").string();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // When the size cannot be read, as on a first run, nothing is emptied.
  if (!error && size > kLogFileLimit) {
    if (std::FILE* emptied = std::fopen(path.c_str(), "w")) std::fclose(emptied);
  }
  return std::make_unique<log::Logger>("kolvo", path);
}

void install_logging(const std::string& folder) {
  log::install_logger(make_file_logger(folder));
  const char* value = std::getenv("KOLVO_LOG");
  log::set_max_level(log_level_from(value ? std::optional<std::string>(value) : std::nullopt));
}

}  // namespace kolvo::app
