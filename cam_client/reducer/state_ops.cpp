#include "cam_client/reducer/state_ops.h"

#include <iterator>
#include <unordered_map>

namespace kolvo::cam_client {

namespace {

const ordered_json& null_value() {
  static const ordered_json null;
  return null;
}

// The object without its member at `at`, the last member moved into that
// place and the others in their order.
ordered_json swap_remove(const ordered_json& object, std::size_t at) {
  const auto& members = object.get_ref<const ordered_json::object_t&>();
  const std::size_t last = members.size() - 1;
  ordered_json out = ordered_json::object();
  auto& kept = out.get_ref<ordered_json::object_t&>();
  auto member = [&](std::size_t i) -> const auto& { return *std::next(members.begin(), static_cast<std::ptrdiff_t>(i)); };
  for (std::size_t i = 0; i < last; ++i) {
    const auto& [key, value] = member(i == at ? last : i);
    kept.emplace_back(key, value);
  }
  return out;
}

}  // namespace

const ordered_json& payload_member(const ordered_json& payload, std::string_view name) {
  if (!payload.is_object()) return null_value();
  auto found = payload.find(name);
  return found == payload.end() ? null_value() : *found;
}

void merge_object_members(ordered_json& target, ordered_json source) {
  auto& into = target.get_ref<ordered_json::object_t&>();
  std::unordered_map<std::string, std::size_t> places;
  places.reserve(into.size());
  for (std::size_t i = 0; i < into.size(); ++i)
    places.emplace(std::next(into.begin(), static_cast<std::ptrdiff_t>(i))->first, i);
  for (auto& [key, value] : source.get_ref<ordered_json::object_t&>()) {
    auto [place, fresh] = places.try_emplace(key, into.size());
    if (fresh)
      into.emplace_back(key, std::move(value));
    else
      std::next(into.begin(), static_cast<std::ptrdiff_t>(place->second))->second = std::move(value);
  }
}

Status apply_properties_change(OperationDto& operation, const ordered_json& payload) {
  KOLVO_TRY(ordered_json patch, decode_payload_member(payload_member(payload, "properties"), "properties",
                                                      [](const ordered_json& v) { return JsonObjectForm{}.value(v); }));
  const auto& members = patch.get_ref<const ordered_json::object_t&>();
  for (std::size_t at = 0; at < members.size(); ++at) {
    const auto& [key, value] = *std::next(members.begin(), static_cast<std::ptrdiff_t>(at));
    if (key != "opEntryStrategy") continue;
    std::optional<EntryStrategyDto> strategy;
    if (!value.is_null()) {
      KOLVO_TRY(EntryStrategyDto read,
                decode_payload_member(value, "EntryStrategyDto",
                                      [](const ordered_json& v) { return read_entry_strategy_dto(v); }));
      strategy = std::move(read);
    }
    operation.op_entry_strategy = std::move(strategy);
    patch = swap_remove(patch, at);
    break;
  }
  merge_object_members(operation.properties, std::move(patch));
  const ordered_json& resolved = payload_member(payload, "resolved");
  if (resolved.is_null()) return ok();
  KOLVO_TRY(ordered_json update, decode_payload_member(resolved, "resolved", [](const ordered_json& v) {
              return JsonObjectForm{}.value(v);
            }));
  merge_object_members(operation.resolved, std::move(update));
  return ok();
}

}  // namespace kolvo::cam_client
