// One built part as a closed triangle mesh in its own coordinates: outline
// extruded, holes cut through, pockets cut to depth from either face and, when
// asked, the engraving cut 0.6 mm in with its floor marked. For the 3-D views;
// STEP solids are built from the profiles instead.
//
// x and y are the part's 2-D millimetres; z runs from 0 on the front (engraved)
// face to the thickness. Every triangle's (b − a) × (c − a) points out.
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
// every directed edge meets its reverse; a hash lookup a corner and an edge,
// only edges left open searched further. Any thread. Fails with the first
// failing flattening or clip's text; all material removed gives an empty mesh.
// The back record's engraving is not read. A cancelled current token ends it
// at its next slab or thousand triangles with kCancelledText.
Result<PanelMesh> build_panel_mesh(const part::PartGeometry& geometry, bool with_engraving);
// The same triangles written out.
Result<std::vector<SolidTriangle>> build_panel_solid(const part::PartGeometry& geometry, bool with_engraving);

// Process-wide, ever: what a test of an export's sharing counts.
std::uint64_t panel_solid_builds();

}  // namespace kolvo::assembly
