/*
 * Turns the sheet model and the placed pieces into ordered batches, then the batches into vertices
 * and index ranges for the canvas. `build_sheet_draw_list` needs no canvas and appends through
 * `push_fill_item` and `push_stroke`; `build_sheet_meshes` walks the finished list and uploads it.
 * Batch order is paint order, so a push may join only the last batch. Both push functions negate
 * y, so code before them works with y down and code after them with y up; negating anywhere else
 * would flip the sheet twice.
 */
#include "ui/bridge/sheet/draw_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "ui/canvas/fill_triangles.h"

namespace kolvo::ui::bridge {

namespace {

// Bits above the low 24 are ignored: 0xFF8F00 with alpha 56 gives {255, 143, 0, 56}.
Rgba from_rgb(std::uint32_t rgb, std::uint8_t alpha) {
  return {static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
          static_cast<std::uint8_t>(rgb & 0xFF), alpha};
}

// Only whole points count; a trailing lone number is dropped.
PathPolyline flipped(const PathPolyline& path) {
  PathPolyline out;
  out.reserve(path.size() & ~std::size_t{1});
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
    out.push_back(path[i]);
    out.push_back(-path[i + 1]);
  }
  return out;
}

// The loop includes `kCircleSegments`, so 49 points come out and a stroke or fan over them closes
// without further help.
PathPolyline circle(double cx, double cy, double radius) {
  PathPolyline points;
  points.reserve(2 * (kCircleSegments + 1));
  for (int k = 0; k <= kCircleSegments; ++k) {
    const double a = k * 2.0 * std::numbers::pi / kCircleSegments;
    points.push_back(cx + radius * std::cos(a));
    points.push_back(cy + radius * std::sin(a));
  }
  return points;
}

// Drops a trailing lone number first, so that the appended pair stays aligned as x, y: 5 numbers
// become 4, then 6. A path that already ends on its first point gets it once more, which adds only
// a zero-length segment.
PathPolyline closed(const PathPolyline& path) {
  PathPolyline out = path;
  if (path.size() >= 2) {
    out.resize(path.size() & ~std::size_t{1});
    out.push_back(path[0]);
    out.push_back(path[1]);
  }
  return out;
}

// `fill_alpha` applies to the area only; the outline takes the same `rgb` at full alpha.
struct PieceLook {
  std::uint32_t rgb;
  std::uint8_t fill_alpha;
  float width;
};

// Selection wins over validity: a selected piece that is not valid shows the selected colour, not
// the red one.
PieceLook piece_look(const PlacedOverlay& piece) {
  if (piece.selected) return {0xFF8F00, 56, 3.0F};
  if (piece.valid) return {0x1E88E5, 26, 1.5F};
  return {0xD32F2F, 26, 1.5F};
}

// n points give n − 2 triangles, all sharing point 0: a square without a closing point gives 0-1-2
// and 0-2-3. A repeated closing point adds one triangle without area. On a concave path the
// triangles can overlap or leave the outline, so the fan alone is the area only where `convex`
// holds.
void add_fan(std::vector<canvas::FillVertex>& out, const PathPolyline& path, Rgba colour) {
  const std::size_t n = path.size() / 2;
  if (n < 3) return;
  auto vertex = [&](std::size_t i) {
    return canvas::FillVertex{static_cast<float>(path[2 * i]), static_cast<float>(path[2 * i + 1]), colour};
  };
  for (std::size_t k = 1; k + 1 < n; ++k) {
    out.push_back(vertex(0));
    out.push_back(vertex(k));
    out.push_back(vertex(k + 1));
  }
}

// Whether the polyline (its closing point may repeat the first) bounds a
// convex area that its fan from the first point covers once: every turn one
// way, one turn in all. Not numbers, or fewer than three distinct points, are
// not convex.
bool convex(const PathPolyline& path) {
  std::vector<std::pair<double, double>> points;
  points.reserve(path.size() / 2);
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
    if (!std::isfinite(path[i]) || !std::isfinite(path[i + 1])) return false;
    // Repeats must go: a zero-length edge has no direction, so the turn at that corner would count
    // as 0 and a square with one doubled corner would sum to 3π/2 instead of 2π.
    if (points.empty() || points.back() != std::pair{path[i], path[i + 1]}) points.emplace_back(path[i], path[i + 1]);
  }
  while (points.size() > 1 && points.back() == points.front()) points.pop_back();
  const std::size_t n = points.size();
  if (n < 3) return false;
  int sign = 0;
  double turned = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [ax, ay] = points[i];
    const auto [bx, by] = points[(i + 1) % n];
    const auto [cx, cy] = points[(i + 2) % n];
    const double ux = bx - ax, uy = by - ay, vx = cx - bx, vy = cy - by;
    const double cross = ux * vy - uy * vx;
    // A point on a straight edge gives cross 0 and leaves the sign undecided, so extra points
    // along a side do not make the path concave.
    if (cross != 0) {
      const int s = cross > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
    turned += std::atan2(cross, ux * vx + uy * vy);
  }
  // Turns all one way are not enough: a five-pointed star drawn in one stroke turns 4π and its fan
  // would cover parts twice. A square turns four times π/2, which is 2π. A sign still 0 means all
  // points lie on one line.
  return sign != 0 && std::abs(std::abs(turned) - 2 * std::numbers::pi) < 1e-6;
}

}  // namespace

