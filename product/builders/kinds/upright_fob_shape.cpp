/*
 * Reads an upright fob's numbers from a part's table and derives its hole, its half-width at a
 * given height and its engraving column. upright_fob_shape fills a plain struct, and the other
 * shape functions are arithmetic on that struct, so they can be called in any order. The column
 * combines the top reference, the foot margin and the half-widths, and upright_fob_value hands out
 * the same results by member name. Shape words are matched exactly, and bone_check runs before any
 * bone arithmetic.
 */
#include "product/builders/kinds/upright_fob_shape.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

using definition::ExprValue;

namespace {

// A height outside the outline can make x negative; zero is taken then, so the width stays a
// number instead of turning into NaN.
double root(double x) { return std::sqrt(std::max(0.0, x)); }

// The rounded rectangle's half-width, also that of any unknown word.
double rounded_half_width(const UprightFobShape& s, double y) {
  // k is how far y reaches into the corner band at the nearer end. With w 30, corner_r 5 and y 2,
  // k is 3 and the half-width is 15 - 5 + 4 = 14.
  const double k = s.corner_r - std::min(y, s.l - y);
  if (k > 0) return s.w / 2 - s.corner_r + root(s.corner_r * s.corner_r - k * k);
  return s.w / 2;
}

double oval_half_width(const UprightFobShape& s, double y) {
  if (s.l < s.w) {
    const double dy = y - s.l / 2;
    return (s.w - s.l) / 2 + root(s.l * s.l / 4 - dy * dy);
  }
  const double k = s.w / 2 - std::min(y, s.l - y);
  if (k > 0) return root(s.w * s.w / 4 - k * k);
  return s.w / 2;
}

double leaf_half_width(const UprightFobShape& s, double y) {
  // Radius of a side arc through both tips and the widest point. With w 30 and l 60 it is 37.5, so
  // at a tip the half-width is 15 - 37.5 + 22.5 = 0.
  const double r = (s.l * s.l + s.w * s.w) / (4 * s.w);
  const double dy = y - s.l / 2;
  return s.w / 2 - r + root(r * r - dy * dy);
}

double bone_half_width(const UprightFobShape& s, double y) {
  const double r = s.w / 4;
  const double e = s.l / 2 - r;
  const double f = 0.05 * s.w;
  // The waist arc has radius g - f and its centre r + g from the centreline; g is solved so that
  // the arc just touches the knuckle circle of radius r. With w 20 and l 60, g is 76.125 and the
  // half-width at the middle is r + f = 6.
  const double g = (e * e - (r - f) * (r - f)) / (2 * (r - f));
  const double d = std::min(y, s.l - y);
  if (r + r * (s.l / 2 - r) / (r + g - f) >= d) return r + root(r * r - (d - r) * (d - r));
  const double m = s.l / 2 - d;
  return r + g - root((g - f) * (g - f) - m * m);
}

}  // namespace

Result<UprightFobShape> upright_fob_shape(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "upright_fob", std::string(part) + " is not an upright fob"));
  const definition::TomlValue* shape = section.arg("shape");
  if (shape == nullptr) return fail("upright_fob has no shape");
  KOLVO_TRY(ExprValue word, definition::eval_toml_value(scope, *shape));
  if (!word.is_text()) return fail("shape is " + definition::value_excerpt(word) + ", not a word");
  UprightFobShape s;
  s.shape = word.as_text();
  KOLVO_TRY(s.l, definition::spec_table_require_number(scope, section, "l"));
  KOLVO_TRY(s.w, definition::spec_table_require_number(scope, section, "w"));
  KOLVO_TRY(s.corner_r, definition::spec_table_require_number(scope, section, "corner_r"));
  KOLVO_TRY(s.inset, definition::spec_table_require_number(scope, section, "inset"));
  KOLVO_TRY(double hole_d, definition::spec_table_require_number(scope, section, "hole_d"));
  s.ring_r = hole_d / 2;
  KOLVO_TRY(s.reserve, definition::spec_table_require_number(scope, section, "reserve"));
  return s;
}

