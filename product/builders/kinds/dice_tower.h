// The pieces of a dice tower: the two sides with the mortises every other
// board seats in, the front and back walls finger-jointed to them, the floor,
// the ramp and the two kinds of baffle tabbed into their supports, the
// decoration of the faces and the maker's mark on the back wall.
//
// Millimetres in the frame of the piece being built. A side runs x from its
// front edge to its back edge (side_l), y up from its bottom edge; a wall runs
// x across it (0 to w + 2 t, the sides' inner faces at t and t + w), y up from
// its own bottom edge. Baffles slope at 35 degrees, the ramp at 25.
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

// The finger count of an upright joint of the given height: round(height / 20)
// half away from zero, at least 3, made odd; saturated to 32 bits.
std::int32_t dice_tower_fingers(double height);

// Where the boards seat, as the builders cut their mortises. On `side`: the
// floor's row of four tabs spread along it (fails when the side is too short
// to hold them) and its line, the ramp's line rising at 25 degrees, and
// front-to-back baffle j (the k-th such) from its root down its slope; on
// right_side each is turned over about side_l / 2. On the back (back true) or
// front wall: side-to-side baffle j, the k-th such, from its root down.
Result<PositionRow> dice_tower_floor_row(const DiceTowerLayout& layout);
Segment dice_tower_floor_line(const DiceTowerLayout& layout);
Segment dice_tower_ramp_line(const DiceTowerLayout& layout);
Segment dice_tower_side_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k);
Segment dice_tower_wall_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k, bool back);

// `side` or `right_side` (the side turned over about side_l / 2), each
// decorated with the SIDE_ keys on its outer face.
Result<part::PartGeometry> dice_tower_side(const DiceTowerLayout& layout, std::string_view role,
                                     const mark_base::Settings& settings);

// The front (back false) or back wall, undecorated, with the side-to-side
// baffles' mortises.
Result<part::PartGeometry> dice_tower_wall(const DiceTowerLayout& layout, bool back);

// The box the back wall's maker's mark is laid out in: over the exit slot, at
// most 16 mm high and 100 mm wide.
MarkBox dice_tower_mark_box(const DiceTowerLayout& layout);
// The maker's mark laid out over the exit slot's height on the back wall;
// none unless MAKER_MARK (default "yes") is exactly "yes".
Result<std::optional<mark_base::ArtRecord>> dice_tower_maker_mark(const DiceTowerLayout& layout,
                                                             const mark_base::Settings& settings);

// The back wall with its maker's mark ("maker", "qr") and the sides'
// decoration reduced to its pattern, clear of the mark.
Result<part::PartGeometry> dice_tower_back_wall(const DiceTowerLayout& layout, const mark_base::Settings& settings);

Result<part::PartGeometry> dice_tower_floor(const DiceTowerLayout& layout);
Result<part::PartGeometry> dice_tower_ramp(const DiceTowerLayout& layout);
// `baffle` (cross false) or `cross_baffle`; without mixed baffles, or with
// one baffle, both are the front-to-back board.
Result<part::PartGeometry> dice_tower_baffle_panel(const DiceTowerLayout& layout, bool cross);

// The decoration under the prefix (style key prefix + "DECOR", default
// "none") over the piece's bounds, nothing kept out.
Result<part::PartGeometry> decorate_dice_tower_part(part::PartGeometry piece, const mark_base::Settings& settings,
                                              std::string_view prefix);

// The piece of a role, built and decorated as the tower has it: front and
// baffles decorated here, the sides and back by their builders. "no dice
// tower role {}" for any other role.
Result<part::PartGeometry> dice_tower_piece(const DiceTowerLayout& layout, std::string_view role,
                                      const mark_base::Settings& settings);

}  // namespace kolvo::product
