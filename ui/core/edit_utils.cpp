/*
 * Edits JSON change objects in place and reworks file paths as text, without asking the file
 * system what exists. Both JSON functions first turn a target that is not an object into an empty
 * one, so its former content is lost. The recent list is filtered by same_path_components, which
 * does not resolve "..": "/a/../b" and "/b" differ there unless normalize_path has run on both.
 */
#include "ui/core/edit_utils.h"

#include <system_error>

#include "base/unicode.h"

namespace kolvo::ui {

namespace {

// The components that matter for comparing: the root, then every name but
// "." and the empty one a trailing separator leaves.
std::vector<std::filesystem::path> significant_components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const std::filesystem::path& part : path) {
    if (part.empty() || part == ".") continue;
    // A component of slashes alone counts only in first place, where it is the root and keeps "/a"
    // apart from "a".
    if (part.native().find_first_not_of('/') == std::string::npos && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

void json_set_or_clear(nlohmann::ordered_json& object, std::string_view key, nlohmann::ordered_json value) {
  if (!object.is_object()) object = nlohmann::ordered_json::object();
  const bool blank = value.is_string() && unicode::trim_white_space(value.get_ref<const std::string&>()).empty();
  // Trimming serves the blank test only: "  " becomes null, but " a " is stored with its spaces.
  if (blank) value = nullptr;
  object[std::string(key)] = std::move(value);
}

void json_map_extend(nlohmann::ordered_json& object,
                     std::span<const std::pair<std::string, nlohmann::ordered_json>> pairs) {
  if (!object.is_object()) object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : pairs) object[key] = value;
}

std::filesystem::path normalize_path(const std::filesystem::path& path) {
  if (path.empty()) return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::filesystem::path out = absolute.root_path();
  std::vector<std::filesystem::path> names;
  for (const std::filesystem::path& part : absolute.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With no name left to remove, ".." is dropped, so the result cannot climb above the root.
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(part);
  }
  for (const std::filesystem::path& name : names) out /= name;
  return out;
}

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  return significant_components(a) == significant_components(b);
}

std::vector<RecentEntry> entries_except_path(std::span<const RecentEntry> entries, const std::filesystem::path& path) {
  std::vector<RecentEntry> kept;
  for (const RecentEntry& entry : entries) {
    if (!same_path_components(entry.path, path)) kept.push_back(entry);
  }
  return kept;
}

}  // namespace kolvo::ui
