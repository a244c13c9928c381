/*
 * Applies changes to the JSON state of one project and returns for each the event that reports it.
 * A changing method edits `state_` in place and then ends in `announce`, which raises the
 * revision, rebuilds the groups' child lists and wraps the data. "operations" is a flat list in
 * tree order, where a group's node is followed directly by everything under it; "groups" holds a
 * second record for each group under the same id. The methods that insert or reorder find a
 * subtree by that layout. No lock is taken here, so calls on one model must not overlap.
 */
#include "cam_client/testing/stand_in/model.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace kolvo::cam_client::testing {

namespace {

using json = nlohmann::ordered_json;

// A missing "parent_group_id" and a null one both mean the top level: new nodes may lack the
// member, while moved and detached ones hold null.
std::optional<std::string> parent_of(const json& operation) {
  // Looked up with `find`, because `operator[]` on a const object requires the key to be there.
  auto found = operation.find("parent_group_id");
  if (found == operation.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

// An entry of "operations" counts as a group when "groups" has a record with its id; its own
// "type" is not consulted.
bool is_group_node(const json& state, const std::string& id) {
  for (const json& group : state["groups"])
    if (group["id"] == id) return true;
  return false;
}

}  // namespace

ProjectModel::ProjectModel(json state) : state_(std::move(state)) {
  // Lists that are absent become empty arrays here, since the const readers index them without a
  // test.
  for (const char* list : {"parts", "groups", "operations"})
    if (!state_.contains(list)) state_[list] = json::array();
  if (!state_.contains("revision")) state_["revision"] = 0;
  // Replaces any "child_ids" that came with the state, so they agree with the operations from the
  // start.
  refresh_children();
}

std::int64_t ProjectModel::revision() const { return state_["revision"].get<std::int64_t>(); }

// The last step of each change: it has to run after the edit, because the child lists are rebuilt
// from the operations as they then stand. One call is one revision, however many items changed: at
// revision 4 the event carries 5. That holds also when an edit found nothing to change, such as
// deleting a part that isn't there.
ModelEvent ProjectModel::announce(std::string type, json data) {
  const std::int64_t next = revision() + 1;
  state_["revision"] = next;
  refresh_children();
  return ModelEvent{std::move(type), next, std::move(data)};
}

// The pointer leads into the array itself, so writes through it change the state. It is good only
// until a part is added or removed; null when no part has the id.
json* ProjectModel::part(const std::string& part_id) {
  for (json& held : state_["parts"])
    if (held["id"] == part_id) return &held;
  return nullptr;
}

// Finds the nodes of groups too, as they stand in the same list; `rename_group` relies on that.
// The pointer lasts until the list next grows or shrinks.
json* ProjectModel::operation(const std::string& operation_id) {
  for (json& held : state_["operations"])
    if (held["id"] == operation_id) return &held;
  return nullptr;
}

// One past the last entry under the node at `node`: the entries that follow
// it while each names the node or an entry already found under it.
std::size_t ProjectModel::subtree_end(std::size_t node) const {
  const json& operations = state_["operations"];
  // With g, a (in g), h (in g), x (in h), c (top level), the walk from g collects g, a, h and x
  // and stops at c, giving 4. From a, which has nothing under it, it stops at once and gives 2.
  std::set<std::string> under{operations[node]["id"].get<std::string>()};
  std::size_t at = node + 1;
  for (; at < operations.size(); ++at) {
    std::optional<std::string> parent = parent_of(operations[at]);
    // The first entry from outside ends the walk, so a descendant that stood further down would
    // not be counted. Insertions must keep each subtree in one piece for this reason.
    if (!parent || !under.contains(*parent)) break;
    under.insert(operations[at]["id"].get<std::string>());
  }
  return at;
}

// The operation must not be in the list yet. It becomes the last child of its parent: for g, a (in
// g), c a new entry in g goes to index 2, between a and c.
void ProjectModel::insert_at_subtree_end(json operation) {
  json& operations = state_["operations"];
  std::optional<std::string> parent = parent_of(operation);
  // The end of the list serves an operation at the top level, and also one whose parent isn't
  // found.
  std::size_t at = operations.size();
  if (parent)
    for (std::size_t i = 0; i < operations.size(); ++i)
      if (operations[i]["id"] == *parent) {
        at = subtree_end(i);
        break;
      }
  operations.insert(operations.begin() + static_cast<std::ptrdiff_t>(at), std::move(operation));
}

// Builds each list anew from the operations, so "child_ids" can't drift from "parent_group_id" and
// follows the list's order. Only direct children are named; a nested group appears by its own id
// in its parent's list. An operation without a parent equals no group's id.
void ProjectModel::refresh_children() {
  for (json& group : state_["groups"]) {
    json children = json::array();
    for (const json& operation : state_["operations"])
      if (parent_of(operation) == group["id"].get<std::string>()) children.push_back(operation["id"]);
    group["child_ids"] = std::move(children);
  }
}

ModelEvent ProjectModel::import_part(json part_record, json paths) {
  // The state keeps the paths inside the part, while the event carries part and paths side by
  // side, so the record is copied before they are added.
  json held = part_record;
  held["paths"] = paths;
  state_["parts"].push_back(std::move(held));
  return announce("part.imported", json{{"part", std::move(part_record)}, {"paths", std::move(paths)}});
}

ModelEvent ProjectModel::delete_part(const std::string& part_id) {
  json& parts = state_["parts"];
  // Erasing moves the next part to index `i`, so the index advances only when nothing was erased.
  for (std::size_t i = 0; i < parts.size();)
    if (parts[i]["id"] == part_id)
      parts.erase(i);
    else
      ++i;
  return announce("part.deleted", json{{"part_id", part_id}});
}

ModelEvent ProjectModel::set_part_modifier(const std::string& part_id, json modifier) {
  json* held = part(part_id);
  (*held)["modifier"] = std::move(modifier);
  // A copy, so that "paths" is taken out of the event's record and stays in the state. The event
  // then has the same shape as that of an import.
  json record = *held;
  json paths = record["paths"];
  record.erase("paths");
  return announce("part.modifiers.changed", json{{"part", std::move(record)}, {"paths", std::move(paths)}});
}

ModelEvent ProjectModel::rename_path(const std::string& part_id, const std::string& path_id, const std::string& name) {
  for (json& path : (*part(part_id))["paths"])
    if (path["id"] == path_id) path["name"] = name;
  return announce("path.renamed", json{{"part_id", part_id}, {"path_id", path_id}, {"name", name}});
}

ModelEvent ProjectModel::set_path_modifier(const std::string& part_id, const std::string& path_id, json modifier) {
  // Takes the whole path as it is after the change, and stays null when no path has the id.
  json changed;
  for (json& path : (*part(part_id))["paths"])
    if (path["id"] == path_id) {
      path["modifier"] = modifier;
      changed = path;
    }
  return announce("path.modifier.changed", json{{"part_id", part_id}, {"path", std::move(changed)}});
}

ModelEvent ProjectModel::set_path_modifiers(const std::vector<std::pair<std::string, std::string>>& paths,
                                            json modifier) {
  // All the paths share one event and one revision. Each change holds the full path after the
  // edit, in the order of the argument. Every part named must exist, unlike in
  // `set_each_path_modifier`, which passes over unknown ones.
  json changes = json::array();
  for (const auto& [part_id, path_id] : paths)
    for (json& path : (*part(part_id))["paths"])
      if (path["id"] == path_id) {
        path["modifier"] = modifier;
        changes.push_back(json{{"part_id", part_id}, {"path", path}});
      }
  return announce("paths.modifiers.changed", json{{"changes", std::move(changes)}});
}

ModelEvent ProjectModel::set_each_path_modifier(const std::vector<PathModifierEntry>& entries) {
  json changes = json::array();
  for (const PathModifierEntry& entry : entries) {
    json* held = part(entry.part_id);
    // An entry for an unknown part is left out of the changes, and the remaining entries still
    // apply. If none applies, the event goes out with an empty list.
    if (held == nullptr) continue;
    for (json& path : (*held)["paths"])
      if (path["id"] == entry.path_id) {
        path["modifier"] = entry.modifier;
        changes.push_back(json{{"part_id", entry.part_id}, {"path", path}});
      }
  }
  return announce("paths.modifiers.changed", json{{"changes", std::move(changes)}});
}

// A part without "path_groups" gets the list with its first group: `push_back` on the null that
// `operator[]` inserts turns it into an array.
ModelEvent ProjectModel::create_path_group(const std::string& part_id, json group) {
  (*part(part_id))["path_groups"].push_back(group);
  return announce("path_group.created", json{{"part_id", part_id}, {"group", std::move(group)}});
}

ModelEvent ProjectModel::rename_path_group(const std::string& part_id, const std::string& group_id,
                                           const std::string& name) {
  for (json& group : (*part(part_id))["path_groups"])
    if (group["id"] == group_id) group["name"] = name;
  return announce("path_group.renamed", json{{"group_id", group_id}, {"name", name}, {"part_id", part_id}});
}

ModelEvent ProjectModel::delete_path_group(const std::string& part_id, const std::string& group_id) {
  json& groups = (*part(part_id))["path_groups"];
  for (std::size_t i = 0; i < groups.size();)
    if (groups[i]["id"] == group_id)
      groups.erase(i);
    else
      ++i;
  return announce("path_group.deleted", json{{"group_id", group_id}, {"part_id", part_id}});
}

// The given ids replace the group's former list as a whole; nothing is merged.
ModelEvent ProjectModel::set_path_group_paths(const std::string& part_id, const std::string& group_id,
                                              std::vector<std::string> path_ids) {
  for (json& group : (*part(part_id))["path_groups"])
    if (group["id"] == group_id) group["path_ids"] = path_ids;
  return announce("path_group.changed", json{{"group_id", group_id}, {"path_ids", path_ids}, {"part_id", part_id}});
}

ModelEvent ProjectModel::create_operation(json created) {
  // Inserts a copy, since the event below takes the original.
  insert_at_subtree_end(created);
  return announce("operation.created", json{{"operation", std::move(created)}});
}

ModelEvent ProjectModel::duplicate_operation(const std::string& operation_id, const std::string& new_id) {
  // Copied by value and not held as a pointer, because the insertion may move the entries of the
  // list in memory.
  json copy = *operation(operation_id);
  copy["id"] = new_id;
  copy["name"] = copy["name"].get<std::string>() + " copy";
  // The copy keeps its "parent_group_id", so it lands at the end of the same group and not beside
  // the original. Only this one entry is copied.
  insert_at_subtree_end(copy);
  return announce("operation.duplicated", json{{"operation", std::move(copy)}});
}

ModelEvent ProjectModel::delete_operation(const std::string& operation_id) {
  json& operations = state_["operations"];
  for (std::size_t i = 0; i < operations.size();)
    if (operations[i]["id"] == operation_id)
      operations.erase(i);
    else
      ++i;
  return announce("operation.deleted", json{{"operation_id", operation_id}});
}

ModelEvent ProjectModel::rename_operation(const std::string& operation_id, const std::string& name) {
  (*operation(operation_id))["name"] = name;
  return announce("operation.renamed", json{{"operation_id", operation_id}, {"name", name}});
}

ModelEvent ProjectModel::move_operation(const std::string& operation_id, const std::optional<std::string>& group_id) {
  json& operations = state_["operations"];
  // The entry is taken out before its new place is sought, so its old position can't affect the
  // search. Moving a to the top level in g, a (in g), b leaves g, b and then gives g, b, a.
  json moved;
  for (std::size_t i = 0; i < operations.size(); ++i)
    if (operations[i]["id"] == operation_id) {
      moved = operations[i];
      operations.erase(i);
      break;
    }
  moved["parent_group_id"] = group_id ? json(*group_id) : json(nullptr);
  insert_at_subtree_end(std::move(moved));
  return announce("operation.group.changed",
                  json{{"operation_id", operation_id}, {"parent_group_id", group_id ? json(*group_id) : json(nullptr)}});
}

ModelEvent ProjectModel::reorder(const std::optional<std::string>& group_id, const std::vector<std::string>& order) {
  json& operations = state_["operations"];
  // Without a group the range is the whole list, and the children are the top-level entries.
  std::size_t begin = 0;
  std::size_t end = operations.size();
  if (group_id)
    for (std::size_t i = 0; i < operations.size(); ++i)
      if (operations[i]["id"] == *group_id) {
        // The range starts after the group's own node, which keeps its place.
        begin = i + 1;
        end = subtree_end(i);
        break;
      }
  // The range splits into one block per child: the child and its subtree.
  std::map<std::string, std::vector<json>> blocks;
  // For g, a, h, x (in h), b with the range 1 to 5, the blocks are a, h with x, and b. The order
  // b, h, a then gives g, b, h, x, a: x travels with h although the order doesn't name it.
  // `subtree_end` returns at least `at` + 1, so the loop always moves forward.
  for (std::size_t at = begin; at < end;) {
    const std::size_t stop = subtree_end(at);
    std::vector<json>& block = blocks[operations[at]["id"].get<std::string>()];
    for (std::size_t i = at; i < stop; ++i) block.push_back(operations[i]);
    at = stop;
  }
  json reordered = json::array();
  for (std::size_t i = 0; i < begin; ++i) reordered.push_back(operations[i]);
  // `order` must name each child exactly once: only blocks it names are written back, and their
  // entries are moved out on first use.
  for (const std::string& id : order)
    for (json& entry : blocks[id]) reordered.push_back(std::move(entry));
  for (std::size_t i = end; i < operations.size(); ++i) reordered.push_back(operations[i]);
  // Replaced only now, as the loops above still read the old list.
  operations = std::move(reordered);
  json data{{"order", order}};
  // For the top level the event has no "group_id" at all, not a null one.
  if (group_id) data["group_id"] = *group_id;
  return announce("operation_order.changed", std::move(data));
}

ModelEvent ProjectModel::set_enabled(const std::string& operation_id, bool enabled) {
  json* held = operation(operation_id);
  (*held)["enabled"] = enabled;
  (*held)["effective_enabled"] = enabled;
  // "effective_enabled" is an object in the event, keyed by operation id with this operation as
  // its one entry, while the state holds a plain bool.
  return announce("operation.enabled.changed", json{{"operation_id", operation_id},
                                                    {"enabled", enabled},
                                                    {"effective_enabled", json{{operation_id, enabled}}}});
}

ModelEvent ProjectModel::set_tool_preset(const std::string& operation_id, const std::optional<std::string>& preset,
                                         json resolved) {
  json* held = operation(operation_id);
  (*held)["tool_preset_id"] = preset ? json(*preset) : json(nullptr);
  (*held)["resolved"] = resolved;
  // The event reads the preset back from the state, so both hold the same id or null. `held` is
  // still good, as no operation was added or removed since.
  return announce("operation.tool_preset.changed",
                  json{{"operation_id", operation_id}, {"tool_preset_id", (*held)["tool_preset_id"]}, {"resolved", resolved}});
}

// No point is stored and reported as an explicit null, which clears an earlier one.
ModelEvent ProjectModel::set_entry_point(const std::string& operation_id, const std::optional<json>& point) {
  (*operation(operation_id))["entry_point"] = point ? *point : json(nullptr);
  return announce("operation.entry_point.changed",
                  json{{"operation_id", operation_id}, {"entry_point", point ? *point : json(nullptr)}});
}

ModelEvent ProjectModel::set_tabs(const std::string& operation_id, const std::optional<json>& tabs) {
  (*operation(operation_id))["tabs"] = tabs ? *tabs : json(nullptr);
  return announce("operation.tabs.changed", json{{"operation_id", operation_id}, {"tabs", tabs ? *tabs : json(nullptr)}});
}

ModelEvent ProjectModel::set_entry_strategy(const std::string& operation_id, json strategy) {
  (*operation(operation_id))["op_entry_strategy"] = strategy;
  return announce("operation.entry_strategy.changed",
                  json{{"operation_id", operation_id}, {"op_entry_strategy", std::move(strategy)}});
}

ModelEvent ProjectModel::change_properties(const std::string& operation_id, json properties) {
  json& held = (*operation(operation_id))["properties"];
  // Merges by key: {"a":1,"b":2} changed with {"b":3} becomes {"a":1,"b":3}, and the event carries
  // only "b". A nested value is replaced whole, and a null is stored and does not remove the key.
  for (const auto& [key, value] : properties.items()) held[key] = value;
  return announce("operation.properties.changed",
                  json{{"operation_id", operation_id}, {"properties", std::move(properties)}});
}

// All the changes share one event and one revision. They apply in order, so for an operation named
// twice the later value of a key stays, while the event lists both changes.
ModelEvent ProjectModel::change_many_properties(const std::vector<std::pair<std::string, json>>& changes) {
  json list = json::array();
  for (const auto& [operation_id, properties] : changes) {
    json& held = (*operation(operation_id))["properties"];
    for (const auto& [key, value] : properties.items()) held[key] = value;
    list.push_back(json{{"operation_id", operation_id}, {"properties", properties}});
  }
  return announce("operations.properties.changed", json{{"changes", std::move(list)}});
}

ModelEvent ProjectModel::create_group(const std::string& group_id, const std::string& name,
                                      const std::optional<std::string>& parent_id, const json& properties) {
  // A group gets two records with one id: this node, which holds its name, place and parent among
  // the operations, and the record in "groups" with its properties and children.
  json node{{"id", group_id}, {"type", "group"}, {"name", name}, {"enabled", true}, {"effective_enabled", true}};
  if (parent_id) node["parent_group_id"] = *parent_id;
  json group{{"id", group_id}, {"type", "group"}, {"child_ids", json::array()}};
  // The properties can't override the id, the type or the child list, which the model sets itself.
  for (const auto& [key, value] : properties.items())
    if (key != "id" && key != "type" && key != "child_ids") group[key] = value;
  state_["groups"].push_back(group);
  // After the insertion `announce` rebuilds the child lists, so the parent group names the new
  // one. The event's copy of the group has empty "child_ids", which is right for a group just
  // made.
  insert_at_subtree_end(node);
  return announce("group.created", json{{"node", std::move(node)}, {"group", std::move(group)}});
}

// The name is changed on the group's node among the operations; its record in "groups" is left as
// it is.
ModelEvent ProjectModel::rename_group(const std::string& group_id, const std::string& name) {
  (*operation(group_id))["name"] = name;
  return announce("group.renamed", json{{"group_id", group_id}, {"name", name}});
}

ModelEvent ProjectModel::delete_group(const std::string& group_id) {
  json& groups = state_["groups"];
  for (std::size_t i = 0; i < groups.size();)
    if (groups[i]["id"] == group_id)
      groups.erase(i);
    else
      ++i;
  json& operations = state_["operations"];
  // Collects the direct children, which stay in the list and move to the top level. For g, a (in
  // g), h (in g), x (in h) the result is a, h, x with a and h detached; x keeps h as its parent.
  json detached = json::array();
  for (std::size_t i = 0; i < operations.size();) {
    if (operations[i]["id"] == group_id) {
      operations.erase(i);
      continue;
    }
    if (parent_of(operations[i]) == group_id) {
      operations[i]["parent_group_id"] = nullptr;
      detached.push_back(operations[i]["id"]);
    }
    ++i;
  }
  return announce("group.deleted", json{{"group_id", group_id}, {"detached_operation_ids", std::move(detached)}});
}

ModelEvent ProjectModel::change_group_properties(const std::string& group_id, json properties) {
  // Merges by key into the group's record. A "child_ids" among the properties doesn't last, since
  // `announce` rebuilds that list.
  for (json& group : state_["groups"])
    if (group["id"] == group_id)
      for (const auto& [key, value] : properties.items()) group[key] = value;
  return announce("group.properties.changed", json{{"group_id", group_id}, {"properties", std::move(properties)}});
}

ModelEvent ProjectModel::change_setup(json members) {
  // The members go to the top level of the state, each replacing the value held under its key; the
  // event carries just these members.
  for (const auto& [key, value] : members.items()) state_[key] = value;
  return announce("project.setup.changed", std::move(members));
}

ModelEvent ProjectModel::set_persistence(bool dirty, const std::optional<std::string>& path) {
  state_["dirty"] = dirty;
  // A project without a path holds null here, and the event repeats the stored value.
  state_["path"] = path ? json(*path) : json(nullptr);
  return announce("project.persistence.changed", json{{"dirty", dirty}, {"path", state_["path"]}});
}

std::vector<std::string> ProjectModel::part_ids() const {
  std::vector<std::string> ids;
  for (const json& held : state_["parts"]) ids.push_back(held["id"].get<std::string>());
  return ids;
}

std::vector<std::string> ProjectModel::path_ids(const std::string& part_id) const {
  std::vector<std::string> ids;
  for (const json& held : state_["parts"])
    if (held["id"] == part_id)
      for (const json& path : held["paths"]) ids.push_back(path["id"].get<std::string>());
  return ids;
}

std::vector<std::string> ProjectModel::top_path_group_ids(const std::string& part_id) const {
  std::vector<std::string> ids;
  // "path_groups" may be missing until a part's first group is made, so it is tested before the
  // const access.
  for (const json& held : state_["parts"])
    if (held["id"] == part_id && held.contains("path_groups"))
      for (const json& group : held["path_groups"]) ids.push_back(group["id"].get<std::string>());
  return ids;
}

std::vector<std::string> ProjectModel::operation_ids(bool groups) const {
  std::vector<std::string> ids;
  for (const json& held : state_["operations"]) {
    const std::string id = held["id"].get<std::string>();
    // True selects the nodes of groups and false the other operations, both in list order and at
    // any depth.
    if (is_group_node(state_, id) == groups) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> ProjectModel::children_of(const std::optional<std::string>& group_id) const {
  std::vector<std::string> ids;
  // Two empty optionals compare equal, so calling with no group lists the entries of the top
  // level. Otherwise only direct children match, in list order.
  for (const json& held : state_["operations"])
    if (parent_of(held) == group_id) ids.push_back(held["id"].get<std::string>());
  return ids;
}

}  // namespace kolvo::cam_client::testing
