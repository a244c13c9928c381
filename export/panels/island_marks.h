// The board marks the job export adds for a machined panel: one closed mark per
// area of web the router clears, whose classes tell the CAM export to pocket
// the whole area from the inside, and the pin-check marks alone for the
// machining steps that take only those.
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

// Copies of the board's marks, then one island mark per polygon in order: its
// ring closed, id "panel-{panel}-island-{i}" (panel counted from 1, i the
// polygon's position), role "island". A ring around one of `pieces` (the
// board's placed outlines: its box within the ring's and its first point
// inside) takes `kSurroundingIslandClasses`.
std::vector<document::BoardMark> island_marks(std::span<const document::BoardMark> marks, std::uint64_t panel,
                                            std::span<const geometry::Polygon> islands,
                                            std::span<const geometry::Polygon> pieces = {});

// Copies of the marks whose role is exactly "pincheck", in order.
std::vector<document::BoardMark> pin_check_marks(std::span<const document::BoardMark> marks);

}  // namespace kolvo::exporting
