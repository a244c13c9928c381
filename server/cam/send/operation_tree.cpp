/*
 * Builds the operation tree of a panel's cut step. build_operation_tree sorts the paths into maps
 * keyed by part, settles the part order, creates the groups and hands each part to
 * queue_part_operations, which runs the queue helpers in turn. They read the shared TreeMaps
 * through a PartQueue and append records to queue.queued. Often a map only decides whether an
 * operation is needed and a class selector then picks the paths, so the sorting and the selector
 * words have to agree. A group must exist before operations can carry its id.
 * inside_cutout_waste_areas stands apart and only converts paths.
 */
#include "server/cam/send/operation_tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "server/cam/nested/class_tokens.h"
#include "server/cam/nested/cutting_order.h"
#include "server/cam/nested/nested_shapes.h"
#include "server/cam/send/operation_kinds.h"
#include "server/cam/send/pocket_clear.h"
#include "server/cam/send/selector.h"
#include "server/cam/send/tab_contours.h"
#include "server/cam/setup/class_filters.h"

namespace kolvo::server {
namespace {

namespace cc = cam_client;
using cc::ordered_json;

std::string class_of(const cc::PathDto& path) {
  const auto found = path.attributes.find("class");
  return found == path.attributes.end() ? std::string() : found->second;
}

std::string id_attribute(const cc::PathDto& path) {
  const auto found = path.attributes.find("id");
  return found == path.attributes.end() ? std::string() : found->second;
}

bool has_word(const cc::PathDto& path, std::string_view word) { return class_has_token(class_of(path), word); }

std::string dots_as_hyphens(std::string_view key) {
  std::string out(key);
  std::replace(out.begin(), out.end(), '.', '-');
  return out;
}

// The depth a depth word gives: the text after "depth@", 0 when it does not read.
double depth_value(std::string_view word) {
  constexpr std::string_view kPrefix = "depth@";
  const std::string_view number = word.starts_with(kPrefix) ? word.substr(kPrefix.size()) : std::string_view();
  return parse_decimal(number).value_or(0.0);
}

// The excluded list is borrowed, so it must stay alive until the spec has been turned into tags.
SelectorSpec cut_spec(std::string_view token, std::string_view owner, std::span<const std::string> excluded,
                      std::optional<std::string_view> first, std::optional<std::string_view> second) {
  SelectorSpec wanted;
  wanted.class_word = "cut";
  wanted.token = token;
  wanted.owner_key = owner;
  wanted.excluded = excluded;
  wanted.required_first = first;
  wanted.required_second = second;
  return wanted;
}

cc::PathSelectorDto cut_selector(std::string_view token, std::string_view owner, std::span<const std::string> excluded,
                                 std::optional<std::string_view> first, std::optional<std::string_view> second) {
  return panel_selector(selector_tags(cut_spec(token, owner, excluded, first, second)));
}

bool any_has(const std::vector<cc::PathDto>& paths, std::string_view word) {
  return std::any_of(paths.begin(), paths.end(), [&](const cc::PathDto& path) { return has_word(path, word); });
}

// What the tree builder hands to each part.
struct TreeMaps {
  // A path whose id is in nested_ids goes to nested instead of slug_pockets or full_clears, so it
  // is cut as a contour and not cleared.
  PartPaths plain, automatic, tabbed, slug_pockets, full_clears, nested, outside;
  // Holds the depth words, not the paths. Being a set it merges duplicates: three pockets marked
  // "depth@6" in one part need one operation, whose selector takes all three.
  std::map<std::string, std::set<std::string>> depth_pockets;
  // Pairs of depth word and size word, merged in the same way.
  std::map<std::string, std::set<std::pair<std::string, std::string>>> countersinks;
  // Ids for the whole panel, read from the step's SVG; PartQueue::nested_ids holds only those of
  // one part's nested paths.
  std::set<std::string> nested_ids;
};

const std::vector<cc::PathDto>* paths_of(const PartPaths& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

// One part's queue and what every step of it reads.
struct PartQueue {
  OperationQueue& queue;
  const std::string& key;
  std::string part_name;
  const std::optional<std::string>& interior;
  // The same id as interior, as a view for the helpers that take one. It points into interior's
  // string and is empty when the part has no Interior group.
  std::optional<std::string_view> inner;
  const TreeMaps& maps;
  const std::string& part_id;
  const SendSettings& settings;
  bool laser;
  std::vector<std::string> nested_ids;  // the part's nested cutouts, left out of every pocket and bore

  void add(NewOperation op) const { queue.queued.push_back(std::move(op)); }

  // An enabled operation in the part's interior group.
  NewOperation interior_operation(std::string type, std::string name, std::optional<std::string> tool,
                                  cc::PathSelectorDto selector, ordered_json properties) const {
    NewOperation op;
    op.type = std::move(type);
    op.name = std::move(name);
    op.parent_group_id = interior;
    op.tool_preset_id = std::move(tool);
    op.selector = std::move(selector);
    op.properties = std::move(properties);
    op.enabled = true;
    return op;
  }
};

// A router's pockets of given depths, cut from the back where marked so.
void queue_depth_pockets(const PartQueue& part) {
  const auto found = part.maps.depth_pockets.find(part.key);
  if (found == part.maps.depth_pockets.end()) return;
  // Matches the sorting in build_operation_tree, which records no depth word for a from-back path;
  // without the exclusion, such a path with the same depth word would be pocketed here too.
  static const std::vector<std::string> kFromBack{"from-back"};
  // The set runs in text order, not by number: "depth@10" comes before "depth@6".
  for (const std::string& word : found->second) {
    const double depth = depth_value(word);
    ordered_json properties = ordered_json::object();
    properties["endDepth"] = finite_number(-depth);
    add_inside_out_clearing(properties);
    // A pocket 10 deep at 4 per pass gives ceil(2.5) = 3 passes of about 3.333.
    properties["depthOfCut"] = finite_number(pass_depth(depth, part.settings.depth_per_pass));
    part.add(part.interior_operation("pocket", "Cut-pocket-" + part.part_name + "-" + name_safe_token(word),
                                     part.settings.cut_tool_preset_id,
                                     cut_selector("pocket", part.key, kFromBack, word, std::nullopt),
                                     std::move(properties)));
  }
}

// A router's countersinks, when a V-bit is set.
void queue_countersinks(const PartQueue& part) {
  if (!part.settings.vbit_tool_preset_id) return;
  const auto found = part.maps.countersinks.find(part.key);
  if (found == part.maps.countersinks.end()) return;
  for (const auto& [depth_word, size_word] : found->second) {
    const double depth = depth_value(depth_word);
    ordered_json properties = ordered_json::object();
    // std::tan takes radians, so the bit's full angle in degrees is halved and converted first. A
    // narrower bit gives a larger value: for a depth of 2, a 90 degree bit divides by tan 45° = 1
    // and gives about 1.739, while a 60 degree bit divides by about 0.577 and gives about 3.011.
    properties["chamferDepth"] = finite_number((0.8692867378162266 * depth) /
                                               std::tan(part.settings.vbit_angle * 0.5 * std::numbers::pi / 180.0));
    properties["side"] = "INSIDE";
    part.add(part.interior_operation("chamfer", "Cut-countersink-" + part.part_name + "-" + name_safe_token(size_word),
                                     part.settings.vbit_tool_preset_id,
                                     cut_selector("countersink", part.key, {}, depth_word, size_word),
                                     std::move(properties)));
  }
}

// The cut layer's operation over the part's plain paths.
void queue_cut_layer(const PartQueue& part, const PanelLayer& cut_layer) {
  // The map only tells whether there is anything to cut. The selector built by layer_operation
  // finds the paths again from the layer's class token, which is why the exclusions below are
  // needed.
  if (!paths_of(part.maps.plain, part.key)) return;
  // Static because owner.excluded only borrows the list. On a router the pocket-fully holes belong
  // to queue_full_clears; on a laser that map stays empty, so the laser list does not exclude
  // them.
  static const std::vector<std::string> kRouterExcluded{"holdtabs", "pocket-fully"};
  static const std::vector<std::string> kLaserExcluded{"holdtabs"};
  OperationOwner owner;
  owner.key = part.key;
  owner.excluded =
      part.laser ? std::span<const std::string>(kLaserExcluded) : std::span<const std::string>(kRouterExcluded);
  owner.parent_group_id = part.inner;
  part.add(layer_operation(cut_layer, owner, part.settings, part.laser, part.settings.cut_laser));
}

// Holes cleared through: a bore for the round ones, a pocket for the rest.
void queue_full_clears(const PartQueue& part) {
  const auto* clears = paths_of(part.maps.full_clears, part.key);
  if (clears == nullptr) return;
  // A part with both round and other holes gets both operations. The bore requires the word
  // "round" and the pocket below excludes it, so no hole is cleared twice.
  if (any_has(*clears, "round")) {
    cc::PathSelectorDto selector = cut_selector("contour_inside", part.key, {}, "pocket-fully", "round");
    // Nested cutouts carry the same class words as the holes cleared here, so only their ids can
    // keep them out of the bore; queue_nested_contours cuts them instead. The dereference relies
    // on panel_selector having set include_tags.
    selector.include_tags = exclude_ids(std::move(*selector.include_tags), part.nested_ids);
    part.add(part.interior_operation("bore", "Cut-bore-round-" + part.part_name, part.settings.cut_tool_preset_id,
                                     std::move(selector),
                                     depth_properties(part.settings.cut_depth, part.settings.depth_per_pass)));
  }
  if (std::any_of(clears->begin(), clears->end(), [](const cc::PathDto& path) { return !has_word(path, "round"); })) {
    static const std::vector<std::string> kRound{"round"};
    part.add(pocket_operation(pocket_operation_name(part.key, "pocket-fully", std::nullopt),
                              cut_spec("contour_inside", part.key, kRound, "pocket-fully", std::nullopt),
                              part.nested_ids, part.inner, part.settings));
  }
}

// The pocket that clears the slugs between hold tabs.
void queue_slug_pockets(const PartQueue& part) {
  // The map is filled only on a router with pocket_tabbed_slugs on, so otherwise nothing is
  // queued.
  if (!paths_of(part.maps.slug_pockets, part.key)) return;
  // Cut-outs with automatic tabs are left to queue_auto_tab_cuts; selecting them here as well
  // would cut them twice.
  static const std::vector<std::string> kSlugExcluded{"holdtabs-auto", "blk-handle"};
  part.add(pocket_operation(pocket_operation_name(part.key, "holdtabs", std::nullopt),
                            cut_spec("contour_inside", part.key, kSlugExcluded, "holdtabs", std::nullopt),
                            part.nested_ids, part.inner, part.settings));
}

// The automatic tabs' cut-outs: pocketed when a router may (and is asked to,
// or they are small), else cut as contours.
void queue_auto_tab_cuts(const PartQueue& part) {
  const auto* automatic = paths_of(part.maps.automatic, part.key);
  if (automatic == nullptr) return;
  // One cut-out whose id is in nested_ids is enough to turn pocketing off for all of the part's
  // automatic cut-outs, since the selectors below work by class word and not by path.
  const bool encloses = std::any_of(automatic->begin(), automatic->end(), [&](const cc::PathDto& path) {
    return part.maps.nested_ids.contains(id_attribute(path));
  });
  const bool may_pocket = !part.laser && !encloses;
  // No ids are passed for exclusion in either pocket branch, because may_pocket already means that
  // none of these paths is in nested_ids.
  if (may_pocket && part.settings.pocket_auto_tabs) {
    part.add(pocket_operation(pocket_operation_name(part.key, "holdtabs-auto", std::nullopt),
                              cut_spec("contour_inside", part.key, {}, "holdtabs-auto", std::nullopt), {}, part.inner,
                              part.settings));
  } else if (may_pocket && any_has(*automatic, "hta-small")) {
    part.add(pocket_operation(pocket_operation_name(part.key, "holdtabs-auto", "hta-small"),
                              cut_spec("contour_inside", part.key, {}, "holdtabs-auto", "hta-small"), {}, part.inner,
                              part.settings));
    // Without this test a part with small cut-outs only would get a contour operation that has no
    // paths to cut.
    if (any_has(*automatic, "hta-large"))
      part.add(auto_tab_contour(part.key, part.inner, part.settings, part.laser, "hta-large"));
  } else {
    // Reached on a laser, when a cut-out is in nested_ids, or when pocketing was not asked for and
    // none is small. No size word is given, so one call covers both sizes.
    part.add(auto_tab_contour(part.key, part.inner, part.settings, part.laser, std::nullopt));
  }
}

// The nested cutouts' inside contours, with their manual tabs or two
// automatic ones when tabs are on.
void queue_nested_contours(const PartQueue& part) {
  // Filled only on a router, as both splits that feed it in build_operation_tree are skipped on a
  // laser.
  const auto* nested = paths_of(part.maps.nested, part.key);
  if (nested == nullptr) return;
  const SendSettings& settings = part.settings;
  // One operation per path, addressed by path id and not by class, so that each can carry its own
  // tabs.
  for (const cc::PathDto& path : *nested) {
    std::optional<cc::TabsSpecDto> tabs;
    // With tabs off, tabs stays empty and even manual marks are ignored. With tabs on, manual
    // marks win and the automatic pair is only the fallback.
    if (settings.tabs_enabled) {
      tabs = manual_tabs(path.attributes, settings.tab_size, settings.cut_depth);
      if (!tabs) {
        cc::TabsSpecDto automatic_tabs;
        automatic_tabs.mode = "auto";
        automatic_tabs.count = 2;
        automatic_tabs.width = settings.tab_size;
        automatic_tabs.height = tab_height(settings.cut_depth);
        tabs = std::move(automatic_tabs);
      }
    }
    part.add(path_contour(cc::PathRefDto{part.part_id, path.id}, "INSIDE", settings, part.inner, false,
                          std::move(tabs)));
  }
}

// The operations of one part, queued in their fixed order: a router's
// depth pockets and countersinks, the cut layer, the cleared holes, the slug
// pockets, the automatic tabs' cut-outs, the tabbed and nested inside
// contours, and last the outside contours in the part's own group.
void queue_part_operations(OperationQueue& queue, const std::string& key, const std::optional<std::string>& interior,
                           const std::string& part_group, const PanelLayer* cut_layer, const TreeMaps& maps,
                           const std::string& part_id, const SendSettings& settings, bool laser) {
  PartQueue part{queue,
                 key,
                 dots_as_hyphens(key),
                 interior,
                 interior ? std::optional<std::string_view>(*interior) : std::nullopt,
                 maps,
                 part_id,
                 settings,
                 laser,
                 {}};
  // Must be filled before the first helper runs, because the bore and the pockets read it to leave
  // these cutouts out.
  if (const auto* nested = paths_of(maps.nested, key))
    for (const cc::PathDto& path : *nested) part.nested_ids.push_back(id_attribute(path));

  if (!laser) {
    queue_depth_pockets(part);
    queue_countersinks(part);
  }
  // Without a layer named "Cut" the part's plain paths get no operation, while the other steps
  // still run.
  if (cut_layer) queue_cut_layer(part, *cut_layer);
  queue_full_clears(part);
  queue_slug_pockets(part);
  queue_auto_tab_cuts(part);
  const PathContourContext context{part_id, settings, laser};
  if (const auto* tabbed = paths_of(maps.tabbed, key))
    context.path_contours(queue.queued, *tabbed, "INSIDE", part.inner);
  queue_nested_contours(part);
  // These go under the part's group and not under Interior, which a part with nothing but an
  // outside contour does not have.
  if (const auto* outside = paths_of(maps.outside, key))
    context.path_contours(queue.queued, *outside, "OUTSIDE", std::optional<std::string_view>(part_group));
}

}  // namespace

PartPaths group_paths_by_part(std::vector<cc::PathDto> paths) {
  PartPaths out;
  for (cc::PathDto& path : paths) {
    // The key has to be worked out before the path is moved from on the next line. Paths of one
    // part keep their relative order.
    const std::string key = part_key(class_and_id(path));
    out[key].push_back(std::move(path));
  }
  return out;
}

cc::CamResult<void> build_operation_tree(OperationQueue& queue, const cc::PartStateDto& part,
                                         const SendSettings& settings, const PanelStep& step, bool laser) {
  // Made before any path is looked at, so the group exists even when no part follows.
  KOLVO_TRY(const cc::GroupDto cut_group,
            create_operation_group(queue, "Cut", std::nullopt, false, settings.cut_tool_preset_id));

  const PanelLayer* cut_layer = nullptr;
  // The first layer with this name wins. layer_operation tests the same name to select "cut"
  // paths.
  for (const PanelLayer& layer : step.layers)
    if (layer.name == "Cut") {
      cut_layer = &layer;
      break;
    }

  TreeMaps maps;
  {
    const std::vector<NestedShape> shapes = read_nested_shapes(step.svg);
    for (std::string& id : enclosing_cutout_ids(shapes)) maps.nested_ids.insert(std::move(id));
  }
  const std::vector<cc::PathDto>& paths = part.paths;
  std::vector<cc::PathDto> nested;
  std::vector<cc::PathDto> slug_pockets;
  // Both splits take the paths listed in nested_ids out of what will be pocketed and collect them
  // in the same nested vector, so both must run before it is grouped below.
  if (!laser && settings.pocket_tabbed_slugs) slug_pockets = split_by_ids(held_inside_contours(paths), maps.nested_ids, nested);
  std::vector<cc::PathDto> full_clears;
  if (!laser) full_clears = split_by_ids(pocket_fully_cutouts(paths), maps.nested_ids, nested);
  // Must stay the same condition as the slug split above, since it tells held_or_handle_contours
  // whether those pockets were formed.
  const bool slug_pockets_formed = !laser && settings.pocket_tabbed_slugs;
  maps.plain = group_paths_by_part(plain_inside_contours(paths, laser));
  maps.tabbed = group_paths_by_part(held_or_handle_contours(paths, slug_pockets_formed));
  maps.automatic = group_paths_by_part(auto_tab_cutouts(paths));
  maps.slug_pockets = group_paths_by_part(std::move(slug_pockets));
  maps.full_clears = group_paths_by_part(std::move(full_clears));
  maps.nested = group_paths_by_part(std::move(nested));

  if (!laser) {
    for (const cc::PathDto& path : paths) {
      const ClassAndId pair = class_and_id(path);
      if (!class_has_token(pair.class_text, "cut")) continue;
      const std::string key = part_key(pair);
      const std::optional<std::string_view> depth = token_with_prefix(pair.class_text, "depth@");
      // A countersink lacking its depth or size word is dropped here; it does not fall through to
      // the pocket branch. "cut countersink depth@3 csk@8" records the pair ("depth@3", "csk@8"),
      // and "cut pocket depth@6" records "depth@6". The words are copied into the maps because the
      // views do not outlive this pass.
      if (class_has_token(pair.class_text, "countersink")) {
        const std::optional<std::string_view> size = token_with_prefix(pair.class_text, "csk@");
        if (depth && size) maps.countersinks[key].emplace(std::string(*depth), std::string(*size));
      } else if (depth && class_has_token(pair.class_text, "pocket") && !class_has_token(pair.class_text, "from-back")) {
        maps.depth_pockets[key].emplace(*depth);
      }
    }
  }
  maps.outside = group_paths_by_part(outside_contours(paths));

  // The parts that get an Interior group. A map whose operations go into that group must be
  // counted here, or a part found only in that map would queue them without a parent. The outside
  // map is therefore left out and joins only all_parts.
  std::set<std::string> interior_parts;
  for (const PartPaths* map : {&maps.plain, &maps.automatic, &maps.tabbed, &maps.slug_pockets, &maps.full_clears,
                               &maps.nested})
    for (const auto& [key, list] : *map) interior_parts.insert(key);
  for (const auto& [key, words] : maps.depth_pockets) interior_parts.insert(key);
  for (const auto& [key, pairs] : maps.countersinks) interior_parts.insert(key);
  std::set<std::string> all_parts = interior_parts;
  for (const auto& [key, list] : maps.outside) all_parts.insert(key);

  std::vector<std::string> order;
  std::set<std::string> placed;
  // Keys from the SVG's cutting order come first, keeping the first of any duplicates and skipping
  // parts with nothing to cut; the loop below adds the rest in key order. With a cutting order of
  // c, x, a, c and parts a, b and c, the result is c, a, b.
  for (std::string& key : part_cutting_order(step.svg))
    if (all_parts.contains(key) && placed.insert(key).second) order.push_back(std::move(key));
  for (const std::string& key : all_parts)
    if (placed.insert(key).second) order.push_back(key);

  for (const std::string& key : order) {
    KOLVO_TRY(const cc::GroupDto part_group,
              create_operation_group(queue, dots_as_hyphens(key), cut_group.id, false, settings.cut_tool_preset_id));
    // Declared inside the loop so that each part starts without an interior id and cannot inherit
    // the previous part's. It has to outlive the call below, which takes a view of it.
    std::optional<std::string> interior;
    if (interior_parts.contains(key)) {
      KOLVO_TRY(const cc::GroupDto interior_group,
                create_operation_group(queue, "Interior", part_group.id, true, settings.cut_tool_preset_id));
      interior = interior_group.id;
    }
    queue_part_operations(queue, key, interior, part_group.id, cut_layer, maps, part.part.id, settings, laser);
  }
  return {};
}

std::vector<cc::WasteAreaDto> inside_cutout_waste_areas(const std::vector<cc::PathDto>& paths, double depth) {
  std::vector<cc::WasteAreaDto> out;
  for (const cc::PathDto& path : paths) {
    const std::string class_text = class_of(path);
    // "cut" must be a whole word, but "contour_inside" may sit anywhere in the class text, so a
    // longer word containing it counts too.
    if (!class_has_token(class_text, "cut") || class_text.find("contour_inside") == std::string::npos) continue;
    cc::WasteAreaDto area;
    area.path_ids = {path.id};
    // Negated like the operations' endDepth: a depth of 18 ends at -18.
    area.end_depth = -depth;
    area.side = "INSIDE";
    out.push_back(std::move(area));
  }
  return out;
}

}  // namespace kolvo::server
