#include "nest/tests/layout_check/layout_check.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "nest/tests/layout_check/exact_overlap.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::nest::layout_check {
namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;
using BMulti = bg::model::multi_polygon<BPolygon>;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

// Two regions may share this much area, for rounding: 1e-10 of the square of
// the smaller one's box diagonal, at most 1e-6 mm² (reached by parts 100 mm
// across), so that a sliver between parts a few units across, as in a strip
// instance in its own small units, is not lost under a tolerance made for
// millimetre boards.
constexpr double kAreaTolerance = 1e-6;  // mm²
constexpr double kAreaToleranceOfSize = 1e-10;
// Rings of straight edges share no area at all but for the rounding of
// their corners: placing a part rounds each corner once, by at most one unit
// in the last place of the largest coordinate C (at most 2^-52 C), so two
// parts placed exactly in contact stand at most 2^-51 C across each other
// along their common edges, which are no longer than the smaller part's
// perimeter p. Their exact common area must stay at or below 2^-51 C p (for
// SWIM's parts, 4000 units round and placed up to 15000 from the origin,
// 2.7e-8 unit²); the area tolerance above is left for the true arcs only.
constexpr double kCornerRounding = 0x1p-51;
constexpr double kFineSagitta = 0.01;    // mm
constexpr double kOuterStandOff = 1e-3;  // mm the outer rings stand off their true arcs at most
constexpr double kGapTolerance = 3e-3;   // mm: rounding plus both outer rings' stand-off

std::string name(const PlacedPart& p) {
  std::ostringstream out;
  out << "part " << p.placement.part << " at (" << p.placement.x << ", " << p.placement.y << ") turned "
      << p.placement.turns;
  return out.str();
}

// The ring with every arc cut into chords whose sagitta is at most 0.01 mm.
std::vector<Point> fine_ring(const Polygon& polygon) {
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  std::vector<Point> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (segments.empty() || !segments[i].is_arc()) continue;
    const auto& s = segments[i];
    const double step = s.radius > kFineSagitta ? 2 * std::acos(1 - kFineSagitta / s.radius) : 1.0;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(s.sweep) / step)));
    for (int j = 1; j < n; ++j) {
      const double a = s.start_angle + s.sweep * j / n;
      out.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
    }
  }
  return out;
}

// The ring with every arc replaced by tangents outside the circle (convex
// arcs of an outline, concave arcs of a hole) or chords inside it, at most
// 0.001 mm off the arc: the region of such rings holds the true region, so
// their distance is at most the true one and at least the true one less 0.002.
std::vector<Point> outer_ring(const Polygon& polygon, bool is_hole) {
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  const bool counter_clockwise = polygon.signed_area() > 0;
  std::vector<Point> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (segments.empty() || !segments[i].is_arc()) continue;
    const auto& s = segments[i];
    const bool bulges_out = ((s.sweep > 0) == counter_clockwise) != is_hole;
    const double step = std::fmin(0.5, 2 * std::acos(s.radius / (s.radius + kOuterStandOff)));
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(s.sweep) / step)));
    const double piece = s.sweep / n;
    if (bulges_out) {
      const double reach = s.radius / std::cos(piece / 2);
      for (int j = 0; j < n; ++j) {
        const double a = s.start_angle + piece * (j + 0.5);
        out.push_back({s.centre.x + reach * std::cos(a), s.centre.y + reach * std::sin(a)});
      }
    } else {
      for (int j = 1; j < n; ++j) {
        const double a = s.start_angle + piece * j;
        out.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
      }
    }
  }
  return out;
}

BPolygon::ring_type boost_ring(const std::vector<Point>& points) {
  BPolygon::ring_type ring;
  for (const Point& p : points) ring.push_back(BPoint(p.x, p.y));
  if (!points.empty()) ring.push_back(BPoint(points.front().x, points.front().y));
  return ring;
}

