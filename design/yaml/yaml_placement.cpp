/*
 * Reads placements, lists of mappings and mounts out of a YAML item row. Mounts go through the
 * list reader first, which keeps the usable mappings, and each mapping then goes through the
 * placement reader. Problems in the list or in a mount's placement are recorded in the shared
 * report and reading goes on, while the placement reader itself returns an error and leaves its
 * handling to the caller.
 */
#include "design/yaml/yaml_placement.h"

#include <string>
#include <utility>

#include "base/unicode.h"
#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"

namespace kolvo::design::yaml {

// Absent and non-numeric values both give 0, so a caller that must tell them from a written 0 has
// to look in the map itself.
double number_of(const document::ValueTree::Map& map, std::string_view key) {
  const document::ValueTree* value = map.find(key);
  if (value == nullptr) return 0.0;
  if (const auto* integer = std::get_if<std::int64_t>(&value->value)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value->value)) return *real;
  return 0.0;
}

Result<document::Placement> read_yaml_placement(const document::ValueTree::Map& map) {
  const document::ValueTree* spot_value = map.find("placement");
  // Without this key the margin, anchor and offsets are not even looked at, so a bad anchor goes
  // unreported.
  if (spot_value == nullptr) return document::Placement{};
  const std::string spot_text = document::to_text(*spot_value);
  // The parser does not trim, so it is done here; the untrimmed text is kept for the error.
  const std::optional<document::PlacementSpot> spot = document::parse_placement(unicode::trim_white_space(spot_text));
  if (!spot) return fail("unknown placement: " + spot_text);
  document::Placement placement;
  placement.spot = spot;
  placement.placement_margin = number_of(map, "placementMargin");
  if (const document::ValueTree* anchor_value = map.find("anchor")) {
    const std::string anchor_text = document::to_text(*anchor_value);
    const std::optional<document::Anchor> anchor = document::parse_anchor_point(unicode::trim_white_space(anchor_text));
    if (!anchor) return fail("unknown anchor: " + anchor_text);
    placement.anchor = *anchor;
  }
  placement.offset_x = number_of(map, "offsetX");
  placement.offset_y = number_of(map, "offsetY");
  return placement;
}

std::vector<document::ValueTree::Map> read_mapping_list(const document::ValueTree* value, MappingListNames names,
                                              std::uint32_t item, OpenReport& report) {
  std::vector<document::ValueTree::Map> maps;
  if (value == nullptr) return maps;
  const auto* list = std::get_if<document::ValueTree::List>(&value->value);
  if (list == nullptr) {
    // The whole value is wrapped under the list's key, so the report holds what was written.
    report.keep_unreadable(IssueKind::MALFORMED_ROW, item, names.list_key, "not a list",
                           wrap_in_map(std::string(names.list_key), *value));
    return maps;
  }
  for (const document::ValueTree& element : *list) {
    if (std::optional<document::ValueTree::Map> map = params_from_map(element)) {
      maps.push_back(std::move(*map));
      continue;
    }
    // One bad element is set aside and the rest still count: a mapping, a 5 and a mapping give two
    // maps and one finding.
    report.keep_unreadable(IssueKind::MALFORMED_ROW, item, names.element_name, document::to_text(element) + " is not a mapping",
                           wrap_in_map(std::string(names.element_name), element));
  }
  return maps;
}

std::vector<document::Mount> read_mounts(const document::ValueTree::Map& row, std::uint32_t item, OpenReport& report) {
  std::vector<document::Mount> mounts;
  for (const document::ValueTree::Map& map : read_mapping_list(row.find("mounts"), {"mounts", "mount"}, item, report)) {
    document::Mount mount;
    if (const document::ValueTree* part = map.find("part")) mount.part = document::to_text(*part);
    Result<document::Placement> placement = read_yaml_placement(map);
    if (placement) {
      mount.placement = *placement;
    } else {
      // The mount keeps its blank placement, which makes the x and y read below absolute. The map
      // is copied into the report, not moved, because those reads still need it.
      report.keep_unreadable(IssueKind::INVALID_MOUNT, item, mount.part,
                             placement.error().message + "; placed at its saved x/y instead",
                             wrap_in_map("mount", document::ValueTree::map(map)));
    }
    mount.x = number_of(map, "x");
    mount.y = number_of(map, "y");
    mount.diameter = number_of(map, "diameter");
    mount.length = number_of(map, "length");
    mount.angle = number_of(map, "angle");
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

}  // namespace kolvo::design::yaml
