// Contours that leave holding tabs (short bridges of uncut material broken by
// hand after machining), so a part or slug cut through does not come loose.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cam_client/records/path.h"
#include "server/cam/send/operation_kinds.h"

namespace kolvo::server {

// The tab height of a cut d mm deep: d up to 1 mm, else the smaller of d − 1 and 3.
double tab_height(double cut_depth);

// The inside contour of the part's automatic-tab slugs (class "holdtabs-auto"
// and the size word when given), named
// "Cut-contour_inside-autotab-{key with . as -}[-{size word}]"; automatic
// tabs (count 1) when tabs are enabled.
NewOperation auto_tab_contour(std::string_view part_key, const std::optional<std::string_view>& parent_group_id,
                              const SendSettings& settings, bool laser, const std::optional<std::string_view>& size_word);

// One contour of one path, named "cut-{path id}", the path by its edge
// reference rather than by pattern; tabs as given.
NewOperation path_contour(const cam_client::PathRefDto& path, std::string_view side, const SendSettings& settings,
                          const std::optional<std::string_view>& parent_group_id, bool laser,
                          std::optional<cam_client::TabsSpecDto> tabs);

// What per-path contours share: the CAM part, the settings, the machine.
struct PathContourContext {
  std::string_view part_id;
  const SendSettings& settings;
  bool laser = false;
  // One contour per path, in order, appended to `out`; each with its manual
  // tabs when tabs are enabled and it has marks, else without tabs.
  void path_contours(std::vector<NewOperation>& out, const std::vector<cam_client::PathDto>& paths,
                     std::string_view side, const std::optional<std::string_view>& parent_group_id) const;
};

// Manual tabs at the path's marks: each word of its class that begins with
// "tabcam@", read after its first "=" as "{x},{y}" (z 0), in word order;
// none when no word gives a position.
std::optional<cam_client::TabsSpecDto> manual_tabs(const std::map<std::string, std::string>& attributes,
                                                   double tab_size, double cut_depth);

// Two decimal numbers separated by exactly one ",", no white space.
std::optional<std::pair<double, double>> parse_xy(std::string_view text);

}  // namespace kolvo::server
