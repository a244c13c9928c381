// DejaVu Sans and DejaVu Sans Bold, compiled in from Debian's
// fonts-dejavu-core 2.37 (759,720 and 708,920 bytes; licence in
// mark_base/fonts/) and never read from disk: the bold face letters the signs,
// both print in a guide the letters its own font lacks (Greek, Cyrillic,
// Hebrew, Arabic and more; no CJK and no emoji).
#pragma once

#include <string>
#include <string_view>

#include "mark_base/text_shaping.h"

namespace kolvo::mark_base {

// Exactly as the package ships them.
std::string_view dejavu_sans_bytes();
std::string_view dejavu_sans_bold_bytes();

// Their faces, made once on first use (safe under concurrent first calls).
const ShapingFace& dejavu_sans_face();
const ShapingFace& dejavu_sans_bold_face();

// The letters of `text` that one DejaVu face or the other lacks, each once,
// in order of first appearance; never white space or an invisible format or
// control character. A guide prints each letter in both faces (their Charter
// faces have nothing DejaVu lacks), so these are the letters a guide leaves
// out.
std::u32string letters_guides_cannot_print(std::string_view text);

}  // namespace kolvo::mark_base
