/*
 * Walks a closed contour for the corners and arcs a round cutter cannot reach, and reports them as
 * labelled points or as cutter-sized circles. contour_reliefs and relief_circles put the same
 * questions to one ReliefContour in the same order: is the corner relieved, which way does its
 * relief run, then is the edge leaving that vertex a tight arc. The corner test must come before
 * the placement, since it turns away the near-zero edges and straight runs that would leave a
 * relief without a direction. The scan stores no results between calls, so a neighbouring corner
 * is simply tested again.
 */
#include "product/builders/patterns/relief/contour_relief.h"

#include <cmath>
#include <numbers>

#include "geometry/measures.h"

namespace kolvo::product {

using geometry::Point;

namespace {

constexpr double kPi = std::numbers::pi;


}  // namespace

// Winding is settled once here as ±1. The corner and arc tests combine it with their own sense of
// turn, so a contour run clockwise yields the same reliefs.
ReliefContour::ReliefContour(const geometry::Polygon& contour, bool hole, double radius,
                             std::span<const Point> keep_points)
    : contour_(&contour),
      keep_points_(keep_points),
      n_(contour.size()),
      radius_(radius),
      orientation_(geometry::shoelace_area(contour.vertices()) < 0 ? -1.0 : 1.0),
      hole_(hole) {}

// Wrapping lets callers pass i + 1 or i + n − 1 unreduced; the empty case returns first because a
// modulo by zero is undefined.
Point ReliefContour::vertex(std::size_t i) const {
  if (n_ == 0) return {};
  return contour_->vertices()[i % n_];
}

double ReliefContour::edge_length(std::size_t i) const { return geometry::norm(vertex(i + 1) - vertex(i)); }

bool ReliefContour::corner_needs_relief(std::size_t j) const {
  if (n_ == 0) return false;
  const auto& arcs = contour_->edge_arcs();
  const std::size_t p = (j + n_ - 1) % n_;
  // Edges beyond the end of the arc list count as straight.
  const auto is_arc = [&](std::size_t e) { return e < arcs.size() && arcs[e].is_arc(); };
  if (is_arc(p) || is_arc(j % n_)) return false;
  const Point a = vertex(p), b = vertex(j), c = vertex(j + 1);
  for (const Point& keep : keep_points_) {
    if (geometry::norm(b - keep) < 1e-6) return false;
  }
  const Point h = b - a, m = c - b;
  const double lh = geometry::norm(h), lm = geometry::norm(m);
  if (lh < 1e-9 || lm < 1e-9) return false;
  // Signed turn from edge p to edge j, positive to the left.
  const double turn = std::atan2(cross(h, m) / (lh * lm), dot(h, m) / (lh * lm));
  // Straight runs and edges folding back on themselves have no usable corner; the fold would also
  // bring sin(θ/2) near zero below.
  if (std::fabs(turn) < 1e-9 || std::fabs(kPi - std::fabs(turn)) < 1e-9) return false;
  const bool towards_waste = hole_ ? turn * orientation_ > 0 : turn * orientation_ <= 0;
  if (!towards_waste) return false;
  const double theta = kPi - std::fabs(turn);
  // A 90° corner gives 1 / sin 45° − 1 ≈ 0.414 and is relieved; 135° gives about 0.082 and is not.
  return 1.0 / std::sin(theta / 2) - 1.0 > 0.1;
}

ReliefEdgeChoice ReliefContour::relief_edge_choice(std::size_t i) const {
  if (n_ == 0) return {false, 0};
  i %= n_;
  const std::size_t p = (i + n_ - 1) % n_;
  const Point to_prev = vertex(p) - vertex(i), to_next = vertex(i + 1) - vertex(i);
  const double lp = geometry::norm(to_prev), ln = geometry::norm(to_next);
  if (lp < 1e-9 || ln < 1e-9) return {false, i};
  // Rounding can push the quotient just past ±1, where acos would return NaN.
  const double cosine = std::fmax(-1.0, std::fmin(1.0, dot(to_prev, to_next) / (lp * ln)));
  const double theta = std::acos(cosine);
  const double reach = 2.2 * radius_;
  const double bisector_reach = reach * std::cos(theta / 2);
  // With r = 3 at a right angle the limit is 6.6 · cos 45° ≈ 4.67: two 30 mm edges take the
  // bisector, while edges of 3 and 40 go on to the choice below.
  if (lp + 1e-9 >= bisector_reach && ln + 1e-9 >= bisector_reach) return {false, i};

  const bool next_is_longer = edge_length(i) >= edge_length(p);  // edge i wins a tie
  const std::size_t longer = next_is_longer ? i : p;
  const std::size_t other = next_is_longer ? p : i;
  const auto along = [&](std::size_t edge) { return ReliefEdgeChoice{edge_length(edge) + 1e-9 >= reach, edge}; };
  if (!hole_) {
    // On an outline, a long edge whose far corner is relieved too keeps its
    // room for that relief: this corner runs along the other edge.
    if (!next_is_longer && corner_needs_relief(i + 1) && edge_length(p) > radius_ + edge_length(i + 1)) {
      return along(i);
    }
    if (next_is_longer && corner_needs_relief(p) && edge_length(i) > radius_ + edge_length(p + n_ - 1)) {
      return along(p);
    }
  }
  return along(edge_length(longer) + 1e-9 >= reach ? longer : other);
}

bool ReliefContour::arc_needs_relief(std::size_t i) const {
  if (n_ == 0) return false;
  i %= n_;
  const auto& arcs = contour_->edge_arcs();
  if (i >= arcs.size() || !arcs[i].is_arc()) return false;
  const bool reversed = orientation_ <= 0;
  // On a counter-clockwise hole a counter-clockwise arc goes on to the radius test and a clockwise
  // one stops here; on an outline it is the other way round.
  if ((reversed != arcs[i].clockwise) == hole_) return false;  // bends with the material
  return geometry::norm(arcs[i].centre - vertex(i)) < radius_ - 1e-9;
}

std::optional<Point> ReliefContour::arc_midpoint(std::size_t i) const {
  if (n_ == 0) return std::nullopt;
  i %= n_;
  const auto& arcs = contour_->edge_arcs();
  if (i >= arcs.size() || !arcs[i].is_arc()) return std::nullopt;
  const Point c = arcs[i].centre, f = vertex(i), g = vertex(i + 1);
  const double r2 = norm2(f - c);
  if (r2 <= 1e-18) return std::nullopt;
  const double af = std::atan2(f.y - c.y, f.x - c.x), ag = std::atan2(g.y - c.y, g.x - c.x);
  const double sweep = geometry::arc_sweep(af, ag, arcs[i].clockwise);
  // Half the sweep is added to the start angle, not the two end angles averaged, so arcs crossing
  // ±π and full circles come out right. From (10, 0) counter-clockwise about (10, 5) to (10, 10),
  // −90° + 90° gives (15, 5).
  const double r = std::sqrt(r2), half = af + sweep / 2;
  return Point{c.x + r * std::cos(half), c.y + r * std::sin(half)};
}

const char* relief_kind_name(ReliefPoint::Kind kind) {
  switch (kind) {
    case ReliefPoint::Kind::Corner: return "corner";
    case ReliefPoint::Kind::Longwall: return "longwall";
    case ReliefPoint::Kind::Shortwall: return "shortwall";
  }
  return "corner";
}

std::vector<ReliefPoint> contour_reliefs(const geometry::Polygon& contour, bool inside, double radius,
                                         std::span<const Point> skip_points) {
  std::vector<ReliefPoint> points;
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius > 0) || contour.size() < 3 || geometry::shoelace_area(contour.vertices()) == 0) return points;
  const ReliefContour scan(contour, inside, radius, skip_points);
  for (std::size_t k = 0; k < scan.size(); ++k) {
    if (scan.corner_needs_relief(k)) {
      ReliefPoint::Kind kind = ReliefPoint::Kind::Corner;
      const ReliefEdgeChoice choice = scan.relief_edge_choice(k);
      if (choice.usable) {
        const std::size_t prev = (k + scan.size() - 1) % scan.size();
        // Ties go to edge k, as in relief_edge_choice; the two must agree or equal edges would be
        // labelled wrongly.
        const std::size_t longer = scan.edge_length(k) >= scan.edge_length(prev) ? k : prev;
        kind = choice.edge == longer ? ReliefPoint::Kind::Longwall : ReliefPoint::Kind::Shortwall;
      }
      points.push_back({scan.vertex(k), kind});
    }
    if (auto middle = scan.arc_midpoint(k); middle && scan.arc_needs_relief(k)) {
      points.push_back({*middle, ReliefPoint::Kind::Corner});
    }
  }
  return points;
}

