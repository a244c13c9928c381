#include "cam_client/reducer/state_ops.h"

#include <iterator>
#include <unordered_map>

#include "cam_client/reducer/values.h"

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

const ordered_json* find_payload_member(const ordered_json& payload, std::string_view name) {
  if (!payload.is_object()) return nullptr;
  auto found = payload.find(name);
  return found == payload.end() ? nullptr : &*found;
}

Unexpected<CamError> payload_has_no(std::string_view key) {
  return cam_fail(CamError::protocol("event payload has no " + std::string(key)));
}

Unexpected<CamError> malformed_payload(std::string_view what, const Error& reason) {
  return cam_fail(CamError::protocol("malformed event payload for " + std::string(what) + ": " + reason.message));
}

CamResult<std::string> required_text(const ordered_json& payload, std::string_view key) {
  const ordered_json* member = find_payload_member(payload, key);
  if (member == nullptr) return payload_has_no(key);
  return value_as_text(*member);
}

std::optional<std::string> optional_text(const ordered_json& payload, std::string_view key) {
  const ordered_json* member = find_payload_member(payload, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return value_as_text(*member);
}

CamResult<OperationDto> decode_operation_payload(const ordered_json* member) {
  Result<OperationDto> read = read_operation_payload(member == nullptr ? null_value() : *member);
  if (!read) return malformed_payload("OperationDto", read.error());
  return std::move(read).value();
}

CamResult<EntryStrategyDto> decode_entry_strategy_payload(const ordered_json& member) {
  Result<EntryStrategyDto> read = read_entry_strategy_dto(member);
  if (!read) return malformed_payload("EntryStrategyDto", read.error());
  return std::move(read).value();
}

CamResult<void> apply_resolved_properties(std::vector<OperationDto>& operations, const ordered_json* resolved) {
  if (resolved == nullptr || !resolved->is_object()) return {};
  for (const auto& [id, value] : resolved->items()) {
    Result<ordered_json> object = JsonObjectForm{}.value(value);
    if (!object) return malformed_payload("resolved", object.error());
    for (OperationDto& operation : operations)
      if (operation.id == id) operation.resolved = *object;
  }
  return {};
}

OperationIndex index_operations_by_id(const std::vector<OperationDto>& operations) {
  OperationIndex index;
  index.reserve(operations.size());
  for (std::size_t at = 0; at < operations.size(); ++at) index[operations[at].id] = at;
  return index;
}

namespace {

// Whether `operation` lies under the node whose id is `parent`, following
// parent links through the index at most `operations.size()` steps.
bool descends_from(const std::vector<OperationDto>& operations, const OperationIndex& index,
                   const OperationDto& operation, std::string_view parent) {
  const OperationDto* at = &operation;
  for (std::size_t step = 0; step <= operations.size(); ++step) {
    if (!at->parent_group_id) return false;
    if (*at->parent_group_id == parent) return true;
    auto found = index.find(*at->parent_group_id);
    if (found == index.end()) return false;
    at = &operations[found->second];
  }
  return false;  // a cycle of parent links
}

}  // namespace

void insert_operation(std::vector<OperationDto>& operations, OperationDto operation) {
  if (!operation.parent_group_id) {
    operations.push_back(std::move(operation));
    return;
  }
  const std::string& parent = *operation.parent_group_id;
  std::size_t position = 0;
  while (position < operations.size() && operations[position].id != parent) ++position;
  if (position == operations.size()) {
    operations.push_back(std::move(operation));
    return;
  }
  ++position;
  const OperationIndex index = index_operations_by_id(operations);
  while (position < operations.size() && descends_from(operations, index, operations[position], parent)) ++position;
  operations.insert(operations.begin() + static_cast<std::ptrdiff_t>(position), std::move(operation));
}

void rebuild_group_children(ProjectStateDto& state) {
  if (state.groups.empty()) return;
  std::unordered_map<std::string_view, std::vector<std::string>> children;
  for (const OperationDto& operation : state.operations)
    if (operation.parent_group_id) children[*operation.parent_group_id].push_back(operation.id);
  for (GroupDto& group : state.groups) {
    auto found = children.find(group.id);
    group.child_ids = found == children.end() ? std::vector<std::string>{} : found->second;
  }
}

}  // namespace kolvo::cam_client
