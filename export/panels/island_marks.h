// The board marks added for a machined panel: a closed mark per web area the
// router clears, classed so the CAM export pockets it whole from the inside,
// and the pin-check marks alone for the steps that take only those.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "document/settings/board_mark.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

inline constexpr std::string_view kIslandRole = "island";
inline constexpr std::string_view kIslandClasses = "cut contour_inside blk-island pocket-fully";
// A ring with a placed piece inside it is cut along, never cleared whole:
// pocketing it would clear the piece with the web.
inline constexpr std::string_view kSurroundingIslandClasses = "cut contour_inside blk-island";
inline constexpr std::string_view kPinCheckRole = "pincheck";

// The board's marks, then per polygon in order a closed island mark, id
// "panel-{panel}-island-{i}" (panel from 1, i the polygon's position), role
// "island". A ring around one of `pieces` (its box within the ring's and its
// first point inside) takes `kSurroundingIslandClasses`.
std::vector<document::BoardMark> island_marks(std::span<const document::BoardMark> marks, std::uint64_t panel,
                                            std::span<const geometry::Polygon> islands,
                                            std::span<const geometry::Polygon> pieces = {});

// Role exactly "pincheck", in order.
std::vector<document::BoardMark> pin_check_marks(std::span<const document::BoardMark> marks);

}  // namespace kolvo::exporting
