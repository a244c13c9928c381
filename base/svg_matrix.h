// A 2-D affine map in SVG's matrix order, as the files and the API write it:
// (x, y) goes to (a·x + c·y + e, b·x + d·y + f). The engraving art keeps its
// own row-major `mark_base::Affine`; `mark/svg_art_matrix.h` is the one
// conversion between the two.
#pragma once

namespace kolvo {

struct SvgMatrix {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  // `P` is any record with members x and y.
  template <class P>
  P apply(P p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }

  // The point `apply` takes to `s`; infinite or NaN for a zero determinant,
  // which maps that only turn and mirror never have.
  template <class P>
  P invert(P s) const {
    const double det = a * d - b * c;
    const double bx = s.x - e;
    const double by = s.y - f;
    return {(d * bx - c * by) / det, (-b * bx + a * by) / det};
  }

  // This map after `inner`: (this · inner)(p) = this(inner(p)).
  SvgMatrix then_after(const SvgMatrix& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
            b * inner.c + d * inner.d,     a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }

  // User units to millimetres.
  SvgMatrix divided(double s) const { return {a / s, b / s, c / s, d / s, e / s, f / s}; }

  friend bool operator==(const SvgMatrix&, const SvgMatrix&) = default;
};

}  // namespace kolvo
