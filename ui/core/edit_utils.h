// Small pure operations of the edits: the one-member change object of the
// preference and setup editors, extending a JSON object, and design file
// paths in normal form with the recent-files filter that compares them.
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

// Puts the member into the object (in place when the key is there): null,
// and a string that is empty once Unicode white space is trimmed, are stored
// as null (a cleared setting); any other value as it is.
void json_set_or_clear(nlohmann::ordered_json& object, std::string_view key, nlohmann::ordered_json value);

// Copies each pair into the object in order, in place for a key it has (a
// later pair with the same key wins); values are kept as they are.
void json_map_extend(nlohmann::ordered_json& object,
                     std::span<const std::pair<std::string, nlohmann::ordered_json>> pairs);

// An absolute, lexically normal path: made absolute against the working
// directory (unchanged when that fails), "." dropped, each ".." removing the
// component before it and nothing at the root ("/w/./d/../box" is "/w/box",
// "/../x" is "/x"). Links and the file system are not consulted; "" stays "".
std::filesystem::path normalize_path(const std::filesystem::path& path);

// Whether two paths name the same components: separators, a trailing one and
// "." components make no difference; letter case does.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// One entry of the shell's recent design files: the path and the flag that
// travels with it.
struct RecentEntry {
  std::filesystem::path path;
  std::uint8_t flag = 0;
  friend bool operator==(const RecentEntry&, const RecentEntry&) = default;
};

// Copies of the entries whose path is not `path`, in order.
std::vector<RecentEntry> entries_except_path(std::span<const RecentEntry> entries, const std::filesystem::path& path);

}  // namespace kolvo::ui
