// Pieces nested in other pieces' windows, and the waste islands the router
// must pocket where a window is crowded: a nested piece within two cutter
// diameters of its window's edge leaves no holding stock between the two cuts,
// so it is tabbed straight to its host (a web window), and what lies more than
// a diameter from the window's edge and every nested piece is an island of
// waste nothing else would remove.
//
// Millimetres in board coordinates, y up; areas are absolute sums of signed
// ring areas. Pure, every offset on the calling thread. Cost: four box
// comparisons for most pairs; offsets and clips only for windows that hold a
// piece, island geometry only for web windows.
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
  geometry::Polygon window;
  std::uint64_t nested = 0;                // piece index
  std::uint64_t host = 0;                  // owner of the window
};

struct IslandPlan {
  // One per piece in a web window: windows in host order then window order,
  // the pieces of one window in ascending index.
  std::vector<IslandLink> links;
  std::vector<geometry::Polygon> web_windows;  // in the same order
  geometry::PolygonSet host_area;  // union of the hosts' outlines less all their nest windows
  std::vector<geometry::Polygon> islands;  // window by window
};

// Pieces in board coordinates and placement order; d the cutter diameter.
// Fails (kind 1) when an offset, a clip or a relief circle fails.
Result<IslandPlan, nest::NestError> plan_islands(std::span<const part::PartGeometry> pieces, double d);

}  // namespace kolvo::exporting
