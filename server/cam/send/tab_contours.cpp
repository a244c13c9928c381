/*
 * Builds contour operations for the cut tool in two ways. One operation per part selects its slugs
 * by class pattern and, when tabs are enabled, asks for automatic ones; one operation per path
 * names the path by its edge and carries manual tabs read from that path's class marks. Both take
 * their depth, side and laser properties from one helper and their tab height from one formula, so
 * they cut alike.
 */
#include "server/cam/send/tab_contours.h"

#include <algorithm>

#include "server/cam/nested/class_tokens.h"

namespace kolvo::server {
namespace {

// The operation keeps its own string, since it may be queued longer than the viewed text lives.
std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

cam_client::ordered_json cut_contour_properties(const SendSettings& settings, std::string_view side, bool laser) {
  cam_client::ordered_json properties = contour_properties(settings.cut_depth, settings.depth_per_pass, side, laser);
  if (laser) add_laser_properties(properties, settings.cut_laser);
  return properties;
}

}  // namespace

// A 3.5 mm cut gives 2.5 and a 6.5 mm cut the cap of 3; at 1 mm the subtraction would leave no
// tab, so the whole depth is used.
double tab_height(double cut_depth) { return cut_depth <= 1.0 ? cut_depth : std::min(cut_depth - 1.0, 3.0); }

NewOperation auto_tab_contour(std::string_view part_key, const std::optional<std::string_view>& parent_group_id,
                              const SendSettings& settings, bool laser,
                              const std::optional<std::string_view>& size_word) {
  NewOperation op;
  op.type = laser ? "laser_contour" : "contour";
  SelectorSpec wanted;
  wanted.class_word = "cut";
  wanted.token = "contour_inside";
  wanted.owner_key = part_key;
  wanted.required_first = "holdtabs-auto";
  wanted.required_second = size_word;
  op.selector = panel_selector(selector_tags(wanted));
  op.name = "Cut-contour_inside-autotab-" + std::string(part_key);
  // Runs before the size word is added, so only the key's dots change: "1.2" becomes "1-2".
  std::replace(op.name.begin(), op.name.end(), '.', '-');
  if (size_word) op.name += "-" + std::string(*size_word);
  if (settings.tabs_enabled) {
    cam_client::TabsSpecDto tabs;
    tabs.mode = "auto";
    tabs.count = 1;
    tabs.width = settings.tab_size;
    tabs.height = tab_height(settings.cut_depth);
    op.tabs = std::move(tabs);
  }
  op.parent_group_id = owned(parent_group_id);
  op.tool_preset_id = settings.cut_tool_preset_id;
  op.properties = cut_contour_properties(settings, "INSIDE", laser);
  op.enabled = true;
  return op;
}

NewOperation path_contour(const cam_client::PathRefDto& path, std::string_view side, const SendSettings& settings,
                          const std::optional<std::string_view>& parent_group_id, bool laser,
                          std::optional<cam_client::TabsSpecDto> tabs) {
  NewOperation op;
  op.type = laser ? "laser_contour" : "contour";
  op.name = "cut-" + path.path_id;
  op.parent_group_id = owned(parent_group_id);
  op.tool_preset_id = settings.cut_tool_preset_id;
  op.edge = path;
  op.tabs = std::move(tabs);
  op.properties = cut_contour_properties(settings, side, laser);
  op.enabled = true;
  return op;
}

void PathContourContext::path_contours(std::vector<NewOperation>& out, const std::vector<cam_client::PathDto>& paths,
                                       std::string_view side,
                                       const std::optional<std::string_view>& parent_group_id) const {
  for (const cam_client::PathDto& path : paths) {
    std::optional<cam_client::TabsSpecDto> tabs;
    // Stays unset for a path without usable marks, which is then cut without tabs even though they
    // are enabled.
    if (settings.tabs_enabled) tabs = manual_tabs(path.attributes, settings.tab_size, settings.cut_depth);
    out.push_back(path_contour({std::string(part_id), path.id}, side, settings, parent_group_id, laser, std::move(tabs)));
  }
}

std::optional<cam_client::TabsSpecDto> manual_tabs(const std::map<std::string, std::string>& attributes,
                                                   double tab_size, double cut_depth) {
  const auto class_text = attributes.find("class");
  if (class_text == attributes.end()) return std::nullopt;
  std::vector<cam_client::Vec3> positions;
  std::size_t at = 0;
  while (const auto piece = next_class_token(class_text->second, at)) {
    if (!piece->starts_with("tabcam@")) continue;
    // The first "=" splits the mark, so "tabcam@1:0.5=20,25" leaves "20,25" to parse.
    const std::size_t equals = piece->find('=');
    if (equals == std::string_view::npos) continue;
    // A mark that does not parse is dropped alone; the others still give tabs.
    if (const auto xy = parse_xy(piece->substr(equals + 1))) positions.push_back({xy->first, xy->second, 0.0});
  }
  // Without positions no manual spec is returned, so callers never see one with an empty list.
  if (positions.empty()) return std::nullopt;
  cam_client::TabsSpecDto tabs;
  tabs.mode = "manual";
  tabs.width = tab_size;
  tabs.height = tab_height(cut_depth);
  tabs.positions = std::move(positions);
  return tabs;
}

std::optional<std::pair<double, double>> parse_xy(std::string_view text) {
  const std::size_t comma = text.find(',');
  // A second comma refuses the text, so "1,2,3" is not read as a point.
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
  const std::optional<double> x = parse_decimal(text.substr(0, comma));
  const std::optional<double> y = parse_decimal(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

}  // namespace kolvo::server