namespace {

// The point r from `from` towards `to` (as far as a NaN direction allows).
Point toward(Point from, Point direction, double r) {
  const double length = std::hypot(direction.x, direction.y);
  return {from.x + r * direction.x / length, from.y + r * direction.y / length};
}

}  // namespace

Result<std::vector<geometry::Polygon>> relief_circles(const geometry::Polygon& contour, bool inside, double radius,
                                                      std::span<const Point> keep_points) {
  std::vector<geometry::Polygon> circles;
  if (!(radius > 0) || contour.size() < 3 || geometry::shoelace_area(contour.vertices()) == 0) return circles;
  const ReliefContour scan(contour, inside, radius, keep_points);
  const std::size_t n = scan.size();
  auto add = [&](Point centre) -> Status {
    auto circle = geometry::Polygon::circle(centre.x, centre.y, radius);
    if (!circle) return fail(circle.error().text());
    circles.push_back(std::move(*circle));
    return ok();
  };
  for (std::size_t j = 0; j < n; ++j) {
    if (scan.corner_needs_relief(j)) {
      const Point t = scan.vertex(j);
      const Point before = scan.vertex(j + n - 1);
      const Point after = scan.vertex(j + 1);
      const ReliefEdgeChoice choice = scan.relief_edge_choice(j);
      Point u;
      if (choice.usable) {
        const Point along = choice.edge == j ? after : before;
        u = {along.x - t.x, along.y - t.y};
      } else {
        const double lb = std::hypot(before.x - t.x, before.y - t.y);
        const double la = std::hypot(after.x - t.x, after.y - t.y);
        // The sum of the two unit vectors points down the bisector whatever the edge lengths. It
        // cannot vanish, because corner_needs_relief has refused straight runs.
        u = {(before.x - t.x) / lb + (after.x - t.x) / la, (before.y - t.y) / lb + (after.y - t.y) / la};
      }
      KOLVO_TRY_STATUS(add(toward(t, u, radius)));
    }
    if (auto middle = scan.arc_midpoint(j); middle && scan.arc_needs_relief(j)) {
      const Point c = contour.edge_arcs()[j].centre;
      // The step is the cutter radius, not the arc's, so the centre lands past the arc's own: with
      // r = 1.5 on an arc of radius 1 it overshoots by 0.5.
      KOLVO_TRY_STATUS(add(toward(*middle, {c.x - middle->x, c.y - middle->y}, radius)));
    }
  }
  return circles;
}

}  // namespace kolvo::product
