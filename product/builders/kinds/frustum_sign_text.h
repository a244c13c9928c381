// The desk sign's text: a `sign_text` mark on a face of a frustum (a
// triangular prism lying on one long face) read into one or two lines of
// single-stroke text and up to two images, the lines laid out and measured,
// and the automatic text height that fills the face's field. On the back
// face (`back = true`) the back's own lines are used when it has any, else
// the front's. Millimetres; the field's x runs across the face, y along it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "mark/art_fit.h"
#include "mark_base/art_record.h"
#include "mark_base/line_font.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct SignLine {
  std::string text;
  double factor = 1.0;  // its height as a share of the base height
};

struct SignText {
  std::vector<SignLine> lines;          // only lines with text
  const mark_base::LineFont* font = nullptr;  // never null once read
  double height = 0.0;                   // the base height; 0 or less: fitted to the field
  geometry::Rect field;                  // the face's engraving field
  std::shared_ptr<const mark::Art> image_left;   // before the text (towards lower y), or none
  std::shared_ptr<const mark::Art> image_right;  // after it, or none
};

// The mark read in its fixed order: back (a literal boolean), text, text2,
// back_text, back_text2 ("sign_text has no {}", "{} is {}, not text"), size2
// only for a second line, font, height, the part's face and field ("only a
// face has a field" on a plate), then image_left and image_right.
Result<SignText> read_sign_text(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark);

// A face's decal layout: its `sign_text` mark read as the sign step engraves
// it (read_sign_text): the texts (no lines: nothing to fit), the text height
// asked for (0 or less: fitted to the field), the field and the images. A
// plate fails with "only a face has a field".
Result<SignText> frustum_decals(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark);

// The base height the texts are engraved at: the height asked for when it is
// above 0, else the fitted one.
Result<double> sign_text_height(const SignText& sign);

// An image key: none for an empty text; SVG markup when the text starts,
// after blanks, with "<"; otherwise a file, read only through the guarded
// SVG file reader (absolute regular files under the size cap that parse as
// SVG; the refusal names the path and the reason, never the file's content).
Result<std::shared_ptr<const mark::Art>> sign_text_image(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                         std::string_view key);

// The lines at base height x, each centred on x = 0, the first with its cap
// line at y = 0 and each next one 0.4·x + its predecessor's size lower.
Result<mark_base::ArtRecord> frustum_sign_lines(const SignText& sign, double x);

// The box of every path point (NaN coordinates passed over); (0, 0, 0, 0)
// for no points.
Result<geometry::Rect> path_set_bounds(const mark_base::ArtRecord& paths);

// The base height filling 90% of the field across and 90% of its length less
// the images' rooms; the largest double for no text, 0 when nothing fits.
Result<double> frustum_text_fit_scale(const SignText& sign);

// The side of an image's square box: min(0.9 × across, 0.3 × along).
double sign_image_size(const geometry::Rect& field);

}  // namespace kolvo::product
