/*
 * Finds parts, their sections and their entries by plain scans and lookups, handing out pointers
 * into the definition rather than copies.
 */
#include "definition/expr/part_sections.h"

#include "definition/builder_kinds.h"

namespace kolvo::definition {

const PartDef* part_def(const Definition& definition, std::string_view name) {
  return definition.parts.find(name);
}

std::vector<KindSection> kind_sections(const PartDef& part) {
  std::vector<KindSection> sections;
  // The order is fixed: plate, builder kinds, openings, holes. The pointers reach into part, so
  // changing its openings or holes can leave them dangling.
  if (part.plate) sections.push_back({"plate", &*part.plate});
  for (const BuilderKind* kind : builder_kinds_by_index()) {
    const std::optional<TomlTable>& section = part.*kind->member;
    if (section) sections.push_back({kind->name, &*section});
  }
  for (const TomlTable& opening : part.openings) sections.push_back({"opening", &opening});
  for (const TomlTable& hole : part.holes) sections.push_back({"hole", &hole});
  return sections;
}

std::set<std::string, std::less<>> part_and_side_names(const Definition& definition) {
  std::set<std::string, std::less<>> names;
  for (const auto& [name, part] : definition.parts) names.insert(name);
  if (definition.walls) {
    // A side may name a part that has no entry of its own; the set drops repeats.
    for (const WallSide& side : definition.walls->sides) names.insert(side.part);
  }
  return names;
}

const SpecTable* find_feature_or_mark(const PartDef& part, std::string_view text) {
  for (const std::vector<SpecTable>* entries : {&part.features, &part.marks}) {
    for (const SpecTable& entry : *entries) {
      // An entry with an id can't be found by its kind, so giving one an id hides it from lookups
      // by kind.
      if (entry.id ? *entry.id == text : entry.name == text) return &entry;
    }
  }
  return nullptr;
}

const TomlValue* table_entry(const TomlTable& table, std::string_view key) {
  for (const TomlEntry& entry : table) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

}  // namespace kolvo::definition
