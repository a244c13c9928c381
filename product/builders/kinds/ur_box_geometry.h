// The pieces of the Royal Game of Ur box: the eight panels of the box (the
// rail tabbed into the right side's fingers), the lid's rules and maker's
// mark, the game's name on both sides, the playing pieces, and the two inlay
// shapes the board engraving and the dark pieces are made of. Nothing is
// kept between calls: every face request builds the whole box again.
//
// Millimetres; each face is drawn flat in its own plane (Finger box
// conventions); the lid's origin is the corner at the box's front.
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

// The section's literal `role` text; "a Royal Game of Ur part has a role".
Result<std::string> ur_part_role(const definition::SpecTable& section);

// The named piece ("top", "rail", "lid", "bottom", "front", "back",
// "left_side", "right_side"), the box built whole; "the box has no {}", or the
// faces', rectangles' and clip engine's sentences.
Result<part::PartGeometry> ur_box_faces(const UrBoxLayout& layout, std::string_view name);

// The band under the rules the lid's maker's mark is laid out in.
MarkBox ur_box_mark_box(const UrTextFrame& frame);
// The lid's maker's mark in the band under the rules; none when the frame's
// mark is off.
Result<std::optional<mark_base::ArtRecord>> ur_box_maker_mark(const UrTextFrame& frame, const mark_base::Settings& settings);

// The rules centred in their rectangle under "rules" (left off when they fit
// at no height), then the mark, when given, under "maker" and "qr".
Result<part::PartGeometry> ur_lid_rules(part::PartGeometry lid, const UrTextFrame& frame,
                                  const std::optional<mark_base::ArtRecord>& maker_mark);

// The game's name along the side, under "title", as large as 80 % of its
// length, half its inner height and 14 allow.
Result<part::PartGeometry> ur_side_title(part::PartGeometry side, const UrTextFrame& frame);

// A round piece of radius r cornered at the origin with a scored ring: five
// inlaid dots when dark, a scored rosette when light.
Result<part::PartGeometry> ur_piece(double cell, std::string name, double radius, double thickness, bool dark);

// A triangle 0.2 cell wide, point down at (x, y - 0.1 cell), under "inlay".
part::PartGeometry ur_inlay_triangle(part::PartGeometry piece, double cell, double x, double y);

// A dot of radius f x cell about (x, y) under "inlay"; the circle's radius
// sentence.
Result<part::PartGeometry> ur_inlay_dot(part::PartGeometry piece, double cell, double x, double y, double f);

}  // namespace kolvo::product
