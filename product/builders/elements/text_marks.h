// `text` marks: short single-stroke texts at a point, on every side of the
// wall ring or in every corner of it, fitted to a height and length, turned to
// an "up" direction, engraved under the group "caution", one token per glyph.
// Side i faces 360·i/n − 90 degrees (side 0 below the centre); corners sit half
// a side's angle before their side. Millimetres, y up.
#pragma once

#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/line_font.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/line_text.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// `at` is the box's centre; `up` a unit direction; height and length the room.
struct TextPlacement {
  geometry::Point at;
  geometry::Point up{0.0, 1.0};
  double height = 0.0;
  double length = 0.0;
};

// Every `text` mark whose `when` holds (all read before anything is placed),
// in order; a part with no definition comes back unchanged. `mirrored`
// reflects corner and side places across the x axis (a plate built face up).
Result<part::PartGeometry> add_text_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name, bool mirrored);

// The default without `font`; fails with "text font is {}, not a name" or the
// font lookup's refusal.
Result<const mark_base::LineFont*> text_mark_font(const definition::SpecTable& entry, definition::EvalScope& scope);

// Scaled to the height, or smaller to fit the length, centred on `at`, turned
// to `up`. A non-empty run with no length fails, naming the text and the room,
// rather than be flipped or collapsed. Points drawn are taken from `work`, so
// one mark placed many times is bounded as one text.
Result<part::PartGeometry> place_text_mark(part::PartGeometry part, const definition::LineText& run, const TextPlacement& placement,
                                     mark_base::TextWork& work);

}  // namespace kolvo::product