// The part's fine rings: the outline's first, then its holes'.
Rings fine_rings(const PlacedPart& p) {
  Rings out{fine_ring(p.outline)};
  for (const Polygon& hole : p.holes) out.push_back(fine_ring(hole));
  return out;
}

BPolygon boost_region(const Rings& rings) {
  BPolygon out;
  out.outer() = boost_ring(rings.front());
  for (std::size_t i = 1; i < rings.size(); ++i) out.inners().push_back(boost_ring(rings[i]));
  bg::correct(out);
  return out;
}

BPolygon outer_region(const PlacedPart& p) {
  BPolygon out;
  out.outer() = boost_ring(outer_ring(p.outline, false));
  for (const Polygon& hole : p.holes) out.inners().push_back(boost_ring(outer_ring(hole, true)));
  bg::correct(out);
  return out;
}

Polygon oriented(const Polygon& p, bool counter_clockwise) {
  return (p.signed_area() > 0) == counter_clockwise ? p.clone() : p.reversed();
}

PolygonSet region_set(const PlacedPart& p) {
  std::vector<Polygon> rings{oriented(p.outline, true)};
  for (const Polygon& hole : p.holes) rings.push_back(oriented(hole, false));
  return PolygonSet(std::move(rings));
}


struct Region {
  const PlacedPart* placed = nullptr;
  PolygonSet exact;
  Rings fine_rings;  // the fine rings' points, for the exact confirmation
  BPolygon fine;     // inside the true region
  BPolygon outer;    // holding the true region
  bg::model::box<BPoint> box;
  bool straight = true;    // no arcs: the fine rings are the true region
  double perimeter = 0;    // of the fine rings
  double magnitude = 0;    // the largest coordinate's, of the fine rings
};

Region region_of(const PlacedPart& p) {
  Rings rings = fine_rings(p);
  BPolygon fine = boost_region(rings);
  Region r{&p, region_set(p), std::move(rings), std::move(fine), outer_region(p), {}};
  bg::envelope(r.outer, r.box);
  r.straight = !p.outline.has_arcs();
  for (const Polygon& hole : p.holes) r.straight = r.straight && !hole.has_arcs();
  for (const std::vector<Point>& ring : r.fine_rings)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& a = ring[i];
      const Point& b = ring[(i + 1) % ring.size()];
      r.perimeter += std::hypot(b.x - a.x, b.y - a.y);
      r.magnitude = std::fmax(r.magnitude, std::fmax(std::fabs(a.x), std::fabs(a.y)));
    }
  return r;
}

bool lies_in_a_hole_of(const Region& inner, const Region& outer) {
  const Point first = inner.placed->outline.vertices().front();
  for (const Polygon& hole : outer.placed->holes) {
    BPolygon h;
    h.outer() = boost_ring(fine_ring(hole));
    bg::correct(h);
    if (bg::within(BPoint(first.x, first.y), h)) return true;
  }
  return false;
}

bool identical_and_flagged(const PlacedPart& a, const PlacedPart& b) {
  const NestPart& pa = a.part;
  const NestPart& pb = b.part;
  if (!(pa.spacing_b_x || pa.spacing_b_y) || !(pb.spacing_b_x || pb.spacing_b_y)) return false;
  if (!part::bit_equal(*pa.outline, *pb.outline) || pa.holes->size() != pb.holes->size()) return false;
  for (std::size_t i = 0; i < pa.holes->size(); ++i) {
    if (!part::bit_equal((*pa.holes)[i], (*pb.holes)[i])) return false;
  }
  return true;
}

double area_tolerance(const bg::model::box<BPoint>& a, const bg::model::box<BPoint>& b) {
  auto squared_diagonal = [](const bg::model::box<BPoint>& box) {
    const double w = box.max_corner().x() - box.min_corner().x();
    const double h = box.max_corner().y() - box.min_corner().y();
    return w * w + h * h;
  };
  const double size = std::fmin(squared_diagonal(a), squared_diagonal(b));
  // Written so that a NaN size keeps the fixed tolerance.
  return size < kAreaTolerance / kAreaToleranceOfSize ? kAreaToleranceOfSize * size : kAreaTolerance;
}

