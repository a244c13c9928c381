// A polygon from its vertex list and, optionally, its per-edge arcs, with the
// constructor's refusal as a sentence: the one way the mark builders rebuild a
// ring they have changed.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::mark {

// Straight edges when `arcs` is none or empty, else one arc entry per vertex.
inline Result<geometry::Polygon> polygon_from_parts(std::vector<geometry::Point> vertices,
                                                    std::optional<std::vector<geometry::EdgeArc>> arcs = {}) {
  auto polygon = arcs && !arcs->empty() ? geometry::Polygon::with_arcs(std::move(vertices), std::move(*arcs))
                                        : geometry::Polygon::create(std::move(vertices));
  if (!polygon) return fail(polygon.error().text());
  return std::move(polygon).value();
}

}  // namespace kolvo::mark
