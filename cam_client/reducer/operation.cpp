/*
 * Applies operation and group events to the flat operation list and the group list of a project
 * state. The tree is held only as `parent_group_id` links between entries of that list, so moves
 * and reorderings change links and positions together. Each entry point compares the event type
 * first and answers `NotHandled` for a type that is not its own; after that it decodes the payload
 * and changes the state in place. Field events go through one table and one chain of branches,
 * while order events walk the parent links to keep subtrees together.
 */
#include "cam_client/reducer/operation.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cam_client/reducer/values.h"

namespace kolvo::cam_client {

namespace {

// Lets a missing member be handed to readers that take a reference, as if the payload had held
// null. The null is static, so the reference stays valid after the return.
const ordered_json& or_null(const ordered_json* member) {
  static const ordered_json null;
  return member == nullptr ? null : *member;
}

bool is_missing_or_null(const ordered_json* member) { return member == nullptr || member->is_null(); }

// A Result<T> of the record readers as a reducer failure naming `what`.
template <class T>
CamResult<T> named(Result<T> read, std::string_view what) {
  if (!read) return malformed_payload(what, read.error());
  return std::move(read).value();
}

// A Status whose message is already the whole sentence.
CamResult<void> worded(Status status) {
  if (!status) return cam_fail(CamError::protocol(status.error().message));
  return {};
}

// The pointer goes into the vector, so it holds only until an entry is inserted, erased or moved.
// With a repeated id the first entry wins.
OperationDto* first_operation(std::vector<OperationDto>& operations, std::string_view id) {
  auto found = std::find_if(operations.begin(), operations.end(), [&](const OperationDto& o) { return o.id == id; });
  return found == operations.end() ? nullptr : &*found;
}

// Each type here needs its own branch in `change_field`, whose last branch takes whatever the
// others did not match. "operation.group.changed" is absent because it moves the entry in the
// list, which needs the whole vector.
constexpr std::array<std::string_view, 11> kFieldEvents = {
    "operation.renamed",           "operation.enabled.changed",    "operation.surface.changed",
    "operation.image.changed",     "operation.tool_preset.changed", "operation.entry_point.changed",
    "operation.entry_strategy.changed", "operation.target.changed", "operation.tabs.changed",
    "operation.selector.changed",  "operation.properties.changed"};

bool is_field_event(std::string_view type) {
  return std::find(kFieldEvents.begin(), kFieldEvents.end(), type) != kFieldEvents.end();
}

// One field event's change to its operation (step 3 of the field events).
CamResult<void> change_field(OperationDto& operation, std::string_view type, const ordered_json& payload) {
  auto member = [&](std::string_view key) { return find_payload_member(payload, key); };
  if (type == "operation.renamed") {
    KOLVO_TRY(std::string name, required_text(payload, "name"));
    operation.name = std::move(name);
  } else if (type == "operation.enabled.changed") {
    operation.enabled = value_as_flag(or_null(member("enabled")));
  } else if (type == "operation.surface.changed") {
    operation.surface_attached = value_as_flag(or_null(member("surface_attached")));
  } else if (type == "operation.image.changed") {
    operation.image_attached = value_as_flag(or_null(member("image_attached")));
  } else if (type == "operation.tool_preset.changed") {
    operation.tool_preset_id = optional_text(payload, "tool_preset_id");
    const ordered_json* resolved = member("resolved");
    // The held `resolved` is replaced as a whole, with no merging of members. When the payload has
    // none, or one that is not an object, the old one stays while the preset id has already
    // changed.
    if (resolved != nullptr && resolved->is_object()) operation.resolved = *resolved;
  } else if (type == "operation.entry_point.changed") {
    const ordered_json* point = member("entry_point");
    // Missing and null mean the same here: the operation loses its entry point. The strategy, edge
    // and tabs branches below follow this rule too.
    if (is_missing_or_null(point)) {
      operation.entry_point.reset();
    } else {
      Result<Vec3> read = read_vec3_payload(*point);  // its failure is already worded
      if (!read) return cam_fail(CamError::protocol(read.error().message));
      operation.entry_point = *read;
    }
  } else if (type == "operation.entry_strategy.changed") {
    const ordered_json* strategy = member("op_entry_strategy");
    if (is_missing_or_null(strategy)) {
      operation.op_entry_strategy.reset();
    } else {
      KOLVO_TRY(EntryStrategyDto read, decode_entry_strategy_payload(*strategy));
      operation.op_entry_strategy = std::move(read);
    }
  } else if (type == "operation.target.changed") {
    const ordered_json* edge = member("edge");
    if (is_missing_or_null(edge)) {
      operation.edge.reset();
    } else {
      KOLVO_TRY(PathRefDto read, named(RecordForm<PathRefDto>{&path_ref_spec}.value(*edge), "PathRefDto"));
      operation.edge = std::move(read);
    }
    // Unlike `edge`, a missing `islands` leaves the held list alone. A payload with only
    // `operation_id` therefore clears the edge and keeps the islands, while an empty array empties
    // the list.
    if (const ordered_json* islands = member("islands")) {
      KOLVO_TRY(std::vector<PathRefDto> read,
                named(ListForm<RecordForm<PathRefDto>>{{&path_ref_spec}}.value(*islands), "PathRefDto"));
      operation.islands = std::move(read);
    }
  } else if (type == "operation.tabs.changed") {
    const ordered_json* tabs = member("tabs");
    if (is_missing_or_null(tabs)) {
      operation.tabs.reset();
    } else {
      KOLVO_TRY(TabsSpecDto read, named(read_tabs_spec_payload(*tabs), "TabsSpecDto"));
      operation.tabs = std::move(read);
    }
  } else if (type == "operation.selector.changed") {
    // Null, or a missing member read as null, is left to the reader, which can itself answer none;
    // that is why there is no separate reset here.
    KOLVO_TRY(std::optional<PathSelectorDto> read,
              named(read_path_selector_payload(or_null(member("selector"))), "PathSelectorDto"));
    operation.selector = std::move(read);
  } else {  // "operation.properties.changed"
    // Reached for one type only because `apply_field_event` is called after `is_field_event`. A
    // type added to the table without a branch above would be applied as a properties change.
    KOLVO_TRY_STATUS(worded(apply_properties_change(operation, payload)));
  }
  return {};
}

// An `operation_id` is required, but one that names no held operation is no failure: the field
// change is skipped and the event still counts as applied.
ReduceResult apply_field_event(std::vector<OperationDto>& operations, std::string_view type,
                               const ordered_json& payload) {
  KOLVO_TRY(std::string id, required_text(payload, "operation_id"));
  if (OperationDto* operation = first_operation(operations, id))
    KOLVO_TRY_STATUS(change_field(*operation, type, payload));
  if (type == "operation.enabled.changed") {
    // `effective_enabled` maps operation ids to flags and may name operations other than the one
    // switched. For {"a": true, "b": false} both are updated, whichever of them the event's
    // `operation_id` names. This runs even when that id was not found, and ids that match nothing
    // are passed over.
    const ordered_json* effective = find_payload_member(payload, "effective_enabled");
    if (effective != nullptr && effective->is_object())
      for (const auto& [key, value] : effective->items()) {
        const bool on = value_as_flag(value);
        for (OperationDto& operation : operations)
          if (operation.id == key) operation.effective_enabled = on;
      }
  }
  return Reduced::Applied;
}

// The entry whose parent is `group`, walking up from `at`; none when the
// chain ends first (no parent, a parent naming nothing, or a cycle).
std::optional<std::size_t> child_of_group_above(const std::vector<OperationDto>& operations,
                                                const OperationIndex& index, std::size_t at, std::string_view group) {
  // With a1 under a and a under the group, the walk from a1 climbs once and gives the index of a.
  // A chain without a cycle visits each entry at most once, so the step limit cuts off only
  // cycles, which would otherwise loop forever.
  for (std::size_t step = 0; step <= operations.size(); ++step) {
    const OperationDto& entry = operations[at];
    if (!entry.parent_group_id) return std::nullopt;
    if (*entry.parent_group_id == group) return at;
    auto found = index.find(*entry.parent_group_id);
    if (found == index.end()) return std::nullopt;
    at = found->second;
  }
  return std::nullopt;
}

// The top-level entry above `at`: the first entry up the chain without a
// parent, or whose parent names nothing; a cycle ends where the walk stops.
std::size_t top_level_above(const std::vector<OperationDto>& operations, const OperationIndex& index, std::size_t at) {
  // The limit ends a cycle here as well. In a list of just a and b, each naming the other as
  // parent, two steps from a lead back to a, so each counts as its own top-level entry.
  for (std::size_t step = 0; step < operations.size(); ++step) {
    const OperationDto& entry = operations[at];
    if (!entry.parent_group_id) return at;
    auto found = index.find(*entry.parent_group_id);
    if (found == index.end()) return at;
    at = found->second;
  }
  return at;
}

// Gives each operation the id of the group's child it belongs to, then writes those sets out
// together at the first such place. Take g, a, a1, x, b, where a and b are children of g, a1 is
// under a and x is outside. The order b, a gives g, b, a, a1, x: the members of a keep their own
// order, and entries without a key keep theirs.
void reorder_in_group(std::vector<OperationDto>& operations, const std::vector<std::string>& order,
                      std::string_view group) {
  const OperationIndex index = index_operations_by_id(operations);
  const std::unordered_set<std::string_view> ordered(order.begin(), order.end());
  std::vector<std::optional<std::string_view>> keys(operations.size());
  std::unordered_map<std::string_view, std::vector<std::size_t>> lists;
  for (std::size_t at = 0; at < operations.size(); ++at) {
    std::optional<std::size_t> child = child_of_group_above(operations, index, at, group);
    // Children of the group that `order` does not name get no key, and neither do their
    // descendants, so they stay among the entries that are not regrouped. The group's own node has
    // no key either, as long as it is not its own descendant.
    if (!child || !ordered.contains(operations[*child].id)) continue;
    keys[at] = operations[*child].id;
    lists[operations[*child].id].push_back(at);
  }
  // Keyless operations move out; the keys view ids of keyed ones, which are
  // only copied, so every key stays valid.
  std::vector<OperationDto> out;
  out.reserve(operations.size());
  bool emitted = false;
  for (std::size_t at = 0; at < operations.size(); ++at) {
    if (!keys[at]) {
      out.push_back(std::move(operations[at]));
      continue;
    }
    // The first keyed place writes out all the lists, so later keyed entries are already in `out`.
    // None is lost, because a key is given only to ids found in `order`.
    if (emitted) continue;
    emitted = true;
    std::unordered_set<std::string_view> done;
    for (const std::string& id : order) {
      if (!done.insert(id).second) continue;
      auto found = lists.find(id);
      if (found == lists.end()) continue;
      for (std::size_t member : found->second) out.push_back(operations[member]);
    }
  }
  operations = std::move(out);
}

// Splits the list into one set per top-level entry, each set keeping its list order, then writes
// the named sets followed by the rest. For a, a1 (under a), b, c and the order c, a the result is
// c, a, a1, b. Each operation falls into exactly one set and `first_seen` holds the key of each
// set, so the result has as many entries as before.
void reorder_top_level(std::vector<OperationDto>& operations, const std::vector<std::string>& order) {
  const OperationIndex index = index_operations_by_id(operations);
  std::vector<std::string_view> first_seen;
  std::unordered_map<std::string_view, std::vector<std::size_t>> lists;
  for (std::size_t at = 0; at < operations.size(); ++at) {
    const std::string_view top = operations[top_level_above(operations, index, at)].id;
    auto [place, fresh] = lists.try_emplace(top);
    if (fresh) first_seen.push_back(top);
    place->second.push_back(at);
  }
  std::vector<OperationDto> out;
  out.reserve(operations.size());
  std::unordered_set<std::string_view> emitted;
  auto emit = [&](std::string_view id) {
    auto found = lists.find(id);
    if (found == lists.end() || !emitted.insert(found->first).second) return;
    // Copied and not moved, because the map's keys and `first_seen` are views of ids inside
    // `operations`; moving an entry out could spoil a key that is still to be looked up.
    for (std::size_t member : found->second) out.push_back(operations[member]);
  };
  for (const std::string& id : order) emit(id);
  for (std::string_view id : first_seen) emit(id);
  operations = std::move(out);
}

}  // namespace

void reorder_operations(std::vector<OperationDto>& operations, const std::vector<std::string>& order,
                        const std::optional<std::string>& group_id) {
  if (group_id)
    reorder_in_group(operations, order, *group_id);
  else
    reorder_top_level(operations, order);
}

ReduceResult apply_operation_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload) {
  std::vector<OperationDto>& operations = state.operations;
  if (type == "operation.created" || type == "operation.duplicated") {
    KOLVO_TRY(OperationDto operation, decode_operation_payload(find_payload_member(payload, "operation")));
    insert_operation(operations, std::move(operation));
  } else if (type == "operation.deleted") {
    KOLVO_TRY(std::string id, required_text(payload, "operation_id"));
    std::erase_if(operations, [&](const OperationDto& o) { return o.id == id; });
  } else if (type == "operation.group.changed") {
    KOLVO_TRY(std::string id, required_text(payload, "operation_id"));
    std::optional<std::string> parent = optional_text(payload, "parent_group_id");
    auto found = std::find_if(operations.begin(), operations.end(), [&](const OperationDto& o) { return o.id == id; });
    if (found != operations.end()) {
      // The entry is taken out before its parent changes and then inserted anew, so that
      // `insert_operation` works on a list without the old entry. `found` is invalid after the
      // erase and must not be used again.
      OperationDto moved = std::move(*found);
      operations.erase(found);
      moved.parent_group_id = std::move(parent);
      insert_operation(operations, std::move(moved));
    }
    // Runs even when the moved operation was not found, since `resolved` is applied to the whole
    // list.
    KOLVO_TRY_STATUS(apply_resolved_properties(operations, find_payload_member(payload, "resolved")));
  } else if (type == "operation_order.changed") {
    reorder_operations(operations, value_to_text_list(find_payload_member(payload, "order")),
                       optional_text(payload, "group_id"));
  } else if (is_field_event(type)) {
    return apply_field_event(operations, type, payload);
  } else {
    return Reduced::NotHandled;
  }
  return Reduced::Applied;
}

