// Hands a FreeType outline, in font units, to a glyph pen. Internal to the
// outline font reader; its own header so a test can feed it an outline no
// font file would load.
#pragma once

#include <ft2build.h>
#include FT_OUTLINE_H

namespace kolvo::mark {

// False when FreeType refuses it part-way (a contour opening on a cubic control
// point, say): the pen then holds a partial glyph that must not be used.
// FreeType ends each contour with a line back to its start, never a close.
template <class Pen>
bool decompose_outline(const FT_Outline& outline, Pen& pen) {
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->quad_to(static_cast<float>(control->x), static_cast<float>(control->y),
                                     static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y),
                                      static_cast<float>(c2->x), static_cast<float>(c2->y),
                                      static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  // FreeType's signature takes a non-const outline but only reads it.
  return FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &pen) == 0;
}

}  // namespace kolvo::mark
