/*
 * Picks the outline segments of a part that belong to a joint's tabs or notches along a given
 * line. Straight segments are first sorted into those running along the line and those square
 * across it, with their signed distance from it: positive away from the body, negative into the
 * material. The mode then decides which along segments to keep and how to flag them. Those kept
 * set the range of distances that the square segments are tested against, so the along pass has to
 * finish first.
 */
#include "product/builders/mates/joint_tab_marks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kolvo::product {
namespace {

using geometry::Point;
using part::EdgeMark;
using part::Line2;
using part::PartGeometry;
using part::SideVector;
using part::compute_body_side;

constexpr double kTol = 0.001;
// Sine of the largest tilt still counted as along the line, about 2.9 degrees.
constexpr double kAlongSine = 0.05;
// Half the largest finite double. Above it a + b could overflow to infinity, so mean halves each
// value before adding.
constexpr double kHalfMax = 8.988465674311579e307;

struct Candidate {
  Point a;
  Point b;
  double off_a = 0.0;
  double off_b = 0.0;
  bool along = false;
};

double along(Point p, Point q) { return p.x * q.x + p.y * q.y; }

double mean(double a, double b) {
  if (std::fabs(a) > kHalfMax || std::fabs(b) > kHalfMax) return a / 2 + b / 2;
  return (a + b) / 2;
}

bool is_straight(const geometry::Polygon& outline, std::size_t i) {
  const auto& arcs = outline.edge_arcs();
  // An empty arc list means a wholly straight outline; otherwise the list is indexed by edge and
  // needs an entry for each one.
  return arcs.empty() || arcs[i].kind == geometry::EdgeArcKind::Straight;
}

bool near(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y) <= kTol; }

}  // namespace

Result<std::vector<EdgeMark>> joint_tab_marks(const PartGeometry& part, const Line2& line, int mode, double depth) {
  KOLVO_TRY(SideVector n, compute_body_side(part, line));
  const Point o = line[0];
  const double b = std::hypot(line[1].x - o.x, line[1].y - o.y);
  // Unit vector along the line. The line must have some length, as both parts are divided by b.
  const Point u{(line[1].x - o.x) / b, (line[1].y - o.y) / b};
  auto off = [&](Point p) { return -along(Point{p.x - o.x, p.y - o.y}, n); };

  // Outline segments along the line (overlapping its extent) or square across it.
  std::vector<Candidate> candidates;
  const std::vector<Point>& ring = part.outline.vertices();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i];
    const Point e = ring[(i + 1) % ring.size()];
    const Point d{e.x - a.x, e.y - a.y};
    const double len = std::hypot(d.x, d.y);
    // Written as a negated comparison so that a NaN length is skipped along with the tiny ones.
    if (!(len >= kTol) || !is_straight(part.outline, i)) continue;
    const double s = std::fabs(u.x * d.y - u.y * d.x) / len;
    const double ta = along(Point{a.x - o.x, a.y - o.y}, u);
    const double tb = along(Point{e.x - o.x, e.y - o.y}, u);
    Candidate c{a, e, off(a), off(e), false};
    if (s <= kAlongSine && std::min(b, std::max(ta, tb)) - std::max(0.0, std::min(ta, tb)) > kTol) {
      c.along = true;
    } else if (std::fabs(s - 1) <= 1e-6 && ta >= -kTol && ta <= b + kTol && tb >= -kTol && tb <= b + kTol) {
      c.along = false;
    } else {
      continue;
    }
    candidates.push_back(c);
  }

  // Levels of the along candidates: the farthest, the nearest on the material
  // side, and the farthest within the joint's depth.
  const double none = -std::numeric_limits<double>::infinity();
  // A level that is not found stays at minus infinity, so the distance tests against it below
  // cannot match.
  double F = none, G = none, H = none;
  for (const Candidate& c : candidates) {
    if (!c.along) continue;
    const double w = mean(c.off_a, c.off_b);
    if (std::isnan(w)) continue;
    F = std::max(F, w);
    if (w < -kTol) G = std::max(G, w);
    if (std::fabs(w) <= depth + kTol) H = std::max(H, w);
  }

  std::vector<EdgeMark> along_marks;
  std::vector<Point> corners;
  double lo = 0.0, hi = 0.0, top = 0.0;
  for (const Candidate& c : candidates) {
    if (!c.along) continue;
    // Taken before the keep test, so top also covers along segments that the mode leaves out.
    top = std::max({top, c.off_a, c.off_b});
    const double w = mean(c.off_a, c.off_b);
    bool keep = false, first = false, second = false, corner = false;
    const bool on_line = std::fabs(w) <= kTol;
    const bool beyond = w > kTol;
    const bool material = w < -kTol;
    // The modes differ in which levels they keep. In mode 0 with depth 3 and levels 0 and -3, H is
    // 0: level 0 gets the first flag, and level -3 is kept unflagged with its ends noted as
    // corners. An unknown mode keeps no along segment.
    switch (mode) {
      case 0:
        if (std::fabs(w) <= depth + kTol) {
          keep = true;
          if (std::fabs(w - H) <= kTol) {
            first = true;
          } else {
            corner = true;
          }
        }
        break;
      case 1:
        if (on_line) {
          keep = second = true;
        } else if (beyond) {
          keep = first = true;
        }
        break;
      case 2:
        if (on_line) {
          keep = first = true;
        } else if (beyond) {
          keep = true;
          if (std::fabs(w - F) <= kTol) {
            first = true;
          } else {
            corner = true;
          }
        }
        break;
      case 3:
        if (on_line) {
          keep = first = true;
        } else if (material && std::fabs(w - G) <= kTol) {
          keep = corner = true;
        }
        break;
      default:
        break;
    }
    if (!keep) continue;
    along_marks.push_back(EdgeMark{c.a, c.b, first, second});
    // lo and hi start at 0, so the range includes the line itself.
    lo = std::min(lo, w);
    hi = std::max(hi, w);
    if (corner) {
      corners.push_back(c.a);
      corners.push_back(c.b);
    }
  }

  std::vector<EdgeMark> marks = std::move(along_marks);
  for (const Candidate& c : candidates) {
    if (c.along) continue;
    const double m1 = std::min(c.off_a, c.off_b);
    const double m2 = std::max(c.off_a, c.off_b);
    const bool spans = m2 - m1 > kTol && m1 >= lo - kTol && m2 <= hi + kTol;
    const bool at_corner = std::any_of(corners.begin(), corners.end(),
                                       [&](Point p) { return near(p, c.a) || near(p, c.b); });
    // A square segment is kept when it lies between the kept levels, or when it touches a noted
    // corner, in which case it may reach up to top. With lo = -3, hi = 0 and top = 5, a segment
    // from -3 to 0 passes by itself, but one from -3 to 5 needs a corner at one end.
    if (spans || (at_corner && m1 >= lo - kTol && m2 <= top + kTol)) marks.push_back(EdgeMark{c.a, c.b, false, false});
  }
  return marks;
}

}  // namespace kolvo::product
