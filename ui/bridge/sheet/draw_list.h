// The sheet as GPU work: what the sheet window shows as an ordered list of
// fill and stroke batches, each one mesh, built once per change of what is
// shown; panning and zooming reuse the meshes.
//
// Coordinates are drawing mm with y down; each y is negated as an item is
// made, since the canvas's world has y up. Stroke widths are logical pixels
// at any zoom.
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

// Drawing coordinates (y down); the bounds skip coordinates not numbers.
void push_fill_item(SheetDrawList& list, std::vector<PathPolyline> paths, Rgba colour);
// Drawing coordinates (y down), as n − 1 segments into the last batch if it
// is a stroke batch, else a new one (even when the polyline adds nothing).
void push_stroke(SheetDrawList& list, std::span<const double> points, Rgba colour, float width);

// In order: the boards' fills, their outlines, the items, the tab markers
// (a disc and a ring on its edge), then each piece's fill and outline.
SheetDrawList build_sheet_draw_list(const SheetModel& model, const std::vector<PlacedOverlay>& pieces);

// One convex path as its fan, any other item as triangles covering its
// even-odd area once (`canvas::odd_fill_triangles`). Only an item the
// tessellator refuses goes through the stencil: its paths' fans (paths under
// three points add none), then the cover quad over its bounds.
struct FillMeshData {
  std::vector<canvas::FillVertex> vertices;
  std::vector<canvas::FillRange> ranges;
};
FillMeshData fill_mesh_data(const FillItems& batch);

// Inside the paint (context current). A fill batch always gives a mesh, a
// stroke batch only with segments.
std::vector<canvas::DrawItem> build_sheet_meshes(const SheetDrawList& list, canvas::Canvas& canvas);

}  // namespace kolvo::ui::bridge
