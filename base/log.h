// The process-wide logging facade and its one installed sink, the Logger.
//
// Every record carries a level, a target (the module path of its source, such
// as "kolvo_server::events") and a finished message. Records whose target begins
// with the logger's prefix ("kolvo" as installed) are the program's own and are
// written down to the facade's maximum level; every other target only at warn
// and error. Lines go to standard error and, when it opened, to the log file.
#pragma once

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kolvo::log {

// Record levels, most severe first.
enum class Level { error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// The facade's maximum level: `off` writes nothing; otherwise a record passes
// when its level is at or above the filter in severity.
enum class LevelFilter { off = 0, error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Reads a filter name as KOLVO_LOG spells it ("error", "warn", "info", "debug",
// "trace", "off"; case and surrounding blanks ignored). Unknown names give nothing.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

void set_max_level(LevelFilter filter);
LevelFilter max_level();

class Logger {
 public:
  // A logger writing to `err` (standard error unless a test passes another
  // stream) and, when `log_file` is given and opens for appending, to that file.
  explicit Logger(std::string target_prefix, std::optional<std::string> log_file = std::nullopt,
                  std::FILE* err = stderr);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Whether a record of this level and target is written; no side effects.
  bool accepts(Level level, std::string_view target) const;
  // Formats and writes one line; does nothing when not accepted. Write failures are ignored.
  void write(Level level, std::string_view target, std::string_view message);
  void flush();

  bool has_log_file() const { return file_ != nullptr; }

 private:
  std::string target_prefix_;
  std::FILE* file_ = nullptr;
  std::mutex file_lock_;
  std::FILE* err_;
};

// Installs the process's logger; when one is already installed the new one is
// dropped and false is returned.
bool install_logger(std::unique_ptr<Logger> logger);
// Replaces the installed logger, whatever was there; for tests only.
void replace_logger_for_testing(std::unique_ptr<Logger> logger);

// Sends a record to the installed logger (none installed: dropped).
void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::debug, target, message); }
inline void trace(std::string_view target, std::string_view message) { write(Level::trace, target, message); }

// "2026-03-02T09:05:03.007Z": UTC to the millisecond; a time before 1970 counts as 1970.
std::string format_utc_timestamp(std::chrono::system_clock::time_point when);

// Names the current thread for log lines. The full name is kept for the logs;
// only the operating system's copy is cut to its 15-byte limit.
void set_thread_name(std::string name);
// The label written in log lines: the thread's name, else "main" on the main
// thread, else "ThreadId(N)" with the thread's number in this process.
std::string thread_label();

// The text of a caught exception (our form of a panic payload): the text of a
// thrown string or C string, the what() of a std::exception, otherwise "panicked".
std::string panic_text(const std::exception_ptr& payload);

void log_panic(std::string_view what, const std::exception_ptr& payload);

// Runs `action` on behalf of a loop that must survive it. When the action throws,
// logs one error record (target "lib_mirrow::panic", "{what} panicked: {text}"),
// unless logging is off, and returns nothing; the caller carries on.
template <class Action>
auto catch_logged(std::string_view what, Action&& action) {
  using R = std::invoke_result_t<Action&>;
  if constexpr (std::is_void_v<R>) {
    try {
      action();
      return true;
    } catch (...) {
      log_panic(what, std::current_exception());
      return false;
    }
  } else {
    try {
      return std::optional<R>(action());
    } catch (...) {
      log_panic(what, std::current_exception());
      return std::optional<R>();
    }
  }
}

}  // namespace kolvo::log
