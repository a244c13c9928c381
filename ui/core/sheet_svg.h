// The small reader of the server's sheet and preview SVGs: the view box and,
// for every path element, its data and class text, in one forward pass over
// the XML pull reader with no document tree. Everything else in the SVG
// (other shapes, groups, transforms, styles, text) is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::ui {

struct SvgPath {
  std::string d;      // as written, never blank
  std::string class_text;  // as written; empty without a class attribute
  friend bool operator==(const SvgPath&, const SvgPath&) = default;
};

struct SvgSheet {
  std::vector<SvgPath> paths;  // document order
  double min_x = 0, min_y = 0, width = 0, height = 0;
};

// The sheet, or the user's sentence ("no root", "a DOCTYPE is not read", or
// the pull reader's "syntax error: ..." / "ill-formed document: ...").
Result<SvgSheet> parse_svg_sheet(std::string_view text);

// The value of the first readable attribute of `start_tag` (a tag's content:
// name and attributes) whose local name is `name`; empty when there is none
// or when its value holds a reference other than a character reference or
// one of the five predefined entities.
std::string svg_attribute(std::string_view start_tag, std::string_view name);

// The number of a width or height value, its unit (letters, %) dropped
// without conversion; 0 when no number is left.
double svg_length(std::string_view text);

}  // namespace kolvo::ui
