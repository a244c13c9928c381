// A plate's polygonal openings that follow the walls' ring (a ring's or
// collar's open middle, a cap's hole for the walls' heads): capture openings
// for a plate a capture joint names, a nubbed sharp polygon for "sharp"
// corners, else the rounded polygon. Millimetres, the plate's frame (ring_walk.h).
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

// The first `capture` joint whose `part` is literally `part_name`; its `when`
// is not looked at.
std::optional<NamedJoint> find_capture_joint(const definition::Definition& definition, std::string_view part_name);

// As find_capture_joint, for `tab_mortise` by `from`; null when none.
const NamedJoint* find_tab_mortise_from(const definition::Definition& definition, std::string_view part_name);

// The sharp polygon through `corners` (counter-clockwise), two nubs into the
// opening per side at the shares `nubs.at`, `nubs.width` by `nubs.height` (0:
// none), and a relief round each tab_mortise tab of the part `clear_of` names.
// `opening` is the entry as a table named "opening". Fails with "a plan has corners",
// "no nubs", "nubs has no {}", "nubs.at takes two shares of a side", "no tab_mortise from {}",
// or the table's, scope's or contour builder's messages.
Result<geometry::Polygon> nubbed_opening(definition::EvalScope& scope, std::span<const geometry::Point> corners,
                                         const definition::SpecTable& opening);

// Every `openings` entry, in order and whatever its `when`, cut as a hole
// (empty group, tokens 0) and kept in the windows; only plain openings mirror
// when face up. Fails with "{part}: no round", "capture has no heads",
// "no joint {}" or the values' and shapes' messages; nothing is half added.
Result<part::PartGeometry> add_plate_openings(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                        bool face_up);

}  // namespace kolvo::product
