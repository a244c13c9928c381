/*
 * Filters a definition's parts down to the names to build by passing each through the same gate.
 * parts_to_build collects wall and shelf names once, walks the definition's parts and then the
 * leftover wall sides, and consider appends the accepted names to one shared list. With parts base
 * and front, wall positions front, an empty text, side and side, and no false condition, the
 * result is base, front, side.
 */
#include "product/builders/cut_list_parts.h"

#include <algorithm>

#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace {

bool holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The parts the "shelves" joints name under `shelf` and `bar` (texts only).
std::vector<std::string> shelf_parts(const definition::Definition& definition) {
  std::vector<std::string> names;
  for (const auto& [joint_name, joint] : definition.joints) {
    // The joint's own name is compared, not its key in the map, so several joints can each add
    // shelf parts.
    if (joint.name != "shelves") continue;
    for (std::string_view key : {"shelf", "bar"}) {
      const definition::TomlValue* value = joint.arg(key);
      if (value != nullptr && value->is_string()) names.push_back(value->as_string());
    }
  }
  return names;
}

struct WallNames {
  std::vector<std::string> all;      // every side's part, in definition order
  std::vector<std::string> present;  // the parts standing now, in position order
};

Result<WallNames> wall_names(definition::EvalScope& scope) {
  WallNames names;
  const definition::Definition& definition = scope.definition();
  // Without walls both lists stay empty, so no name counts as an absent side.
  if (!definition.walls) return names;
  for (const definition::WallSide& side : definition.walls->sides) names.all.push_back(side.part);
  KOLVO_TRY(std::vector<std::string> positions, scope.wall_sides());
  for (std::string& part : positions) {
    if (!part.empty()) names.present.push_back(std::move(part));
  }
  return names;
}

// Steps 2 to 4 of a name: absent wall side, already listed, condition.
Status consider(definition::EvalScope& scope, const std::string& name, const WallNames& walls, std::vector<std::string>& out) {
  // Leaving before the condition matters: a `cut` that would fail to evaluate cannot stop the list
  // while its wall is absent.
  if (holds(walls.all, name) && !holds(walls.present, name)) return ok();
  if (holds(out, name)) return ok();
  KOLVO_TRY(bool included, part_is_included(scope, name));
  if (included) out.push_back(name);
  return ok();
}

}  // namespace

PartIndex part_defs_index_of(const definition::OrderedMap<definition::PartDef>& parts, std::string_view name) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].first == name) return {true, i};
  }
  // The index is 0 here as well, so callers must test `found` before using it.
  return {};
}

Result<bool> part_is_included(definition::EvalScope& scope, std::string_view part) {
  if (scope.kept_parts() && !holds(*scope.kept_parts(), part)) return false;
  const definition::PartDef* def = scope.definition().parts.find(part);
  if (def == nullptr) return true;
  return definition::eval_condition(scope, def->cut);
}

Result<std::vector<std::string>> parts_to_build(definition::EvalScope& scope) {
  const definition::Definition& definition = scope.definition();
  KOLVO_TRY(WallNames walls, wall_names(scope));
  const std::vector<std::string> shelves = shelf_parts(definition);
  std::vector<std::string> side_parts;
  for (const std::string& side : walls.present) {
    // A side with a part definition is left to the loop over definitions, which places it in
    // definition order.
    if (!part_defs_index_of(definition.parts, side).found && !holds(side_parts, side)) side_parts.push_back(side);
  }

  std::vector<std::string> names;
  for (const auto& [name, def] : definition.parts) {
    if (holds(shelves, name)) continue;
    KOLVO_TRY_STATUS(consider(scope, name, walls, names));
  }
  for (const std::string& side : side_parts) KOLVO_TRY_STATUS(consider(scope, side, walls, names));
  return names;
}

}  // namespace kolvo::product
