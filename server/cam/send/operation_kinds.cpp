/*
 * Turns a panel layer, or an on-the-line engrave, into a NewOperation record by choosing its type,
 * filling a JSON object with properties and attaching a path selector. layer_operation and
 * build_engrave_operation assemble the records from the property helpers, which also work on their
 * own. The JSON keeps insertion order, so laser overrides and beam compensation follow the members
 * set for the kind. No state is held between calls, and borrowed names and group ids are copied
 * into the record.
 */
#include "server/cam/send/operation_kinds.h"

#include <cmath>
#include <cstdint>

#include "base/saturate.h"

namespace kolvo::server {
namespace {

using cam_client::ordered_json;

std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

std::string dots_as_hyphens(std::string_view key) {
  std::string out(key);
  for (char& c : out)
    if (c == '.') c = '-';
  return out;
}

}  // namespace

// JSON has no number for NaN or infinity. A depth of 0 arrives here from pass_depth as NaN, since
// 0 / ceil(0) is 0 / 0.
ordered_json finite_number(double value) { return std::isfinite(value) ? ordered_json(value) : ordered_json(nullptr); }

// A depth of 18 at 5 per pass gives 18 / 5 = 3.6, rounded up to 4 passes of 4.5 each.
double pass_depth(double depth, double depth_per_pass) { return depth / std::ceil(depth / depth_per_pass); }

ordered_json contour_properties(double depth, double depth_per_pass, std::string_view side, bool laser) {
  ordered_json out = ordered_json::object();
  out["endDepth"] = finite_number(-depth);
  out["side"] = std::string(side);
  if (!laser) {
    out["depthOfCut"] = finite_number(pass_depth(depth, depth_per_pass));
    out["descent"] = "STEPPED";
    // The match is exact, so a layer without a side, passed in as an empty string, gets no
    // springPass.
    if (side == "OUTSIDE") out["springPass"] = false;
  }
  return out;
}

ordered_json kind_properties(std::string_view kind, bool laser, double fill_depth, double engrave_depth) {
  ordered_json out = ordered_json::object();
  const bool fill = kind == "pocket" || kind == "vcarve";
  // The early return keeps endDepth off laser fills; a laser engrave falls through and still gets
  // its depth below.
  if (laser && fill) {
    out["hatchAngle"] = 0.0;
    return out;
  }
  out["endDepth"] = finite_number(-(fill ? fill_depth : engrave_depth));
  if (kind == "vcarve") out["flatBottom"] = true;
  if (kind == "pocket") add_inside_out_clearing(out);
  return out;
}

void add_laser_properties(ordered_json& properties, const api_model::LaserOverride& laser_override) {
  // Widening to 64 bits first lets the product pass the 32-bit range before saturating_narrow
  // clamps it; 85 percent becomes 850.
  if (laser_override.power_percent)
    properties["power"] = saturating_narrow<std::int32_t>(static_cast<std::int64_t>(*laser_override.power_percent) * 10);
  if (laser_override.speed_mm) properties["hFeedRate"] = finite_number(*laser_override.speed_mm);
}

void add_inside_out_clearing(ordered_json& properties) { properties["clearingOrder"] = "INSIDE_OUT"; }

ordered_json depth_properties(double depth, double depth_per_pass) {
  ordered_json out = ordered_json::object();
  out["endDepth"] = finite_number(-depth);
  out["depthOfCut"] = finite_number(pass_depth(depth, depth_per_pass));
  return out;
}

cam_client::PathSelectorDto panel_selector(cam_client::TextMap include_tags) {
  cam_client::PathSelectorDto selector;
  selector.include_tags = std::move(include_tags);
  selector.part_name_include = "panel";
  return selector;
}

NewOperation layer_operation(const PanelLayer& layer, const OperationOwner& owner, const SendSettings& settings,
                             bool laser, const api_model::LaserOverride& laser_override) {
  NewOperation op;
  const bool contour = layer.kind == "contour";
  ordered_json properties =
      contour ? contour_properties(settings.cut_depth, settings.depth_per_pass, layer.side.value_or(""), laser)
              : kind_properties(layer.kind, laser, settings.fill_depth, settings.engrave_depth);
  // A kind that no branch matches is sent as it stands, on a laser too.
  if (contour)
    op.type = laser ? "laser_contour" : "contour";
  else if (laser && (layer.kind == "pocket" || layer.kind == "vcarve"))
    op.type = "laser_fill";
  else if (laser && layer.kind == "engrave")
    op.type = "laser_engrave";
  else
    op.type = layer.kind;
  if (laser) add_laser_properties(properties, laser_override);
  if (op.type == "laser_fill") properties["beamCompensation"] = settings.fill_beam_compensation;

  SelectorSpec wanted;
  // The class word follows the layer's name, not its kind: a contour layer under another name
  // selects engrave paths.
  wanted.class_word = layer.name == "Cut" ? "cut" : "engrave";
  wanted.token = layer.class_token;
  wanted.owner_key = owner.key;
  wanted.excluded = owner.excluded;
  wanted.block = owner.block;
  op.selector = panel_selector(selector_tags(wanted));

  op.name = layer.name + "-" + layer.class_token;
  // An empty block leaves no mark in the name, though the selector above still receives it.
  if (owner.block && !owner.block->empty()) op.name += "-" + std::string(*owner.block);
  // Only the name gets hyphens; the selector keeps the key's dots. Key 2.1 ends the name in 2-1.
  op.name += "-" + dots_as_hyphens(owner.key);
  op.parent_group_id = owned(owner.parent_group_id);
  op.tool_preset_id = layer.tool_preset_id;
  op.properties = std::move(properties);
  op.enabled = true;
  return op;
}

NewOperation build_engrave_operation(std::string_view name,
                                     const std::pair<std::string_view, std::string_view>& class_words,
                                     std::string_view tool_preset_id,
                                     const std::optional<std::string_view>& parent_group_id, bool laser,
                                     const api_model::LaserOverride& laser_override, double depth) {
  NewOperation op;
  // The fill depth of 0.0 is not read, because "engrave" is not a fill kind.
  ordered_json properties = kind_properties("engrave", laser, 0.0, depth);
  if (laser) add_laser_properties(properties, laser_override);
  op.type = laser ? "laser_engrave" : "engrave";
  op.name = std::string(name);
  op.parent_group_id = owned(parent_group_id);
  op.tool_preset_id = std::string(tool_preset_id);
  op.properties = std::move(properties);
  op.enabled = true;
  op.selector = panel_selector({{"class", "/.*\\b" + regex_literal(class_words.first) + "\\b.*\\b" +
                                              regex_literal(class_words.second) + "\\b.*/"}});
  return op;
}

}  // namespace kolvo::server
