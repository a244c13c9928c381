// The stand-in CAM application's model of one project: its whole state as
// the application answers GET /projects/{id}, and the edits a user makes in
// the application, each changing the state and giving the event the
// application announces at the next revision. Written from what the
// application does (a tree of groups kept in depth-first order, subtrees
// moving whole), not from the client's reducers, so that the two check each
// other. The edits assume ids that exist where they name one; every list is
// kept in tree order and every group's child ids current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::cam_client::testing {

struct ModelEvent {
  std::string type;
  std::int64_t revision = 0;
  nlohmann::ordered_json data;
};

class ProjectModel {
 public:
  using json = nlohmann::ordered_json;

  // A state as GET /projects/{id} answers it; "parts", "groups" and
  // "operations" are added when missing.
  explicit ProjectModel(json state);

  const json& state() const { return state_; }
  std::int64_t revision() const;

  // Parts and paths.
  ModelEvent import_part(json part, json paths);
  ModelEvent delete_part(const std::string& part_id);
  ModelEvent set_part_modifier(const std::string& part_id, json modifier);
  ModelEvent rename_path(const std::string& part_id, const std::string& path_id, const std::string& name);
  ModelEvent set_path_modifier(const std::string& part_id, const std::string& path_id, json modifier);
  // Several paths at once, as (part id, path id) with one modifier each.
  ModelEvent set_path_modifiers(const std::vector<std::pair<std::string, std::string>>& paths, json modifier);
  // Each (part id, path id) with a modifier of its own (null clears it), as
  // the path-modifier write sets them; announced together.
  struct PathModifierEntry {
    std::string part_id;
    std::string path_id;
    json modifier;
  };
  ModelEvent set_each_path_modifier(const std::vector<PathModifierEntry>& entries);
  ModelEvent create_path_group(const std::string& part_id, json group);
  ModelEvent rename_path_group(const std::string& part_id, const std::string& group_id, const std::string& name);
  ModelEvent delete_path_group(const std::string& part_id, const std::string& group_id);
  ModelEvent set_path_group_paths(const std::string& part_id, const std::string& group_id,
                                  std::vector<std::string> path_ids);

  // Operations: created at the end of their group's subtree.
  ModelEvent create_operation(json operation);
  ModelEvent duplicate_operation(const std::string& operation_id, const std::string& new_id);
  ModelEvent delete_operation(const std::string& operation_id);  // an operation that is no group
  ModelEvent rename_operation(const std::string& operation_id, const std::string& name);
  // An operation that is no group moves to the end of another group (none: the top level).
  ModelEvent move_operation(const std::string& operation_id, const std::optional<std::string>& group_id);
  // The children of a group (none: the top level) in a new order, subtrees whole.
  ModelEvent reorder(const std::optional<std::string>& group_id, const std::vector<std::string>& order);
  ModelEvent set_enabled(const std::string& operation_id, bool enabled);
  ModelEvent set_tool_preset(const std::string& operation_id, const std::optional<std::string>& preset, json resolved);
  ModelEvent set_entry_point(const std::string& operation_id, const std::optional<json>& point);
  // The operation's own entry strategy (`op_entry_strategy`).
  ModelEvent set_entry_strategy(const std::string& operation_id, json strategy);
  ModelEvent set_tabs(const std::string& operation_id, const std::optional<json>& tabs);
  ModelEvent change_properties(const std::string& operation_id, json properties);
  // One properties change per operation, announced together.
  ModelEvent change_many_properties(const std::vector<std::pair<std::string, json>>& changes);

  // Groups: a node in the operations and a record in the groups (its
  // settings, such as "auto_optimize" and "tool_preset_id", from `properties`).
  ModelEvent create_group(const std::string& group_id, const std::string& name,
                          const std::optional<std::string>& parent_id, const json& properties = json::object());
  ModelEvent rename_group(const std::string& group_id, const std::string& name);
  // A top-level group; its children move to the top level in place.
  ModelEvent delete_group(const std::string& group_id);
  ModelEvent change_group_properties(const std::string& group_id, json properties);

  // The setup members of the project record, and its saved state.
  ModelEvent change_setup(json members);
  ModelEvent set_persistence(bool dirty, const std::optional<std::string>& path);

  // Lookups for edit scripts.
  std::vector<std::string> part_ids() const;
  std::vector<std::string> path_ids(const std::string& part_id) const;
  std::vector<std::string> top_path_group_ids(const std::string& part_id) const;
  std::vector<std::string> operation_ids(bool groups) const;  // groups: group nodes only, else the rest
  // The ids of the direct children of a group (none: the top level).
  std::vector<std::string> children_of(const std::optional<std::string>& group_id) const;

 private:
  ModelEvent announce(std::string type, json data);
  json* part(const std::string& part_id);
  json* operation(const std::string& operation_id);
  std::size_t subtree_end(std::size_t node) const;
  void insert_at_subtree_end(json operation);
  void refresh_children();

  json state_;
};

}  // namespace kolvo::cam_client::testing