ReduceResult apply_operations_properties_event(std::vector<OperationDto>& operations, std::string_view type,
                                               const ordered_json& payload) {
  if (type != "operations.properties.changed") return Reduced::NotHandled;
  const ordered_json* changes = find_payload_member(payload, "changes");
  // A missing or non-array `changes` still claims the event and changes nothing. In a real array,
  // a change without its id fails the event, while an id naming no operation is skipped.
  if (changes == nullptr || !changes->is_array()) return Reduced::Applied;
  for (const ordered_json& change : *changes) {
    KOLVO_TRY(std::string id, required_text(change, "operation_id"));
    if (OperationDto* operation = first_operation(operations, id))
      KOLVO_TRY_STATUS(worded(apply_properties_change(*operation, change)));
  }
  return Reduced::Applied;
}

namespace {

// The patchable group properties, in the order they are visited.
CamResult<void> patch_group(GroupDto& group, const ordered_json& properties) {
  // The three helpers share one rule: null clears the group's own value and anything else sets it.
  // A missing key never gets here, because each call below is made only for a member that is
  // present. So {"stepover": null} clears `stepover` and leaves `rpm` as it was.
  auto text = [](std::optional<std::string>& field, const ordered_json& v) {
    field = v.is_null() ? std::nullopt : std::optional<std::string>(value_as_text(v));
  };
  auto number = [](std::optional<double>& field, const ordered_json& v) {
    field = v.is_null() ? std::nullopt : std::optional<double>(value_as_number(v));
  };
  auto flag = [](std::optional<bool>& field, const ordered_json& v) {
    field = v.is_null() ? std::nullopt : std::optional<bool>(value_as_flag(v));
  };
  auto at = [&](std::string_view key) { return find_payload_member(properties, key); };
  if (const ordered_json* v = at("tool_preset_id")) text(group.tool_preset_id, *v);
  if (const ordered_json* v = at("h_feed_rate")) number(group.h_feed_rate, *v);
  if (const ordered_json* v = at("v_feed_rate")) number(group.v_feed_rate, *v);
  if (const ordered_json* v = at("depth_of_cut")) number(group.depth_of_cut, *v);
  if (const ordered_json* v = at("stepover")) number(group.stepover, *v);
  if (const ordered_json* v = at("rpm")) {
    if (v->is_null()) {
      group.rpm.reset();
    } else {
      const std::int64_t whole = value_as_integer(*v);
      // The range is checked before the narrowing cast. A value of 3000000000 is above the 32-bit
      // maximum of 2147483647, so it is stored as 0, not as none.
      const bool fits = whole >= std::numeric_limits<std::int32_t>::min() &&
                        whole <= std::numeric_limits<std::int32_t>::max();
      group.rpm = fits ? static_cast<std::int32_t>(whole) : 0;
    }
  }
  if (const ordered_json* v = at("direction")) text(group.direction, *v);
  if (const ordered_json* v = at("coolant")) text(group.coolant, *v);
  if (const ordered_json* v = at("finish_pass")) number(group.finish_pass, *v);
  if (const ordered_json* v = at("spring_pass")) flag(group.spring_pass, *v);
  if (const ordered_json* v = at("clear_shoulders")) flag(group.clear_shoulders, *v);
  // These two flags have no cleared state here: null goes through `value_as_flag` like other
  // values.
  if (const ordered_json* v = at("expanded")) group.expanded = value_as_flag(*v);
  if (const ordered_json* v = at("auto_optimize")) group.auto_optimize = value_as_flag(*v);
  if (const ordered_json* v = at("entry_strategy")) {
    if (v->is_null()) {
      group.entry_strategy.reset();
    } else {
      KOLVO_TRY(EntryStrategyDto read, decode_entry_strategy_payload(*v));
      group.entry_strategy = std::move(read);
    }
  }
  if (const ordered_json* v = at("lead_type")) text(group.lead_type, *v);
  if (const ordered_json* v = at("lead_radius")) number(group.lead_radius, *v);
  if (const ordered_json* v = at("lead_length")) number(group.lead_length, *v);
  if (const ordered_json* v = at("lead_overlap")) number(group.lead_overlap, *v);
  return {};
}

}  // namespace

