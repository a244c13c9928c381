/*
 * Builds log lines and hands them to one process-wide Logger, which writes them to a stream and,
 * if it opened, a log file. The free write function copies the shared pointer under a lock and
 * logs outside it, so a logger replaced meanwhile lives until its last writer is done. Nothing is
 * written until a logger is installed and the maximum level, which starts at off, is raised. Names
 * and numbers kept per thread label the lines, and log_panic sends an exception's text down the
 * same path.
 */
#include "base/log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"

namespace kolvo::log {

namespace {

std::atomic<int> g_max_level{static_cast<int>(LevelFilter::off)};
std::mutex g_logger_lock;
std::shared_ptr<Logger> g_logger;  // read under g_logger_lock, used outside it
// One lock for the whole process rather than one per Logger, because several loggers can share the
// same stream, as when one is replaced during a write.
std::mutex g_stderr_lock;

thread_local std::string t_thread_name;
std::atomic<std::uint64_t> g_next_thread_number{2};  // 1 is the main thread's
thread_local std::uint64_t t_thread_number = 0;

// On Linux the main thread's id equals the process id.
bool is_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

std::uint64_t thread_number() {
  if (t_thread_number == 0) {
    // Numbers are handed out when first asked for, so they follow the order of asking, not of
    // thread creation; 0 marks a thread without one.
    t_thread_number = is_main_thread() ? 1 : g_next_thread_number.fetch_add(1);
  }
  return t_thread_number;
}

// Days since 1970-01-01 to a Gregorian civil date (H. Hinnant's algorithm).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of a counted year. Day 0 of
  // 1970 becomes 719468: era 4, year 369 of it, day 306, month index 10, which is 1 January, and
  // the last step turns 1969 into 1970.
  z += 719468;
  // An era is 400 years, or 146097 days; the subtraction makes the division round down for
  // negative days too.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the counted year that began the March before.
  if (m <= 2) ++y;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::error: return "ERROR";
    case Level::warn: return "WARN";
    case Level::info: return "INFO";
    case Level::debug: return "DEBUG";
    case Level::trace: return "TRACE";
  }
  return "TRACE";
}

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
  // ASCII blanks only: the C library's classes follow the locale.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const std::string lower = ascii_lower(text);
  if (lower == "off") return LevelFilter::off;
  if (lower == "error") return LevelFilter::error;
  if (lower == "warn") return LevelFilter::warn;
  if (lower == "info") return LevelFilter::info;
  if (lower == "debug") return LevelFilter::debug;
  if (lower == "trace") return LevelFilter::trace;
  // Unknown or blank text gives no value, so a caller can tell it from an explicit "off".
  return std::nullopt;
}

void set_max_level(LevelFilter filter) { g_max_level.store(static_cast<int>(filter)); }
LevelFilter max_level() { return static_cast<LevelFilter>(g_max_level.load()); }

Logger::Logger(std::string target_prefix, std::optional<std::string> log_file, std::FILE* err)
    : target_prefix_(std::move(target_prefix)), err_(err) {
  if (log_file) {
    file_ = std::fopen(log_file->c_str(), "a");
    // Unbuffered, so each line reaches the system at once and flush has only the stream to deal
    // with.
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
}

Logger::~Logger() {
  if (file_) std::fclose(file_);
}

bool Logger::accepts(Level level, std::string_view target) const {
  int limit = g_max_level.load();
  if (!target.starts_with(target_prefix_)) {
    // Taking the minimum keeps off and error in force for foreign targets: at debug (4) their
    // limit is 2 and info (3) is refused, while at off it stays 0.
    limit = std::min(limit, static_cast<int>(LevelFilter::warn));
  }
  return static_cast<int>(level) <= limit;
}

void Logger::write(Level level, std::string_view target, std::string_view message) {
  if (!accepts(level, target)) return;
  // The line is completed before a lock is taken and goes out in one fwrite, so threads neither
  // wait for formatting nor mix their lines.
  std::string line = format_utc_timestamp(std::chrono::system_clock::now());
  line += ' ';
  std::string_view name = level_name(level);
  line += name;
  // Pads to five, the length of the longest level name, so the subtraction cannot wrap.
  line.append(5 - name.size(), ' ');
  line += " [";
  line += thread_label();
  line += "] ";
  line += target;
  line += ": ";
  line += message;
  line += '\n';
  {
    std::lock_guard guard(g_stderr_lock);
    if (err_) std::fwrite(line.data(), 1, line.size(), err_);
  }
  if (file_) {
    std::lock_guard guard(file_lock_);
    std::fwrite(line.data(), 1, line.size(), file_);
  }
}

void Logger::flush() {
  std::lock_guard guard(g_stderr_lock);
  if (err_) std::fflush(err_);
}

bool install_logger(std::unique_ptr<Logger> logger) {
  std::lock_guard guard(g_logger_lock);
  // Test and assignment share one lock, so of two threads installing at once just one succeeds.
  if (g_logger) return false;
  g_logger = std::move(logger);
  return true;
}

void replace_logger_for_testing(std::unique_ptr<Logger> logger) {
  std::lock_guard guard(g_logger_lock);
  // A null pointer is accepted and leaves no logger installed.
  g_logger = std::move(logger);
}

void write(Level level, std::string_view target, std::string_view message) {
  std::shared_ptr<Logger> logger;
  {
    std::lock_guard guard(g_logger_lock);
    logger = g_logger;
  }
  if (logger) logger->write(level, target, message);
}

std::string format_utc_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  std::int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  if (ms < 0) ms = 0;
  const std::int64_t secs = ms / 1000;
  const std::int64_t days = secs / 86400;
  const std::int64_t sod = secs % 86400;
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(year), month, day, static_cast<long long>(sod / 3600),
                static_cast<long long>(sod % 3600 / 60), static_cast<long long>(sod % 60),
                static_cast<long long>(ms % 1000));
  return buf;
}

void set_thread_name(std::string name) {
  // Linux allows 15 bytes plus the terminator and refuses a longer name outright. Only the calling
  // thread is named.
  std::string os_name = name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
  t_thread_name = std::move(name);
}

std::string thread_label() {
  if (!t_thread_name.empty()) return t_thread_name;
  if (is_main_thread()) return "main";
  return "ThreadId(" + std::to_string(thread_number()) + ")";
}

// The payload must hold an exception, since rethrowing a null pointer is undefined.
std::string panic_text(const std::exception_ptr& payload) {
  try {
    std::rethrow_exception(payload);
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text ? text : "panicked";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "panicked";
  }
}

void log_panic(std::string_view what, const std::exception_ptr& payload) {
  // Checked first so that no text is built when logging is off; at any other level an error record
  // passes whatever its target.
  if (max_level() == LevelFilter::off) return;
  std::string message(what);
  message += " panicked: ";
  message += panic_text(payload);
  write(Level::error, "lib_mirrow::panic", message);
}

}  // namespace kolvo::log