void push_fill_item(SheetDrawList& list, std::vector<PathPolyline> paths, Rgba colour) {
  FillItem item;
  item.colour = colour;
  item.paths.reserve(paths.size());
  for (const PathPolyline& path : paths) {
    PathPolyline canvas_path = flipped(path);
    // Even positions hold x and odd ones y. The bounds are taken after the flip, so they match the
    // stored paths; `fill_mesh_data` uses them for the cover quad.
    for (std::size_t i = 0; i < canvas_path.size(); ++i) {
      const double v = canvas_path[i];
      if (std::isnan(v)) continue;
      double& low = i % 2 == 0 ? item.min_x : item.min_y;
      double& high = i % 2 == 0 ? item.max_x : item.max_y;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    item.paths.push_back(std::move(canvas_path));
  }
  // Joining an earlier batch of the same kind would paint this item beneath strokes that were
  // pushed before it.
  if (list.batches.empty() || !std::holds_alternative<FillItems>(list.batches.back())) {
    list.batches.emplace_back(FillItems{});
  }
  std::get<FillItems>(list.batches.back()).items.push_back(std::move(item));
}

void push_stroke(SheetDrawList& list, std::span<const double> points, Rgba colour, float width) {
  if (list.batches.empty() || !std::holds_alternative<StrokeSegments>(list.batches.back())) {
    list.batches.emplace_back(StrokeSegments{});
  }
  auto& segments = std::get<StrokeSegments>(list.batches.back()).segments;
  const std::size_t n = points.size() / 2;
  // Segments are independent pairs of end points: 3 points give 0-1 and 1-2, and a single point
  // gives none.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    segments.push_back({static_cast<float>(points[2 * i]), static_cast<float>(-points[2 * i + 1]),
                        static_cast<float>(points[2 * i + 2]), static_cast<float>(-points[2 * i + 3]), colour,
                        width});
  }
}

SheetDrawList build_sheet_draw_list(const SheetModel& model, const std::vector<PlacedOverlay>& pieces) {
  SheetDrawList list;
  std::vector<PathPolyline> outlines;
  outlines.reserve(model.boards.size());
  for (const DrawnBoard& b : model.boards) {
    outlines.push_back({b.x, b.y, b.x + b.width, b.y, b.x + b.width, b.y + b.length, b.x, b.y + b.length, b.x, b.y});
  }
  // Separate loops put all boards into one fill batch and one stroke batch, and keep a board's
  // fill from covering its neighbour's outline.
  for (const PathPolyline& outline : outlines) push_fill_item(list, {outline}, kBoardFill);
  for (const PathPolyline& outline : outlines) push_stroke(list, outline, kBoardOutline, kOutlineWidth);

  for (const SheetItem& item : model.items) {
    const Rgba colour = from_rgb(item.colour, 255);
    if (item.filled) {
      push_fill_item(list, item.polylines, colour);
    } else {
      for (const PathPolyline& path : item.polylines) push_stroke(list, path, colour, kOutlineWidth);
    }
  }

  const auto [radius, ring] = model.tab_marker;
  for (const auto& [cx, cy] : model.tabs) {
    push_fill_item(list, {circle(cx, cy, radius)}, kTabFill);
    // Two circles filled together leave only the band between them, since the middle is covered
    // twice: radius 5 and ring 2 give circles of 6 and 4.
    push_fill_item(list, {circle(cx, cy, radius + ring / 2), circle(cx, cy, radius - ring / 2)}, kTabRing);
  }

  // Fill and outline are pushed piece by piece, so a later piece lies over both the fill and the
  // outline of an earlier one. Only the outline needs `closed`, because a filled path is closed
  // implicitly.
  for (const PlacedOverlay& piece : pieces) {
    const PieceLook look = piece_look(piece);
    push_fill_item(list, piece.polylines, from_rgb(look.rgb, look.fill_alpha));
    for (const PathPolyline& path : piece.polylines) {
      push_stroke(list, closed(path), from_rgb(look.rgb, 255), look.width);
    }
  }
  return list;
}