// A group is held twice under one id: its settings in `groups` and its place and name as a node in
// `operations`. Events that create or delete a group must therefore change both lists.
ReduceResult apply_group_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload) {
  if (type == "group.created") {
    // Both records are decoded before either list is touched, so a malformed group cannot leave a
    // node without its settings.
    KOLVO_TRY(OperationDto node, decode_operation_payload(find_payload_member(payload, "node")));
    KOLVO_TRY(GroupDto group, named(read_group_dto(or_null(find_payload_member(payload, "group"))), "GroupDto"));
    state.groups.push_back(std::move(group));
    insert_operation(state.operations, std::move(node));
  } else if (type == "group.renamed") {
    KOLVO_TRY(std::string name, required_text(payload, "name"));
    KOLVO_TRY(std::string id, required_text(payload, "group_id"));
    // The name is kept on the node in the operation list, so `groups` is not touched.
    for (OperationDto& operation : state.operations)
      if (operation.id == id) operation.name = name;
  } else if (type == "group.deleted") {
    KOLVO_TRY(std::string id, required_text(payload, "group_id"));
    const std::vector<std::string> detached = value_to_text_list(find_payload_member(payload, "detached_operation_ids"));
    std::erase_if(state.groups, [&](const GroupDto& g) { return g.id == id; });
    std::erase_if(state.operations, [&](const OperationDto& o) { return o.id == id; });
    // The set holds views into `detached`, which must outlive it. Detached operations lose only
    // their parent link; they keep their place in the list.
    const std::unordered_set<std::string_view> loose(detached.begin(), detached.end());
    for (OperationDto& operation : state.operations)
      if (loose.contains(operation.id)) operation.parent_group_id.reset();
  } else if (type == "group.properties.changed") {
    KOLVO_TRY(std::string id, required_text(payload, "group_id"));
    const ordered_json properties = or_null(find_payload_member(payload, "properties"));
    // Properties that are missing or not an object patch nothing, but `resolved` is still applied
    // afterwards.
    if (properties.is_object())
      for (GroupDto& group : state.groups)
        if (group.id == id) KOLVO_TRY_STATUS(patch_group(group, properties));
    KOLVO_TRY_STATUS(apply_resolved_properties(state.operations, find_payload_member(payload, "resolved")));
  } else {
    return Reduced::NotHandled;
  }
  return Reduced::Applied;
}

}  // namespace kolvo::cam_client
