// Random edits of a CAM project in the stand-in's model, as a user of the
// application makes them: parts, paths, path groups, operations, groups,
// setup and saves, each one the model can make in its present state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cam_client/testing/stand_in/model.h"

namespace kolvo::cam_client::testing {

// Draws random edits and applies them to the model it is handed. edit() picks a kind of edit by
// number and try_edit() either makes it or returns nothing when the model lacks what it needs, in
// which case another kind is drawn. Choices all come from one generator, so within one build the
// same seed on models in the same states gives the same edits; adding, removing or moving a draw
// changes everything after it.
class EditScript {
 public:
  using json = nlohmann::ordered_json;

  explicit EditScript(std::uint32_t seed) : random_(seed) {}

  // One edit the model can make in its current state, and its event.
  ModelEvent edit(ProjectModel& model) {
    // Set anew on each call, so one script may serve several models. The helpers below read the
    // model through this pointer, which is null before the first edit, so they may run only from
    // here.
    model_ = &model;
    // The loop ends even on an empty model, because some kinds need nothing to be there, such as
    // importing a part or changing the setup. The draw gives 0 to 28, and 28 lands in the default
    // branch; a new case needs a larger count here as well, or it would take the place of the
    // default or never be drawn.
    for (;;)
      if (std::optional<ModelEvent> event = try_edit(pick(29))) return *event;
  }

 private:
  // The bounds are inclusive, so pick(4) gives 0 to 3. The count must not be 0: the unsigned
  // subtraction would wrap to the largest value.
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  bool coin() { return pick(2) == 1; }
  // One counter serves all prefixes and never goes back, so a name is not given out twice by one
  // script, even after its owner was deleted: part-1, path-2, path-3, op-4.
  std::string fresh(const char* prefix) { return prefix + std::to_string(++counter_); }

  // An empty list gives nothing and uses no draw; try_edit() takes that as "this kind cannot be
  // made now".
  std::optional<std::string> any(const std::vector<std::string>& ids) {
    if (ids.empty()) return std::nullopt;
    return ids[pick(ids.size())];
  }

  // Here an empty result is a valid answer, the top level, and not a failure as in any(). With no
  // groups the coin is not tossed; otherwise about half the results are the top level.
  std::optional<std::string> any_group_or_top() {
    std::vector<std::string> groups = model_->operation_ids(true);
    if (groups.empty() || coin()) return std::nullopt;
    return groups[pick(groups.size())];
  }

