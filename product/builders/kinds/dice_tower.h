// The pieces of a dice tower: two sides with the mortises every other board
// seats in, front and back walls finger-jointed to them, floor, ramp, two
// kinds of baffle, the faces' decoration and the back wall's maker's mark.
//
// Millimetres in the piece's frame. A side runs x from front to back edge
// (side_l), y up from its bottom; a wall runs x across (0 to w + 2 t, sides'
// inner faces at t and t + w), y up. Baffles slope at 35 degrees, the ramp 25.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/dice_tower_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The section's literal `role` text, never evaluated; "a dice tower part has a role".
Result<std::string> dice_tower_part_role(const definition::SpecTable& section);

// round(height / 20) half away from zero, at least 3, made odd; saturated to
// 32 bits.
std::int32_t dice_tower_fingers(double height);

// Where boards seat, as the mortises are cut. On `side`: the floor's row of
// four tabs (fails when the side is too short) and its line, the ramp's line
// at 25 degrees, front-to-back baffle j (the k-th) from its root down its
// slope; right_side turns each over about side_l / 2. On the back (back true)
// or front wall: side-to-side baffle j, the k-th, from its root down.
Result<PositionRow> dice_tower_floor_row(const DiceTowerLayout& layout);
Segment dice_tower_floor_line(const DiceTowerLayout& layout);
Segment dice_tower_ramp_line(const DiceTowerLayout& layout);
Segment dice_tower_side_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k);
Segment dice_tower_wall_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k, bool back);

// `side` or `right_side` (turned over about side_l / 2), decorated with the
// SIDE_ keys on its outer face.
Result<part::PartGeometry> dice_tower_side(const DiceTowerLayout& layout, std::string_view role,
                                     const mark_base::Settings& settings);

// The front (back false) or back wall, undecorated, with the side-to-side
// baffles' mortises.
Result<part::PartGeometry> dice_tower_wall(const DiceTowerLayout& layout, bool back);

// Over the exit slot, at most 16 mm high and 100 mm wide.
MarkBox dice_tower_mark_box(const DiceTowerLayout& layout);
// None unless MAKER_MARK (default "yes") is exactly "yes".
Result<std::optional<mark_base::ArtRecord>> dice_tower_maker_mark(const DiceTowerLayout& layout,
                                                             const mark_base::Settings& settings);

// With its maker's mark ("maker", "qr") and the sides' decoration reduced to
// its pattern, clear of the mark.
Result<part::PartGeometry> dice_tower_back_wall(const DiceTowerLayout& layout, const mark_base::Settings& settings);

Result<part::PartGeometry> dice_tower_floor(const DiceTowerLayout& layout);
Result<part::PartGeometry> dice_tower_ramp(const DiceTowerLayout& layout);
// `baffle` (cross false) or `cross_baffle`; without mixed baffles, or with
// one baffle, both are the front-to-back board.
Result<part::PartGeometry> dice_tower_baffle_panel(const DiceTowerLayout& layout, bool cross);

// Style key prefix + "DECOR" (default "none") over the piece's bounds.
Result<part::PartGeometry> decorate_dice_tower_part(part::PartGeometry piece, const mark_base::Settings& settings,
                                              std::string_view prefix);

// Front and baffles decorated here, sides and back by their builders;
// "no dice tower role {}" for any other role.
Result<part::PartGeometry> dice_tower_piece(const DiceTowerLayout& layout, std::string_view role,
                                      const mark_base::Settings& settings);

}  // namespace kolvo::product
