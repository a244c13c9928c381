#include "mark/builtin_art.h"

namespace kolvo::mark {

// kBuiltinLogoSvg and kBuiltinLettermarkSvg, from mark/art/ (see mark/CMakeLists.txt).
#include "mark/builtin_art_texts.inc"

}  // namespace kolvo::mark
