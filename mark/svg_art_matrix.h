// The one conversion between `SvgMatrix` order, (a, b, c, d, e, f) for
// x' = a·x + c·y + e, y' = b·x + d·y + f, and mark_base::Affine's, (a, b, c, d,
// tx, ty) for x' = a·x + b·y + tx, y' = c·x + d·y + ty: the middle two swap.
#pragma once

#include "base/svg_matrix.h"
#include "mark_base/art_transform.h"

namespace kolvo::mark {

inline mark_base::Affine affine_from_svg(const SvgMatrix& m) { return {m.a, m.c, m.b, m.d, m.e, m.f}; }

inline SvgMatrix svg_from_affine(const mark_base::Affine& t) { return {t.a, t.c, t.b, t.d, t.tx, t.ty}; }

}  // namespace kolvo::mark
