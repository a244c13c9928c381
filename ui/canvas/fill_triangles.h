// Filled areas as plain triangles, made once when a drawing is built: an area
// bounded by several paths (a board with its pieces cut out, a ring) is
// otherwise drawn through the stencil, two passes over all its outlines on
// every frame, which a software renderer pays for on each pan.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kolvo::ui::canvas {

// Triangles, three corners each, that cover every point an odd number of the
// closed paths go round exactly once, and nothing else: the even-odd area
// the stencil fill draws, holes and islands in holes included. A path is
// x, y pairs closed from its last point back to its first (a repeated closing
// point is harmless); points that are not numbers are left out, an odd last
// number is dropped and a path of fewer than three distinct points adds
// nothing. Edges that cross are split where they cross. The corners come in
// the paths' units, rounded to float.
//
// Nothing when the tessellator refuses the paths (a coordinate too large
// for it, or it could not be made); the caller then draws through the stencil.
std::optional<std::vector<std::array<float, 2>>> odd_fill_triangles(std::span<const std::vector<double>> paths);

}  // namespace kolvo::ui::canvas