void check_apart(const Region& a, const Region& b, const std::string& a_name, const std::string& b_name, double gap,
                 std::vector<std::string>& problems) {
  const double tolerance = area_tolerance(a.box, b.box);
  auto common = geometry::polygon_intersection(a.exact, b.exact);
  if (!common) {
    problems.push_back("the clip engine failed on " + a_name + " and " + b_name);
  } else {
    const double area = std::fabs(geometry::polygons_area(common->polygons()));
    if (area > tolerance) {
      problems.push_back(a_name + " and " + b_name + " share " + std::to_string(area) + " mm² (clip engine)");
    }
  }
  // Rings of straight edges are the true regions: their exact common area,
  // wherever the boxes overlap, against the corners' rounding alone (the
  // clip engine's tolerance would hide a sliver that thin). Rings with arcs
  // are cut into chords, which Boost's intersection measures first.
  if (a.straight && b.straight) {
    const double rounding =
        kCornerRounding * std::fmax(a.magnitude, b.magnitude) * std::fmin(a.perimeter, b.perimeter);
    const SharedArea exact =
        bg::intersects(a.box, b.box) ? exact_shared_area(a.fine_rings, b.fine_rings) : SharedArea{};
    if (exact.shares && !(exact.area <= rounding)) {
      std::ostringstream out;
      out << a_name << " and " << b_name << " share " << exact.area
          << " mm² (exact), more than the corners' rounding (" << rounding << ")";
      problems.push_back(out.str());
    }
  } else {
    BMulti shared;
    bg::intersection(a.fine, b.fine, shared);
    // Boost's intersection finds area along edges that only touch or lie on one
    // line (a millionth and more between parts that share a slanted edge, as
    // large as a true sliver), so the area of each pair it flags is taken again
    // in exact arithmetic on the same rings.
    const double fine_area = bg::area(shared);
    if (fine_area > tolerance) {
      const double exact_area = exact_shared_area(a.fine_rings, b.fine_rings).area;
      if (!(exact_area <= tolerance)) {
        problems.push_back(a_name + " and " + b_name + " share " + std::to_string(exact_area) +
                           " mm² (exact, on the rings Boost.Geometry found sharing " + std::to_string(fine_area) +
                           ")");
      }
    }
  }
  // The true outlines keep the gap: the outer rings' distance is at most the
  // true distance, so a pair closer than the gap is always caught.
  const double bound = std::isnan(gap) ? 0.0 : gap - kGapTolerance;
  if (bound <= 0 || bg::distance(a.box, b.box) >= bound) return;
  const double distance = bg::distance(a.outer, b.outer);
  if (distance < bound) {
    problems.push_back(a_name + " and " + b_name + " are " + std::to_string(distance) + " mm apart, less than " +
                       std::to_string(gap));
  }
}

}  // namespace

std::pair<std::vector<PlacedPart>, std::vector<std::string>> place_parts(const std::vector<NestPart>& parts,
                                                                         const std::vector<Placement>& placements) {
  std::vector<PlacedPart> placed;
  std::vector<std::string> problems;
  for (const Placement& pl : placements) {
    const NestPart* part = nullptr;
    for (const NestPart& p : parts) {
      if (p.id == pl.part) part = &p;
    }
    if (part == nullptr) {
      problems.push_back("a placement names part " + std::to_string(pl.part) + ", which the request does not hold");
      continue;
    }
    if (pl.turns < 0 || pl.turns > 3 || (!part->may_quarter_turn && pl.turns % 2 != 0)) {
      problems.push_back("part " + std::to_string(pl.part) + " takes " + std::to_string(pl.turns) +
                         " quarter turns, which it may not");
      continue;
    }
    auto turned = part::turned_quarters(*part->outline, static_cast<unsigned>(pl.turns));
    if (!turned) {
      problems.push_back("part " + std::to_string(pl.part) + " does not turn: " + turned.error().message);
      continue;
    }
    const double dx = pl.x - turned->bounds().min_x;
    const double dy = pl.y - turned->bounds().min_y;
    PlacedPart out{*part, pl, *part::translated_polygon(*turned, dx, dy), {}};
    for (const Polygon& hole : *part->holes) {
      auto hole_turned = part::turned_quarters(hole, static_cast<unsigned>(pl.turns));
      if (!hole_turned) continue;
      out.holes.push_back(*part::translated_polygon(*hole_turned, dx, dy));
    }
    placed.push_back(std::move(out));
  }
  return {std::move(placed), std::move(problems)};
}

