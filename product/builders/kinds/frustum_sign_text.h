// A desk sign's `sign_text` mark on a frustum face (a triangular prism lying
// on a long face): one or two single-stroke lines and up to two images, laid
// out, measured and auto-sized to the field. The back (`back = true`) uses its
// own lines, else the front's. Millimetres; field x across the face, y along.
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
  double factor = 1.0;  // share of the base height
  std::string key;      // the parameter it was typed in ("TEXT"), for what the sign says of it
};

struct SignText {
  std::vector<SignLine> lines;          // only lines with text
  const mark_base::LineFont* font = nullptr;  // never null once read
  double height = 0.0;                   // base height; 0 or less: fitted to the field
  geometry::Rect field;                  // engraving field
  std::shared_ptr<const mark::Art> image_left;   // before the text (towards lower y), or none
  std::shared_ptr<const mark::Art> image_right;  // after it, or none
};

// In this order: back (literal boolean), text, text2, back_text, back_text2
// ("sign_text has no {}", "{} is {}, not text"), size2 only for a second line,
// font, height, face and field ("only a face has a field" on a plate), images.
Result<SignText> read_sign_text(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark);

// The face's decal layout, read as the sign step engraves it (read_sign_text;
// no lines: nothing to fit). A plate fails with "only a face has a field".
Result<SignText> frustum_decals(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark);

// The height asked for when above 0, else the fitted one.
Result<double> sign_text_height(const SignText& sign);

// None for empty text; markup when it starts (after blanks) with "<"; else a
// file through the guarded SVG reader (absolute, regular, under the size cap,
// parsing as SVG; a refusal names path and reason, never the content).
Result<std::shared_ptr<const mark::Art>> sign_text_image(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                         std::string_view key);

// At base height x, centred on x = 0, the first's cap line at y = 0, each next
// 0.4·x + its predecessor's size lower.
Result<mark_base::ArtRecord> frustum_sign_lines(const SignText& sign, double x);

// NaN coordinates passed over; (0, 0, 0, 0) for no points.
Result<geometry::Rect> path_set_bounds(const mark_base::ArtRecord& paths);

// Filling 90% of the field across and 90% of its length less the images'
// rooms; the largest double for no text, 0 when nothing fits.
Result<double> frustum_text_fit_scale(const SignText& sign);

// An image's square box: min(0.9 × across, 0.3 × along).
double sign_image_size(const geometry::Rect& field);

}  // namespace kolvo::product
