// The process-wide logging facade and its one installed sink, the Logger.
//
// A record's target is its source's module path ("kolvo_server::events").
// Targets starting with the logger's prefix ("kolvo" as installed) are written
// down to the facade's maximum level, others only at warn and error. Lines go
// to standard error and, when it opened, the log file.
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

// Most severe first.
enum class Level { error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// `off` writes nothing; else a record passes at or above the filter's severity.
enum class LevelFilter { off = 0, error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// As KOLVO_LOG spells it ("error", "warn", "info", "debug", "trace", "off";
// case and surrounding blanks ignored).
std::optional<LevelFilter> parse_level_filter(std::string_view text);

void set_max_level(LevelFilter filter);
LevelFilter max_level();

class Logger {
 public:
  // `err` is standard error unless a test passes another; `log_file`, when it
  // opens for appending, gets the lines too.
  explicit Logger(std::string target_prefix, std::optional<std::string> log_file = std::nullopt,
                  std::FILE* err = stderr);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  bool accepts(Level level, std::string_view target) const;
  // Nothing when not accepted; write failures are ignored.
  void write(Level level, std::string_view target, std::string_view message);
  void flush();

  bool has_log_file() const { return file_ != nullptr; }

 private:
  std::string target_prefix_;
  std::FILE* file_ = nullptr;
  std::mutex file_lock_;
  std::FILE* err_;
};

// False, dropping the new one, when one is already installed.
bool install_logger(std::unique_ptr<Logger> logger);
// Tests only.
void replace_logger_for_testing(std::unique_ptr<Logger> logger);

// Dropped when none is installed.
void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::debug, target, message); }
inline void trace(std::string_view target, std::string_view message) { write(Level::trace, target, message); }

// "2026-03-02T09:05:03.007Z": UTC to the millisecond; a time before 1970 counts as 1970.
std::string format_utc_timestamp(std::chrono::system_clock::time_point when);

// The logs keep the full name; only the system's copy is cut to 15 bytes.
void set_thread_name(std::string name);
// The thread's name, else "main" on the main thread, else "ThreadId(N)" with
// its number in this process.
std::string thread_label();

// A thrown string or C string, the what() of a std::exception, else "panicked".
std::string panic_text(const std::exception_ptr& payload);

void log_panic(std::string_view what, const std::exception_ptr& payload);

// For a loop that must survive `action`: when it throws, logs one error record
// (target "lib_mirrow::panic", "{what} panicked: {text}") unless logging is
// off, and returns nothing; the caller carries on.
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
