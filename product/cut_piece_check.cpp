#include "product/cut_piece_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "geometry/point.h"
#include "geometry/point_location.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::CutListEntry;
using part::PartGeometry;
using part::Pocket;

// Two points closer than this are one point; a chord is at most kChordSag
// from its arc. A ring needs no finer chords than kMaxArcChords per arc.
constexpr double kTouch = 1e-9;
constexpr double kChordSag = 0.01;
constexpr std::size_t kMaxArcChords = 4096;

// What a ring of the piece is, for the sweep and the sentences.
enum class RingRole : std::uint8_t { Outline, Hole, Mark };

// A line (engraved contour, score line), a solid engraved area, or a pocket.
enum class MarkKind : std::uint8_t { Line, Fill, Pocket };

struct FlatRing {
  RingRole role = RingRole::Outline;
  bool closed = true;  // score lines are open
  std::vector<Point> points;
  Rect box;
  MarkKind kind = MarkKind::Line;
  bool back = false;
};

struct Edge {
  Point a;
  Point b;
  double min_x = 0;
  double max_x = 0;
  std::uint32_t ring = 0;
  std::uint32_t at = 0;  // the edge's index in its ring
};

Rect bounds_of(const std::vector<Point>& points) {
  Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (Point p : points) {
    box.min_x = std::min(box.min_x, p.x);
    box.min_y = std::min(box.min_y, p.y);
    box.max_x = std::max(box.max_x, p.x);
    box.max_y = std::max(box.max_y, p.y);
  }
  return box;
}

// `sweep` in radians; the points after `from`, its end included.
void append_arc(std::vector<Point>& out, Point from, Point to, Point centre, double sweep) {
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  std::size_t chords = 1;
  if (radius > kChordSag) {
    const double step = 2.0 * std::acos(1.0 - kChordSag / radius);
    chords = static_cast<std::size_t>(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, double(kMaxArcChords)));
  }
  const double start = std::atan2(from.y - centre.y, from.x - centre.x);
  for (std::size_t i = 1; i < chords; ++i) {
    const double angle = start + sweep * static_cast<double>(i) / static_cast<double>(chords);
    out.push_back(Point{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
  }
  out.push_back(to);
}

// The ring's corners with its arcs in chords, the first vertex not repeated.
std::vector<Point> flat_points(const Polygon& ring) {
  const auto& vertices = ring.vertices();
  if (!ring.has_arcs()) return vertices;
  const auto& segments = ring.segments();
  std::vector<Point> out;
  out.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point from = vertices[i];
    const Point to = vertices[(i + 1) % vertices.size()];
    out.push_back(from);
    if (i < segments.size() && segments[i].is_arc()) {
      append_arc(out, from, to, segments[i].centre, segments[i].sweep);
      out.pop_back();  // the next edge starts there
    }
  }
  return out;
}

std::vector<Point> flat_path(const geometry::Path& path) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < path.vertices.size(); ++i) {
    const Point from = path.vertices[i];
    out.push_back(from);
    if (i + 1 >= path.vertices.size() || i >= path.arcs.size() || !path.arcs[i].is_arc()) continue;
    const Point to = path.vertices[i + 1];
    const Point centre = path.arcs[i].centre;
    double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - std::atan2(from.y - centre.y, from.x - centre.x);
    if (path.arcs[i].clockwise) {
      while (sweep >= 0) sweep -= 2 * std::numbers::pi;
    } else {
      while (sweep <= 0) sweep += 2 * std::numbers::pi;
    }
    append_arc(out, from, to, centre, sweep);
    out.pop_back();
  }
  return out;
}

double squared_distance_to_edge(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double length2 = geometry::norm2(ab);
  if (length2 == 0.0) return geometry::dist2(p, a);
  const double t = std::clamp(geometry::dot(p - a, ab) / length2, 0.0, 1.0);
  return geometry::dist2(p, a + ab * t);
}

bool touches(Point p, Point a, Point b) { return squared_distance_to_edge(p, a, b) <= kTouch * kTouch; }

// The sign of the turn a -> b -> c, 0 within the touching distance.
int turn(Point a, Point b, Point c) {
  const double value = geometry::cross(b - a, c - a);
  const double scale = std::max(std::hypot(b.x - a.x, b.y - a.y), kTouch);
  if (std::fabs(value) <= kTouch * scale) return 0;
  return value > 0 ? 1 : -1;
}

