/*
 * Lookups over a definition for code that resolves names: parts by name, the sections that give a
 * part its kind, and features, marks or table keys inside them. Apart from the set of names,
 * results point into the definition passed in, so they hold only while it lives and is not
 * changed.
 */
#include "product/expr/part_sections.h"

namespace kolvo::product {

const PartDef* part_def(const Definition& definition, std::string_view name) {
  return definition.parts.find(name);
}

// Sections come in the order of this list, not in the order they were written. Openings and holes
// follow, one entry each, so a kind can repeat: a plate with two holes gives plate, hole, hole.
std::vector<KindSection> kind_sections(const PartDef& part) {
  const std::pair<std::string_view, const std::optional<TomlTable>*> fixed[] = {
      {"plate", &part.plate},
      {"qr_plate", &part.qr_plate},
      {"skadis_panel", &part.skadis_panel},
      {"upright_fob", &part.upright_fob},
      {"tile", &part.tile},
      {"frustum", &part.frustum},
      {"pocket_stand", &part.pocket_stand},
      {"cabinet", &part.cabinet},
      {"pumpkin_stem", &part.pumpkin_stem},
      {"tray", &part.tray},
      {"divider_tray", &part.divider_tray},
      {"divider", &part.divider},
      {"stackable_bin", &part.stackable_bin},
      {"bin_clip", &part.bin_clip},
      {"dice_tower", &part.dice_tower},
      {"ur_box", &part.ur_box},
      {"rack_mini", &part.rack_mini},
      {"rack_cantilever", &part.rack_cantilever},
      {"rack_shelf", &part.rack_shelf},
      {"rack_panel", &part.rack_panel},
      {"rack_baffle", &part.rack_baffle},
      {"rack_rail", &part.rack_rail},
      {"rack_manager", &part.rack_manager},
  };
  std::vector<KindSection> sections;
  for (const auto& [kind, section] : fixed) {
    if (*section) sections.push_back({kind, &**section});
  }
  for (const TomlTable& opening : part.openings) sections.push_back({"opening", &opening});
  for (const TomlTable& hole : part.holes) sections.push_back({"hole", &hole});
  return sections;
}

// A wall side may name a part that has no entry in parts, so both sources are gathered; the set
// drops names found in both. std::less<> allows lookup by string_view without building a string.
std::set<std::string, std::less<>> part_and_side_names(const Definition& definition) {
  std::set<std::string, std::less<>> names;
  for (const auto& [name, part] : definition.parts) names.insert(name);
  if (definition.walls) {
    for (const WallSide& side : definition.walls->sides) names.insert(side.part);
  }
  return names;
}

const SpecTable* find_feature_or_mark(const PartDef& part, std::string_view text) {
  for (const std::vector<SpecTable>* entries : {&part.features, &part.marks}) {
    for (const SpecTable& entry : *entries) {
      // An entry with an id answers to that id alone: vent_slots with id "vents" is found as
      // "vents", not as "vent_slots". Features are searched before marks, and the first match
      // wins.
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

}  // namespace kolvo::product
