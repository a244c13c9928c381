// Lookups over the parts of a definition that the derived-value hub and the
// builders share: a part by name, its sections in their fixed order, the
// names a dotted name may start with, and a part's features and marks by id.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definition/definition.h"

namespace kolvo::definition {

// The part of that exact name, or null.
const PartDef* part_def(const Definition& definition, std::string_view name);

// One section a part sets: its kind name and its table (owned by the PartDef).
struct KindSection {
  std::string_view kind;
  const TomlTable* table;
};

// The sections a part sets, present ones only, in this fixed order: plate,
// then the builder kinds by their index (builder_kinds.h), then one "opening"
// per opening and one "hole" per hole. Valid while the PartDef lives.
std::vector<KindSection> kind_sections(const PartDef& part);

// Every part name together with the part of every walls side entry, sorted.
std::set<std::string, std::less<>> part_and_side_names(const Definition& definition);

// The first feature, then mark, whose id is `text`; an entry without an id is
// matched by its kind instead. Null when none matches.
const SpecTable* find_feature_or_mark(const PartDef& part, std::string_view text);

// The entry of a TOML table under `key`, or null.
const TomlValue* table_entry(const TomlTable& table, std::string_view key);

}  // namespace kolvo::definition
