/*
 * Traces a plate opening by walking the wall ring side by side: each side's callback picks its
 * head width, sizes the slot from it and hands the builder on with seven edges and two nubs added.
 * Points are given as (outward from the side line, along the side), so one recipe serves every
 * side.
 */
#include "product/builders/elements/cap.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "product/builders/elements/ring_walk.h"

namespace kolvo::product {

using geometry::EdgeArc;
using part::ContourBuilder;

Result<geometry::Polygon> capture_opening(definition::EvalScope& scope, double flats, double round,
                                          std::span<const double> head_widths, const CaptureLugSpec& spec) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  const auto m = static_cast<std::uint32_t>(head_widths.size());
  const double depth = spec.reach - spec.flats;  // H: the slot's depth beyond the side line
  const double r = spec.corner_radius;
  return walk_ring(ring.sides, flats, round, [&](ContourBuilder builder, std::uint32_t side,
                                                 const RingSideFrame& frame) {
    // Without heads there is no position to take; never reduce modulo 0.
    if (m == 0) return ContourBuilder::fail_with(std::move(builder), "no tab for side " + std::to_string(side));
    // Walks the widths against the ring's direction from the middle one: with four, sides 0, 1, 2,
    // 3 take heads 2, 1, 0, 3.
    const std::uint32_t j = (m + m / 2 - side % m) % m;
    const double v = head_widths[j];
    // The corner radius is added outside the head, so the far end stays flat over v + fit: v = 20,
    // fit = 0.2, r = 1 gives w = 11.1 and a flat from −10.1 to 10.1.
    const double w = r + (v + spec.fit) / 2.0;  // half the slot's width
    const double q = std::fmin(spec.nub_width, v / 4.0);
    auto edge = [&](double h, double s, EdgeArc kind) {
      builder = ContourBuilder::edge_to(std::move(builder), frame.at(h, s), kind);
    };
    edge(0.0, -w, EdgeArc::straight());
    edge(depth - r, -w, EdgeArc::straight());
    edge(depth, -w + r, EdgeArc::arc(frame.at(depth - r, -w + r), false));
    builder = append_bump(std::move(builder), frame, depth, -v / 4.0, q, spec.nub_height, false);
    builder = append_bump(std::move(builder), frame, depth, v / 4.0, q, spec.nub_height, false);
    edge(depth, w - r, EdgeArc::straight());
    edge(depth - r, w, EdgeArc::arc(frame.at(depth - r, w - r), false));
    edge(0.0, w, EdgeArc::straight());
    return builder;
  });
}

}  // namespace kolvo::product
