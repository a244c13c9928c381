// The face of a mock milestone award: a portrait plate with an optional dark
// frame, a badge near the top (the built-in play button, the owner's own art,
// or none) and five lines of lettering, laid out on a design grid 120 units
// wide and 170 tall scaled to the plate, drawn on a SignCanvas and finished
// with the mark's one finish.
//
// Conventions: millimetres; the plate spans (0, 0) to (width, height), y up.
// The grid is centred on the plate and spans it whole, or with a frame the
// face inside the frame's inner edge (the frame's width and 1.5 mm in from
// each side): vertical places scale with the grid's height ÷ 170, sizes with
// the smaller of its width ÷ 120 and height ÷ 170.
#pragma once

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

Result<mark_base::ArtRecord> draw_award_face(const AwardFaceSpec& record, const Finish& finish);

// How far in from the plate's side a line centred at y_c with cap height h
// must start so that it clears the face's rounded corner: the bare margin b,
// or more where the corner radius c reaches the line's height.
double award_side_inset(double plate_height, double corner, double margin, double y_c, double h);

}  // namespace kolvo::mark
