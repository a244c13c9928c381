// Lookups over a definition's parts that the derived-value hub and the
// builders share.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definition/definition.h"

namespace kolvo::definition {

// Exact name.
const PartDef* part_def(const Definition& definition, std::string_view name);

// The table is owned by the PartDef.
struct KindSection {
  std::string_view kind;
  const TomlTable* table;
};

// Present ones only: plate, the builder kinds by index (builder_kinds.h), one
// "opening" per opening and one "hole" per hole. Valid while the PartDef lives.
std::vector<KindSection> kind_sections(const PartDef& part);

// With the part of every walls side entry, sorted.
std::set<std::string, std::less<>> part_and_side_names(const Definition& definition);

// The first feature, then mark, whose id is `text`; an entry without an id is
// matched by its kind instead. Null when none matches.
const SpecTable* find_feature_or_mark(const PartDef& part, std::string_view text);

const TomlValue* table_entry(const TomlTable& table, std::string_view key);

}  // namespace kolvo::definition
