// The face of a mock milestone award: a portrait plate, an optional dark frame,
// a badge near the top and five lines of lettering on a design grid 120 units
// wide and 170 tall, finished with the mark's one finish.
//
// Millimetres; the plate spans (0, 0) to (width, height), y up. The grid is
// centred and spans the plate, or with a frame the face inside it (the frame's
// width and 1.5 mm in from each side): vertical places scale with the grid's
// height ÷ 170, sizes with the smaller of its width ÷ 120 and height ÷ 170.
#pragma once

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark/sign/sign_canvas.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

// With `drawn`, each line drawn and its cap height are told there.
Result<mark_base::ArtRecord> draw_award_face(const AwardFaceSpec& record, const Finish& finish,
                                             std::vector<DrawnLine>* drawn = nullptr);

// How far in from the side a line centred at y_c, cap height h, starts to
// clear the rounded corner: the margin, or more where the corner reaches it.
double award_side_inset(double plate_height, double corner, double margin, double y_c, double h);

}  // namespace kolvo::mark
