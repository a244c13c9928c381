// Short engraved texts a part definition lists as `text` marks: once at a
// point, once on every side of the product's wall ring, or once in every
// corner of it. Each copy is a single-stroke line of text fitted to a height
// and a length, turned so that its top faces along an "up" direction, and
// engraved under the group "caution", one token per glyph.
//
// Ring frame: side i faces the angle 360·i/n − 90 degrees (side 0 straight
// below the centre), corners sit half a side's angle before their side.
// Millimetres, y up.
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

// Where one copy goes: the centre of its box, its unit up direction, the
// height it may take and the length it may run.
struct TextPlacement {
  geometry::Point at;
  geometry::Point up{0.0, 1.0};
  double height = 0.0;
  double length = 0.0;
};

// Every `text` mark of the part whose `when` holds (all conditions are read
// before anything is placed), in the order written; unchanged for a part with
// no definition or no text marks. `mirrored` reflects corner and side places
// across the x axis (a plate built face up).
Result<part::PartGeometry> add_text_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name, bool mirrored);

// The entry's line font: the default without `font`; "text font is {}, not a
// name" for a value that is not a text; the font lookup's refusal otherwise.
Result<const mark_base::LineFont*> text_mark_font(const definition::SpecTable& entry, definition::EvalScope& scope);

// The run fitted into the placement: scaled to the height, or smaller so that
// its width is the length, centred on `at` and turned to `up`. A run that
// needs room (not empty) where the length is 0 or less fails, naming the text
// and the room, rather than being flipped or collapsed. The points drawn are
// taken from `work`, so one mark placed at many places is bounded as one text.
Result<part::PartGeometry> place_text_mark(part::PartGeometry part, const definition::LineText& run, const TextPlacement& placement,
                                     mark_base::TextWork& work);

}  // namespace kolvo::product