bool cross_properly(const Edge& e, const Edge& f) {
  const int d1 = turn(e.a, e.b, f.a);
  const int d2 = turn(e.a, e.b, f.b);
  const int d3 = turn(f.a, f.b, e.a);
  const int d4 = turn(f.a, f.b, e.b);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

bool meet(const Edge& e, const Edge& f) {
  return cross_properly(e, f) || touches(e.a, f.a, f.b) || touches(e.b, f.a, f.b) || touches(f.a, e.a, e.b) ||
         touches(f.b, e.a, e.b);
}

struct Fault {
  std::uint32_t ring = 0;
  std::uint32_t other = 0;
};

// Consecutive edges of one closed ring share a corner; they are at fault only
// where one runs back over the other (a spike). Null for edges that do not
// follow one another.
std::optional<bool> consecutive_fault(const Edge& e, const Edge& f, const FlatRing& ring) {
  if (e.ring != f.ring || !ring.closed) return std::nullopt;
  const std::size_t n = ring.points.size();
  const Edge* first = nullptr;
  const Edge* second = nullptr;
  if ((e.at + 1) % n == f.at) {
    first = &e;
    second = &f;
  } else if ((f.at + 1) % n == e.at) {
    first = &f;
    second = &e;
  } else {
    return std::nullopt;
  }
  if (n == 2) return true;
  return touches(first->a, second->a, second->b) || touches(second->b, first->a, first->b);
}

// A uniform grid over the piece's box holding the cut rings' edges by the
// cells their boxes cover, so that an edge meets only the edges near it.
class EdgeGrid {
 public:
  EdgeGrid(const Rect& box, std::size_t edge_count) : box_(box) {
    const double w = std::max(box.max_x - box.min_x, kTouch);
    const double h = std::max(box.max_y - box.min_y, kTouch);
    const double cells = std::clamp(static_cast<double>(edge_count), 1.0, 1048576.0);
    const double side = std::sqrt(w * h / cells);
    columns_ = static_cast<std::size_t>(std::clamp(std::ceil(w / side), 1.0, 1024.0));
    rows_ = static_cast<std::size_t>(std::clamp(std::ceil(h / side), 1.0, 1024.0));
    cell_w_ = w / static_cast<double>(columns_);
    cell_h_ = h / static_cast<double>(rows_);
    cells_.resize(columns_ * rows_);
  }

  void insert(std::uint32_t id, const Edge& e) {
    for_cells(e, [&](std::vector<std::uint32_t>& cell) { cell.push_back(id); });
  }

  // Every id in the cells the edge's box covers (an id may come more than once).
  template <class Visit>
  void near(const Edge& e, Visit&& visit) const {
    const auto [c0, c1, r0, r1] = span(e);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) {
        for (std::uint32_t id : cells_[r * columns_ + c]) visit(id);
      }
    }
  }

 private:
  std::size_t index(double v, double lo, double step, std::size_t count) const {
    const double at = std::floor((v - lo) / step);
    if (!(at > 0)) return 0;
    return std::min(static_cast<std::size_t>(at), count - 1);
  }
  std::array<std::size_t, 4> span(const Edge& e) const {
    return {index(e.min_x - kTouch, box_.min_x, cell_w_, columns_), index(e.max_x + kTouch, box_.min_x, cell_w_, columns_),
            index(std::min(e.a.y, e.b.y) - kTouch, box_.min_y, cell_h_, rows_),
            index(std::max(e.a.y, e.b.y) + kTouch, box_.min_y, cell_h_, rows_)};
  }
  template <class Visit>
  void for_cells(const Edge& e, Visit&& visit) {
    const auto [c0, c1, r0, r1] = span(e);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) visit(cells_[r * columns_ + c]);
    }
  }

  Rect box_;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  double cell_w_ = 1;
  double cell_h_ = 1;
  std::vector<std::vector<std::uint32_t>> cells_;
};

bool boxes_apart(const Edge& e, const Edge& f) {
  return e.min_x > f.max_x + kTouch || f.min_x > e.max_x + kTouch ||
         std::min(e.a.y, e.b.y) > std::max(f.a.y, f.b.y) + kTouch ||
         std::min(f.a.y, f.b.y) > std::max(e.a.y, e.b.y) + kTouch;
}

