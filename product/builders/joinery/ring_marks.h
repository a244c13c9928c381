// A wall panel's last steps: a pivoting handle's keyhole, the position number
// of panels that must stand in order (a pattern running round the ring), and
// pumpkin ribs. Ring positions run against wall positions: position a of n
// walls has index (n − (a mod n)) mod n, engraved as index + 1. Millimetres, y up.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/field_rect.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Round walls.sides walls. Fails with "{} is not a whole number from 0 to 1000"
// or "a ring of 0 walls has no positions".
Result<std::uint32_t> ring_position_index(definition::EvalScope& scope, std::uint32_t position);

// Midpoints that cannot overflow.
geometry::Point rect_centre(const definition::FieldRect& field);

// For the first pivot joint `into` the part (`when` unread): a circle of
// {joint}.hole_radius at (middle, {joint}.keyhole_y) under "keyhole"; unchanged without one.
Result<part::PartGeometry> cut_pivot_keyhole(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name, double middle);

// In each enabled `ring_position` field, at most 5 mm tall, left out below
// 1.5 mm; nothing for panels all alike. Fails with "minX ({}) must be <= maxX ({})",
// "minY ({}) must be <= maxY ({})", or the readers' messages.
Result<part::PartGeometry> engrave_ring_positions(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                            std::uint32_t position);

// Two ribs (four with `whole`) bowing from each enabled `pumpkin_ribs` field
// by max(margin − 1.5 web, 0), under "rib"; none when that is 0. Fails with the
// field's ordering messages, "expected true or false, got {}", or the readers'.
Result<part::PartGeometry> engrave_pumpkin_ribs(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name);

}  // namespace kolvo::product
