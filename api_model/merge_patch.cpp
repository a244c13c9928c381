#include "api_model/merge_patch.h"

#include <cstdint>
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

namespace {

// The members of an object by name, indexed for the reason apply_merge_patch gives.
using MemberIndex = std::unordered_map<std::string_view, const ordered_json*>;

MemberIndex index_members(const ordered_json& object) {
  MemberIndex index;
  index.reserve(object.size());
  for (const auto& [name, value] : object.items()) index.emplace(name, &value);
  return index;
}

const ordered_json* member_of(const MemberIndex& index, std::string_view name) {
  const auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

// The three number kinds the API tells apart. nlohmann stores a non-negative
// value built from a signed C++ integer as a signed integer, which is still an
// unsigned integer in JSON terms.
enum class NumberKind { Unsigned, Negative, Float };

NumberKind number_kind(const ordered_json& number) {
  if (number.is_number_float()) return NumberKind::Float;
  if (number.is_number_unsigned()) return NumberKind::Unsigned;
  return number.get<std::int64_t>() < 0 ? NumberKind::Negative : NumberKind::Unsigned;
}

// Equal values in the API's sense: nlohmann's own == counts 1 and 1.0 equal
// and compares objects in member order.
bool same_value(const ordered_json& a, const ordered_json& b) {
  if (a.is_number() && b.is_number()) {
    const NumberKind kind = number_kind(a);
    if (kind != number_kind(b)) return false;
    switch (kind) {
      case NumberKind::Float:
        return a.get<double>() == b.get<double>();
      case NumberKind::Unsigned:
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
      case NumberKind::Negative:
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    return false;
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ordered_json::value_t::null:
      return true;
    case ordered_json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case ordered_json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case ordered_json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t at = 0; at < a.size(); ++at)
        if (!same_value(a[at], b[at])) return false;
      return true;
    }
    case ordered_json::value_t::object: {
      if (a.size() != b.size()) return false;
      const MemberIndex in_b = index_members(b);
      for (const auto& [name, value] : a.items()) {
        const ordered_json* other = member_of(in_b, name);
        if (other == nullptr || !same_value(value, *other)) return false;
      }
      return true;
    }
    case ordered_json::value_t::binary:
      return a == b;
    default:
      return false;
  }
}

}  // namespace

ordered_json make_merge_patch(const ordered_json& old_value, const ordered_json& new_value) {
  if (!new_value.is_object()) return new_value;
  const ordered_json kEmpty = ordered_json::object();
  const ordered_json& old_object = old_value.is_object() ? old_value : kEmpty;
  const MemberIndex in_old = index_members(old_object);
  const MemberIndex in_new = index_members(new_value);
  const ordered_json null_value;
  ordered_json patch = ordered_json::object();
  auto& out = patch.get_ref<ordered_json::object_t&>();
  for (const auto& [name, value] : old_object.items())
    if (!value.is_null() && member_of(in_new, name) == nullptr) out.emplace_back(name, nullptr);
  for (const auto& [name, value] : new_value.items()) {
    const ordered_json* before = member_of(in_old, name);
    if (before != nullptr && before->is_object() && value.is_object()) {
      ordered_json inner = make_merge_patch(*before, value);
      if (!inner.empty()) out.emplace_back(name, std::move(inner));
      continue;
    }
    if (!same_value(before != nullptr ? *before : null_value, value)) out.emplace_back(name, value);
  }
  return patch;
}

}  // namespace kolvo::api_model
