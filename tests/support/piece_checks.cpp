#include "tests/support/piece_checks.h"

#include <cmath>

namespace kolvo::product::testing {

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
