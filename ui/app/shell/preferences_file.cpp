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

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <toml++/toml.h>

#include "base/log.h"
#include "base/unicode.h"
#include "service/files/replace_file.h"

#ifndef KOLVO_TOML_NON_ASCII_WHITESPACE_FIX
#error "preferences_file.cpp needs the toml++ copy in third_party/tomlplusplus"
#endif

namespace kolvo::ui {

namespace {

// Not a readable regular file reads as none, a folder in its place too (the
// stream library reports its read by throwing).
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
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

}  // namespace

Preferences load_preferences(const std::filesystem::path& path) {
  const std::optional<std::string> text = read_file(path);
  if (!text || !unicode::is_valid_utf8(*text)) return Preferences{};
  const auto rejected = [&](const std::string& problem) {
    log::warn(kPrefsLogTarget, unicode::lossy_utf8(path.string()) + " is not read, its defaults used: " + problem);
    return Preferences{};
  };
  toml::parse_result parsed = toml::parse(*text);
  if (!parsed) return rejected(std::string(parsed.error().description()) + position(parsed.error().source()));
  Result<Preferences> read = read_table(parsed.table());
  if (!read) return rejected(read.error().message);
  return *read;
}

std::string preferences_text(const Preferences& preferences) {
  const std::uint64_t starts = preferences.starts < kMaxStarts ? preferences.starts : kMaxStarts;
  return "starts = " + std::to_string(starts) + "\ntheme = \"" + std::string(theme_word(preferences.theme)) +
         "\"\nquorvane_export = " + (preferences.quorvane_export ? "true" : "false") + "\n";
}

Status save_preferences(const Preferences& preferences, const std::filesystem::path& path) {
  return service::replace_file(path.string(), preferences_text(preferences));
}

void count_start(const std::filesystem::path& path) {
  Preferences preferences = load_preferences(path);
  if (preferences.starts < kMaxStarts) ++preferences.starts;
  Status saved = save_preferences(preferences, path);
  if (!saved) {
    log::warn(kPrefsLogTarget,
              "the start is not counted in " + unicode::lossy_utf8(path.string()) + ": " + saved.error().message);
  }
}

}  // namespace kolvo::ui
