/*
 * Measures and draws line text through mark_base, using the same font, text and height for both.
 */
#include "definition/expr/line_text.h"

namespace kolvo::definition {

std::string TextShapeError::text() const {
  return kind == Kind::Cancelled ? "placement cancelled: its token was cancelled" : message;
}

double LineText::advance_width(double scale) const {
  return mark_base::line_text_width(*font_, text_, height_, scale);
}

// The drawing call takes one finished height, so the scale is multiplied in here.
mark_base::ArtRecord LineText::stroke_paths(double x, double y, double scale) const {
  return mark_base::flatten_glyph_paths(mark_base::stroke_text(*font_, text_, x, y, scale * height_));
}

}  // namespace kolvo::definition
