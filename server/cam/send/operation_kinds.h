// The operations the CAM export creates from a panel's layers: each layer
// kind's `type` and `properties` on a router and on a laser, the layer and
// on-the-line engrave operations. Depths are sent negated, split into the
// fewest equal passes none deeper than the depth per pass; laser power is
// percent × 10 (the GRBL S value). Only records are built here; the caller
// queues them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "api_model/cam_settings.h"
#include "cam_client/records/operation.h"
#include "server/cam/send/project_writer.h"
#include "server/cam/send/records.h"
#include "server/cam/send/selector.h"

namespace kolvo::server {

// Whose paths a layer operation takes; everything is borrowed.
struct OperationOwner {
  std::string_view key;  // "board" or a part key
  std::span<const std::string> excluded;
  std::optional<std::string_view> block;
  std::optional<std::string_view> parent_group_id;
};

// A number, or null when it is not finite.
cam_client::ordered_json finite_number(double value);
// The depth of one pass: depth ÷ ceil(depth ÷ depth per pass) (null for a depth of 0).
double pass_depth(double depth, double depth_per_pass);

// endDepth −depth, side; off a laser also depthOfCut, descent "STEPPED" and,
// for the side exactly "OUTSIDE", springPass false.
cam_client::ordered_json contour_properties(double depth, double depth_per_pass, std::string_view side, bool laser);
// A laser pocket or vcarve: hatchAngle 0 only. Otherwise endDepth −(fill
// depth for pocket and vcarve, else engrave depth), then flatBottom true for
// vcarve, clearingOrder "INSIDE_OUT" for pocket.
cam_client::ordered_json kind_properties(std::string_view kind, bool laser, double fill_depth, double engrave_depth);
// power (percent × 10, saturating) when set, then hFeedRate when set.
void add_laser_properties(cam_client::ordered_json& properties, const api_model::LaserOverride& laser_override);
void add_inside_out_clearing(cam_client::ordered_json& properties);
// endDepth −depth, then depthOfCut.
cam_client::ordered_json depth_properties(double depth, double depth_per_pass);

// The selector of the panel's imported part over the given tag map.
cam_client::PathSelectorDto panel_selector(cam_client::TextMap include_tags);

// One layer's operation for one owner: type and properties by the layer's
// kind and the machine, the layer's paths of that owner by pattern, the name
// "{layer}-{class}[-{block}]-{key with . as -}".
NewOperation layer_operation(const PanelLayer& layer, const OperationOwner& owner, const SendSettings& settings,
                             bool laser, const api_model::LaserOverride& laser_override);

// An on-the-line engrave of the paths whose class holds the first word and,
// after it, the second: `engrave` (`laser_engrave` on a laser, with the
// override's members), endDepth −depth.
NewOperation build_engrave_operation(std::string_view name,
                                     const std::pair<std::string_view, std::string_view>& class_words,
                                     std::string_view tool_preset_id,
                                     const std::optional<std::string_view>& parent_group_id, bool laser,
                                     const api_model::LaserOverride& laser_override, double depth);

}  // namespace kolvo::server