// Items share one vertex array, and each range holds positions in it, so an item's vertices must
// be appended without a gap between its start and end. A direct range has an empty stencil part
// and its triangles in the cover part: a closed square of 5 points, first in the batch, gives
// stencil 0 to 0 and cover 0 to 9.
FillMeshData fill_mesh_data(const FillItems& batch) {
  FillMeshData mesh;
  mesh.ranges.reserve(batch.items.size());
  for (const FillItem& item : batch.items) {
    canvas::FillRange range;
    range.stencil_start = static_cast<std::uint32_t>(mesh.vertices.size());
    if (item.paths.size() == 1 && convex(item.paths[0])) {
      // The fan alone covers the area once: drawn directly, no stencil.
      range.stencil_end = range.cover_start = range.stencil_start;
      add_fan(mesh.vertices, item.paths[0], item.colour);
      range.cover_end = static_cast<std::uint32_t>(mesh.vertices.size());
      range.direct = true;
      mesh.ranges.push_back(std::move(range));
      continue;
    }
    // Any other area (a board less its pieces, a ring) as triangles cut once
    // here, drawn directly as well.
    if (const auto triangles = canvas::odd_fill_triangles(item.paths)) {
      range.stencil_end = range.cover_start = range.stencil_start;
      mesh.vertices.reserve(mesh.vertices.size() + triangles->size());
      for (const auto& [x, y] : *triangles) mesh.vertices.push_back({x, y, item.colour});
      range.cover_end = static_cast<std::uint32_t>(mesh.vertices.size());
      range.direct = true;
      mesh.ranges.push_back(std::move(range));
      continue;
    }
    // The fans go into the stencil part and the quad after them into the cover part: two closed
    // squares give stencil 0 to 18 and cover 18 to 24.
    for (const PathPolyline& path : item.paths) add_fan(mesh.vertices, path, item.colour);
    range.stencil_end = range.cover_start = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto x0 = static_cast<float>(item.min_x), y0 = static_cast<float>(item.min_y);
    const auto x1 = static_cast<float>(item.max_x), y1 = static_cast<float>(item.max_y);
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}}) {
      mesh.vertices.push_back({x, y, item.colour});
    }
    range.cover_end = range.cover_start + 6;
    mesh.ranges.push_back(std::move(range));
  }
  return mesh;
}

// The result can be shorter than the batch list, so positions in the two do not correspond; only
// the order is kept.
std::vector<canvas::DrawItem> build_sheet_meshes(const SheetDrawList& list, canvas::Canvas& canvas) {
  std::vector<canvas::DrawItem> meshes;
  meshes.reserve(list.batches.size());
  for (const SheetBatch& batch : list.batches) {
    if (const auto* fills = std::get_if<FillItems>(&batch)) {
      FillMeshData data = fill_mesh_data(*fills);
      canvas::FillsItem mesh;
      mesh.batch.vertices = canvas.upload_vertices(canvas::fill_vertex_bytes(data.vertices), data.vertices.size());
      mesh.batch.ranges = std::move(data.ranges);
      // One translucent vertex makes the whole batch not opaque. The first piece's fill joins the
      // batch of the tab markers when there are some, so that batch is then not opaque although
      // the markers are.
      mesh.batch.opaque = std::ranges::all_of(data.vertices, [](const canvas::FillVertex& v) { return v.rgba[3] == 255; });
      meshes.emplace_back(std::move(mesh));
      continue;
    }
    const auto& strokes = std::get<StrokeSegments>(batch).segments;
    canvas::LinesItem pieces = canvas.upload_lines(strokes);
    if (pieces.pieces) meshes.emplace_back(std::move(pieces));
  }
  return meshes;
}

}  // namespace kolvo::ui::bridge
