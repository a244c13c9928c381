// The sheet as GPU work: what the sheet window shows (the boards, their
// outlines, the drawn items, the tab markers and the hand-placed pieces)
// turned into an ordered list of fill and stroke batches, and each batch
// into one mesh. Both are built once per change of what is shown; panning
// and zooming reuse the meshes.
//
// Coordinates are drawing millimetres with y down; every y is negated as an
// item is made, because the canvas's world has y up. Stroke widths are
// logical pixels at any zoom.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <variant>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/core/path_data.h"
#include "ui/core/sheet_model.h"

namespace kolvo::ui::bridge {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr Rgba kBoardFill{247, 245, 240, 255};
inline constexpr Rgba kBoardOutline{158, 158, 158, 255};
inline constexpr Rgba kTabFill{255, 143, 0, 255};
inline constexpr Rgba kTabRing{93, 58, 0, 255};
inline constexpr float kOutlineWidth = 1.25F;
// Points around a tab marker's circle (the last falls on the first).
inline constexpr int kCircleSegments = 48;

// Paths filled together: a region covered by an odd number of them is inside.
struct FillItem {
  std::vector<PathPolyline> paths;  // canvas coordinates (y up)
  double min_x = std::numeric_limits<double>::max();
  double min_y = std::numeric_limits<double>::max();
  double max_x = -std::numeric_limits<double>::max();
  double max_y = -std::numeric_limits<double>::max();
  Rgba colour{};
};

struct FillItems {
  std::vector<FillItem> items;
};
struct StrokeSegments {
  std::vector<canvas::LinePiece> segments;
};
using SheetBatch = std::variant<FillItems, StrokeSegments>;

// Drawn in list order; consecutive items of one kind share a batch.
struct SheetDrawList {
  std::vector<SheetBatch> batches;
};

// Appends a fill of `paths` (drawing coordinates, y down) in `colour`; the
// bounds skip coordinates that are not numbers.
void push_fill_item(SheetDrawList& list, std::vector<PathPolyline> paths, Rgba colour);
// A polyline (drawing coordinates, y down) as n − 1 segments. The last batch
// is used when it is a stroke batch, else a new one is started, also when
// the polyline adds nothing.
void push_stroke(SheetDrawList& list, std::span<const double> points, Rgba colour, float width);

// In order: the boards' fills, their outlines, the items, the tab markers
// (a disc and a ring on its edge), then each piece's fill and outline.
SheetDrawList build_sheet_draw_list(const SheetModel& model, const std::vector<PlacedOverlay>& pieces);

// A fill batch's vertices, every item drawn directly: an item of one convex
// path as its fan, any other as the triangles that cover its even-odd area
// once (`canvas::odd_fill_triangles`). Only an item the tessellator refuses
// is drawn through the stencil: the triangle fans of its paths (paths of
// fewer than three points add none), then the cover quad over its bounds.
struct FillMeshData {
  std::vector<canvas::FillVertex> vertices;
  std::vector<canvas::FillRange> ranges;
};
FillMeshData fill_mesh_data(const FillItems& batch);

// One mesh per batch, uploaded on `canvas` (its context current: inside the
// paint). A fill batch always gives a mesh, a stroke batch only when it has
// segments.
std::vector<canvas::DrawItem> build_sheet_meshes(const SheetDrawList& list, canvas::Canvas& canvas);

}  // namespace kolvo::ui::bridge
