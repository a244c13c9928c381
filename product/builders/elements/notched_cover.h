// A box's drop-in cover: the rectangle inside the walls less a margin X, with
// two tabs on each long edge that rest in notches of the walls' top edges (an
// `edge_notch` joint), and round-bottomed lift dips in its plain ends.
// Millimetres, y up; x along the walls' inside length L, y across W.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct LiftDips {
  std::uint32_t count = 0;  // 0 to 1000; at most two are cut
  double depth = 0.0;
};

// The part's first `lift_dips` feature: none without one or when its `when`
// is false (later entries are never read); else the scope's whole number
// "{part}.{id or lift_dips}.count" from 0 to 1000 and the entry's `depth`.
Result<std::optional<LiftDips>> lift_dips_spec(definition::EvalScope& scope, std::string_view part);

struct CoverSize {
  double length = 0.0;     // L, walls.inside_length
  double width = 0.0;      // W, walls.inside_width
  double thickness = 0.0;  // t
};

struct CoverTabs {
  double width = 0.0;  // w
  double inset = 0.0;  // e: from the inside corner to the first tab
  double round = 0.0;  // r: the tabs' outer corners, at most t/2
};

// The cover record, named "cover": its outline, both plain ends flagged as
// tab edges, and up to two dips with their straight sides flagged (neither
// flag set). `margin` is X, the gap between the walls' inside and the edge.
Result<part::PartGeometry> notched_cover(const CoverSize& size, const CoverTabs& tabs, double margin, std::uint32_t dips,
                                   double depth);

// The polygon with a dip `depth` deep cut into the first straight edge lying
// on x (within 1e-9) that strictly spans y = c: "the cover has no short edge
// on x = {}" when there is none. The dip is 2·min(depth, 10) wide with a round
// bottom of radius min(depth, 10).
Result<geometry::Polygon> cut_lift_dip(const geometry::Polygon& polygon, double depth, double x, double c);

}  // namespace kolvo::product
