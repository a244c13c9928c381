#include "ui/bridge/sheet/draw_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "geometry/triangulate.h"

namespace kolvo::ui::bridge {

namespace {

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

PathPolyline closed(const PathPolyline& path) {
  PathPolyline out = path;
  if (path.size() >= 2) {
    out.resize(path.size() & ~std::size_t{1});
    out.push_back(path[0]);
    out.push_back(path[1]);
  }
  return out;
}

struct PieceLook {
  std::uint32_t rgb;
  std::uint8_t fill_alpha;
  float width;
};

PieceLook piece_look(const PlacedOverlay& piece) {
  if (piece.selected) return {0xFF8F00, 56, 3.0F};
  if (piece.valid) return {0x1E88E5, 26, 1.5F};
  return {0xD32F2F, 26, 1.5F};
}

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
    if (cross != 0) {
      const int s = cross > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
    turned += std::atan2(cross, ux * vx + uy * vy);
  }
  return sign != 0 && std::abs(std::abs(turned) - 2 * std::numbers::pi) < 1e-6;
}

// The points of a path without its closing repeat of the first; none when a
// point is not a finite number.
std::optional<std::vector<geometry::Point>> ring_points(const PathPolyline& path) {
  std::vector<geometry::Point> ring;
  ring.reserve(path.size() / 2);
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
    if (!std::isfinite(path[i]) || !std::isfinite(path[i + 1])) return std::nullopt;
    const geometry::Point p{path[i], path[i + 1]};
    if (ring.empty() || ring.back() != p) ring.push_back(p);
  }
  while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
  return ring;
}

double signed_area(const std::vector<geometry::Point>& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) twice += geometry::cross(ring[i], ring[(i + 1) % ring.size()]);
  return twice / 2;
}

// Strictly inside a counter-clockwise convex ring.
bool inside_convex(const std::vector<geometry::Point>& ring, geometry::Point p) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const geometry::Point a = ring[i], b = ring[(i + 1) % ring.size()];
    if (geometry::cross(b - a, p - a) <= 0) return false;
  }
  return true;
}

struct Box {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool meets(const Box& o) const {
    return min_x <= o.max_x && o.min_x <= max_x && min_y <= o.max_y && o.min_y <= max_y;
  }
};

Box segment_box(geometry::Point a, geometry::Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int side(geometry::Point a, geometry::Point b, geometry::Point p) {
  const double c = geometry::cross(b - a, p - a);
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Whether the segments cross or touch.
bool segments_meet(geometry::Point a, geometry::Point b, geometry::Point c, geometry::Point d) {
  if (!segment_box(a, b).meets(segment_box(c, d))) return false;
  const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  if (s1 * s2 > 0 || s3 * s4 > 0) return false;
  // Collinear: their boxes meet, so they overlap or touch.
  return true;
}

// Even-odd: whether a ray from `p` crosses the ring an odd number of times.
bool inside_ring(const std::vector<geometry::Point>& ring, geometry::Point p) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const geometry::Point a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Whether no two edges of the ring meet but neighbours at their shared
// point. The edges are binned into a grid of about one cell an edge, and
// only edges sharing a cell are compared.
bool ring_is_simple(const std::vector<geometry::Point>& ring) {
  const std::size_t n = ring.size();
  Box all{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (const geometry::Point& p : ring) {
    all = {std::min(all.min_x, p.x), std::min(all.min_y, p.y), std::max(all.max_x, p.x), std::max(all.max_y, p.y)};
  }
  const auto side_cells = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const double cell_w = std::max(all.max_x - all.min_x, 1e-300) / static_cast<double>(side_cells);
  const double cell_h = std::max(all.max_y - all.min_y, 1e-300) / static_cast<double>(side_cells);
  auto column = [&](double x) {
    return std::min(side_cells - 1, static_cast<std::size_t>(std::max(0.0, (x - all.min_x) / cell_w)));
  };
  auto row = [&](double y) {
    return std::min(side_cells - 1, static_cast<std::size_t>(std::max(0.0, (y - all.min_y) / cell_h)));
  };
  std::vector<std::vector<std::size_t>> cells(side_cells * side_cells);
  for (std::size_t i = 0; i < n; ++i) {
    const Box box = segment_box(ring[i], ring[(i + 1) % n]);
    for (std::size_t r = row(box.min_y); r <= row(box.max_y); ++r) {
      for (std::size_t c = column(box.min_x); c <= column(box.max_x); ++c) cells[r * side_cells + c].push_back(i);
    }
  }
  for (const std::vector<std::size_t>& cell : cells) {
    for (std::size_t a = 0; a < cell.size(); ++a) {
      for (std::size_t b = a + 1; b < cell.size(); ++b) {
        const std::size_t i = cell[a], j = cell[b];
        if ((i + 1) % n == j || (j + 1) % n == i) continue;
        if (segments_meet(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return false;
      }
    }
  }
  return true;
}

// Whether two rings whose boxes meet stay apart: no edges meeting within the
// boxes' overlap, neither inside the other.
bool rings_apart(const std::vector<geometry::Point>& a, const std::vector<geometry::Point>& b, const Box& overlap) {
  auto edges_in = [&overlap](const std::vector<geometry::Point>& ring) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (segment_box(ring[i], ring[(i + 1) % ring.size()]).meets(overlap)) out.push_back(i);
    }
    return out;
  };
  const std::vector<std::size_t> near_a = edges_in(a), near_b = edges_in(b);
  for (std::size_t i : near_a) {
    for (std::size_t j : near_b) {
      if (segments_meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return false;
    }
  }
  return !inside_ring(a, b[0]) && !inside_ring(b, a[0]);
}

// A convex outline that holds the item's other paths wholly inside it, each
// of them a simple ring and apart from the others (a board less the pieces cut from it): even-odd, that
// is the outline less each of the others, cut into triangles that cover each
// point of it once, which a software renderer draws in one pass instead of
// the stencil's two over the whole box. None for any other shape, or when the
// triangles do not add up to that area.
constexpr std::size_t kLargestOutline = 64;

std::optional<std::vector<geometry::Triangle>> holed_convex_triangles(const FillItem& item) {
  if (item.paths.size() < 2) return std::nullopt;
  std::vector<std::vector<geometry::Point>> rings;
  rings.reserve(item.paths.size());
  std::size_t outer = 0;
  double outer_area = 0;
  for (const PathPolyline& path : item.paths) {
    std::optional<std::vector<geometry::Point>> ring = ring_points(path);
    if (!ring || ring->size() < 3) return std::nullopt;
    const double area = std::abs(signed_area(*ring));
    if (area > outer_area) outer_area = area, outer = rings.size();
    rings.push_back(std::move(*ring));
  }
  std::vector<geometry::Point> outline = std::move(rings[outer]);
  rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(outer));
  if (!(outer_area > 0) || outline.size() > kLargestOutline || !convex(item.paths[outer])) return std::nullopt;
  if (signed_area(outline) < 0) std::reverse(outline.begin(), outline.end());
  std::vector<std::pair<Box, std::size_t>> boxes;
  boxes.reserve(rings.size());
  double holes_area = 0;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (!ring_is_simple(rings[r])) return std::nullopt;
    Box box{rings[r][0].x, rings[r][0].y, rings[r][0].x, rings[r][0].y};
    for (const geometry::Point& p : rings[r]) {
      if (!inside_convex(outline, p)) return std::nullopt;
      box = {std::min(box.min_x, p.x), std::min(box.min_y, p.y), std::max(box.max_x, p.x), std::max(box.max_y, p.y)};
    }
    boxes.emplace_back(box, r);
    holes_area += std::abs(signed_area(rings[r]));
  }
  // No two holes may cross or lie one in the other; only those whose boxes
  // meet need a look.
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first.min_x < b.first.min_x; });
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].first.min_x <= boxes[i].first.max_x; ++j) {
      const Box& a = boxes[i].first;
      const Box& b = boxes[j].first;
      if (!a.meets(b)) continue;
      const Box overlap{std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
                        std::min(a.max_y, b.max_y)};
      if (!rings_apart(rings[boxes[i].second], rings[boxes[j].second], overlap)) return std::nullopt;
    }
  }
  std::vector<geometry::Triangle> triangles = geometry::triangulate(outline, rings);
  double covered = 0;
  for (const geometry::Triangle& t : triangles) covered += std::abs(geometry::cross(t.b - t.a, t.c - t.a)) / 2;
  // A part of the ring the cutter could not reach shows here as area missing.
  const double want = outer_area - holes_area;
  if (!(want > 0) || std::abs(covered - want) > 1e-6 * outer_area) return std::nullopt;
  return triangles;
}

}  // namespace

