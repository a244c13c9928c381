#include "tests/support/piece_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kolvo::product::testing {

using part::PartGeometry;
using part::Pocket;

void expect_sound_ring(const geometry::Polygon& p, const std::string& where) {
  ASSERT_GE(p.size(), 3u) << where;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p.vertices()[i];
    const geometry::Point c = p.vertices()[(i + 1) % p.size()];
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(c.x - a.x, c.y - a.y), 1e-9) << where << " zero-length edge " << i;
  }
  EXPECT_GT(p.signed_area(), 0) << where << " runs clockwise";
  const std::string reason = reference::ring_problem(reference::ring_of(p));
  EXPECT_EQ(reason, "") << where;
}

void expect_sound_part(const PartGeometry& part, const std::string& where) {
  expect_sound_ring(part.outline, where + " outline");
  const reference::Ring outline = reference::ring_of(part.outline);
  std::vector<reference::Ring> holes;
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    const std::string hole = where + " hole " + std::to_string(i);
    expect_sound_ring(part.holes[i], hole);
    holes.push_back(reference::ring_of(part.holes[i]));
    EXPECT_TRUE(reference::within(holes.back(), outline)) << hole << " leaves the outline";
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(reference::intersects(holes[i], holes[j])) << hole << " meets hole " << j;
    }
  }
}

std::vector<HoleBox> hole_boxes(const PartGeometry& part) {
  std::vector<HoleBox> boxes;
  for (const geometry::Polygon& hole : part.holes) {
    const geometry::Rect& b = hole.bounds();
    boxes.push_back({(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2, b.max_x - b.min_x, b.max_y - b.min_y});
  }
  return boxes;
}

void expect_holes(const PartGeometry& part, const std::vector<HoleBox>& expected, const std::string& where) {
  const std::vector<HoleBox> got = hole_boxes(part);
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].w, expected[i].w, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].h, expected[i].h, 1e-9) << where << " hole " << i;
  }
}

reference::Ring flat_ring(const geometry::Polygon& p, bool any_turn) {
  auto flattened = reference::chord_ring(p, 1e-2);
  EXPECT_TRUE(flattened.has_value());
  reference::Ring ring = flattened ? std::move(*flattened) : reference::ring_of(p);
  if (any_turn && reference::signed_area(ring) < 0) ring = reference::reversed(std::move(ring));
  return ring;
}

void expect_flat_ring(const geometry::Polygon& p, bool outline, const std::string& where) {
  ASSERT_GE(p.size(), 2u) << where;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p.vertices()[i];
    const geometry::Point c = p.vertices()[(i + 1) % p.size()];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(c.x - a.x, c.y - a.y), 1e-9) << where << " zero-length edge " << i;
  }
  if (outline) {
    EXPECT_GT(p.signed_area(), 0) << where << " runs clockwise";
  }
  EXPECT_EQ(reference::ring_problem(flat_ring(p, !outline)), "") << where;
}

void expect_flat_part(const PartGeometry& part, const std::string& where) {
  expect_flat_ring(part.outline, true, where + " outline");
  const reference::Ring outline = flat_ring(part.outline, false);
  std::vector<reference::Ring> holes;
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    const std::string hole = where + " hole " + std::to_string(i);
    expect_flat_ring(part.holes[i], false, hole);
    holes.push_back(flat_ring(part.holes[i], true));
    EXPECT_TRUE(reference::within(holes.back(), outline)) << hole << " leaves the outline";
    // Pairs of holes are compared on the smaller pieces only: the sweeps
    // would spend minutes under the sanitizers on every pair of a top's slots.
    for (std::size_t j = 0; j < i && part.holes.size() <= 60; ++j) {
      // The grille's own cells are the vent generator's to keep apart.
      if (part.holes_groups[i] == "vent" && part.holes_groups[j] == "vent") continue;
      EXPECT_FALSE(reference::intersects(holes[i], holes[j])) << hole << " meets hole " << j;
    }
  }
}


namespace {

// Chords at most 2° of turn and 0.002 mm from each arc, from the ring's
// corners and its arcs' own centres.
reference::Ring fine_ring(const geometry::Polygon& ring) {
  reference::Ring out;
  const auto& v = ring.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (!ring.has_arcs() || !ring.segments()[i].is_arc()) continue;
    const geometry::EdgeSegment& arc = ring.segments()[i];
    const double sag_step = 2.0 * std::acos(std::max(-1.0, 1.0 - 0.002 / arc.radius));
    const double step = std::min(std::numbers::pi / 90.0, sag_step);
    const int chords = std::max(1, static_cast<int>(std::ceil(std::fabs(arc.sweep) / step)));
    for (int k = 1; k < chords; ++k) {
      const double angle = arc.start_angle + arc.sweep * k / chords;
      out.push_back({arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)});
    }
  }
  return out;
}

