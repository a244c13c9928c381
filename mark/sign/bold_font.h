// DejaVu Sans Bold, the signs' lettering font, compiled in from Debian's
// fonts-dejavu-core (2.37, 708,920 bytes; licence in mark/sign/fonts/); never
// read from disk.
#pragma once

#include <string_view>

namespace kolvo::mark {

// Exactly as the package ships them.
std::string_view bold_font_bytes();

}  // namespace kolvo::mark
