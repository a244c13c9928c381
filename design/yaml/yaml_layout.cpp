/*
 * Turns two loosely typed inputs into document values: a YAML layout list into hand-placed piece
 * poses, and a TOML value into a value tree. The layout reader checks each entry as it goes and
 * the set of pieces at the end, so a caller gets a complete layout or an error. The TOML
 * conversion calls itself for nested values and has no error result.
 */
#include "design/yaml/yaml_layout.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/numeric.h"
#include "document/value_tree_text.h"
#include "design/store/layout_pieces.h"
#include "design/yaml/yaml_placement.h"

namespace kolvo::design::yaml {
namespace {

// Halves up (-0.5 gives 0), clamped to 32 bits, NaN 0.
std::int32_t rounded(double value) { return saturating_cast<std::int32_t>(std::floor(value + 0.5)); }

}  // namespace

Result<std::vector<document::PiecePose>> read_manual_layout(const document::ValueTree* layout) {
  std::vector<document::PiecePose> placements;
  if (layout == nullptr) return placements;
  const auto* list = std::get_if<document::ValueTree::List>(&layout->value);
  if (list == nullptr) return fail("\"layout\" must be a YAML list");
  for (const document::ValueTree& element : *list) {
    const auto* map = std::get_if<document::ValueTree::Map>(&element.value);
    if (map == nullptr) return fail("a layout placement must be a YAML mapping");
    document::PiecePose pose;
    // Rounding comes before the sign test: -0.5 becomes board 0 and passes, -0.6 becomes -1 and
    // fails. A missing or non-numeric board reads as 0.
    const std::int32_t board = rounded(number_of(*map, "board"));
    if (board < 0) return fail("a layout placement's board must not be negative");
    // The sign test must stay ahead of this cast, which would turn -1 into 4294967295.
    pose.board = static_cast<std::uint32_t>(board);
    if (const document::ValueTree* piece = map->find("piece")) pose.piece = document::to_text(*piece);
    pose.x = number_of(*map, "x");
    pose.y = number_of(*map, "y");
    const std::int32_t rotation = rounded(number_of(*map, "rotation"));
    // A C++ remainder keeps the dividend's sign, so -90 stays -90 here and becomes 270 below,
    // while 450 becomes 90. The error quotes the rounded angle before this reduction.
    std::int32_t reduced = rotation % 360;
    if (reduced < 0) reduced += 360;
    if (reduced % 90 != 0) return fail("rotationDeg must be a multiple of 90, got " + std::to_string(rotation));
    pose.rotation = reduced;
    placements.push_back(std::move(pose));
  }
  // Runs after the loop because a repeated piece shows only across the whole list.
  KOLVO_TRY_STATUS(store::check_pieces_placed_once(placements));
  return placements;
}

document::ValueTree doc_value_from_toml(const definition::TomlValue& value) {
  using Kind = definition::TomlValue::Kind;
  switch (value.kind()) {
    case Kind::String:
      return document::ValueTree::text(value.as_string());
    case Kind::Integer:
      return document::ValueTree::integer(value.as_integer());
    case Kind::Float:
      return document::ValueTree::real(value.as_float());
    case Kind::Boolean:
      return document::ValueTree::boolean(value.as_boolean());
    case Kind::Datetime:
      return document::ValueTree::text(value.datetime_text());
    case Kind::Array: {
      document::ValueTree::List elements;
      elements.reserve(value.as_array().size());
      for (const definition::TomlValue& element : value.as_array()) elements.push_back(doc_value_from_toml(element));
      return document::ValueTree::list(std::move(elements));
    }
    case Kind::Table: {
      document::ValueTree::Map entries;
      for (const definition::TomlEntry& entry : value.as_table())
        entries.insert_or_assign(entry.key, doc_value_from_toml(entry.value));
      return document::ValueTree::map(std::move(entries));
    }
  }
  // Reached only for a kind with no case above; gives a null tree.
  return document::ValueTree();
}

}  // namespace kolvo::design::yaml
