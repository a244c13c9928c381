// A 2-D affine map in SVG's matrix order, the one the files and the API
// write: (x, y) goes to (a·x + c·y + e, b·x + d·y + f). The SVG reader's
// transforms, the board layout view, and the placement affine that the
// server sends and the client reads are all this record. The engraving art
// keeps its own row-major `mark_base::Affine`; `mark/svg_art_matrix.h` is the one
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

  // The map of one point; `P` is any record with members x and y.
  template <class P>
  P apply(P p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }

  // The point that `apply` takes to `s`. Meaningless (infinite or NaN) when
  // the determinant is zero; callers whose maps only turn and mirror never
  // meet that.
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

  // Every entry divided by `s` (user units to millimetres).
  SvgMatrix divided(double s) const { return {a / s, b / s, c / s, d / s, e / s, f / s}; }

  friend bool operator==(const SvgMatrix&, const SvgMatrix&) = default;
};

}  // namespace kolvo