// The first pair of rings whose edges meet where they should not: a ring with
// itself, two cut rings, or a mark with a cut ring (marks may cross marks).
// `runs_out` is set for each pocket ring whose edge crosses the outline.
std::optional<Fault> first_meeting(const std::vector<FlatRing>& rings, const Rect& box, std::vector<char>& runs_out) {
  std::vector<Edge> cuts;
  std::vector<Edge> marks;
  for (std::uint32_t r = 0; r < rings.size(); ++r) {
    const auto& points = rings[r].points;
    const std::size_t n = rings[r].closed ? points.size() : points.size() - 1;
    auto& into = rings[r].role == RingRole::Mark ? marks : cuts;
    for (std::size_t i = 0; i < n && points.size() >= 2; ++i) {
      const Point a = points[i];
      const Point b = points[(i + 1) % points.size()];
      into.push_back(Edge{a, b, std::min(a.x, b.x), std::max(a.x, b.x), r, static_cast<std::uint32_t>(i)});
    }
  }
  EdgeGrid grid(box, cuts.size());
  for (std::uint32_t i = 0; i < cuts.size(); ++i) grid.insert(i, cuts[i]);
  std::optional<Fault> found;
  auto note = [&](std::uint32_t a, std::uint32_t b) {
    const Fault fault{std::min(a, b), std::max(a, b)};
    if (!found || std::pair(fault.ring, fault.other) < std::pair(found->ring, found->other)) found = fault;
  };
  for (std::uint32_t i = 0; i < cuts.size(); ++i) {
    const Edge& e = cuts[i];
    grid.near(e, [&](std::uint32_t j) {
      if (j <= i) return;
      const Edge& f = cuts[j];
      if (boxes_apart(e, f)) return;
      if (std::optional<bool> spike = consecutive_fault(e, f, rings[e.ring])) {
        if (*spike) note(e.ring, f.ring);
        return;
      }
      if (meet(e, f)) note(e.ring, f.ring);
    });
  }
  // A mark may lie along a cut line or end on it; only a crossing cuts it. A
  // pocket may run out past the outline (a rebate is cut from below the edge
  // so that the cutter leaves the wall cleanly): over the waste it cuts air.
  for (const Edge& m : marks) {
    if (found) break;
    const bool pocket = rings[m.ring].kind == MarkKind::Pocket;
    grid.near(m, [&](std::uint32_t j) {
      const Edge& f = cuts[j];
      if (boxes_apart(m, f) || !cross_properly(m, f)) return;
      if (pocket && rings[f.ring].role == RingRole::Outline) {
        runs_out[m.ring] = 1;
        return;
      }
      note(f.ring, m.ring);
    });
  }
  return found;
}

// Where a point lies in a flat ring, by crossings; on an edge counts as on it.
geometry::Location locate(const FlatRing& ring, Point p) {
  if (p.x < ring.box.min_x - kTouch || p.x > ring.box.max_x + kTouch || p.y < ring.box.min_y - kTouch ||
      p.y > ring.box.max_y + kTouch) {
    return geometry::Location::Outside;
  }
  bool inside = false;
  const auto& v = ring.points;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    if (touches(p, v[j], v[i])) return geometry::Location::OnBoundary;
    if ((v[i].y > p.y) != (v[j].y > p.y)) {
      const double x = v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside ? geometry::Location::Inside : geometry::Location::Outside;
}

// Flat rings as a set of straight-edged polygons, for the set's gridded
// point location (even-odd over its rings).
geometry::PolygonSet flat_set(const std::vector<const FlatRing*>& rings) {
  std::vector<Polygon> polygons;
  polygons.reserve(rings.size());
  for (const FlatRing* ring : rings) {
    if (auto polygon = Polygon::create(ring->points)) polygons.push_back(std::move(*polygon));
  }
  return geometry::PolygonSet::create(std::move(polygons));
}

geometry::Location locate_in(const geometry::PolygonSet& set, Point p) { return geometry::locate_point(set, p.x, p.y); }

// A point of the mark that is not on a cut line (the first corner when all
// are), by the given point location.
template <class Locate>
Point probe_point(const FlatRing& mark, Locate&& where) {
  for (Point p : mark.points) {
    if (where(p) != geometry::Location::OnBoundary) return p;
  }
  for (std::size_t i = 0; i + 1 < mark.points.size(); ++i) {
    const Point m = geometry::midpoint(mark.points[i], mark.points[i + 1]);
    if (where(m) != geometry::Location::OnBoundary) return m;
  }
  return mark.points.front();
}

bool box_within(const Rect& inner, const Rect& outer) {
  return inner.min_x >= outer.min_x - kTouch && inner.max_x <= outer.max_x + kTouch &&
         inner.min_y >= outer.min_y - kTouch && inner.max_y <= outer.max_y + kTouch;
}

bool boxes_meet(const Rect& a, const Rect& b) {
  return a.min_x <= b.max_x + kTouch && b.min_x <= a.max_x + kTouch && a.min_y <= b.max_y + kTouch &&
         b.min_y <= a.max_y + kTouch;
}

// The finite test and the zero-length edge test of one drawn ring.
std::optional<std::string> ring_fault(const std::vector<Point>& points, bool closed, std::size_t least) {
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "its shape could not be worked out (a size is out of reach)";
  }
  if (points.size() < least) return "it has a shape with too few corners";
  const std::size_t n = closed ? points.size() : points.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % points.size()];
    if (geometry::dist2(a, b) <= kTouch * kTouch) return "one of its edges has no length (two corners fall together)";
  }
  return std::nullopt;
}

