// Whether a tab at one site would reach material that stays (holding stock,
// the board edge of a panel continuing past it, or a web window's host area),
// its way out clear of the piece and wide enough for the cutter.
//
// Millimetres, board coordinates ([0, board_w] x [0, board_l]). The ray out is
// probed about every half millimetre; a probe on a boundary counts as inside.
#pragma once

#include "export/panels/tabbed_panel.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

// (nx, ny) is the site's outward unit normal; d the cutter diameter. Pure.
// Cost: about 2 x twice_cutter probes of the stock (half as many again of the
// window hosts) and 30 d of the part, so callers keep d within the tool's
// range. A d not finite never reaches: its clearance walk would not end.
bool reaches_stock(const geometry::Polygon& part, double x, double y, double nx, double ny, double d,
                   const PanelContext& panel);

}  // namespace kolvo::exporting
