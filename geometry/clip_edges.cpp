// Active edges of the clip engine: their geometry (straight or y-monotone arc),
// x at a height, the left-to-right order tests and crossing points.
#include "geometry/clip_engine.h"

#include <cmath>
#include <limits>

namespace kolvo::geometry {

namespace {

double sq(double v) { return v * v; }

// Whether q lies on the arc of the edge's cached circle.
bool on_arc(const ActiveEdge& e, Point q) {
  // The distance from the centre is not tested, so q must already lie on the circle; the crossing
  // routines below pass points they computed on it.
  const double angle = std::atan2(q.y - e.circle_centre.y, q.x - e.circle_centre.x);
  // A positive sweep runs towards growing angles, so the angle travelled from the start is
  // measured in the sweep's own direction before it is compared with the sweep's size.
  const double d = reduce_angle(e.sweep > 0.0 ? angle - e.start_angle : e.start_angle - angle);
  return d <= std::fabs(e.sweep) + 1e-9;
}

// How an edge leaves a height in sweep direction, compared field by field in order_above: tangent
// first, then slope, then curvature. The slope is x gained per unit of falling y, the opposite
// sign to ActiveEdge::dx.
struct Slope {
  bool undecided = false;
  int tangent = 0;
  double slope = 0.0;
  double curvature = 0.0;
};

Slope slope_above(const ActiveEdge& e, double y) {
  Slope s;
  if (!e.is_arc()) {
    const double height = e.bottom.y - e.top.y;
    if (height > kTol) {
      s.slope = (e.top.x - e.bottom.x) / height;
    } else {
      s.undecided = true;
    }
    return s;
  }
  const double side = e.right_half ? 1.0 : -1.0;
  const double ey = y - e.centre.y;
  const double g = std::sqrt(std::fmax(0.0, e.radius * e.radius - ey * ey));
  // Here y is at the circle's highest or lowest point, where the slope formula below would divide
  // by nearly zero. At the smallest y the arc has ended, so nothing above it can be ordered.
  if (g < kTol) {
    if (ey <= 0.0) {
      s.undecided = true;
    } else {
      s.tangent = e.right_half ? 1 : -1;
      // Two arcs leaving level on the same side part by radius, the larger one moving out faster,
      // so the signed radius stands in for the slope: on the right half radius 2 beats radius 1,
      // on the left -1 beats -2.
      s.slope = e.radius * side;
    }
    return s;
  }
  s.slope = ey / (side * g);
  const double sg = side * g;
  // Second derivative of x with respect to height; it separates arcs that touch with equal slope
  // but bend differently.
  s.curvature = -(e.radius * e.radius) / (sg * sg * sg);
  return s;
}

}  // namespace

EdgeArc inverted(EdgeArc arc) {
  arc.clockwise = !arc.clockwise;
  return arc;
}


int ActiveEdge::order_above(const ActiveEdge& a, const ActiveEdge& b, double y) {
  const Slope sa = slope_above(a, y);
  const Slope sb = slope_above(b, y);
  if (sa.undecided || sb.undecided) return 0;
  // A level departure outruns a finite slope, so tangent 1 lies right of 0, and 0 right of -1,
  // whatever the slopes hold.
  if (sa.tangent != sb.tangent) return sa.tangent > sb.tangent ? 1 : -1;
  if (std::fabs(sa.slope - sb.slope) > kTol * (std::fabs(sa.slope) + 1.0 + std::fabs(sb.slope))) {
    return total_less(sb.slope, sa.slope) ? 1 : -1;
  }
  if (std::fabs(sa.curvature - sb.curvature) > kTol * (std::fabs(sa.curvature) + 1.0 + std::fabs(sb.curvature))) {
    return total_less(sb.curvature, sa.curvature) ? 1 : -1;
  }
  return 0;
}

std::uint32_t ClipEngine::next_vertex(const ActiveEdge& e) const {
  return e.wind_dir > 0 ? succ(e.top_vertex) : pred(e.top_vertex);
}

// One step back from the top is the edge's bottom, so two steps give the vertex before it. On the
// first edge of a bound that vertex belongs to the other bound of the same local minimum.
std::uint32_t ClipEngine::prev_prev_vertex(const ActiveEdge& e) const {
  return e.wind_dir > 0 ? pred(pred(e.top_vertex)) : succ(succ(e.top_vertex));
}

void ClipEngine::set_dx(ActiveEdge& e) const {
  const double dy = e.top.y - e.bottom.y;
  // An exact test is enough because stored heights are snapped. The infinity is what is_horizontal
  // looks for, and its sign keeps the direction: negative runs left to right.
  if (dy == 0.0) {
    e.dx = e.bottom.x < e.top.x ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
  } else {
    // Bottom (0, 10) and top (5, 0) give -0.5, so straight_x_at(4) is 0 + (4 - 10) * -0.5 = 3.
    e.dx = (e.top.x - e.bottom.x) / dy;
  }
}

void ClipEngine::load_edge_arc(ActiveEdge& e) const {
  // The cached circle may describe the edge this record held before, and edge_crossings refills it
  // only while this flag is clear.
  e.circle_valid = false;
  // Without arcs in the input every vertex the sweep reaches is straight:
  // split_arcs has visited each one and would have set has_arcs.
  if (!has_arcs) {
    e.arc = EdgeArc::straight();
    return;
  }
  // A vertex stores the arc of the edge leaving it in ring order. With a negative wind_dir the
  // sweep travels against that order, so the arc is found at the top vertex and must be turned
  // round.
  EdgeArc arc = e.wind_dir > 0 ? vertices[e.bottom_vertex].arc : inverted(vertices[e.top_vertex].arc);
  if (!arc.is_arc() || dist2(e.bottom, arc.centre) <= 1e-18) {
    e.arc = EdgeArc::straight();
    return;
  }
  e.arc = arc;
  e.centre = arc.centre;
  e.radius = std::sqrt(dist2(e.bottom, arc.centre));
  if (e.bottom.y != e.top.y) {
    // Travelling towards smaller y, a clockwise arc passes the right side of its circle: from (0,
    // 1) to (0, -1) about the origin it goes through (1, 0).
    e.right_half = arc.clockwise;
    return;
  }
  // A level arc edge: which half it lies on follows from its middle point.
  fill_circle(e);
  const double r = e.radius;
  const double xm = e.centre.x + r * std::cos(e.start_angle + e.sweep / 2.0);
  const double ym = midpoint(e.bottom.y, e.top.y);
  const double h2 = r * r - sq(ym - e.centre.y);
  // At this height the circle has no two distinct sides to choose from, so the middle point is
  // compared with the centre instead.
  if (h2 <= 0.0) {
    e.right_half = e.centre.x <= xm;
  } else {
    const double h = std::sqrt(h2);
    e.right_half = std::fabs(xm - (e.centre.x + h)) < std::fabs(xm - (e.centre.x - h));
  }
}

void ClipEngine::fill_circle(ActiveEdge& e) const {
  if (dist2(e.bottom, e.arc.centre) <= 1e-18) {
    e.circle_valid = false;
    return;
  }
  e.circle_valid = true;
  e.circle_centre = e.arc.centre;
  e.circle_radius = std::sqrt(dist2(e.bottom, e.arc.centre));
  e.start_angle = std::atan2(e.bottom.y - e.arc.centre.y, e.bottom.x - e.arc.centre.x);
  const double a1 = std::atan2(e.top.y - e.arc.centre.y, e.top.x - e.arc.centre.x);
  e.sweep = arc_sweep(e.start_angle, a1, e.arc.clockwise);
}

bool ClipEngine::same_circle(const ActiveEdge& a, const ActiveEdge& b) const {
  return a.is_arc() && b.is_arc() && a.right_half == b.right_half && std::fabs(a.centre.x - b.centre.x) <= kTol &&
         std::fabs(a.centre.y - b.centre.y) <= kTol && std::fabs(a.radius - b.radius) <= kTol;
}

bool ClipEngine::goes_right_of(std::uint32_t ri, std::uint32_t ni) const {
  const ActiveEdge& r = edges[ri];
  const ActiveEdge& n = edges[ni];
  const double d = n.current_x - r.current_x;
  // x just tol apart are two places, as for every other test of the sweep
  // and the assembly (near_point, mark_touches, the trace): taken as one, a
  // vertex tol beside an edge was put on its far side by direction, no
  // crossing between the two was applied, and no touch was recorded, so
  // the result's rings crossed there by tol.
  if (d >= kTol) return true;
  if (d <= -kTol) return false;
  // Chords can misorder arcs, so where r continues past n's bottom the true directions at that
  // height decide first; a result of 0 falls through to the tests below.
  if (r.top.y < n.bottom.y - kTol && (r.is_arc() || n.is_arc())) {
    const int k = ActiveEdge::order_above(r, n, n.bottom.y);
    if (k == 1) return false;
    if (k == -1) return true;
  }
  // Edges on the same half of one circle overlap, and a shorter one's top lies off the longer
  // one's chord without being beside it, so the chord test is skipped for them.
  if (!same_circle(r, n)) {
    // decisive when r's top lies farther than tol from n's line
    const double c = cross(r.top, n.bottom, n.top);
    if (c * c > kTol * kTol * dist2(n.bottom, n.top)) return c < 0.0;
  }
  // The edges coincide up to the nearer top, so the bound that ends its edge first is followed one
  // vertex further and its turn decides. Going straight on counts as newcomer to the right.
  if (!is_maximum(r.top_vertex) && r.top.y > n.top.y + kTol) {
    return cross(n.bottom, r.top, vertices[next_vertex(r)].pt()) <= 0.0;
  }
  if (!is_maximum(n.top_vertex) && n.top.y > r.top.y + kTol) {
    return cross(n.bottom, n.top, vertices[next_vertex(n)].pt()) >= 0.0;
  }
  if (std::fabs(r.bottom.y - n.bottom.y) > kTol || std::fabs(vertices[r.local_min].y - n.bottom.y) > kTol ||
      r.left_bound != n.left_bound) {
    return n.left_bound;
  }
  // Two minima share this place and their bounds on this side coincide, so the vertices on their
  // other bounds decide which is nested. With left bounds at (0, 0), p = (5, -10) and q = (5,
  // -20), the cross product is 50: the newcomer is the inner one and goes right.
  const Point p = vertices[prev_prev_vertex(r)].pt();
  const double c = cross(p, r.bottom, r.top);
  if (c * c < kTol * kTol * dist2(r.bottom, r.top)) return true;
  const Point q = vertices[prev_prev_vertex(n)].pt();
  return (cross(p, n.bottom, q) > 0.0) == n.left_bound;
}

std::vector<Point> segment_arc_crossings(const ActiveEdge& arc, Point p0, Point p1) {
  std::vector<Point> out;
  const Point c = arc.circle_centre;
  const double r = arc.circle_radius;
  const Point v{p1.x - p0.x, p1.y - p0.y};
  const double e = v.x * v.x + v.y * v.y;
  if (e < 1e-18) return out;
  const double m = 2.0 * (v.x * (p0.x - c.x) + v.y * (p0.y - c.y));
  const double disc = m * m - 4.0 * e * (dist2(p0, c) - r * r);
  if (disc < 0.0) return out;
  const double root = std::sqrt(disc);
  // Roots of the segment's parameter, smaller first. A circle of radius 5 about the origin and the
  // segment (-10, 3) to (10, 3) give 0.3 and 0.7, the points (-4, 3) and (4, 3).
  const double ts[2] = {(-root - m) / (2.0 * e), (root - m) / (2.0 * e)};
  bool first_found = false;
  Point first{};
  for (int i = 0; i < 2; ++i) {
    double t = ts[i];
    if (t < -1e-9 || t > 1.0 + 1e-9) continue;
    t = std::fmin(1.0, std::fmax(0.0, t));
    const Point p{p0.x + t * v.x, p0.y + t * v.y};
    // A tangent line yields the same point twice. The second is dropped only if the first was
    // kept.
    if (i == 1 && first_found && near_point(p, first)) continue;
    if (!on_arc(arc, p)) continue;
    out.push_back(p);
    if (i == 0) {
      first_found = true;
      first = p;
    }
  }
  return out;
}

std::vector<Point> ClipEngine::edge_crossings(std::uint32_t ai, std::uint32_t bi) {
  ActiveEdge& a = edges[ai];
  ActiveEdge& b = edges[bi];
  if (a.is_arc() && !a.circle_valid) fill_circle(a);
  if (b.is_arc() && !b.circle_valid) fill_circle(b);
  // fill_circle leaves the flag clear when the bottom sits on the centre; such an edge is then
  // treated as its chord.
  const bool a_arc = a.is_arc() && a.circle_valid;
  const bool b_arc = b.is_arc() && b.circle_valid;
  std::vector<Point> out;
  if (!a_arc && !b_arc) {
    const Point d1{a.top.x - a.bottom.x, a.top.y - a.bottom.y};
    const Point d2{b.top.x - b.bottom.x, b.top.y - b.bottom.y};
    const double den = d1.x * d2.y - d1.y * d2.x;
    // Parallel edges, overlapping ones included, report no crossing.
    if (std::fabs(den) < 1e-9) return out;
    const double ox = b.bottom.x - a.bottom.x;
    const double oy = b.bottom.y - a.bottom.y;
    const double t = (ox * d2.y - oy * d2.x) / den;
    const double u = (ox * d1.y - oy * d1.x) / den;
    if (t >= -1e-9 && t <= 1.0 + 1e-9 && u >= -1e-9 && u <= 1.0 + 1e-9) {
      out.push_back({a.bottom.x + t * d1.x, a.bottom.y + t * d1.y});
    }
    return out;
  }
  if (a_arc && b_arc) {
    const Point c1 = a.circle_centre;
    const Point c2 = b.circle_centre;
    const double r1 = a.circle_radius;
    const double r2 = b.circle_radius;
    const Point D{c2.x - c1.x, c2.y - c1.y};
    const double d = std::sqrt(D.x * D.x + D.y * D.y);
    // Concentric circles, circles too far apart and one circle inside the other have no crossing
    // to report; the first test also keeps the divisions by d valid.
    if (d < 1e-9 || d > r1 + r2 + 1e-9 || d < std::fabs(r1 - r2) - 1e-9) return out;
    // k is the distance from c1 along the centre line to the common chord and h half that chord:
    // radii of 5 with centres 6 apart give k = 3 and h = 4.
    const double k = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    const Point G{c1.x + D.x * k / d, c1.y + D.y * k / d};
    const double h = std::sqrt(std::fmax(0.0, r1 * r1 - k * k));
    const Point p1{G.x + (h / d) * D.y, G.y - (h / d) * D.x};
    const Point p2{G.x - (h / d) * D.y, G.y + (h / d) * D.x};
    if (on_arc(a, p1) && on_arc(b, p1)) out.push_back(p1);
    if ((std::fabs(p1.x - p2.x) >= 1e-9 || std::fabs(p1.y - p2.y) >= 1e-9) && on_arc(a, p2) && on_arc(b, p2)) {
      out.push_back(p2);
    }
    return out;
  }
  if (a_arc) return segment_arc_crossings(a, b.bottom, b.top);
  return segment_arc_crossings(b, a.bottom, a.top);
}

// The edge must not be in the list already, since its old links are overwritten without being
// released. The caller picks the place; current_x is not checked here.
void ClipEngine::insert_after(std::uint32_t e, std::uint32_t after) {
  ActiveEdge& a = edges[after];
  edges[e].prev = after;
  edges[e].next = a.next;
  if (a.next != kNone) edges[a.next].prev = e;
  a.next = e;
}

void ClipEngine::insert_before_head(std::uint32_t e) {
  edges[e].prev = kNone;
  edges[e].next = head;
  if (head != kNone) edges[head].prev = e;
  head = e;
}

void ClipEngine::remove_edge(std::uint32_t e) {
  ActiveEdge& x = edges[e];
  if (x.prev != kNone) {
    edges[x.prev].next = x.next;
  } else if (head == e) {
    head = x.next;
  }
  if (x.next != kNone) edges[x.next].prev = x.prev;
  x.prev = kNone;
  x.next = kNone;
}

// The two must be adjacent, but may be given in either order. Both outer neighbours are read
// before any link is written, because the writes below overwrite them.
void ClipEngine::swap_neighbours(std::uint32_t left, std::uint32_t right) {
  if (edges[right].next == left) std::swap(left, right);
  // left immediately before right: right takes left's place and left follows it
  const std::uint32_t before = edges[left].prev;
  const std::uint32_t after = edges[right].next;
  if (before != kNone) {
    edges[before].next = right;
  } else {
    head = right;
  }
  if (after != kNone) edges[after].prev = left;
  edges[right].prev = before;
  edges[right].next = left;
  edges[left].prev = right;
  edges[left].next = after;
}

}  // namespace kolvo::geometry
