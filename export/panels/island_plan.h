// Pieces nested in other pieces' windows, and the waste islands the router
// must pocket where a window is crowded: when a nested piece comes within two
// cutter diameters of its window's edge, the band cut inside the window and the
// band cut round the piece meet, so no holding stock survives there and the
// nested piece is tabbed straight to its host (a web window). What lies more
// than a cutter diameter from the window's edge and from every nested piece is
// an island of waste that nothing would otherwise remove.
//
// Conventions: millimetres in board coordinates, y up; areas are absolute sums
// of signed ring areas. Pure, on the calling thread (every offset stays on it).
// Cost: four box comparisons for most pairs of pieces; offsets and clips only
// for windows that hold a piece, and the island geometry only for web windows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// One piece lying in a web window.
struct IslandLink {
  std::optional<std::uint64_t> host_hole;  // the window's place in the host's holes; none when no hole equals it
  geometry::Polygon window;                // copy of the web window
  std::uint64_t nested = 0;                // index of the nested piece
  std::uint64_t host = 0;                  // index of the piece that owns the window
};

struct IslandPlan {
  // One per piece in a web window: windows in host order then window order,
  // the pieces of one window in ascending index.
  std::vector<IslandLink> links;
  std::vector<geometry::Polygon> web_windows;  // in the same order
  geometry::PolygonSet host_area;  // union of the hosts' outlines less all their nest windows
  std::vector<geometry::Polygon> islands;  // rings of the waste islands, window by window
};

// The island plan of one board's placed pieces (board coordinates, placement
// order; a piece's index is its position) for cutter diameter d. Fails with a
// geometry failure (kind 1) when an offset, a clip or a relief circle fails;
// nothing partial is returned.
Result<IslandPlan, nest::NestError> plan_islands(std::span<const part::PartGeometry> pieces, double d);

}  // namespace kolvo::exporting
