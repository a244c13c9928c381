// Small pure operations of the edits: JSON change objects and design file
// paths in normal form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::ui {

// In place when the key is there. Null and a string blank after Unicode
// trimming are stored as null (a cleared setting).
void json_set_or_clear(nlohmann::ordered_json& object, std::string_view key, nlohmann::ordered_json value);

// In order, in place for a key it has (a later pair wins).
void json_map_extend(nlohmann::ordered_json& object,
                     std::span<const std::pair<std::string, nlohmann::ordered_json>> pairs);

// Absolute against the working directory (unchanged when that fails), "."
// dropped, ".." removing the component before it, nothing at the root
// ("/w/./d/../box" is "/w/box", "/../x" is "/x"). Links and the file system
// are not consulted; "" stays "".
std::filesystem::path normalize_path(const std::filesystem::path& path);

// Separators, a trailing one and "." components make no difference; letter
// case does.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

struct RecentEntry {
  std::filesystem::path path;
  std::uint8_t flag = 0;
  friend bool operator==(const RecentEntry&, const RecentEntry&) = default;
};

std::vector<RecentEntry> entries_except_path(std::span<const RecentEntry> entries, const std::filesystem::path& path);

}  // namespace kolvo::ui