// The ring turned counter-clockwise, or clockwise for a hole.
reference::Ring turned(reference::Ring ring, bool counter_clockwise) {
  if ((reference::signed_area(ring) > 0) != counter_clockwise) std::reverse(ring.begin(), ring.end());
  return ring;
}

// An open path with its arcs in chords as fine as fine_ring's, each arc from
// its start vertex about its centre the way it turns to its end vertex.
std::vector<geometry::Point> fine_path(const geometry::Path& path) {
  std::vector<geometry::Point> out;
  const auto& v = path.vertices;
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (i + 1 >= v.size() || i >= path.arcs.size() || !path.arcs[i].is_arc()) continue;
    const geometry::Point c = path.arcs[i].centre;
    const double radius = std::hypot(v[i].x - c.x, v[i].y - c.y);
    const double start = std::atan2(v[i].y - c.y, v[i].x - c.x);
    double sweep = std::atan2(v[i + 1].y - c.y, v[i + 1].x - c.x) - start;
    if (path.arcs[i].clockwise) {
      while (sweep >= 0) sweep -= 2 * std::numbers::pi;
    } else {
      while (sweep <= 0) sweep += 2 * std::numbers::pi;
    }
    const double sag_step = 2.0 * std::acos(std::max(-1.0, 1.0 - 0.002 / std::max(radius, 1e-9)));
    const double step = std::min(std::numbers::pi / 90.0, sag_step);
    const int chords = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
    for (int k = 1; k < chords; ++k) {
      const double angle = start + sweep * k / chords;
      out.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
    }
  }
  return out;
}

bool has_zero_length_edge(const geometry::Polygon& ring) {
  const auto& v = ring.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (std::hypot(v[(i + 1) % v.size()].x - v[i].x, v[(i + 1) % v.size()].y - v[i].y) <= 1e-9) return true;
  }
  return false;
}

}  // namespace

std::string outline_and_holes_fault(const PartGeometry& piece) {
  auto outline = reference::chord_ring(piece.outline, 1e-3);
  if (!outline) return "the outline does not flatten: " + outline.error().message;
  const reference::Shape body(turned(*outline, true));
  if (std::string reason = reference::shape_problem(body); !reason.empty()) return "outline: " + reason;
  for (std::size_t i = 0; i < piece.holes.size(); ++i) {
    auto hole = reference::chord_ring(piece.holes[i], 1e-3);
    if (!hole) return "hole " + std::to_string(i) + " does not flatten: " + hole.error().message;
    if (!reference::covered_by(reference::Shape(turned(*hole, true)), body)) {
      return "hole " + std::to_string(i) + " leaves the outline";
    }
  }
  return {};
}

