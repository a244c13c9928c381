// Part shapes and a small greedy placer shared by the nesting tests.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/polygon.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_tests.h"
#include "nest/search/shape_search.h"

namespace kolvo::nest::test {

using geometry::EdgeArc;
using geometry::Polygon;

inline Polygon rect(double x, double y, double w, double h) { return *Polygon::rect(x, y, w, h); }
inline Polygon ring(std::vector<geometry::Point> v) { return *Polygon::create(std::move(v)); }

// A stadium from (0, 0) to (length, 2 r): straight sides joined by half circles.
inline Polygon slot(double length, double r) {
  return *Polygon::with_arcs({{r, 0}, {length - r, 0}, {length - r, 2 * r}, {r, 2 * r}},
                             {EdgeArc::straight(), EdgeArc::arc({length - r, r}, false), EdgeArc::straight(),
                              EdgeArc::arc({r, r}, false)});
}

// A strip `length` long whose top edge has `notches` notches `depth` deep,
// each half its pitch wide.
inline Polygon comb(double length, double height, double depth, int notches) {
  std::vector<geometry::Point> v{{0, 0}, {length, 0}, {length, height}};
  const double pitch = length / (notches + 1);
  for (int i = notches; i >= 1; --i) {
    const double x1 = pitch * i + pitch / 4, x0 = pitch * i - pitch / 4;
    v.insert(v.end(), {{x1, height}, {x1, height - depth}, {x0, height - depth}, {x0, height}});
  }
  v.push_back({0, height});
  return ring(std::move(v));
}

inline NestPart part(std::int32_t id, Polygon outline, std::vector<Polygon> holes = {}, bool turns = true) {
  NestPart p;
  p.outline = std::make_shared<const Polygon>(std::move(outline));
  std::vector<Polygon> clockwise;
  for (Polygon& h : holes) clockwise.push_back(h.signed_area() > 0 ? h.reversed() : std::move(h));
  p.holes = std::make_shared<const std::vector<Polygon>>(std::move(clockwise));
  p.id = id;
  p.may_quarter_turn = turns;
  return p;
}

// One of the seeded part kinds: L-shapes, trapezoids, slots, holed frames
// (square or round holes), spikes and discs, sized 4 to 60 mm.
inline NestPart random_part(std::int32_t id, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> size(4, 60);
  const double w = size(rng), h = size(rng);
  switch (rng() % 7) {
    case 0: {
      const double t = std::fmin(w, h) / 3;
      return part(id, ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}}));
    }
    case 1: {
      const double inset = w * std::uniform_real_distribution<double>(0.05, 0.45)(rng);
      return part(id, ring({{0, 0}, {w, 0}, {w - inset, h}, {inset, h}}));
    }
    case 2:
      return part(id, slot(w + 4, std::fmin(w, h) / 4 + 1));
    case 3: {
      const double wall = 4;
      return part(id, rect(0, 0, w + 24, h + 24), {rect(wall, wall, w + 24 - 2 * wall, h + 24 - 2 * wall)});
    }
    case 4: {
      const double r = std::fmin(w, h) / 2 + 8;
      return part(id, rect(0, 0, 2 * r + 8, 2 * r + 8), {*Polygon::circle(r + 4, r + 4, r)});
    }
    case 5:
      return part(id, ring({{0, 0}, {3, 0}, {1.5, h + 10}}));
    default:
      return part(id, *Polygon::circle(0, 0, std::fmin(w, h) / 4 + 1));
  }
}

