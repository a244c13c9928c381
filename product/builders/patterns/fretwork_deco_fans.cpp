/*
 * Covers a field with rows of half-round fans, each a hub ring with blades standing around it, odd
 * rows shifted by half a column. The fan radius is settled first, from the smallest cuttable sizes
 * and the field width, and the ring radii, blade count and row count all follow from it. Each hub
 * and blade is then built as an annular piece and fitted to the region on its own.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using part::ContourBuilder;

namespace {

// The band between radii r_in and r_out about o, between two straight sides
// p_in → p_out and q_out → q_in; counter-clockwise outside, clockwise back.
Result<Polygon> annular_piece(Point o, Point p_in, Point p_out, Point q_out, Point q_in) {
  // p_in and q_in must be equally far from o, and so must p_out and q_out, because each pair is
  // joined by an arc about o.
  ContourBuilder b(p_in);
  b = ContourBuilder::edge_to(std::move(b), p_out, EdgeArc::straight());
  b = ContourBuilder::edge_to(std::move(b), q_out, EdgeArc::arc(o, false));
  b = ContourBuilder::edge_to(std::move(b), q_in, EdgeArc::straight());
  return ContourBuilder::close(std::move(b), EdgeArc::arc(o, true));
}

}  // namespace

// Worked example: width 98, height 100, web 2, min_hole 3 and corner at most 1.5 give m = 3.05 and
// r1 about 20.7. The width term gives r0 = 24, so two fans fit and r stays 24. The radii are then
// 6.8, 9.85, 11.85, 23 and 20.77, with 8 blades and 4 rows 25 apart.
Result<std::vector<Polygon>> trace_deco_fans(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double m = max_ignoring_nan(2 * f.corner, f.min_hole) + 0.05;
  // 0.6000000000000001 is 1 − 0.4 as the doubles give it.
  const double r1 = max_ignoring_nan((2.5 * m + 2 * f.web + 0.4 * f.web) / 0.6000000000000001,
                                     5 * (f.web + 1.5 * f.min_hole) / std::numbers::pi / 0.6);
  // The width term is the radius at which two fans and the web between them fill the width, so a
  // larger r1 leaves one fan per row.
  const double r0 = max_ignoring_nan(r1, (w + f.web) / 4 - f.web / 2);
  const std::int64_t n = sat_i32(std::floor((w + f.web) / (f.web + 2 * r0)));
  const std::int64_t per_row = n >= 2 ? n : 1;
  // Widens the fans until the row fills the width: one fan in width 98 with web 2 gets radius 49.
  const double r = max_ignoring_nan(r0, ((w + f.web) / static_cast<double>(per_row) - f.web) / 2);
  const double rho1 = f.web + max_ignoring_nan(0.2 * r, f.web);
  const double rho2 = rho1 + m;
  const double rho3 = rho2 + f.web;
  const double rho4 = r - f.web / 2;
  const double rho5 = rho3 + 0.8 * (rho4 - rho3);
  const std::int64_t blades = std::clamp<std::int64_t>(
      sat_i32(std::floor(std::numbers::pi * (rho3 + 0.6 * (rho4 - rho3)) / (f.web + 1.5 * f.min_hole))), 5, 15);
  const double row_pitch = r + f.web / 2;
  const std::int64_t rows =
      std::max<std::int64_t>(static_cast<std::int64_t>(sat_i32(std::floor((h - rho4) / row_pitch))) + 1, 1);
  const double first_x = midpoint(f.x0, f.x1) - static_cast<double>(per_row - 1) * row_pitch;
  const double base_y = midpoint(f.y0, f.y1) - midpoint(rho4, static_cast<double>(rows - 1) * row_pitch);
  KOLVO_TRY(const PolygonSet region, f.clip ? inset_rect_region(field_rect_of(f), f.web) : rect_region(field_rect_of(f)));

  const double half = f.web / 2;
  // Horizontal reach of each circle at half a web above the base line. Corners placed there lie
  // exactly on their circle, as the arcs need.
  const double a1 = std::sqrt(rho1 * rho1 - half * half), a2 = std::sqrt(rho2 * rho2 - half * half);
  const double ai = std::sqrt(rho3 * rho3 - half * half);
  std::vector<Polygon> shapes;
  // One row and column beyond each side fills the gaps that the shifted rows leave at the borders.
  for (std::int64_t j = -1; j <= rows; ++j) {
    for (std::int64_t i = -1; i <= per_row; ++i) {
      // The test is for not 0 rather than 1, because -1 % 2 is -1 in C++ and row -1 must shift as
      // well.
      const double xc = first_x + static_cast<double>(i) * (2 * r + f.web) + (j % 2 != 0 ? row_pitch : 0.0);
      const double yc = base_y + static_cast<double>(j) * row_pitch;
      // Only the upper half counts in y, since a fan has nothing below its base line.
      if (!(xc - rho4 <= f.x1 && f.x0 <= xc + rho4 && yc <= f.y1 && f.y0 <= yc + rho4)) continue;
      const Point o{xc, yc};
      std::vector<Polygon> fan;
      KOLVO_TRY(Polygon hub, annular_piece(o, {xc + a1, yc + half}, {xc + a2, yc + half}, {xc - a2, yc + half},
                                           {xc - a1, yc + half}));
      fan.push_back(std::move(hub));
      for (std::int64_t v = 0; v < blades; ++v) {
        const double t0 = static_cast<double>(v) * std::numbers::pi / static_cast<double>(blades);
        const double t1 = static_cast<double>(v + 1) * std::numbers::pi / static_cast<double>(blades);
        const double rho_out = v % 2 == 0 ? rho4 : rho5;
        const double ao = std::sqrt(rho_out * rho_out - half * half);
        const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        // Each side runs parallel to its ray, half a web inside it, so the gap between two blades
        // is one web wide along its whole length instead of tapering towards the centre.
        KOLVO_TRY(Polygon blade, annular_piece(o, {xc + ai * c0 - half * s0, yc + ai * s0 + half * c0},
                                               {xc + ao * c0 - half * s0, yc + ao * s0 + half * c0},
                                               {xc + ao * c1 + half * s1, yc + ao * s1 - half * c1},
                                               {xc + ai * c1 + half * s1, yc + ai * s1 - half * c1}));
        fan.push_back(std::move(blade));
      }
      for (const Polygon& contour : fan) {
        KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_keep_large(contour, region, f.clip, 0.4));
        for (Polygon& piece : pieces) shapes.push_back(std::move(piece));
      }
    }
  }
  return shapes;
}

}  // namespace kolvo::product