void push_fill_item(SheetDrawList& list, std::vector<PathPolyline> paths, Rgba colour) {
  FillItem item;
  item.colour = colour;
  item.paths.reserve(paths.size());
  for (const PathPolyline& path : paths) {
    PathPolyline canvas_path = flipped(path);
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
    outlines.push_back({b.x, b.y, b.x + b.width, b.y, b.x + b.width, b.y + b.height, b.x, b.y + b.height, b.x, b.y});
  }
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
    push_fill_item(list, {circle(cx, cy, radius + ring / 2), circle(cx, cy, radius - ring / 2)}, kTabRing);
  }

  for (const PlacedOverlay& piece : pieces) {
    const PieceLook look = piece_look(piece);
    push_fill_item(list, piece.polylines, from_rgb(look.rgb, look.fill_alpha));
    for (const PathPolyline& path : piece.polylines) {
      push_stroke(list, closed(path), from_rgb(look.rgb, 255), look.width);
    }
  }
  return list;
}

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
    if (std::optional<std::vector<geometry::Triangle>> triangles = holed_convex_triangles(item)) {
      range.stencil_end = range.cover_start = range.stencil_start;
      for (const geometry::Triangle& t : *triangles) {
        for (const geometry::Point& p : {t.a, t.b, t.c}) {
          mesh.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), item.colour});
        }
      }
      range.cover_end = static_cast<std::uint32_t>(mesh.vertices.size());
      range.direct = true;
      mesh.ranges.push_back(std::move(range));
      continue;
    }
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

std::vector<canvas::DrawItem> build_sheet_meshes(const SheetDrawList& list, canvas::Canvas& canvas) {
  std::vector<canvas::DrawItem> meshes;
  meshes.reserve(list.batches.size());
  for (const SheetBatch& batch : list.batches) {
    if (const auto* fills = std::get_if<FillItems>(&batch)) {
      FillMeshData data = fill_mesh_data(*fills);
      canvas::FillsItem mesh;
      mesh.batch.vertices = canvas.upload_vertices(canvas::fill_vertex_bytes(data.vertices), data.vertices.size());
      mesh.batch.ranges = std::move(data.ranges);
      meshes.emplace_back(std::move(mesh));
      continue;
    }
    const auto& strokes = std::get<StrokeSegments>(batch).segments;
    std::optional<canvas::VertexBatch> pieces =
        canvas.upload_vertices(canvas::line_piece_bytes(strokes), strokes.size());
    if (pieces) meshes.emplace_back(canvas::LinesItem{std::move(pieces)});
  }
  return meshes;
}

}  // namespace kolvo::ui::bridge
