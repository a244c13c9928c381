// The mounting holes and slots of an item's parts, edited on the part card.
// Each edit replaces the whole list, kept at once as the item's pending entry
// so the next edit builds on it, and sends one PATCH of "mounts" on the
// writes lane in order. Once settled, that write's generation of the entry is
// let go (a later one stays for its own write).
//
// Qt thread, except the request. The editor lock is held only while the
// pending entries are read or changed.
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

// The pending list while one waits for an answer, else the held design's
// (empty without a design or such an item).
std::vector<client::Mount> item_mounts(const EditorState& editor, const std::string& item_id);

// Without a current design nothing is kept or sent.
void set_item_mounts(EditorState& editor, const std::string& item_id, std::vector<client::Mount> mounts);

// A 4 mm round hole at the centre of `part`.
void add_mount(EditorState& editor, const std::string& item_id, const std::string& part);

// {"mounts": [...]}, each mount's 11 members in the order part, x, y,
// diameter, length, angle, placement, placement_margin, anchor, offset_x,
// offset_y; none left out, empty texts as "".
nlohmann::ordered_json mounts_body(const std::vector<client::Mount>& mounts);

// Lane step: PATCH "/designs/{id}/items/{item}" with that body.
client::ClientResult<client::DesignView> send_mounts(const client::Client& client, std::string_view design_id,
                                                     std::string_view item_id, const std::vector<client::Mount>& mounts);

// Once settled: lets go of the pending entry if it is still `generation`'s.
void finish_mounts_write(const std::weak_ptr<EditorState>& editor, const std::string& item_id,
                         std::uint64_t generation);

// Where the server puts the mount's centre on a part `part_width` ×
// `part_height` (mm, origin bottom-left, y up); a centre line ("center_h",
// "center_v") keeps the mount's other coordinate. None when placed by x and
// y or by a placement the server does not know. A mount turned to x and y at
// this point stays where it is.
struct MountPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const MountPoint&, const MountPoint&) = default;
};
std::optional<MountPoint> mount_placement_point(const client::Mount& mount, double part_width, double part_height);

}  // namespace kolvo::ui
