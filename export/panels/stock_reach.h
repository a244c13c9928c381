// Whether a holding tab at one site of a piece's contour would reach material
// that stays in place (the board's holding stock, the board edge of a panel
// that continues past it, or the host area of a web window), with its way out
// clear of the piece's own material and wide enough for the cutter.
//
// Conventions: millimetres, board coordinates (the board spans [0, board_w] x
// [0, board_l]). The ray out of the site is probed about every half
// millimetre; a probe on a region's boundary counts as inside it.
#pragma once

#include "export/panels/tabbed_panel.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

// The site's point (x, y) and its outward unit normal (nx, ny); d is the cutter
// diameter. Pure. Cost: about 2 x twice_cutter probes of the stock (half as
// many again of the window hosts) and 30 d probes of the part; callers keep the
// cutter within the tool's range. A cutter diameter that is not finite has no
// clearance walk that ends, so it never reaches.
bool reaches_stock(const geometry::Polygon& part, double x, double y, double nx, double ny, double d,
                   const PanelContext& panel);

}  // namespace kolvo::exporting
