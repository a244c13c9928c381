// The drawing surface of safety signs, warning signs and award faces: shapes
// and lettering are collected as closed rings, and a last step (the finish,
// sign_finish.h) turns them into engraving.
//
// A sign's dark areas (border, band, symbols, lettering) and bare ones are one
// list of rings read under the even-odd rule: a point inside an odd number of
// rings is dark. A bare panel is a ring inside the border's ring, bare letters
// in a dark band are rings inside the band's ring. Rings are only appended;
// no drawing step combines rings already on the canvas.
//
// Conventions: millimetres, y up; lettering sizes are cap heights (the height
// of the capital H), lettering positions give the cap top.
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

struct SignCanvas {
  std::vector<geometry::Polygon> dark;     // even-odd rings of the dark areas
  std::vector<geometry::Polygon> message;  // the message lines' rings, finished on their own
  std::shared_ptr<const OutlineFont> font;

  // A canvas with both lists empty over the built-in bold font, or the font
  // message when the font does not parse.
  static Result<SignCanvas> create();
};

// The built-in bold font loaded through the outline-font loader; none when it
// does not parse (the loader's message is dropped).
std::optional<std::shared_ptr<const OutlineFont>> load_bold_font();

// The glyph outlines of one line, the pen starting at x, cap top y, cap
// height h, flattened within 0.02 mm; all glyphs' rings in text order.
Result<std::vector<geometry::Polygon>> bold_text_polygons(const OutlineFont& font, std::string_view text, double x,
                                                          double y, double h);

// One line centred on x, cap top y, cap height h, added to the dark rings; an
// empty text or a height of 0 or less draws nothing.
Status draw_centred_line(SignCanvas& canvas, std::string_view text, double x, double y, double h);

// The line's cap height, shrunk so that its width fits `room`.
Result<double> fit_line_height(const OutlineFont& font, const MessageLine& line, double room);

// The lines with text, as a block centred in the box (x0, x1, y0, y1) with
// 3 mm of margin on every side, each line centred and fitted to the width,
// the whole block shrunk to the height; added to the message rings. A box
// without room draws nothing.
Status draw_message_block(SignCanvas& canvas, const std::vector<MessageLine>& lines, double x0, double x1, double y0,
                          double y1);

// The art's filled areas scaled into the w × h box centred on (x, y), keeping
// their proportions, added to the dark rings; flat art draws nothing.
Status place_art_in_box(SignCanvas& canvas, const Art& art, double x, double y, double w, double h);

}  // namespace kolvo::mark
