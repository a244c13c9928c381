// DejaVu Sans Bold, the signs' lettering font (mark_base/dejavu_fonts.h holds
// the compiled-in bytes).
#pragma once

#include <string_view>

namespace kolvo::mark {

// Exactly as the package ships them.
std::string_view bold_font_bytes();

}  // namespace kolvo::mark
