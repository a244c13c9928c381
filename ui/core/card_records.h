// The records the logic hands to the Items tab: outline rows and the cards.
// The widgets interpret nothing; which controls apply and what captions say
// is the logic's. Texts are UTF-8; each record is a value the receiver copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/widget_records.h"

namespace kolvo::ui {

namespace outline_kind {
inline constexpr std::uint8_t order = 0;
inline constexpr std::uint8_t item = 1;
inline constexpr std::uint8_t part = 2;
inline constexpr std::uint8_t decal = 3;
}  // namespace outline_kind

// Named towards the logic by its index in the list last shown; a row of depth
// d is a child of the nearest row before it of depth d - 1.
struct OutlineTreeRow {
  std::string label;
  std::uint8_t depth = 0;
  bool expanded = false;
  std::uint8_t kind = outline_kind::order;
  bool in_job = true;  // items only: ticked
  friend bool operator==(const OutlineTreeRow&, const OutlineTreeRow&) = default;
};

struct OrderPanel {
  std::string name;  // empty for the order with no number
  std::int32_t item_count = 0;
  std::int32_t placing_mode = 0;  // 0 Auto, 1 Fixed size, 2 Distribute
  double width = 0.0;             // mm, the fixed placing area
  double length = 0.0;
  std::string note;  // how the order is placed
  bool has_items = false;
  bool can_ungroup = false;
};

struct ItemReadout {
  std::string label;
  std::string value;
};

struct ItemPanel {
  std::string id;
  std::string tab;  // the form group on which the card's own rows stand
  std::int32_t quantity = 1;
  std::vector<ItemReadout> readouts;
  std::vector<std::string> warnings;
  std::vector<std::string> presets;  // size presets' captions; empty: none
  std::vector<FormField> fields;
  bool fits_in_shown = false;
  std::vector<std::string> boxes;
  std::int32_t fits_in = -1;      // index into `boxes`; -1 none
  std::int32_t full_height = -1;  // -1 not applicable, 0 stacked, 1 full height
  std::int32_t fill_finish = 0;   // 0 as the CAM setting, 1 cleared, 2 outlined
  std::vector<std::string> stocks;  // the default first
  std::int32_t stock = 0;
  std::vector<std::string> stock_roles;
  std::vector<std::int32_t> role_stocks;  // per role: 0 as the item, k the stock k - 1
};

// A mounting hole or slot.
struct MountRow {
  std::int32_t id = 0;  // names its widgets and comes back with its edits
  double diameter = 4.0;
  double length = 0.0;
  double angle = 0.0;
  std::int32_t spot = 0;  // index into `PartPanel::spots`
  double x = 0.0;
  double y = 0.0;
};

struct PartPanel {
  std::string name;
  std::vector<std::string> spots;
  std::vector<MountRow> mounts;
};

struct DecalPanel {
  std::string part;
  std::vector<std::string> kinds;
  std::int32_t kind = 0;
  std::int32_t face = 0;  // 0 front, 1 back
  bool back_allowed = false;
  std::string payload;
  std::string payload_caption;
  bool payload_enabled = true;
  bool svg_choosable = false;
  std::uint8_t font_mode = 0;  // 0 no font, 1 from the list, 2 typed or chosen from a file
  std::string font;
  std::vector<std::string> fonts;
  bool qr_enabled = false;
  std::string qr_level = "M";
  std::string qr_encoding = "compact";
  std::vector<std::string> spots;
  std::int32_t spot = 0;
  double margin = 0.0;
  std::vector<std::string> anchors;
  std::int32_t anchor = 0;
  double offset_x = 0.0;
  double offset_y = 0.0;
  bool offset_x_enabled = true;
  bool offset_y_enabled = true;
  double x = 0.0;
  double y = 0.0;
  double width = 10.0;
  double height = 10.0;
  std::int32_t turns = 0;
  std::string block;
  std::int32_t fill_finish = 0;  // 0 as its item, 1 cleared, 2 outlined
};

}  // namespace kolvo::ui
