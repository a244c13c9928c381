/*
 * Reads and replaces an item's list of mounts, and works out where a placed mount lands on its
 * part. An edit starts from item_mounts and ends in set_item_mounts, which stores the new list
 * under a fresh generation and posts it whole. Once the write is done, finish_mounts_write drops
 * the stored list if no later edit has replaced it. The placement calculation uses no editor state
 * and hands its geometry to the decal form's functions.
 */
#include "ui/app/edits/mounts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "ui/app/edits/design_writes.h"
#include "ui/core/decal_form.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

std::vector<client::Mount> item_mounts(const EditorState& editor, const std::string& item_id) {
  std::lock_guard guard(editor.lock);
  // A pending list counts even when it is empty, so after the last mount is removed the held
  // design's older list does not reappear.
  if (auto pending = editor.pending_mounts.find(item_id); pending != editor.pending_mounts.end())
    return pending->second.mounts;
  if (!editor.design) return {};
  const std::vector<client::DesignItemView>& items = editor.design->items;
  auto item = std::find_if(items.begin(), items.end(), [&](const client::DesignItemView& i) { return i.id.text() == item_id; });
  return item == items.end() ? std::vector<client::Mount>{} : item->mounts;
}

void set_item_mounts(EditorState& editor, const std::string& item_id, std::vector<client::Mount> mounts) {
  if (!editor.access->current_design_id()) return;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(editor.lock);
    generation = ++editor.mount_generation;
    // The entry takes a copy because the original list is moved into the request closure below.
    editor.pending_mounts.insert_or_assign(item_id, PendingMounts{generation, mounts});
  }
  // The entry exists before the write is registered, so the next edit
  // builds on it even when the design closed meanwhile and nothing is sent.
  const std::optional<std::string> design_id = editor.access->current_design_id();
  if (!design_id) return;
  if (editor.mark_design_changed) editor.mark_design_changed();
  if (editor.view) editor.view->set_outline_error(std::nullopt);
  post_design_write(
      editor, *design_id,
      [item_id, mounts = std::move(mounts)](const client::Client& client, const std::string& design) {
        return send_mounts(client, design, item_id, mounts);
      },
      [weak = editor.self, item_id, generation] { finish_mounts_write(weak, item_id, generation); });
}

// Reads, appends and writes back the whole list, so of two quick additions the second starts from
// the first one's pending list and both are kept.
void add_mount(EditorState& editor, const std::string& item_id, const std::string& part) {
  std::vector<client::Mount> mounts = item_mounts(editor, item_id);
  client::Mount hole;
  hole.part = part;
  hole.placement = "center";
  hole.anchor = "center";
  hole.diameter = 4.0;
  mounts.push_back(std::move(hole));
  set_item_mounts(editor, item_id, std::move(mounts));
}

ordered_json mounts_body(const std::vector<client::Mount>& mounts) {
  // An explicit array makes an empty list go out as [] and not as null.
  ordered_json list = ordered_json::array();
  for (const client::Mount& m : mounts) {
    ordered_json one = ordered_json::object();
    one["part"] = m.part;
    one["x"] = m.x;
    one["y"] = m.y;
    one["diameter"] = m.diameter;
    one["length"] = m.length;
    one["angle"] = m.angle;
    one["placement"] = m.placement;
    one["placement_margin"] = m.placement_margin;
    one["anchor"] = m.anchor;
    one["offset_x"] = m.offset_x;
    one["offset_y"] = m.offset_y;
    list.push_back(std::move(one));
  }
  ordered_json body = ordered_json::object();
  body["mounts"] = std::move(list);
  return body;
}

client::ClientResult<client::DesignView> send_mounts(const client::Client& client, std::string_view design_id,
                                                     std::string_view item_id, const std::vector<client::Mount>& mounts) {
  return patch_item_members(client, design_id, item_id, mounts_body(mounts));
}

void finish_mounts_write(const std::weak_ptr<EditorState>& weak, const std::string& item_id,
                         std::uint64_t generation) {
  const std::shared_ptr<EditorState> editor = weak.lock();
  if (!editor) return;
  std::lock_guard guard(editor->lock);
  auto pending = editor->pending_mounts.find(item_id);
  // With writes 7 and 8 under way, the end of 7 leaves the entry alone because it now carries 8.
  if (pending != editor->pending_mounts.end() && pending->second.generation == generation)
    editor->pending_mounts.erase(pending);
}

// Describes the mount as a decal whose box is the mount's footprint, then lets placed_decal_centre
// apply the placement, margin, anchor and offsets.
std::optional<MountPoint> mount_placement_point(const client::Mount& mount, double part_width, double part_height) {
  const Result<DecalPlacement> placement = parse_decal_placement(mount.placement);
  if (!placement || *placement == DecalPlacement::None) return std::nullopt;
  const Result<DecalAnchor> anchor = parse_decal_anchor(mount.anchor);
  if (!anchor) return std::nullopt;
  // The anchor names a point of the mount's footprint box, as the server
  // draws it: the slot's travel along its angle added to the diameter.
  const double turn = mount.angle * std::numbers::pi / 180.0;
  // A negative length counts as no travel, so the box is never smaller than the diameter.
  const double travel = mount.length < 0.0 ? 0.0 : mount.length;
  DecalForm box;
  box.placement = *placement;
  box.anchor = *anchor;
  box.placement_margin = mount.placement_margin;
  box.offset_x = mount.offset_x;
  box.offset_y = mount.offset_y;
  box.x = mount.x;
  box.y = mount.y;
  // Diameter 4 and length 10 give a box of 14 by 4 at 0 degrees and 4 by 14 at 90. The absolute
  // values keep the travel positive for angles whose cosine or sine is negative.
  box.width = mount.diameter + travel * std::fabs(std::cos(turn));
  box.height = mount.diameter + travel * std::fabs(std::sin(turn));
  const DecalCentre centre = placed_decal_centre(box, part_width, part_height);
  return MountPoint{centre.x, centre.y};
}

}  // namespace kolvo::ui
