// A box's drop-in cover: the walls' inside less a margin X, two tabs per long
// edge resting in the walls' top notches (`edge_notch`), round-bottomed lift
// dips in the plain ends. Millimetres, y up; x along inside length L, y across W.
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

// The first `lift_dips` feature (later ones never read); none when absent or
// its `when` is false. count is "{part}.{id or lift_dips}.count", whole, 0 to 1000.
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

// Named "cover": both plain ends flagged as tab edges, up to two dips with
// their straight sides marked (neither flag set). `margin` is X.
Result<part::PartGeometry> notched_cover(const CoverSize& size, const CoverTabs& tabs, double margin, std::uint32_t dips,
                                   double depth);

// Into the first straight edge on x (within 1e-9) strictly spanning y = c,
// 2·min(depth, 10) wide with a bottom of radius min(depth, 10). Fails with
// "the cover has no short edge on x = {}".
Result<geometry::Polygon> cut_lift_dip(const geometry::Polygon& polygon, double depth, double x, double c);

}  // namespace kolvo::product
