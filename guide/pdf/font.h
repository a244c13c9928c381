// The guides' Type 1 fonts: the record every part of the guide PDF shares
// (name, the three program segments embedded unchanged, bounding box, italic
// angle and the advance width of each glyph) and the reader of PFB programs.
// Widths are in glyph units, 1000 per em for both guide faces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"

namespace kolvo::guide {

struct Type1Font {
  std::string font_name;       // after "/FontName" in the clear text
  std::string clear_text;      // first PFB segment, unchanged
  std::string encrypted_part;  // second segment, still eexec-encrypted
  std::string trailer_part;    // third segment (zeros and "cleartomark")
  std::unordered_map<std::string, double> widths;  // glyph name -> advance width
  std::array<float, 4> bbox{};  // llx, lly, urx, ury as written after "/FontBBox"
  float italic_angle = 0.0f;    // 0 when missing or unreadable
};

// A font as registered for one guide: pages name it by `resource_name`
// ("F" and `index`) and record it by `index`.
struct GuideFont : Type1Font {
  std::string resource_name;
  std::uint64_t index = 0;
};

// Reads a PFB program. Fails with "not a Type 1 font: " and the reason ("a cut
// segment", "it is not clear, encrypted, trailer", "it has no /FontName",
// "it has no /FontBBox", "it has no /CharStrings", "a charstring without a
// size", "a cut charstring"). The record owns copies of the segments.
Result<Type1Font> parse_type1_font(std::string_view pfb);

// The Type 1 decryption with initial key `r`; the first `n` plain bytes are
// dropped (all of them when n is at least the length).
std::string decrypt_type1(std::string_view cipher, std::uint16_t r, std::size_t n);

// The compiled-in Bitstream Charter programs (regular, bold), PFB bytes.
std::string_view charter_regular_pfb();
std::string_view charter_bold_pfb();

// The two fonts of every guide, parsed anew: index 0 the regular face "F0",
// index 1 the bold face "F1".
Result<std::vector<GuideFont>> guide_fonts();

}  // namespace kolvo::guide
