// The Royal Game of Ur box: eight panels (the rail tabbed into the right
// side's fingers), the lid's rules and mark, the name on both sides, the
// pieces and the two inlay shapes. Nothing is kept: every face request builds
// the whole box again. Millimetres, each face flat in its plane (finger box
// conventions); the lid's origin is its corner at the box's front.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

inline constexpr char kUrTitle[] = "Royal Game of Ur";

// Literal; fails with "a Royal Game of Ur part has a role".
Result<std::string> ur_part_role(const definition::SpecTable& section);

// "top", "rail", "lid", "bottom", "front", "back", "left_side", "right_side";
// fails with "the box has no {}", or the faces', rectangles' or clip engine's sentences.
Result<part::PartGeometry> ur_box_faces(const UrBoxLayout& layout, std::string_view name);

// The band under the rules.
MarkBox ur_box_mark_box(const UrTextFrame& frame);
// None when the frame's mark is off.
Result<std::optional<mark_base::ArtRecord>> ur_box_maker_mark(const UrTextFrame& frame, const mark_base::Settings& settings);

// The rules centred under "rules" (left off when no height fits), then the
// mark, when given, under "maker" and "qr".
Result<part::PartGeometry> ur_lid_rules(part::PartGeometry lid, const UrTextFrame& frame,
                                  const std::optional<mark_base::ArtRecord>& maker_mark);

// Under "title", as large as 80 % of the length, half the inner height and 14 allow.
Result<part::PartGeometry> ur_side_title(part::PartGeometry side, const UrTextFrame& frame);

// A round piece of radius r cornered at the origin with a scored ring: five
// inlaid dots when dark, a scored rosette when light.
Result<part::PartGeometry> ur_piece(double cell, std::string name, double radius, double thickness, bool dark);

// A triangle 0.2 cell wide, point down at (x, y - 0.1 cell), under "inlay".
part::PartGeometry ur_inlay_triangle(part::PartGeometry piece, double cell, double x, double y);

// Radius f x cell about (x, y), under "inlay"; fails with the circle's radius sentence.
Result<part::PartGeometry> ur_inlay_dot(part::PartGeometry piece, double cell, double x, double y, double f);

}  // namespace kolvo::product
