// The polygonal openings of a plate that follow the walls' ring: the open
// middle of a ring or collar, or the hole of a cap through which the walls'
// heads pass. A plate named by a capture joint gets capture openings; an
// entry whose corners are "sharp" a sharp polygon with nubs on its sides (and
// a relief round another part's tabs); any other entry the rounded polygon.
// Millimetres, the plate's frame (see ring_walk.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/definition.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

using NamedJoint = std::pair<std::string, definition::SpecTable>;

// A copy of the first joint of kind `capture` whose `part` is the literal text
// `part_name`, with its name; the joint's `when` is not looked at.
std::optional<NamedJoint> find_capture_joint(const definition::Definition& definition, std::string_view part_name);

// The first joint of kind `tab_mortise` whose `from` is the literal text
// `part_name`, or null; its `when` is not looked at.
const NamedJoint* find_tab_mortise_from(const definition::Definition& definition, std::string_view part_name);

// The sharp polygon through `corners` (counter-clockwise) with two nubs
// standing into the opening on every side, at the shares `nubs.at` of the
// side, `nubs.width` wide and `nubs.height` high (0: no nub), and, when
// `clear_of` names a part whose tab_mortise tabs come near, a relief round
// each tab. `opening` is the entry as a table named "opening". Fails with "a
// plan has corners", "no nubs", "nubs has no {}", "nubs.at takes two shares of
// a side", "no tab_mortise from {}", the table's and the scope's messages and
// the contour builder's.
Result<geometry::Polygon> nubbed_opening(definition::EvalScope& scope, std::span<const geometry::Point> corners,
                                         const definition::SpecTable& opening);

// Every entry of the part's `openings`, in order and whatever its `when`, cut
// as a hole (empty group, tokens 0) and kept in the windows. Only plain
// openings are mirrored for a plate whose face is up. Fails with "{part}: no
// round", "capture has no heads", "no joint {}" and the messages of the
// values and shapes read; nothing is half added.
Result<part::PartGeometry> add_plate_openings(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                        bool face_up);

}  // namespace kolvo::product