  // The candidates are drawn before the kind is looked at, whether it uses them or not. A path or
  // path group is drawn from the chosen part, so when either is set, part is set too, and the
  // cases below rely on that when they read *part after checking only the path.
  std::optional<ModelEvent> try_edit(std::size_t kind) {
    const std::optional<std::string> part = any(model_->part_ids());
    const std::optional<std::string> path = part ? any(model_->path_ids(*part)) : std::nullopt;
    const std::optional<std::string> path_group = part ? any(model_->top_path_group_ids(*part)) : std::nullopt;
    const std::optional<std::string> operation = any(model_->operation_ids(false));
    const std::optional<std::string> group = any(model_->operation_ids(true));
    switch (kind) {
      case 0: {
        const std::string id = fresh("part-");
        json paths = json::array();
        json ids = json::array();
        // Zero to three paths. Each id goes both into the part's "path_ids" and into its path, so
        // the two lists agree. n counts down, so three paths get lengths 37.5, 25 and 12.5.
        for (std::size_t n = pick(4); n > 0; --n) {
          const std::string path_id = fresh("path-");
          ids.push_back(path_id);
          paths.push_back(json{{"id", path_id}, {"closed", coin()}, {"length", 12.5 * static_cast<double>(n)}});
        }
        return model_->import_part(
            json{{"id", id}, {"name", "Part " + id}, {"path_ids", ids}, {"path_groups", json::array()}, {"width", 100.0}},
            paths);
      }
      // The event is wrapped in std::optional because the two branches of the conditional need a
      // common type with std::nullopt.
      case 1: return part ? std::optional(model_->delete_part(*part)) : std::nullopt;
      case 2:
        if (!part) return std::nullopt;
        return model_->set_part_modifier(
            *part, json{{"type", "transform"}, {"label", "L"}, {"enabled", true}, {"scale", 0.5 * static_cast<double>(pick(5))}});
      case 3: return path ? std::optional(model_->rename_path(*part, *path, fresh("name-"))) : std::nullopt;
      case 4:
        if (!path) return std::nullopt;
        return model_->set_path_modifier(*part, *path, json{{"style", "CORNER"}, {"diameter", 6.0}, {"cut_side", "OUTSIDE"}});
      case 5: {
        if (!path) return std::nullopt;
        std::vector<std::pair<std::string, std::string>> paths{{*part, *path}};
        // The second path comes from the same part and may be the first one again, as it must be
        // when the part has a single path, so the batch can name one path twice.
        if (std::optional<std::string> other = any(model_->path_ids(*part))) paths.emplace_back(*part, *other);
        return model_->set_path_modifiers(paths, json{{"style", "LONG_WALL"}, {"diameter", 3.175}});
      }
      case 6: {
        if (!part) return std::nullopt;
        json ids = json::array();
        // A part without paths gets an empty group.
        if (path) ids.push_back(*path);
        return model_->create_path_group(*part, json{{"id", fresh("pg-")}, {"name", "group"}, {"path_ids", ids}});
      }
      case 7: return path_group ? std::optional(model_->rename_path_group(*part, *path_group, fresh("pg name "))) : std::nullopt;
      case 8: return path_group ? std::optional(model_->delete_path_group(*part, *path_group)) : std::nullopt;
      case 9:
        if (!path_group) return std::nullopt;
        // The group takes every path of its part, whatever it held before.
        return model_->set_path_group_paths(*part, *path_group, model_->path_ids(*part));
      case 10: {
        json created{{"id", fresh("op-")}, {"type", "profile"}, {"name", "Profile"}, {"enabled", true},
                     {"effective_enabled", true}, {"properties", json{{"depth", 3.0}}}};
        // The key is left out for an operation at the top level, not set to null.
        if (std::optional<std::string> parent = any_group_or_top()) created["parent_group_id"] = *parent;
        return model_->create_operation(std::move(created));
      }
      case 11: return operation ? std::optional(model_->duplicate_operation(*operation, fresh("op-"))) : std::nullopt;
      case 12: return operation ? std::optional(model_->delete_operation(*operation)) : std::nullopt;
      case 13: return operation ? std::optional(model_->rename_operation(*operation, fresh("op name "))) : std::nullopt;
      // The target may be the top level or the group the operation is already in.
      case 14: return operation ? std::optional(model_->move_operation(*operation, any_group_or_top())) : std::nullopt;
      case 15: {
        const std::optional<std::string> parent = any_group_or_top();
        // reorder() is given exactly the children the parent has now, only in another order. The
        // shuffle draws from the same generator as the other choices.
        std::vector<std::string> order = model_->children_of(parent);
        std::shuffle(order.begin(), order.end(), random_);
        return model_->reorder(parent, order);
      }
      case 16: return operation ? std::optional(model_->set_enabled(*operation, coin())) : std::nullopt;
      case 17:
        if (!operation) return std::nullopt;
        return model_->set_tool_preset(*operation, coin() ? std::optional(fresh("tp-")) : std::nullopt,
                                      json{{"feed", static_cast<double>(pick(2000))}, {"rpm", 18000}});
      case 18:
        if (!operation) return std::nullopt;
        return model_->set_entry_point(*operation, coin() ? std::optional(json{{"x", 1.5}, {"y", 2.0}, {"z", -1.0}})
                                                         : std::nullopt);
      case 19:
        if (!operation) return std::nullopt;
        return model_->set_tabs(*operation, coin() ? std::optional(json{{"mode", "auto"}, {"count", 4}, {"width", 6.0}})
                                                  : std::nullopt);
      case 20:
        if (!operation) return std::nullopt;
        // The fresh note makes every such change a real one, even when the number drawn equals the
        // value already stored.
        return model_->change_properties(*operation, json{{coin() ? "depth" : "stepdown", static_cast<double>(pick(9))},
                                                         {"note", fresh("n")}});
      case 21: {
        if (!operation) return std::nullopt;
        std::vector<std::pair<std::string, json>> changes{{*operation, json{{"pass", static_cast<double>(pick(5))}}}};
        // This may pick the first operation again; the two entries then set different keys, "pass"
        // and "finish", on one operation.
        if (std::optional<std::string> other = any(model_->operation_ids(false)))
          changes.emplace_back(*other, json{{"finish", coin()}});
        return model_->change_many_properties(changes);
      }
      case 22: return model_->create_group(fresh("grp-"), "Group", any_group_or_top());
      case 23: return group ? std::optional(model_->rename_group(*group, fresh("grp name "))) : std::nullopt;
      case 24: {
        // The group drawn above may lie inside another, so this case draws its own from the groups
        // at the top level and gives up when there are none.
        const std::optional<std::string> top = any(top_level_groups());
        return top ? std::optional(model_->delete_group(*top)) : std::nullopt;
      }
      case 25:
        if (!group) return std::nullopt;
        // Numbers are sent both as integers and as fractions, and "coolant" may be an explicit
        // null, which is a value given and not a missing key. The feed rate runs from 0 to 999.75
        // in quarters, which a double holds exactly.
        return model_->change_group_properties(
            *group, json{{"rpm", static_cast<int>(pick(24000))}, {"h_feed_rate", 0.25 * static_cast<double>(pick(4000))},
                         {"expanded", coin()}, {"coolant", coin() ? json("mist") : json(nullptr)}});
      case 26:
        return model_->change_setup(json{{"name", fresh("Project ")},
                                        {"machine_id", coin() ? json("m1") : json(nullptr)},
                                        {"stock", json{{"x", 600.0}, {"y", 400.0}, {"z", 18.0}}},
                                        {"clearance", 0.5 * static_cast<double>(pick(20))},
                                        {"notes", coin() ? json("n") : json(nullptr)}});
      // The flag and the path are drawn independently, so a path can come with either value of the
      // flag, and so can no path.
      case 27: return model_->set_persistence(coin(), coin() ? std::optional(fresh("/work/p")) : std::nullopt);
      default: {
        std::optional<std::string> parent = any_group_or_top();
        // The top level is a valid parent elsewhere, but this case reverses the children of a
        // group only, so it gives up and lets edit() draw again.
        if (!parent) return std::nullopt;
        std::vector<std::string> order = model_->children_of(parent);
        std::reverse(order.begin(), order.end());
        return model_->reorder(parent, order);
      }
    }
  }

  // The children of the top level are operations and groups mixed; those also listed among the
  // group ids are kept, in the order they stand in.
  std::vector<std::string> top_level_groups() {
    std::vector<std::string> top;
    for (const std::string& id : model_->children_of(std::nullopt)) {
      std::vector<std::string> groups = model_->operation_ids(true);
      if (std::find(groups.begin(), groups.end(), id) != groups.end()) top.push_back(id);
    }
    return top;
  }

  std::mt19937 random_;
  ProjectModel* model_ = nullptr;
  int counter_ = 0;
};

}  // namespace kolvo::cam_client::testing