Status refuse(const PartGeometry& piece, const std::string& reason) {
  return fail("The part \"" + piece.name + "\" cannot be cut: " + reason +
              ". Change the sizes or options so that it has room.");
}

std::string what_mark(const FlatRing& ring) {
  if (!ring.closed) return "a score line";
  return ring.kind == MarkKind::Pocket ? "a pocket" : "an engraving";
}

// The marks of one face (the front, or the back in the same frame).
void add_marks(const PartGeometry& face, bool back, std::vector<FlatRing>& rings, std::optional<std::string>& fault) {
  auto add_closed = [&](const Polygon& ring, MarkKind kind) {
    FlatRing flat{RingRole::Mark, true, flat_points(ring), {}, kind, back};
    if (!fault) {
      if (auto bad = ring_fault(flat.points, true, 1)) fault = *bad;
    }
    if (!flat.points.empty()) {
      flat.box = bounds_of(flat.points);
      rings.push_back(std::move(flat));
    }
  };
  for (const Polygon& contour : face.engrave_contours) add_closed(contour, MarkKind::Line);
  for (const Polygon& area : face.fill_areas) add_closed(area, MarkKind::Fill);
  for (const Pocket& pocket : face.pockets) add_closed(pocket.region, MarkKind::Pocket);
  for (const geometry::Path& path : face.score_paths) {
    FlatRing flat{RingRole::Mark, false, flat_path(path), {}, MarkKind::Line, back};
    for (Point p : flat.points) {
      if (!fault && (!std::isfinite(p.x) || !std::isfinite(p.y))) fault = "a score line could not be worked out";
    }
    if (!flat.points.empty()) {
      flat.box = bounds_of(flat.points);
      rings.push_back(std::move(flat));
    }
  }
}

}  // namespace

