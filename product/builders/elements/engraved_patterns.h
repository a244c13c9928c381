// A catalogue tiling engraved over a rectangular field of a part's face, clear
// of its holes, of blocks already engraved (text, maker's mark, QR code) by
// their boxes, and of placed art by its exact shape. Applied after the maker's
// mark and before the text marks, so the blocks it avoids are on the record.
// Millimetres, y up, the part's own frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/part_patterns.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct PatternFill {
  std::vector<geometry::Rect> keep_outs;  // boxes the cells stay off
  std::vector<geometry::Polygon> art;     // shapes kept clear of by `clear`
  geometry::Rect field;
  double cell = 0.0;                      // each cell's shortest span
  double clear = 0.0;                     // clearance round the art, and round the boxes in the inverted look
  TilePattern tiling = tile_pattern::kHexagons;
};

// "filled" and "inverted"; every other text traces the outlines.
PatternMode pattern_look_from_text(std::string_view text);

// Fails with "engraved_pattern has no {key}", "{key} is {value}, not text" or
// the evaluation's error.
Result<std::string> pattern_text_key(const definition::SpecTable& entry, definition::EvalScope& scope, std::string_view key);

// The string elements as written, never evaluated; empty for a missing key or a non-array.
std::vector<std::string> spec_name_list(const definition::SpecTable& entry, std::string_view key);

// The box round every engraved path and filled area in one of the groups;
// none when no item is in one.
std::optional<geometry::Rect> named_bounds(const part::PartGeometry& part, const std::vector<std::string>& names);

// Cells kept off the boxes and the grown art. A field of no width or height
// leaves the part as it is. Fails with the offset's, generator's or clip engine's error.
Result<part::PartGeometry> fill_pattern_field(part::PartGeometry part, const PatternFill& fill, PatternMode look);

// Every `engraved_pattern` mark whose condition holds, in order; the first
// failure ends the element.
Result<part::PartGeometry> add_engraved_patterns(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
