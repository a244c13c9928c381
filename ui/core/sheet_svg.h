// The reader of the server's sheet and preview SVGs: the view box and each
// path's data and class, in one forward pass of the XML pull reader, no
// tree. Everything else (shapes, groups, transforms, styles, text) is
// passed over.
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

// Fails with "no root", "a DOCTYPE is not read", or the pull reader's
// "syntax error: ..." / "ill-formed document: ...".
Result<SvgSheet> parse_svg_sheet(std::string_view text);

// `start_tag` is a tag's content (name and attributes); the first readable
// attribute of local name `name`. Empty when none, or when its value holds a
// reference other than a character reference or the five predefined ones.
std::string svg_attribute(std::string_view start_tag, std::string_view name);

// The unit (letters, %) dropped without conversion; 0 when no number is left.
double svg_length(std::string_view text);

}  // namespace kolvo::ui
