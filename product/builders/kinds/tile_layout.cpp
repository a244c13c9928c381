/*
 * Resolves a tile's section into a TileLayout, draws outlines from it and places its cut-through
 * pattern. tile_layout evaluates the section's expressions up front, so tile_outline works on
 * plain numbers and cannot fail on a missing key. tile_cut_pattern goes back to the scope, for the
 * mark's border and for the grille it hands the box to. Both branch on the same shape words, and a
 * word they don't know is treated as a square.
 */
#include "product/builders/kinds/tile_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/rect.h"
#include "mark/shapes.h"
#include "product/builders/joinery/ring_panel.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/lattice.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt3 = 1.7320508075688772;

// The smallest of the three, a NaN passed over.
double smallest_known(double a, double b, double c) {
  double least = std::numeric_limits<double>::infinity();
  for (double v : {a, b, c}) {
    if (!std::isnan(v)) least = std::min(least, v);
  }
  return least;
}

}  // namespace

Result<TileLayout> tile_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "tile", std::string(part) + " is not a tile"));
  const definition::TomlValue* shape = section.arg("shape");
  if (shape == nullptr) return fail("tile has no shape");
  KOLVO_TRY(definition::ExprValue word, definition::eval_toml_value(scope, *shape));
  if (!word.is_text()) return fail("shape is " + definition::value_excerpt(word) + ", not a word");
  TileLayout layout;
  layout.shape = word.as_text();
  KOLVO_TRY(double rim, definition::spec_table_require_number(scope, section, "rim"));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(layout.size, definition::spec_table_require_number(scope, section, "size"));
  KOLVO_TRY(layout.corner_r, definition::spec_table_require_number(scope, section, "corner_r"));
  KOLVO_TRY(layout.bit_r, definition::spec_table_require_number(scope, section, "bit_r"));
  KOLVO_TRY(layout.depth, definition::spec_table_require_number(scope, section, "depth"));
  // A rim of zero, below zero or NaN gives a flat tile. A positive one is raised to the least of
  // t, tool and 4: with t 3 and tool 6, a rim of 1 becomes 3 and a rim of 5 stays 5.
  layout.rim = rim > 0 ? std::max(rim, smallest_known(t, tool, 4.0)) : 0.0;
  return layout;
}

Result<geometry::Polygon> tile_outline(const TileLayout& layout, double inset, double radius) {
  // The inset comes off both sides, so size 100 with inset 4 leaves 92. The radius is used as
  // given and does not shrink with the inset.
  const double s = layout.size - 2 * inset;
  if (layout.shape == "hexagon") {
    KOLVO_TRY(geometry::Polygon hexagon, regular_polygon(6, 0, 0, s, 0));
    return rounded_polygon_uniform(hexagon.vertices(), radius);
  }
  if (layout.shape == "round") {
    auto circle = geometry::Polygon::circle(0, 0, s / 2);
    if (!circle) return fail(circle.error().message);
    return std::move(circle).value();
  }
  return mark::rounded_rect(-s / 2, -s / 2, s, s, radius);
}

Result<part::PartGeometry> tile_cut_pattern(definition::EvalScope& scope, part::PartGeometry part, const TileLayout& layout,
                                      const FaceVentRequest& request) {
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, *request.mark, "border"));
  const double h = layout.size / 2;
  double a = 0.0;
  double half_w = 0.0;
  if (layout.shape == "hexagon") {
    a = h - layout.corner_r - border;
    // This is half the side of a hexagon whose flats are 2a apart. Size 100, corner_r 5 and border
    // 5 give a = 40 and a half width of about 23.1.
    half_w = a / kSqrt3;
  } else if (layout.shape == "round") {
    // A round face loses only the border: its outline has no corners.
    a = (h - border) / kSqrt2;
    // The box is the square inscribed in the bordered circle: size 90 with border 5 gives 40 / √2,
    // about 28.3.
    half_w = a;
  } else {
    a = h - (border + layout.corner_r);
    half_w = a;
  }
  // Negated so that a NaN counts as no room too; the part then comes back uncut, as a success.
  if (!(a > 0)) return part;
  return cut_face_vent(scope, std::move(part), geometry::Rect{-half_w, -a, half_w, a}, layout.bit_r, request);
}

}  // namespace kolvo::product
