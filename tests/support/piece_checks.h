// The independent checks of built pieces and pattern results that the product
// tests run, with Boost.Geometry (through boost_reference.h) as the judge,
// compiled once in this library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "part/part_geometry.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product::testing {

// --- Straight-edged pieces (the box-insert kinds: arcs only at rounded tab
// corners, which are checked through their vertices) -------------------------

// Closed, counter-clockwise, finite, no zero-length edge, valid to Boost.
void expect_sound_ring(const geometry::Polygon& ring, const std::string& where);
// The outline sound, every hole sound, inside the outline and clear of the others.
void expect_sound_part(const part::PartGeometry& part, const std::string& where);

// A hole's bounds: centre x, centre y, width, height.
struct HoleBox {
  double x, y, w, h;
};
std::vector<HoleBox> hole_boxes(const part::PartGeometry& part);
// The holes' boxes, in order, each to 1e-9.
void expect_holes(const part::PartGeometry& part, const std::vector<HoleBox>& expected, const std::string& where);

// --- Pieces whose outlines carry arcs (rounded hooks, reliefs) ----------------

// The ring with its arcs flattened at 1e-2, turned counter-clockwise when
// `any_turn`; a flattening failure is a test failure (the vertices are used).
reference::Ring flat_ring(const geometry::Polygon& ring, bool any_turn);
// Finite, no zero-length edge, counter-clockwise when `outline`, and valid to
// Boost once flattened.
void expect_flat_ring(const geometry::Polygon& ring, bool outline, const std::string& where);
// As expect_sound_part on the flattened rings; pairs of holes are compared on
// pieces of at most 60 holes, and the cells of a "vent" group are left to the
// vent generator's own tests.
void expect_flat_part(const part::PartGeometry& part, const std::string& where);

// --- Whole catalog pieces ----------------------------------------------------

// The outline, its arcs flattened by `geometry::flatten_arcs` at 1e-3, valid
// to Boost, and every hole covered by it; empty when so, else what is wrong.
std::string outline_and_holes_fault(const part::PartGeometry& piece);

// The catalog sweep's independent word on a piece, empty when it may be cut:
// arcs flattened here, not by the project (chords at most 2° of turn and
// 0.002 mm from the arc), no zero-length edge, the body (outline less holes)
// valid to Boost with area, and on each face every engraved line, solid area
// (read even-odd) and score line covered by the body (a score line to within
// 1e-6 mm, so that a tick computed onto an edge passes), and every pocket
// reaching the part with its edge off the holes (a pocket may hold holes and
// run out past the outline).
std::string catalog_piece_fault(const part::PartGeometry& piece);

}  // namespace kolvo::product::testing

namespace kolvo::product::testing_support {

// Arcs become chords by `geometry::flatten_arcs` at `chord` (they stray at most
// chord² / (8 r) inside an arc: 1.25e-5 at r = 1 for the default); a
// flattening failure is a test failure.
reference::Ring to_boost(const geometry::Polygon& polygon, double chord = 0.01);

// Every pair of shapes, and every shape and keep-out, at least `least` apart.
// A chord of 0 flattens each arc to within 5e-4 of its curve instead, and then
// allows 1e-3 less than `least` for the two rings' chords.
::testing::AssertionResult keep_apart(const std::vector<geometry::Polygon>& shapes,
                                      const std::vector<geometry::Rect>& keep_outs, double least, double chord = 0.01);

// Every shape within the rectangle (to 1e-9).
::testing::AssertionResult all_inside(const std::vector<geometry::Polygon>& shapes, const geometry::Rect& r);

}  // namespace kolvo::product::testing_support
