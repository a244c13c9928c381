// The guides' Type 1 fonts, their three program segments embedded unchanged,
// and the PFB reader. Widths in glyph units, 1000 per em for both faces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "mark_base/text_shaping.h"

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
// ("F" and `index`) and record it by `index`. Its fallback prints what the
// Type 1 face lacks (every letter past WinAnsiEncoding): DejaVu Sans beside
// the regular face, DejaVu Sans Bold beside the bold, embedded as a subset
// of the glyphs a guide shows, under `fallback_resource` and
// `fallback_index` (the Type 1 faces' count past `index`).
struct GuideFont : Type1Font {
  std::string resource_name;
  std::uint64_t index = 0;
  const mark_base::ShapingFace* fallback = nullptr;
  std::string fallback_resource;
  std::uint64_t fallback_index = 0;
};

// Fails with "not a Type 1 font: " and the reason ("a cut segment",
// "it is not clear, encrypted, trailer", "it has no /FontName",
// "it has no /FontBBox", "it has no /CharStrings",
// "a charstring without a size", "a cut charstring").
Result<Type1Font> parse_type1_font(std::string_view pfb);

// Initial key `r`; the first `n` plain bytes are dropped (all when n is at
// least the length).
std::string decrypt_type1(std::string_view cipher, std::uint16_t r, std::size_t n);

// The compiled-in Bitstream Charter programs, PFB bytes.
std::string_view charter_regular_pfb();
std::string_view charter_bold_pfb();

// Parsed anew: index 0 the regular face "F0", 1 the bold "F1", their
// fallbacks "F2" and "F3".
Result<std::vector<GuideFont>> guide_fonts();

}  // namespace kolvo::guide
