// The mounting holes and slots of an item's parts as the part card edits
// them. Every edit replaces the item's whole mount list: the new list is
// kept as the item's pending entry at once, so the next edit builds on it
// before the server has answered, and each replacement is one PATCH of the
// item's "mounts", sent on the writes lane in the order made. The answer
// completes as every design write does; then the entry of that write's
// generation is let go (a later one stays for its own write).
//
// Qt thread, except the request on the writes lane. The editor's lock is
// held only while the pending entries are read or changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// The item's mounts: its pending list while one waits for an answer, else
// the held design's (empty without a design or such an item).
std::vector<client::Mount> item_mounts(const EditorState& editor, const std::string& item_id);

// Keeps the list as the item's pending entry and sends it. Without a current
// design nothing is kept or sent.
void set_item_mounts(EditorState& editor, const std::string& item_id, std::vector<client::Mount> mounts);

// Appends a 4 mm round hole at the centre of `part` to the item's mounts.
void add_mount(EditorState& editor, const std::string& item_id, const std::string& part);

// {"mounts": [...]}: each mount with its 11 members in the order part, x, y,
// diameter, length, angle, placement, placement_margin, anchor, offset_x,
// offset_y; none left out, empty texts as "".
nlohmann::ordered_json mounts_body(const std::vector<client::Mount>& mounts);

// The write's lane step: PATCH "/designs/{id}/items/{item}" with that body.
client::ClientResult<client::DesignView> send_mounts(const client::Client& client, std::string_view design_id,
                                                     std::string_view item_id, const std::vector<client::Mount>& mounts);

// The completion's last step, once the answer has been settled: lets go of
// the item's pending entry when it is still the one of `generation`.
void finish_mounts_write(const std::weak_ptr<EditorState>& editor, const std::string& item_id,
                         std::uint64_t generation);

// Where the server puts the mount's centre on a part `part_width` ×
// `part_height` (mm, origin at its bottom-left corner, y up) under its
// placement, margin, offsets and anchor; a centre line ("center_h",
// "center_v") keeps the mount's own other coordinate. None when the mount is
// placed by x and y or names no placement the server knows. A mount turned
// to x and y at this point stays where it is.
struct MountPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const MountPoint&, const MountPoint&) = default;
};
std::optional<MountPoint> mount_placement_point(const client::Mount& mount, double part_width, double part_height);

}  // namespace kolvo::ui
