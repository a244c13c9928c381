// The one translation unit of the window that sees toml++, with the same
// feature flags as the product reader's (TOML 1.1 syntax, no exceptions, the
// nesting cap), so that the two header-only copies in one program agree.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#define TOML_EXCEPTIONS 0
#define TOML_MAX_NESTED_VALUES 100
#include "ui/app/shell/preferences_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <toml++/toml.h>

#include "base/files/file_replace.h"
#include "base/log.h"
#include "base/unicode.h"
#include "base/unique_fd.h"
#include "service/files/replace_file.h"

#ifndef KOLVO_TOML_NON_ASCII_WHITESPACE_FIX
#error "preferences_file.cpp needs the toml++ copy in third_party/tomlplusplus"
#endif

namespace kolvo::ui {

namespace {

// What is at the path: nothing (none), or the text of a regular file of at
// most kPreferencesMaxBytes, read without blocking (a FIFO in its place is
// refused, never waited on); anything else fails with the reason.
Result<std::optional<std::string>> read_file(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(std::strerror(errno));
  }
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const auto too_large = "the file is larger than " + std::to_string(kPreferencesMaxBytes) + " bytes";
  if (static_cast<std::uint64_t>(info.st_size) > kPreferencesMaxBytes) return fail(too_large);
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(std::strerror(errno));
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kPreferencesMaxBytes) return fail(too_large);
  }
  return std::optional<std::string>(std::move(text));
}

std::string_view theme_word(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return "light";
    case Theme::Dark:
      return "dark";
    case Theme::System:
      break;
  }
  return "system";
}

std::optional<Theme> theme_of_word(std::string_view word) {
  if (word == "system") return Theme::System;
  if (word == "light") return Theme::Light;
  if (word == "dark") return Theme::Dark;
  return std::nullopt;
}

std::string position(const toml::source_region& region) {
  return " (line " + std::to_string(region.begin.line) + ", column " + std::to_string(region.begin.column) + ")";
}

// The preferences of the parsed table, or what is wrong with a known key.
Result<Preferences> read_table(const toml::table& table) {
  Preferences read;
  for (auto&& [key, node] : table) {
    const std::string_view name = key.str();
    if (name == "starts") {
      const auto* number = node.as_integer();
      if (number == nullptr || number->get() < 0)
        return fail("starts must be a whole number of zero or more" + position(node.source()));
      read.starts = static_cast<std::uint64_t>(number->get());
    } else if (name == "theme") {
      const auto* word = node.as_string();
      const std::optional<Theme> theme = word ? theme_of_word(word->get()) : std::nullopt;
      if (!theme) return fail("theme must be \"system\", \"light\" or \"dark\"" + position(node.source()));
      read.theme = *theme;
    } else if (name == "quorvane_export") {
      const auto* flag = node.as_boolean();
      if (flag == nullptr) return fail("quorvane_export must be true or false" + position(node.source()));
      read.quorvane_export = flag->get();
    }
  }
  return read;
}


// The preferences a file holds, and the keys of it this version does not
// know (another version's), or why it does not read. None: no file.
struct ReadPreferences {
  Preferences preferences;
  toml::table others;
};

Result<std::optional<ReadPreferences>> read_preferences(const std::filesystem::path& path) {
  KOLVO_TRY(std::optional<std::string> text, read_file(path));
  if (!text) return std::optional<ReadPreferences>();
  if (!unicode::is_valid_utf8(*text)) return fail("it holds bytes that are not UTF-8");
  toml::parse_result parsed = toml::parse(*text);
  if (!parsed) return fail(std::string(parsed.error().description()) + position(parsed.error().source()));
  KOLVO_TRY(Preferences preferences, read_table(parsed.table()));
  ReadPreferences read{preferences, {}};
  for (auto&& [key, node] : parsed.table()) {
    const std::string_view name = key.str();
    if (name != "starts" && name != "theme" && name != "quorvane_export") read.others.insert(key, node);
  }
  return std::optional<ReadPreferences>(std::move(read));
}

}  // namespace

Preferences load_preferences(const std::filesystem::path& path) {
  Result<std::optional<ReadPreferences>> read = read_preferences(path);
  if (!read) {
    log::warn(kPrefsLogTarget,
              unicode::lossy_utf8(path.string()) + " is not read, its defaults used: " + read.error().message);
    return Preferences{};
  }
  return *read ? (*read)->preferences : Preferences{};
}

namespace {

// The keys of another version, after ours, as TOML writes them.
std::string others_text(const toml::table& others) {
  if (others.empty()) return {};
  std::ostringstream out;
  out << toml::toml_formatter(others, toml::format_flags::none);
  std::string text = out.str();
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  return text;
}

}  // namespace

std::string preferences_text(const Preferences& preferences) {
  const std::uint64_t starts = preferences.starts < kMaxStarts ? preferences.starts : kMaxStarts;
  return "starts = " + std::to_string(starts) + "\ntheme = \"" + std::string(theme_word(preferences.theme)) +
         "\"\nquorvane_export = " + (preferences.quorvane_export ? "true" : "false") + "\n";
}

Status update_preferences(const std::filesystem::path& path, const std::function<void(Preferences&)>& change) {
  KOLVO_TRY_STATUS(service::create_folders(path.parent_path().string(), 0755));
  KOLVO_TRY(files::FilePlace place, files::file_place(path.string()));
  KOLVO_TRY(files::TargetLock turn, files::TargetLock::acquire(place));
  Result<std::optional<ReadPreferences>> read = read_preferences(path);
  // What the file holds is a person's to mend: it is never written over.
  if (!read) return fail("the file does not read (" + read.error().message + "), so it is left as it was");
  ReadPreferences kept = *read ? std::move(**read) : ReadPreferences{};
  change(kept.preferences);
  const std::string text = preferences_text(kept.preferences) + others_text(kept.others);
  if (text.size() > kPreferencesMaxBytes) {
    return fail("the preferences would take " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(kPreferencesMaxBytes) + " a preferences file may hold; it is left as it was");
  }
  KOLVO_TRY_STATUS(files::write_over(place, turn, text, 0644));
  if (Status synced = files::sync_folder(place.folder); !synced) {
    return fail("the system did not confirm that it reached the disk: " + synced.error().message);
  }
  return ok();
}

Status save_preferences(const Preferences& preferences, const std::filesystem::path& path) {
  return update_preferences(path, [&](Preferences& kept) { kept = preferences; });
}

void count_start(const std::filesystem::path& path) {
  Status saved = update_preferences(path, [](Preferences& preferences) {
    if (preferences.starts < kMaxStarts) ++preferences.starts;
  });
  if (!saved) {
    log::warn(kPrefsLogTarget,
              "the start is not counted in " + unicode::lossy_utf8(path.string()) + ": " + saved.error().message);
  }
}

}  // namespace kolvo::ui