Status check_cut_piece(const PartGeometry& piece) {
  std::vector<FlatRing> rings;
  rings.push_back(FlatRing{RingRole::Outline, true, flat_points(piece.outline), {}});
  if (auto bad = ring_fault(rings[0].points, true, 3)) return refuse(piece, *bad);
  for (std::size_t i = 0; i < piece.holes.size(); ++i) {
    FlatRing hole{RingRole::Hole, true, flat_points(piece.holes[i]), {}};
    if (auto bad = ring_fault(hole.points, true, 3)) return refuse(piece, "a hole: " + *bad);
    rings.push_back(std::move(hole));
  }
  for (FlatRing& ring : rings) ring.box = bounds_of(ring.points);
  const std::size_t cut_rings = rings.size();
  std::optional<std::string> mark_fault;
  add_marks(piece, false, rings, mark_fault);
  if (piece.back) add_marks(*piece.back, true, rings, mark_fault);
  if (mark_fault) return refuse(piece, *mark_fault);

  std::vector<char> runs_out(rings.size(), 0);
  if (std::optional<Fault> fault = first_meeting(rings, rings[0].box, runs_out)) {
    const FlatRing& a = rings[fault->ring];
    const FlatRing& b = rings[fault->other];
    if (b.role == RingRole::Mark) {
      return refuse(piece, what_mark(b) + (a.role == RingRole::Outline ? " runs off its edge" : " runs into a hole"));
    }
    if (fault->ring == fault->other) {
      return refuse(piece, a.role == RingRole::Outline ? "its outline crosses itself" : "a hole crosses itself");
    }
    if (a.role == RingRole::Outline) return refuse(piece, "a hole runs over its edge");
    return refuse(piece, "two of its holes run into each other");
  }

  if (!(piece.outline.signed_area() > 0.0)) return refuse(piece, "its outline runs the wrong way round");
  // No cut ring meets another: each hole lies wholly inside or outside the
  // outline and each other hole, and so does each mark.
  const FlatRing& outline = rings[0];
  double net = std::fabs(piece.outline.signed_area());
  for (std::size_t h = 1; h < cut_rings; ++h) {
    const FlatRing& hole = rings[h];
    if (!box_within(hole.box, outline.box) || locate(outline, hole.points.front()) != geometry::Location::Inside) {
      return refuse(piece, "a hole lies outside it");
    }
    for (std::size_t other = 1; other < cut_rings; ++other) {
      if (other == h || !box_within(hole.box, rings[other].box)) continue;
      if (locate(rings[other], hole.points.front()) == geometry::Location::Inside) {
        return refuse(piece, "one of its holes lies inside another");
      }
    }
    net -= std::fabs(piece.holes[h - 1].signed_area());
  }
  if (!(net > 0.0)) return refuse(piece, "its holes leave no material");

  // Marks: the holes sorted by their left edge, so each mark meets only the
  // holes its box reaches.
  std::vector<std::size_t> by_x;
  for (std::size_t h = 1; h < cut_rings; ++h) by_x.push_back(h);
  std::sort(by_x.begin(), by_x.end(), [&](std::size_t a, std::size_t b) { return rings[a].box.min_x < rings[b].box.min_x; });
  const geometry::PolygonSet outline_set = flat_set({&outline});
  for (std::size_t m = cut_rings; m < rings.size(); ++m) {
    const FlatRing& mark = rings[m];
    if (mark.kind == MarkKind::Pocket) {
      // It need only reach the part: its edge crossing the outline, a corner
      // of it on the part, or a corner of the part inside it.
      const bool reaches =
          runs_out[m] != 0 ||
          std::any_of(mark.points.begin(), mark.points.end(),
                      [&](Point p) { return locate_in(outline_set, p) != geometry::Location::Outside; }) ||
          std::any_of(outline.points.begin(), outline.points.end(),
                      [&](Point p) { return locate(mark, p) == geometry::Location::Inside; });
      if (!reaches) return refuse(piece, "a pocket lies off it");
    } else if (!box_within(mark.box, outline.box) ||
               locate_in(outline_set, probe_point(mark, [&](Point p) { return locate_in(outline_set, p); })) ==
                   geometry::Location::Outside) {
      return refuse(piece, what_mark(mark) + " runs off its edge");
    }
    const auto end = std::upper_bound(by_x.begin(), by_x.end(), mark.box.max_x + kTouch,
                                      [&](double x, std::size_t h) { return x < rings[h].box.min_x; });
    for (auto at = by_x.begin(); at != end; ++at) {
      const FlatRing& hole = rings[*at];
      if (!boxes_meet(mark.box, hole.box)) continue;
      if (locate(hole, probe_point(mark, [&](Point p) { return locate(hole, p); })) == geometry::Location::Inside) {
        return refuse(piece, what_mark(mark) + " runs into a hole");
      }
      // A pocket may hold holes (a counterbore, a pocketed face's cut-throughs):
      // only its edge must stay off them.
    }
  }
  // Solid areas are read even-odd (a letter's counter is a ring of its own),
  // so a hole is covered when an odd number of one face's areas hold it.
  for (bool back : {false, true}) {
    std::vector<const FlatRing*> fills;
    for (std::size_t m = cut_rings; m < rings.size(); ++m) {
      if (rings[m].kind == MarkKind::Fill && rings[m].back == back && rings[m].points.size() >= 3) {
        fills.push_back(&rings[m]);
      }
    }
    if (fills.empty()) continue;
    const geometry::PolygonSet fill_set = flat_set(fills);
    for (std::size_t h = 1; h < cut_rings; ++h) {
      if (locate_in(fill_set, rings[h].points.front()) == geometry::Location::Inside) {
        return refuse(piece, "an engraving covers a hole");
      }
    }
  }
  return ok();
}

Status check_cut_pieces(const std::vector<CutListEntry>& pieces) {
  for (const CutListEntry& entry : pieces) KOLVO_TRY_STATUS(check_cut_piece(entry.geometry));
  return ok();
}

}  // namespace kolvo::product
