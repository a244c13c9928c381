// One built part as a closed triangle mesh of its panel, in the part's own
// coordinates: the outline extruded through the thickness, holes cut through,
// pockets cut to their depth from either face and, when asked, the engraving
// cut 0.6 mm into the front face with its floor marked. The 3-D views draw it;
// the STEP export builds its solids from the profiles instead.
//
// Conventions: x and y are the part's 2-D millimetres; z runs from 0 on the
// front face (the engraved one) to the thickness on the back face. Every
// triangle's (b − a) × (c − a) points out of the material.
#pragma once

#include <cstdint>
#include <vector>

#include "assembly/solids/solid_faces.h"
#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::assembly {

inline constexpr double kEngravingDepth = 0.6;  // mm

// Built slab by slab between the heights where the cross-section changes, then
// welded (0.0002 mm), freed of degenerate triangles and split at T-junctions so
// that every directed edge meets its reverse. Holds no state between calls and
// may run on several threads at once. Fails with the text of the first
// flattening or clip operation that fails; all material removed gives an empty
// mesh. The engraving of the piece's back record is not read. A cancelled
// current token ends the build at its next slab or its next thousand
// triangles with kCancelledText. Welding and the T-junction split cost a hash
// lookup a corner and an edge; only edges left open are searched further.
Result<std::vector<SolidTriangle>> build_panel_solid(const part::PartGeometry& geometry, bool with_engraving);

// build_panel_solid calls this process has made, ever: what a test of an
// export's sharing counts.
std::uint64_t panel_solid_builds();

}  // namespace kolvo::assembly
