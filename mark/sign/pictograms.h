// The pictograms inside safety-sign symbols, each a fixed composition of
// rounded boxes, discs, polygons and round-pen strokes in symbol units, united
// into one region in millimetres, y up.
//
// A point (u, v) in symbol units lies at (x + u·size, y + v·size); every
// pictogram stays within about half a unit of the centre (the laser's rays
// reach 0.6 units to the left). Curved edges stay arcs. Any thread.
#pragma once

#include "base/result.h"
#include "geometry/polygon_set.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

struct SymbolFrame {
  double x = 0.0;
  double y = 0.0;
  double size = 0.0;  // millimetres per symbol unit
};

// Outer rings and holes as the clip engine delivers them; None gives an empty
// set. Fails only for a frame size of 0 or less (None and Electricity never),
// with the first failing piece's text.
Result<geometry::PolygonSet> symbol_pictogram(SymbolKind kind, const SymbolFrame& frame);

}  // namespace kolvo::mark