std::vector<std::string> check_board(const std::vector<PlacedPart>& placed, const NestOptions& options) {
  std::vector<std::string> problems;
  std::vector<Region> regions;
  for (const PlacedPart& p : placed) {
    const auto& b = p.outline.bounds();
    const double m = options.margin;
    if (!(b.min_x >= m - 1e-6 && b.min_y >= m - 1e-6 && b.max_x <= options.board_width - m + 1e-6 &&
          b.max_y <= options.board_length - m + 1e-6)) {
      problems.push_back(name(p) + " leaves the board less its margin");
    }
    regions.push_back(region_of(p));
  }
  for (std::size_t i = 0; i < regions.size(); ++i) {
    for (std::size_t j = i + 1; j < regions.size(); ++j) {
      const Region& a = regions[i];
      const Region& b = regions[j];
      double gap = options.spacing;
      if (lies_in_a_hole_of(b, a) || lies_in_a_hole_of(a, b)) {
        gap = options.in_hole_clearance;
      } else if (identical_and_flagged(*a.placed, *b.placed)) {
        gap = std::fmin(options.spacing, options.spacing_b);
      }
      check_apart(a, b, name(*a.placed), name(*b.placed), gap, problems);
    }
    for (std::size_t k = 0; k < options.keep_outs.size(); ++k) {
      const KeepOut& ko = options.keep_outs[k];
      auto rect = Polygon::rect(ko.x, ko.y, ko.width, ko.length);
      if (!rect) continue;
      PlacedPart keep_out_part{{}, {}, *rect, {}};
      const Region keep_out = region_of(keep_out_part);
      check_apart(regions[i], keep_out, name(*regions[i].placed), "keep-out " + std::to_string(k), options.spacing,
                  problems);
    }
  }
  return problems;
}

std::vector<std::string> check_layout(const std::vector<NestPart>& parts, const NestOptions& options,
                                      const NestResult& result) {
  std::vector<std::string> problems;
  std::map<std::int64_t, int> seen;
  for (const NestBoard& board : result.boards) {
    if (!(board.size == BoardSize{options.board_width, options.board_length})) {
      problems.push_back("a board has another size than the request's");
    }
    for (const Placement& p : board.placements) ++seen[p.part];
    auto [placed, place_problems] = place_parts(parts, board.placements);
    problems.insert(problems.end(), place_problems.begin(), place_problems.end());
    auto board_problems = check_board(placed, options);
    problems.insert(problems.end(), board_problems.begin(), board_problems.end());
  }
  for (std::uint32_t id : result.unplaced) ++seen[id];
  for (const NestPart& part : parts) {
    const int count = seen[part.id];
    if (count != 1) {
      problems.push_back("part " + std::to_string(part.id) + " is placed or unplaced " + std::to_string(count) +
                         " times");
    }
  }
  for (const auto& [id, count] : seen) {
    bool known = false;
    for (const NestPart& part : parts) known = known || part.id == id;
    if (!known) problems.push_back("the result names part " + std::to_string(id) + ", which the request does not hold");
  }
  return problems;
}

}  // namespace kolvo::nest::layout_check
