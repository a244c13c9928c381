#include "design/yaml/yaml_placement.h"

#include <string>
#include <utility>

#include "base/unicode.h"
#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"

namespace kolvo::design::yaml {

double number_of(const ValueTree::Map& map, std::string_view key) {
  const ValueTree* value = map.find(key);
  if (value == nullptr) return 0.0;
  if (const auto* integer = std::get_if<std::int64_t>(&value->value)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value->value)) return *real;
  return 0.0;
}

Result<Placement> read_yaml_placement(const ValueTree::Map& map) {
  const ValueTree* spot_value = map.find("placement");
  if (spot_value == nullptr) return Placement{};
  const std::string spot_text = to_text(*spot_value);
  const std::optional<PlacementSpot> spot = parse_placement(unicode::trim_white_space(spot_text));
  if (!spot) return fail("unknown placement: " + spot_text);
  Placement placement;
  placement.spot = spot;
  placement.placement_margin = number_of(map, "placementMargin");
  if (const ValueTree* anchor_value = map.find("anchor")) {
    const std::string anchor_text = to_text(*anchor_value);
    const std::optional<Anchor> anchor = parse_anchor_point(unicode::trim_white_space(anchor_text));
    if (!anchor) return fail("unknown anchor: " + anchor_text);
    placement.anchor = *anchor;
  }
  placement.offset_x = number_of(map, "offsetX");
  placement.offset_y = number_of(map, "offsetY");
  return placement;
}

std::vector<ValueTree::Map> read_mapping_list(const ValueTree* value, MappingListNames names,
                                              std::uint32_t item, OpenReport& report) {
  std::vector<ValueTree::Map> maps;
  if (value == nullptr) return maps;
  const auto* list = std::get_if<ValueTree::List>(&value->value);
  if (list == nullptr) {
    report.keep_unreadable(IssueKind::MALFORMED_ROW, item, names.list_key, "not a list",
                           wrap_in_map(std::string(names.list_key), *value));
    return maps;
  }
  for (const ValueTree& element : *list) {
    if (std::optional<ValueTree::Map> map = params_from_map(element)) {
      maps.push_back(std::move(*map));
      continue;
    }
    report.keep_unreadable(IssueKind::MALFORMED_ROW, item, names.element_name, to_text(element) + " is not a mapping",
                           wrap_in_map(std::string(names.element_name), element));
  }
  return maps;
}

std::vector<Mount> read_mounts(const ValueTree::Map& row, std::uint32_t item, OpenReport& report) {
  std::vector<Mount> mounts;
  for (const ValueTree::Map& map : read_mapping_list(row.find("mounts"), {"mounts", "mount"}, item, report)) {
    Mount mount;
    if (const ValueTree* part = map.find("part")) mount.part = to_text(*part);
    Result<Placement> placement = read_yaml_placement(map);
    if (placement) {
      mount.placement = *placement;
    } else {
      report.keep_unreadable(IssueKind::INVALID_MOUNT, item, mount.part,
                             placement.error().message + "; placed at its saved x/y instead",
                             wrap_in_map("mount", ValueTree::map(map)));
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
