/*
 * Builds polygons through the polygon library's constructors and turns them in quarter steps,
 * passing refusals out as a failed Result, and compares outlines by bit pattern with a plain bool.
 */
#include "part/polygon_parts.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "part/polygon_moves.h"

namespace kolvo::part {
namespace {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Point;
using geometry::Polygon;

// Maps all NaN patterns to one, so a NaN coordinate equals itself here.
std::uint64_t canonical_bits(double v) {
  return std::isnan(v) ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(v);
}

bool same_bits(double a, double b) { return canonical_bits(a) == canonical_bits(b); }
bool same_bits(Point a, Point b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }

bool same_arc(const EdgeArc& a, const EdgeArc& b) {
  // Once either entry is straight the kinds alone decide, so leftover centre or direction values
  // cannot split equal outlines.
  if (a.kind == EdgeArcKind::Straight || b.kind == EdgeArcKind::Straight) return a.kind == b.kind;
  return a.kind == b.kind && a.clockwise == b.clockwise && same_bits(a.centre, b.centre);
}

}  // namespace

Result<Polygon> polygon_from_parts(std::vector<Point> vertices, std::optional<std::vector<EdgeArc>> edge_arcs) {
  auto made = edge_arcs ? Polygon::with_arcs(std::move(vertices), std::move(*edge_arcs))
                        : Polygon::create(std::move(vertices));
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

Result<Polygon> turned_quarters(const Polygon& polygon, unsigned n) {
  Polygon turned = polygon.clone();
  for (unsigned i = 0; i < n; ++i) {
    // Each turn starts from the last result: (1, 0) goes to (0, 1), then to (-1, 0).
    KOLVO_TRY(turned, rotated_quarter_polygon(turned));
  }
  return turned;
}

bool bit_equal(const Polygon& a, const Polygon& b) {
  const auto& va = a.vertices();
  const auto& vb = b.vertices();
  if (va.size() != vb.size()) return false;
  for (std::size_t i = 0; i < va.size(); ++i) {
    if (!same_bits(va[i], vb[i])) return false;
  }
  const auto& ea = a.edge_arcs();
  const auto& eb = b.edge_arcs();
  // Lists of different length differ, even when the extra entries are all straight.
  if (ea.size() != eb.size()) return false;
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (!same_arc(ea[i], eb[i])) return false;
  }
  return true;
}

}  // namespace kolvo::part
