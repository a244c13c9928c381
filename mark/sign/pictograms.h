// The pictograms inside safety-sign symbols: an exclamation mark, a laser
// source with its beam, a lightning bolt, an open hand, a head with goggles
// and a first-aid cross, each a fixed composition of rounded boxes, discs,
// straight-edged polygons and round-pen strokes in symbol units, united by the
// clip engine into one region in millimetres.
//
// Conventions: millimetres, y up. A point (u, v) in symbol units lies at
// (x + u·size, y + v·size) of its frame; every pictogram stays within about
// half a unit of the centre (the laser's rays reach 0.6 units to the left).
// Curved edges stay arcs. Reads only its arguments; any thread.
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

// The pictogram's region (outer rings and holes as the clip engine delivers
// them); None gives an empty set. Fails with the text of the first piece that
// fails, which happens only for a frame size of 0 or less (None and
// Electricity never fail).
Result<geometry::PolygonSet> symbol_pictogram(SymbolKind kind, const SymbolFrame& frame);

}  // namespace kolvo::mark
