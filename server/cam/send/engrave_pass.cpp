/*
 * Plans the engraving of one panel step and, separately, the relief cuts at the corners of its
 * contours. The engrave pass creates groups through the queue, then queues operations that name
 * those groups as parents: board marks directly under "Engrave", part marks under "Centers" in a
 * group per part, and scored outlines under "Edges". Both halves are driven by the class text of
 * the imported paths.
 */
#include "server/cam/send/engrave_pass.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "server/cam/nested/class_tokens.h"
#include "server/cam/send/operation_kinds.h"
#include "server/cam/setup/class_filters.h"
#include "server/cam/setup/token_readers.h"

namespace kolvo::server {
namespace {

namespace cc = cam_client;

// Serves the group's name only, so "p1.a" shows as "p1-a". Paths are still matched by the dotted
// key.
std::string dots_as_hyphens(std::string_view key) {
  std::string out(key);
  std::replace(out.begin(), out.end(), '.', '-');
  return out;
}

// Returns a reference into settings, so settings must outlive its use.
const api_model::LaserOverride& layer_override(const PanelLayer& layer, const SendSettings& settings) {
  return layer.kind == "pocket" || layer.kind == "vcarve" ? settings.fill_laser : settings.engrave_laser;
}

// Queues one operation for each layer and block name found for this owner. A layer with no
// matching block adds nothing.
void queue_owner_layers(OperationQueue& queue, const std::vector<const PanelLayer*>& layers,
                        const std::vector<ClassAndId>& engrave_paths, const std::string& owner,
                        const std::string& parent, const SendSettings& settings, bool laser) {
  for (const PanelLayer* layer : layers) {
    for (const std::string& block : engrave_block_names(engrave_paths, layer->class_token, owner)) {
      OperationOwner who;
      who.key = owner;
      who.block = block;
      who.parent_group_id = parent;
      queue.queued.push_back(layer_operation(*layer, who, settings, laser, layer_override(*layer, settings)));
    }
  }
}

}  // namespace

cc::CamResult<void> queue_engrave_pass(OperationQueue& queue, const std::vector<cc::PathDto>& paths,
                                       const SendSettings& settings, const PanelStep& step, bool laser) {
  if (!settings.engrave_tool_preset_id) return {};
  const std::string& tool = *settings.engrave_tool_preset_id;
  const std::vector<ClassAndId> engrave_paths = paths_with_class_token(paths, "engrave");
  // A back without marks gets no empty "Engrave" group. Other steps go on, since scored outlines
  // may still need it as a parent.
  if (step.step == StepKind::Back && engrave_paths.empty()) return {};
  KOLVO_TRY(const cc::GroupDto engrave, create_operation_group(queue, "Engrave", std::nullopt, false, tool));

  if (!engrave_paths.empty()) {
    std::vector<const PanelLayer*> layers;
    for (const PanelLayer& layer : step.layers)
      if (layer.name == "Engrave") layers.push_back(&layer);
    queue_owner_layers(queue, layers, engrave_paths, "board", engrave.id, settings, laser);

    // The set drops repeated keys and sorts them, so p1.a comes before p2 whatever the order of
    // the paths.
    std::set<std::string> keys;
    for (const PanelLayer* layer : layers)
      for (const ClassAndId& path : engrave_paths)
        if (class_has_token(path.class_text, layer->class_token)) {
          // Board marks were queued above; keeping the key would engrave them twice.
          std::string key = part_key(path);
          if (key != "board") keys.insert(std::move(key));
        }
    if (!keys.empty()) {
      KOLVO_TRY(const cc::GroupDto centers, create_operation_group(queue, "Centers", engrave.id, true, tool));
      for (const std::string& key : keys) {
        KOLVO_TRY(const cc::GroupDto group, create_operation_group(queue, dots_as_hyphens(key), centers.id, true, tool));
        queue_owner_layers(queue, layers, engrave_paths, key, group.id, settings, laser);
      }
    }
  }

  if (step.step != StepKind::Back && settings.score_outlines) {
    KOLVO_TRY(const cc::GroupDto edges, create_operation_group(queue, "Edges", engrave.id, true, tool));
    for (std::string_view side : {"contour_outside", "contour_inside"})
      queue.queued.push_back(build_engrave_operation("score-" + std::string(side), {"cut", side}, tool, edges.id,
                                                     laser, settings.engrave_laser, settings.engrave_depth));
  }
  return {};
}

std::vector<cc::PathModifierUpdate> corner_relief_modifiers(const std::vector<cc::PathDto>& paths, double relief_size,
                                                            const cc::PartDto& part) {
  std::vector<cc::PathModifierUpdate> out;
  for (const cc::PathDto& path : paths) {
    const auto found = path.attributes.find("class");
    const std::string class_text = found == path.attributes.end() ? std::string() : found->second;
    // Inside wins if the class names both sides.
    const bool inside = class_text.find("contour_inside") != std::string::npos;
    if (!class_has_token(class_text, "cut") || (!inside && class_text.find("contour_outside") == std::string::npos))
      continue;
    std::vector<cc::PathModifierDto> reliefs;
    for (const ReliefMarker& marker : relief_markers(class_text)) {
      // Markers of one kind share a modifier: two of one kind and one of another give two
      // modifiers, the first with two corners.
      auto group = std::find_if(reliefs.begin(), reliefs.end(),
                                [&](const cc::PathModifierDto& relief) { return relief.style == marker.kind; });
      if (group == reliefs.end()) {
        cc::PathModifierDto relief;
        relief.style = marker.kind;
        relief.diameter = relief_size;
        relief.cut_side = inside ? cc::CutSide::Inside : cc::CutSide::Outside;
        relief.fillet_ratio = 0.125;
        reliefs.push_back(std::move(relief));
        // push_back may move the vector's elements, so the iterator is taken afresh.
        group = std::prev(reliefs.end());
      }
      group->corner_markers.push_back(cc::Vec3{marker.x, marker.y, 0.0});
    }
    // A contour without markers gets no update at all, not an empty one.
    if (reliefs.empty()) continue;
    out.push_back(cc::PathModifierUpdate{part.id, path.id, std::move(reliefs)});
  }
  return out;
}

}  // namespace kolvo::server
