// Filled areas as plain triangles, made once per drawing: an area bounded by
// several paths (a board with pieces cut out, a ring) otherwise goes through
// the stencil, two passes over its outlines every frame, which a software
// renderer pays on each pan.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kolvo::ui::canvas {

// Triangles covering exactly once the even-odd area the stencil fill draws
// (holes and islands in holes included). A path is x, y pairs closed back to
// its first point (a repeated closing point is harmless); points not numbers
// are left out, an odd last number dropped, a path under three distinct
// points adds nothing. Crossing edges are split. Corners in the paths'
// units, rounded to float.
//
// Nothing when the tessellator refuses (a coordinate too large, or it could
// not be made); the caller then draws through the stencil.
std::optional<std::vector<std::array<float, 2>>> odd_fill_triangles(std::span<const std::vector<double>> paths);

}  // namespace kolvo::ui::canvas
