// QR plates: a rectangle or disc with one QR code and optional lines of text
// above and below in the default line font. The symbol, with a 4-module light
// margin, takes the room the lines leave; a line under 1.2 mm or a module
// under 0.5 mm is refused.
//
// Millimetres, origin at the lower left of the plate's box, y up; a disc of
// diameter w is centred on (w/2, w/2). A line of cap height t with its top at
// y has its baseline at y - t and takes 1.3 × t of the plate.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/qr_level.h"
#include "mark/qr/qr_code.h"

namespace kolvo::mark {

struct QrPlate {
  std::string top_text;     // empty for no line
  std::string bottom_text;  // empty for no line
  double w = 0;             // the rectangle's width or the disc's diameter
  double h = 0;             // the rectangle's height; not read for a disc
  double text_h = 0;        // cap height asked for both lines
  bool round = false;
  std::string payload;
  bool verbatim = false;
  mark_base::QrLevel level = mark_base::QrLevel::L;
};

struct QrPlateLayout {
  QrSymbol symbol;
  mark_base::ArtRecord top_strokes;     // empty without a top line
  mark_base::ArtRecord bottom_strokes;  // empty without a bottom line
  // The symbol's left and top edges and its side, quiet zone not included:
  // module (r, c) covers x + c·p .. x + (c + 1)·p across and y − (r + 1)·p ..
  // y − r·p upward, p = side ÷ symbol.size().
  double x = 0;
  double y = 0;
  double side = 0;
  double top_h = 0;     // cap height the line got, 0 without one
  double bottom_h = 0;
};

// The plate laid out, or the first refusal: the encoder's, then the top line's,
// the bottom line's ("TOP_TEXT: \"…\" fits this plate only 0.93 mm tall, …"),
// then the module pitch's.
Result<QrPlateLayout> build_qr_plate(const QrPlate& plate);

// The advance width at a cap height of 1 mm in the default line font; widths
// scale linearly with the height.
double measure_line(std::string_view text);

// In the default line font, cap line at top_y; one path token per glyph.
mark_base::ArtRecord engrave_centred_line(std::string_view text, double height, double x, double top_y);

}  // namespace kolvo::mark
