/*
 * Turns a vent specification into the outlines to cut from a rectangle. The spec is checked first
 * because the sizing divides and searches on its values; sizing then sets half pitch and opening
 * half-size, an optional fit adjusts them and adds a shift, and the lattice is placed cell by
 * cell. Openings wholly inside and clear of the grown keep-outs are kept; those crossing the
 * border are dropped or, on request, clipped and cleaned. vent_pattern enters the same path with
 * the fit switched on and a minimum hole raised to suit its corner.
 */
#include "product/builders/patterns/vent_openings.h"

#include <cmath>

#include "base/float_text.h"
#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/lattice.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "product/builders/patterns/tiling.h"
#include "product/builders/patterns/vent_fit.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;

namespace {

struct Sizing {
  double s;  // half pitch
  double h;  // opening half-size
};

Status check_spec(const VentSpec& spec) {
  // Written as a negated comparison so that NaN fails too.
  if (!(spec.min_web > 0)) return fail("minWeb must be > 0, got " + format_display(spec.min_web));
  const double v = spec.sizing.value;
  if (spec.sizing.kind == VentSizing::Kind::TargetOpen) {
    // At 1 there would be no web left, and the formula for similar openings would divide by zero.
    if (!(v > 0 && v < 1)) return fail("targetOpen must be in (0, 1), got " + format_display(v));
  } else if (!(v > 0)) {
    return fail("the vent size must be > 0, got " + format_display(v));
  }
  return {};
}

// The half pitch at which the tiling, its tiles shrunk by w, is open by t.
double tiling_scale_for_open(const Tiling& tiling, double t, double w) {
  double lo = w, hi = 2 * w;
  // For bricks with w = 1 and t = 0.5, scale 2 gives 0.375 and scale 4 gives 0.656, so the
  // bisection runs between 2 and 4 and ends near 2.618.
  while (tiling_open_fraction(tiling, hi, w) < t) {
    lo = hi;
    hi *= 2;
  }
  for (int step = 0; step < 80; ++step) {
    const double m = midpoint(lo, hi);
    if (tiling_open_fraction(tiling, m, w) < t) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return hi;
}

Sizing size_openings(const VentSpec& spec) {
  const double w = spec.min_web / 2;
  Sizing sizing{};
  if (spec.sizing.kind == VentSizing::Kind::Size) {
    sizing = {w + spec.sizing.value / 2, spec.sizing.value / 2};
  } else if (const Tiling* tiling = vent_tiling(spec.pattern)) {
    const double s = tiling_scale_for_open(*tiling, spec.sizing.value, w);
    sizing = {s, s - w};
  } else {
    // Similar openings: the open fraction is (h / s)².
    const double s = spec.min_web / (2 * (1 - std::sqrt(spec.sizing.value)));
    // With min_web 2 and a target of 0.25, s is 2 / (2 × 0.5) = 2 and h is 1, and (1 / 2)² is 0.25
    // again.
    sizing = {s, s - w};
  }
  // Overrides both kinds of sizing. The web is kept while the hole grows, so a target fraction is
  // exceeded when this applies.
  if (sizing.h < spec.min_hole / 2) sizing = {w + spec.min_hole / 2, spec.min_hole / 2};
  return sizing;
}

Result<Rect> grown_rect(const Rect& r, double by) {
  auto grown = Rect::create(r.min_x - by, r.min_y - by, r.max_x + by, r.max_y + by);
  if (!grown) return fail(grown.error().text());
  return *grown;
}

bool touches_any(const Rect& o, const std::vector<Rect>& guards) {
  for (const Rect& k : guards) {
    if (k.min_x <= o.max_x && o.min_x <= k.max_x && k.min_y <= o.max_y && o.min_y <= k.max_y) return true;
  }
  return false;
}

// The pieces of the edge openings inside the rectangle and clear of the
// keep-outs, cleaned so that each is wide enough to cut.
Result<std::vector<Polygon>> trimmed_edge_openings(const Rect& rect, const std::vector<Polygon>& edge,
                                                   const std::vector<Rect>& guards, const VentSpec& spec) {
  auto frame = Polygon::rect(rect.min_x, rect.min_y, rect.max_x - rect.min_x, rect.max_y - rect.min_y);
  if (!frame) return fail(frame.error().text());
  const PolygonSet frame_set({std::move(frame).value()});
  std::vector<Polygon> pieces;
  for (const Polygon& opening : edge) {
    auto inside = geometry::polygon_intersection(PolygonSet({opening.clone()}), frame_set);
    if (!inside) return fail(inside.error().text());
    for (Polygon& ring : region_outlines(*inside)) {
      // A piece is dropped whole when its bounding box touches a grown keep-out; it is not cut
      // around it.
      if (!touches_any(ring.bounds(), guards)) pieces.push_back(std::move(ring));
    }
  }
  return fretwork_vent_openings(pieces, spec.min_web, spec.corner);
}

}  // namespace

Result<std::vector<Polygon>> vent_openings(const Rect& rect, const VentSpec& spec) {
  KOLVO_TRY_STATUS(check_spec(spec));
  const Sizing base = size_openings(spec);
  VentFit fit{base.s, base.h, {0, 0}};
  if (spec.fit) {
    KOLVO_TRY(fit, fit_vent_lattice(spec.pattern, rect, base.s, base.h, spec.corner, spec.min_web, spec.keep_outs));
  }
  const double reach = std::hypot(fit.offset.x, fit.offset.y);
  Rect cover = rect;
  if (reach > 0) {
    KOLVO_TRY(cover, grown_rect(rect, reach));
  }
  KOLVO_TRY(std::vector<LatticeCell> cells, lattice_cells(spec.pattern, cover, fit.scale));
  std::vector<Rect> guards;
  for (const Rect& k : spec.keep_outs) {
    KOLVO_TRY(Rect g, grown_rect(k, spec.min_web));
    guards.push_back(g);
  }

  std::vector<Polygon> inside;
  std::vector<Polygon> edge;
  for (const LatticeCell& cell : cells) {
    const LatticeCell placed{cell.x + fit.offset.x, cell.y + fit.offset.y, cell.tile};
    KOLVO_TRY(std::optional<Polygon> opening,
              pattern_cell_opening(spec.pattern, placed, fit.scale, fit.half_size, spec.corner));
    if (!opening) continue;
    const Rect& o = opening->bounds();
    if (rect.max_x < o.min_x || o.max_x < rect.min_x || rect.max_y < o.min_y || o.max_y < rect.min_y) continue;
    const bool within = rect.min_x <= o.min_x && o.max_x <= rect.max_x && rect.min_y <= o.min_y && o.max_y <= rect.max_y;
    if (!within) {
      // Keep-outs are not tested yet, since one may touch only the part that clipping removes.
      if (spec.clip_edges) edge.push_back(std::move(*opening));
      continue;
    }
    // o refers into opening, so it has to be read before the move.
    if (!touches_any(o, guards)) inside.push_back(std::move(*opening));
  }
  if (spec.clip_edges) {
    KOLVO_TRY(std::vector<Polygon> trimmed, trimmed_edge_openings(rect, edge, guards, spec));
    for (Polygon& piece : trimmed) inside.push_back(std::move(piece));
  }
  return inside;
}

Result<std::vector<Polygon>> vent_pattern(const Rect& rect, const VentSpec& spec, double x) {
  VentSpec adjusted = spec;
  adjusted.corner = x;
  adjusted.fit = true;
  double least = 4 * x;
  if (const Tiling* tiling = vent_tiling(spec.pattern)) {
    const double rho = tiling->min_inradius;
    // The smallest tile, with inradius rho × s less half the web, must still reach 2x. With rho =
    // 1/3, x = 1 and min_web = 2, h must be (2 + 1) × 3 - 1 = 8; then s is 9 and that tile keeps 9
    // / 3 - 1 = 2. The leading 2 turns the half-size into a hole width.
    least = 2 * max_ignoring_nan(2 * x, (2 * x + spec.min_web / 2) / rho - spec.min_web / 2);
  }
  // The fit only enlarges the scale and keeps the web, so the fitted half-size respects this
  // minimum too.
  adjusted.min_hole = max_ignoring_nan(spec.min_hole, least);
  return vent_openings(rect, adjusted);
}

}  // namespace kolvo::product
