#include "api_model/merge_patch.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::api_model {

using nlohmann::ordered_json;

ordered_json apply_merge_patch(const ordered_json* target, const ordered_json& patch) {
  if (!patch.is_object()) return patch;
  // The members by place: an ordered_json object finds a name by a linear
  // scan, so a patch of many members is merged through an index instead.
  std::vector<std::optional<std::pair<std::string, ordered_json>>> members;
  std::unordered_map<std::string_view, std::size_t> place;
  // Room for every member up front: the index's views point into the names,
  // which must never move.
  const bool from_target = target != nullptr && target->is_object();
  members.reserve((from_target ? target->size() : 0) + patch.size());
  if (from_target) {
    for (const auto& [name, value] : target->items()) members.emplace_back(std::in_place, name, value);
  }
  for (std::size_t at = 0; at < members.size(); ++at) place.emplace(members[at]->first, at);
  for (const auto& [name, value] : patch.items()) {
    const auto found = place.find(name);
    if (value.is_null()) {
      if (found != place.end()) {
        const std::size_t at = found->second;
        place.erase(found);
        members[at].reset();
      }
      continue;
    }
    if (found != place.end()) {
      ordered_json& current = members[found->second]->second;
      current = apply_merge_patch(&current, value);
      continue;
    }
    members.emplace_back(std::in_place, name, apply_merge_patch(nullptr, value));
    place.emplace(members.back()->first, members.size() - 1);
  }
  ordered_json result = ordered_json::object();
  auto& out = result.get_ref<ordered_json::object_t&>();
  out.reserve(place.size());
  for (auto& member : members)
    if (member) out.emplace_back(std::move(member->first), std::move(member->second));
  return result;
}

}  // namespace kolvo::api_model