// bone_half_width relies on this: a positive w keeps its divisor above zero, and the ratio keeps g
// larger than f.
Result<std::pair<double, double>> bone_check(double w, double l) {
  // Written so that a NaN fails as well.
  if (!(w > 0) || !(l >= upright_fob::kBoneRatio * w)) {
    return fail("a bone needs a positive width and a length at least " + format_display(upright_fob::kBoneRatio) +
                " times it, got " + format_display(w) + " x " + format_display(l));
  }
  return std::pair{w, l};
}

Result<double> fob_top_reference(const UprightFobShape& s) {
  if (s.shape == "house") return s.l - 0.4 * s.w;
  if (s.shape == "bone") {
    KOLVO_TRY_STATUS(bone_check(s.w, s.l));
    return s.l - 0.25 * s.w * upright_fob::kTan15;
  }
  return s.l;
}

double fob_foot_margin(const UprightFobShape& s) {
  return s.shape == "house" || s.shape == "rounded" ? 3.0 : 0.35 * s.w;
}

Result<double> fob_half_width(const UprightFobShape& s, double y) {
  if (s.shape == "house") return s.w / 2;
  if (s.shape == "oval") return oval_half_width(s, y);
  if (s.shape == "leaf") return leaf_half_width(s, y);
  if (s.shape == "bone") {
    KOLVO_TRY_STATUS(bone_check(s.w, s.l));
    return bone_half_width(s, y);
  }
  return rounded_half_width(s, y);
}

Result<double> fob_column_width(const UprightFobShape& s, double bottom, double top) {
  // A column whose top lies below its foot holds nothing, however wide the
  // outline is at those heights.
  if (top < bottom) {
    // Called only for its error, so a badly proportioned bone fails here too instead of passing as
    // an empty column.
    KOLVO_TRY_STATUS(fob_half_width(s, top));
    return 0.0;
  }
  KOLVO_TRY(double at_top, fob_half_width(s, top));
  KOLVO_TRY(double at_bottom, fob_half_width(s, bottom));
  double m = std::min(at_top, at_bottom);
  // A bone is narrowest at its waist, which the two ends alone would miss when the column spans
  // the middle.
  if (bottom < s.l / 2 && s.l / 2 < top) {
    KOLVO_TRY(double mid, fob_half_width(s, s.l / 2));
    m = std::min(m, mid);
  }
  return std::max(0.0, std::min(0.9 * 2 * m, 0.72 * s.w));
}

Result<UprightFobFace> upright_fob_face(const UprightFobShape& s) {
  KOLVO_TRY(double top_ref, fob_top_reference(s));
  UprightFobFace face;
  face.cx = s.w / 2;
  // Below the hole's centre come its radius and 2 mm of clearance: l 60, inset 6 and ring_r 2.5 on
  // a rounded fob give 49.5.
  face.top = top_ref - s.inset - s.ring_r - 2;
  face.bottom = fob_foot_margin(s) + s.reserve;
  KOLVO_TRY(face.width, fob_column_width(s, face.bottom, face.top));
  return face;
}

Result<ExprValue> upright_fob_value(const UprightFobShape& s, std::string_view member) {
  if (member == "hole_x") return ExprValue::num(s.w / 2);
  if (member == "hole_y") {
    KOLVO_TRY(double top_ref, fob_top_reference(s));
    return ExprValue::num(top_ref - s.inset);
  }
  if (member == "cx" || member == "top" || member == "bottom" || member == "width") {
    // cx also goes through the whole face, so it fails for a bad bone, while hole_x gives the same
    // number without that check.
    KOLVO_TRY(UprightFobFace face, upright_fob_face(s));
    if (member == "cx") return ExprValue::num(face.cx);
    if (member == "top") return ExprValue::num(face.top);
    if (member == "bottom") return ExprValue::num(face.bottom);
    return ExprValue::num(face.width);
  }
  return fail(definition::gives_no_error("an upright fob", member));
}

}  // namespace kolvo::product
