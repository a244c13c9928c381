/*
 * Cuts a window's pattern into a panel, as fretwork when the name is a known style and as a tiling
 * otherwise. A wrapped pattern is laid out on one strip as long as all the walls together, and
 * each panel takes the stretch at its own offset, which pattern_wrap works out from the position.
 * Both routes end in a list of cells that cut_window_pattern passes through the grille cutter
 * before adding them to the part. Two helpers also draw shapes on a face grid scaled about a
 * centre.
 */
#include "product/builders/joinery/window_pattern.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/elements/wrapped_vents.h"
#include "product/builders/joinery/ring_marks.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/builders/patterns/tiling.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::ContourBuilder;
using part::PartGeometry;
using part::add_polygons;
using part::cutter_radius;

namespace {

constexpr double kTilingWeb = 3.0;
// A floor, unlike the fixed tiling web: a scope web of 2 is raised to 3, one of 5 stays.
constexpr double kLeastFretworkWeb = 3.0;

Result<Rect> checked_rect(double x0, double y0, double x1, double y1) {
  auto rect = Rect::create(x0, y0, x1, y1);
  if (!rect) return fail(rect.error().message);
  return *rect;
}

// Grid point (50, 40) lands on `centre` and one grid step is `u` long. With u = 2 and centre (100,
// 60), grid (63, 50) maps to (126, 80).
Point on_grid(double u, Point centre, Point grid) {
  return {centre.x + (grid.x - 50) * u, centre.y + (grid.y - 40) * u};
}

// std::max alone would return a NaN given first but drop one given second. Here the result is NaN
// only when both are.
double larger_ignoring_nan(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

// The strip's openings over this panel's stretch, whole ones moved as they
// are and the pieces the window's edge cuts finished again.
Result<std::vector<Polygon>> wrapped_fretwork(FretworkStyle style, const Rect& region, bool clip,
                                              const PatternWrap& wrap, double web, double tool, double bit) {
  // The negated test makes a NaN tool fail as well, which `tool <= 0` would let through.
  if (!(tool > 0) || bit < 0) return fail("web and minHole must be > 0, corner >= 0");
  KOLVO_TRY(Rect strip, checked_rect(0.0, wrap.y0, wrap.strip, wrap.y1));
  // The field covers the whole strip, not this panel's region, so each position draws the same
  // openings and takes its own part of them.
  const FretworkField field{strip.min_x, strip.min_y, strip.max_x, strip.max_y, web, tool, bit, clip};
  KOLVO_TRY(std::vector<Polygon> openings, wrapped_fretwork_openings(style, field));
  // Strip positions become panel positions by subtracting the offset: at offset 200, an opening at
  // 230 on the strip lies at 30 on the panel.
  KOLVO_TRY(RegionCells stretch, cells_within_region(openings, -wrap.offset, region, clip));
  KOLVO_TRY(std::vector<Polygon> finished, fretwork_outline(stretch.trimmed, web, tool, bit));
  std::vector<Polygon> result = std::move(stretch.whole);
  for (Polygon& piece : finished) result.push_back(std::move(piece));
  return result;
}

VentSpec tiling_spec(double open, double least_cell, bool clip, TilePattern kind) {
  VentSpec spec;
  spec.sizing = VentSizing::target_open(open);
  spec.min_web = kTilingWeb;
  spec.min_hole = least_cell;
  spec.clip_edges = clip;
  spec.pattern = kind;
  return spec;
}

Result<std::vector<Polygon>> tiling_cells(const Rect& region, const VentSpec& spec, double bit,
                                          const std::optional<PatternWrap>& wrap) {
  if (wrap) return window_vent_cells(region, spec, bit, *wrap);
  return vent_pattern(region, spec, bit);
}

}  // namespace

Result<Polygon> face_grid_polygon(double u, Point centre, std::span<const Point> points) {
  std::vector<Point> mapped;
  mapped.reserve(points.size());
  for (Point p : points) mapped.push_back(on_grid(u, centre, p));
  auto polygon = Polygon::create(std::move(mapped));
  if (!polygon) return fail(polygon.error().text());
  return std::move(*polygon);
}

// A half disc of radius 13 grid steps: a straight side through the middle, closed by a
// counter-clockwise arc about that middle. With u = 2, centre.x = 100 and x = 34 the side runs
// from 42 through 68 to 94, a radius of 26.
Result<Polygon> grin_eye(double u, Point centre, double x) {
  const double y = centre.y + 10 * u;
  ContourBuilder eye(Point{centre.x + (x - 63) * u, y});
  eye = ContourBuilder::edge_to(std::move(eye), {centre.x + (x - 50) * u, y}, geometry::EdgeArc::straight());
  eye = ContourBuilder::edge_to(std::move(eye), {centre.x + (x - 37) * u, y}, geometry::EdgeArc::straight());
  return ContourBuilder::close(std::move(eye), geometry::EdgeArc::arc({centre.x + (x - 50) * u, y}, false));
}

Result<std::optional<PatternWrap>> pattern_wrap(definition::EvalScope& scope, const definition::SpecTable& window, std::uint32_t position,
                                                double y0, double y1) {
  if (window.arg("wrap") == nullptr) return std::optional<PatternWrap>{};
  KOLVO_TRY(std::string wrap, definition::spec_text(scope, window, "wrap"));
  if (wrap != "yes") return std::optional<PatternWrap>{};
  // The wall numbers are asked for only once the wrap is known to be yes. Six sides of 100 give a
  // strip of 600, and ring index 2 starts at 200.
  KOLVO_TRY(double n, scope.number("walls.sides"));
  KOLVO_TRY(double side, scope.number("walls.side"));
  KOLVO_TRY(std::uint32_t index, ring_position_index(scope, position));
  return std::optional<PatternWrap>{PatternWrap{y0, y1, n * side, side * index}};
}

Result<std::vector<Polygon>> window_vent_cells(const Rect& region, const VentSpec& spec, double cutter_width,
                                               const PatternWrap& wrap) {
  double least = 4 * cutter_width;
  if (const Tiling* tiling = vent_tiling(spec.pattern)) {
    const double k = tiling->min_inradius;
    // Raises the least cell to suit the cutter and the tile's shape. For a cutter width of 2, a
    // web of 3 and k = 0.5, the second term is 5.5 / 0.5 - 1.5 = 9.5, which beats 4, so the least
    // is 19. A pattern without a tiling keeps four widths, here 8.
    least = 2 * larger_ignoring_nan(2 * cutter_width, (2 * cutter_width + spec.min_web / 2) / k - spec.min_web / 2);
  }
  VentSpec strip_spec = spec;
  // The caller's own minimum survives when it is larger; a minimum of 0 gives way to the computed
  // least.
  strip_spec.min_hole = larger_ignoring_nan(spec.min_hole, least);
  strip_spec.corner = cutter_width;
  strip_spec.fit = true;
  return wrapped_vent_cells(region, strip_spec, WrapBand{wrap.y0, wrap.y1, wrap.strip, wrap.offset});
}

Result<PartGeometry> cut_window_pattern(definition::EvalScope& scope, PartGeometry part, const Rect& region,
                                        std::string_view pattern, bool clip, const std::optional<PatternWrap>& wrap,
                                        const mark_base::Settings& settings) {
  KOLVO_TRY(double tool, scope.number("tool"));
  const double bit = tool / 2 + 0.05;
  std::vector<Polygon> cells;
  double web = kTilingWeb;
  if (std::optional<FretworkStyle> style = fretwork_style_from_name(pattern)) {
    KOLVO_TRY(double scope_web, scope.number("web"));
    web = std::max(scope_web, kLeastFretworkWeb);
    // needs_panel_per_position relies on the same test. If the two disagreed, a pattern that
    // differs by position could be cut from one shared panel. A style that does not wrap is drawn
    // in the panel's own region even when `wrap` is set.
    if (wrap && window_pattern_wraps(pattern)) {
      KOLVO_TRY(cells, wrapped_fretwork(*style, region, clip, *wrap, web, tool, bit));
    } else {
      KOLVO_TRY(cells, fretwork_pattern(*style, region.min_x, region.min_y, region.max_x, region.max_y, web, tool,
                                        bit, clip));
    }
  } else {
    const TilePattern kind = tile_pattern_from_name(pattern);
    KOLVO_TRY(cells, tiling_cells(region, tiling_spec(0.6, 12.0, clip, kind), bit, wrap));
    // Fewer than two cells means the coarse tiling does not suit the window, so it is drawn again
    // with a much smaller open target and no minimum cell of its own. The second result stands
    // however few cells it has, and an error in the first try is returned without a second.
    if (cells.size() < 2) {
      KOLVO_TRY(cells, tiling_cells(region, tiling_spec(0.05, 0.0, clip, kind), bit, wrap));
    }
  }
  // The grille cutter reads the part's outline and holes, so it must run before the part is moved
  // away below. It gets the same web the cells were drawn with.
  KOLVO_TRY(std::vector<Polygon> kept, cut_vent_grille(cells, part.outline, part.holes, web, cutter_radius(settings)));
  return add_polygons(std::move(part), std::move(kept), "window", 0, 0);
}

}  // namespace kolvo::product