// A stand-in for the SHIRTS strip instance (99 pieces of 8 kinds, half turns
// only, a strip 40 units wide, no spacing), at 10 mm a unit times `scale`:
// random polygons of the instance's sizes, convex and notched, in its counts.
inline std::vector<NestPart> strip_parts(std::uint64_t seed, double scale = 1) {
  std::mt19937_64 rng(seed);
  const int counts[] = {8, 8, 9, 9, 15, 15, 15, 20};
  std::vector<NestPart> parts;
  for (int kind = 0; kind < 8; ++kind) {
    std::uniform_real_distribution<double> size(30 * scale, 120 * scale);
    const double w = std::round(size(rng)), h = std::round(size(rng) * 0.8);
    std::vector<geometry::Point> v;
    const int corners = 4 + static_cast<int>(rng() % 5);
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * M_PI * i / corners;
      const double r = std::uniform_real_distribution<double>(0.7, 1.0)(rng) * (i % 3 == 2 ? 0.6 : 1.0);
      v.push_back({w / 2 + r * w / 2 * std::cos(a), h / 2 + r * h / 2 * std::sin(a)});
    }
    const Polygon outline = ring(std::move(v));
    for (int c = 0; c < counts[kind]; ++c) parts.push_back(part(static_cast<std::int32_t>(parts.size()), outline.clone(), {}, false));
  }
  return parts;
}

// The shape's rings moved so that its reference corner lands on (x, y).
inline PlacedShape placed_at(const PartShape& shape, double x, double y, std::int32_t id) {
  PlacedShape p;
  const double dx = x - shape.bounds.min_x, dy = y - shape.bounds.min_y;
  for (const auto& q : shape.points) p.outline.push_back({q.x + dx, q.y + dy});
  p.footprint = p.outline;
  for (const Ring& hole : shape.holes) {
    Ring moved;
    for (const auto& q : hole) moved.push_back({q.x + dx, q.y + dy});
    p.holes.push_back(moved);
  }
  p.position = {x, y};
  p.part = id;
  p.turns = shape.turns;
  return p;
}

inline SearchSettings settings_for(const NestOptions& o) {
  return {o.board_width, o.board_length, o.spacing, o.margin, o.in_hole_clearance, o.spacing_b};
}

// Places each part at the best-scoring candidate of its orientations (highest
// score, then lowest y, then lowest x), as the worker pool chooses, with the
// keep-outs placed first as obstacles. Returns the placements; parts without a
// candidate are left out. Counts candidates that fits_at refuses.
inline std::vector<Placement> greedy_place(const std::vector<NestPart>& parts, const NestOptions& options,
                                           double grid_step, std::vector<PlacedShape>* shapes_out = nullptr,
                                           int* refused_candidates = nullptr) {
  const SearchSettings settings = settings_for(options);
  std::vector<PlacedShape> shapes;
  for (const KeepOut& k : options.keep_outs) {
    PlacedShape keep_out;
    keep_out.outline = {{k.x, k.y}, {k.x + k.width, k.y}, {k.x + k.width, k.y + k.length}, {k.x, k.y + k.length}};
    keep_out.footprint = keep_out.outline;
    keep_out.position = {k.x, k.y};
    keep_out.part = kKeepOutId;
    shapes.push_back(std::move(keep_out));
  }
  std::vector<Placement> placements;
  for (const NestPart& p : parts) {
    const std::vector<Obstacle> obstacles = obstacles_of(shapes);
    std::optional<PartShape> best_shape;
    std::optional<Candidate> best;
    for (std::int32_t turns : {0, 1, 2, 3}) {
      if (!p.may_quarter_turn && turns % 2 == 1) continue;
      auto shape = build_part_shape(p, turns, settings);
      if (!shape || !*shape) continue;
      auto found = search_shape(**shape, obstacles, settings, grid_step, nullptr);
      if (!found) continue;
      for (const Candidate& c : *found) {
        if (refused_candidates != nullptr && !fits_at(**shape, c.x, c.y, obstacles)) ++*refused_candidates;
        const bool better = !best || (std::fabs(c.score - best->score) >= 0.5 && c.score > best->score) ||
                            (std::fabs(c.score - best->score) < 0.5 &&
                             (std::fabs(c.y - best->y) > 1e-6 ? c.y < best->y : c.x < best->x - 1e-6));
        if (better) {
          best = c;
          best_shape = **shape;
        }
      }
    }
    if (!best) continue;
    PlacedShape placed = placed_at(*best_shape, best->x, best->y, p.id);
    shapes.push_back(std::move(placed));
    placements.push_back({best->x, best->y, p.id, best_shape->turns});
  }
  if (shapes_out != nullptr) *shapes_out = std::move(shapes);
  return placements;
}

}  // namespace kolvo::nest::test
