// The drawing surface of safety signs, warning signs and award faces: shapes
// and lettering collected as closed rings, turned into engraving by the finish
// (sign_finish.h).
//
// Dark and bare areas are one list of rings under the even-odd rule: a bare
// panel is a ring inside the border's ring, bare letters in a dark band rings
// inside the band's. Rings are only appended, never combined on the canvas.
//
// Millimetres, y up; lettering sizes are cap heights, positions the cap top.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark/art_fit.h"
#include "mark/outline_font.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

inline constexpr char kBoldFontDoesNotParse[] = "the built-in bold font does not parse";

// A line of lettering as drawn: its text and the cap height it came out at.
struct DrawnLine {
  std::string text;
  double height = 0.0;
};

struct SignCanvas {
  std::vector<geometry::Polygon> dark;     // even-odd rings of the dark areas
  std::vector<geometry::Polygon> message;  // the message lines' rings, finished on their own
  std::shared_ptr<const OutlineFont> font;
  // When set, every line drawn is told here, so what a fit shrank is said.
  std::vector<DrawnLine>* drawn = nullptr;

  // Empty, over the built-in bold font; fails when the font does not parse.
  static Result<SignCanvas> create();
};

// None when it does not parse (the loader's message is dropped).
std::optional<std::shared_ptr<const OutlineFont>> load_bold_font();

// One line, the pen starting at x, cap top y, cap height h, flattened within
// 0.02 mm; all glyphs' rings in text order.
Result<std::vector<geometry::Polygon>> bold_text_polygons(const OutlineFont& font, std::string_view text, double x,
                                                          double y, double h);

// One line centred on x, cap top y, cap height h, added to the dark rings; an
// empty text or a height of 0 or less draws nothing.
Status draw_centred_line(SignCanvas& canvas, std::string_view text, double x, double y, double h);

Result<double> fit_line_height(const OutlineFont& font, const MessageLine& line, double room);

// The lines with text centred in the box (x0, x1, y0, y1) within a 3 mm margin,
// each fitted to the width, the block shrunk to the height; added to the
// message rings. A box without room draws nothing.
Status draw_message_block(SignCanvas& canvas, const std::vector<MessageLine>& lines, double x0, double x1, double y0,
                          double y1);

// The art's filled areas scaled uniformly into the w × h box centred on
// (x, y), added to the dark rings; flat art draws nothing.
Status place_art_in_box(SignCanvas& canvas, const Art& art, double x, double y, double w, double h);

}  // namespace kolvo::mark
