// DejaVu Sans Bold, compiled into the program from Debian's fonts-dejavu-core
// (2.37, 708,920 bytes; licence in mark/sign/fonts/): the lettering font of
// safety signs, warning signs and award faces. The program never reads it
// from disk.
#pragma once

#include <string_view>

namespace kolvo::mark {

// The font file's bytes, exactly as the package ships them.
std::string_view bold_font_bytes();

}  // namespace kolvo::mark
