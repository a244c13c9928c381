// The last steps of a wall panel's build and the position arithmetic they
// share: the keyhole a pivoting handle turns in, the engraved position number
// of panels that must stand in order (their pattern runs on round the ring),
// and the curved ribs that make a ring of panels look like a pumpkin.
//
// Ring positions run against the order of the wall positions: position a of a
// ring of n walls has the index (n − (a mod n)) mod n, engraved as index + 1.
// Millimetres, y up.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/field_rect.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The index of position a round a ring of walls.sides walls. Fails with "{} is
// not a whole number from 0 to 1000" and "a ring of 0 walls has no positions".
Result<std::uint32_t> ring_position_index(definition::EvalScope& scope, std::uint32_t position);

// The centre of the field: each midpoint computed so that it cannot overflow.
geometry::Point rect_centre(const definition::FieldRect& field);

// The keyhole of the first pivot joint going `into` the part (its `when` is
// not consulted), a circle of {joint}.hole_radius at (middle, {joint}.keyhole_y)
// under "keyhole"; the part unchanged without one.
Result<part::PartGeometry> cut_pivot_keyhole(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name, double middle);

// The position number in each enabled `ring_position` mark's field, at most
// 5 mm tall and left out below 1.5 mm; nothing for panels that are all alike.
// Fails with the field's "minX ({}) must be <= maxX ({})" or "minY ({}) must
// be <= maxY ({})", or the readers' messages.
Result<part::PartGeometry> engrave_ring_positions(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                            std::uint32_t position);

// Two ribs (four when the mark's `whole` is true) bowing away from each
// enabled `pumpkin_ribs` field by max(margin − 1.5 web, 0), engraved under
// "rib"; none when that bulge is 0. Fails with the field's ordering messages,
// "expected true or false, got {}", or the readers' messages.
Result<part::PartGeometry> engrave_pumpkin_ribs(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name);

}  // namespace kolvo::product
