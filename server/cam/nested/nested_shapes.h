// A panel SVG's cut paths read as polygons straight from its text, without
// the SVG reader, to learn which inside cutouts enclose another cut shape
// (those must not be pocketed, and the part inside is cut first).
//
// Only self-closing path elements with double-quoted class, id and d
// attributes are read; a path's vertices are the end points of its commands
// (an arc gives its end point), and relative path data reads as if it were
// absolute. Coordinates as written (mm, y down).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/point.h"

namespace kolvo::server {

// One cut path of a panel SVG: a plain value, nothing refers back into the text.
struct NestedShape {
  std::string id;                          // as written
  std::vector<geometry::Point> vertices;   // at least 3 when read from text
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  bool inside = false;        // the class has contour_inside
  bool treated_slug = false;  // inside, with holdtabs, holdtabs-auto or pocket-fully
  friend bool operator==(const NestedShape&, const NestedShape&) = default;
};

// Every qualifying element in document order: a self-closing path whose
// class has the word "cut" and whose path data gives at least 3 vertices.
// Anything else is skipped; never fails.
std::vector<NestedShape> read_nested_shapes(std::string_view svg);

// The ids of the treated slugs that enclose another shape (another id, bounds
// within, boundaries included, and every vertex inside by the even-odd rule),
// in list order, each slug once; the search for one slug stops at the first
// shape it encloses.
std::vector<std::string> enclosing_cutout_ids(std::span<const NestedShape> shapes);

// Whether (x, y) lies inside the polygon by the even-odd crossing rule (a ray
// towards +x; an edge counts when exactly one end lies above y and it crosses
// the ray to the right of x). No polygon holds a point.
bool inside_even_odd(std::span<const geometry::Point> polygon, geometry::Point point);

}  // namespace kolvo::server
