// Figures for documents from the server's machine SVG: hairlines widened in
// proportion to the drawing so they stay visible a few hundred pixels wide,
// and the root element's size replaced to show one box of the drawing. Both
// are text edits that rely on the server's root element (width in mm, height
// in mm, then the view box, in that order); neither parses XML, and what
// they cannot place they leave as it was.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::app {

// x, y, width, height in the drawing's units.
struct FigureBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The width of a widened hairline for a drawing W units wide: W / 800 to the
// hundredth, within 0.25 and 1.5.
double hairline_width(double drawing_width);

// Every "stroke-width:0.1" not followed by a digit (so 0.15 stays) becomes
// the width for the view box's width; unchanged unless the first
// `viewBox="0 0 ` holds two numbers.
std::string scale_hairlines(std::string_view text);

// The root's width, height and view box replaced by a pixel width (1.5 px per
// unit, within 200 and 640) and a view box of the box with 8 units of margin;
// the height follows from the view box. Unchanged unless the root's width
// attribute, the view box after it and the "mm\" height=\"" between them are
// all found.
std::string crop_to_box(std::string_view text, const FigureBox& box);

// Reads an exported SVG, widens its hairlines and writes it to `target`. A
// source that cannot be read or is not UTF-8 is passed over (success, no
// file); a failed write is "cannot write {target}: {reason}".
Status copy_figure_svg(const std::string& source, const std::string& target);

// Writes `bytes` to `path`, replacing a file there; "cannot write {path}: {reason}".
Status write_figure_file(const std::string& path, std::string_view bytes);

}  // namespace kolvo::app
