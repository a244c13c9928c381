#include "product/builders/mates/assembly_number.h"

#include <string>

#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"
#include "definition/expr/line_text.h"

namespace kolvo::product {

using part::NumberLabel;
using part::PartGeometry;

Result<PartGeometry> engrave_assembly_number(const PartGeometry& part, const NumberLabel& label) {
  const std::string text = std::to_string(label.number);
  const mark_base::LineFont& font = mark_base::line_font();
  const double w = definition::LineText(text, 1.0, font).advance_width(1.0);
  // At height 1 the run spans -w/2 … w/2 and its capitals -0.5 … 0.5: centred
  // on the origin before it is scaled, turned and moved.
  const mark_base::ArtRecord strokes = mark_base::flatten_glyph_paths(mark_base::stroke_text(font, text, -w / 2, 0.5, 1.0));
  const double h = label.height;
  const double c = label.direction.x;
  const double s = label.direction.y;
  const mark_base::Affine place{h * c, -h * s, h * s, h * c, label.position.x, label.position.y};
  KOLVO_TRY(mark_base::ArtRecord placed, mark_base::transform_path_set(strokes, place));
  return mark::add_part_art(placed, part.clone(), "assembly-number", "");
}

}  // namespace kolvo::product