std::string catalog_piece_fault(const PartGeometry& piece) {
  if (has_zero_length_edge(piece.outline)) return "a zero-length outline edge";
  for (const geometry::Polygon& hole : piece.holes) {
    if (has_zero_length_edge(hole)) return "a zero-length hole edge";
  }
  reference::Shape body(turned(fine_ring(piece.outline), true));
  for (const geometry::Polygon& hole : piece.holes) body.holes.push_back(turned(fine_ring(hole), false));
  if (std::string reason = reference::shape_problem(body); !reason.empty()) return "invalid: " + reason;
  const reference::Shapes whole(body);
  if (!(reference::area(whole) > 0)) return "no net area";
  std::optional<reference::Shapes> loose;  // the body grown by 1e-6, made when first needed
  std::vector<const PartGeometry*> faces{&piece};
  if (piece.back) faces.push_back(piece.back.get());
  for (const PartGeometry* face : faces) {
    for (const geometry::Polygon& contour : face->engrave_contours) {
      reference::Line line{fine_ring(contour)};
      if (!line.points.empty()) line.points.push_back(line.points.front());
      if (!reference::covered_by(line, whole)) return "an engraved line off the part or over a hole";
    }
    // Solid areas are read even-odd: an area may hold its letter's counter.
    // The even-odd region lies within the union of its rings, so when every
    // ring lies on the body there is nothing more to judge; only otherwise is
    // the region itself worked out (ring by ring, which is slow for the
    // hundreds of a QR code's modules).
    std::vector<reference::Shape> rings;
    bool all_on = true;
    for (const geometry::Polygon& area : face->fill_areas) {
      rings.emplace_back(turned(fine_ring(area), true));
      all_on = all_on && reference::covered_by(reference::Shapes(rings.back()), whole);
    }
    if (!all_on) {
      reference::Shapes solid;
      for (const reference::Shape& ring : rings) solid = reference::boolean(solid, ring, geometry::ClipOp::Xor);
      if (!solid.parts.empty() && !reference::covered_by(solid, whole)) {
        return "an engraved area off the part or over a hole";
      }
    }
    // A pocket may hold holes (a counterbore round a hole, a pocketed face's
    // cut-throughs) and run out past the outline (a rebate cut from below the
    // edge): it must reach the part, and its edge must stay off the holes.
    const reference::Shapes outline_only(reference::Shape(body.outer));
    const geometry::Rect far = reference::envelope(outline_only);
    reference::Shape off_holes(reference::box_ring({far.min_x - 1e4, far.min_y - 1e4, far.max_x + 1e4, far.max_y + 1e4}));
    off_holes.holes = body.holes;
    for (const Pocket& pocket : face->pockets) {
      const reference::Ring edge = turned(fine_ring(pocket.region), true);
      reference::Line rim{edge};
      if (!rim.points.empty()) rim.points.push_back(rim.points.front());
      if (!reference::intersects(reference::Shape(edge), outline_only) ||
          !reference::covered_by(rim, reference::Shapes(off_holes))) {
        return "a pocket off the part or over a hole";
      }
    }
    // A score line may start or end on a cut edge (a scale's ticks run in
    // from it); a point computed onto the edge lands a rounding off it, so a
    // line Boost finds outside is judged again against the body grown by
    // 1e-6 mm, far finer than any laser.
    for (const geometry::Path& path : face->score_paths) {
      if (path.vertices.size() < 2) continue;
      const reference::Line line{fine_path(path)};
      if (reference::covered_by(line, whole)) continue;
      if (!loose) loose = reference::buffer(whole, 1e-6, reference::BufferJoin::Miter);
      if (!reference::covered_by(line, *loose)) return "a score line off the part or over a hole";
    }
  }
  return {};
}

}  // namespace kolvo::product::testing

namespace kolvo::product::testing_support {

reference::Ring to_boost(const geometry::Polygon& polygon, double chord) {
  auto flat = reference::chord_ring(polygon, chord);
  EXPECT_TRUE(flat.has_value());
  return flat ? std::move(*flat) : reference::ring_of(polygon);
}

::testing::AssertionResult keep_apart(const std::vector<geometry::Polygon>& shapes,
                                      const std::vector<geometry::Rect>& keep_outs, double least, double chord) {
  if (chord <= 0) least -= 1e-3;
  std::vector<reference::Shapes> rings;
  std::vector<reference::Shapes> boxes;
  for (const auto& s : shapes) {
    rings.push_back(chord > 0 ? to_boost(s, chord) : reference::sagitta_ring(s, 5e-4));
    boxes.push_back(reference::box_ring(reference::envelope(rings.back())));
  }
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t j = i + 1; j < rings.size(); ++j) {
      if (reference::distance(boxes[i], boxes[j]) >= least) continue;
      const double d = reference::distance(rings[i], rings[j]);
      if (d < least) {
        return ::testing::AssertionFailure() << "shapes " << i << " and " << j << " are " << d << " apart";
      }
    }
    for (std::size_t k = 0; k < keep_outs.size(); ++k) {
      const double d = reference::distance(rings[i], reference::box_ring(keep_outs[k]));
      if (d < least) {
        return ::testing::AssertionFailure() << "shape " << i << " is " << d << " from keep-out " << k;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult all_inside(const std::vector<geometry::Polygon>& shapes, const geometry::Rect& r) {
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const geometry::Rect& b = shapes[i].bounds();
    if (b.min_x < r.min_x - 1e-9 || b.min_y < r.min_y - 1e-9 || b.max_x > r.max_x + 1e-9 ||
        b.max_y > r.max_y + 1e-9) {
      return ::testing::AssertionFailure() << "shape " << i << " leaves the rectangle";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kolvo::product::testing_support
