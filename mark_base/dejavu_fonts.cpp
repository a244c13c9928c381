/*
 * Keeps two font files in the program as string literals and opens each as a shaping face on its
 * first use. The letter check asks both faces for a glyph, so calling it may open them.
 */
#include "mark_base/dejavu_fonts.h"

#include <unicode/uchar.h>

#include <cassert>
#include <memory>

#include "base/unicode.h"

namespace kolvo::mark_base {
namespace {

// One string literal of the whole file each; its terminating NUL is not the font's.
constexpr char kSans[] =
#include "mark_base/dejavu_sans_bytes.inc"
    ;
constexpr char kBold[] =
#include "mark_base/dejavu_bold_bytes.inc"
    ;

std::shared_ptr<const ShapingFace> face_of(std::string_view bytes) {
  std::shared_ptr<const ShapingFace> face = ShapingFace::create(bytes);
  assert(face != nullptr && "a built-in DejaVu font does not open");
  return face;
}

}  // namespace

// The length comes from sizeof because font data may hold zero bytes, where a search for the
// terminator would stop.
std::string_view dejavu_sans_bytes() { return {kSans, sizeof kSans - 1}; }
std::string_view dejavu_sans_bold_bytes() { return {kBold, sizeof kBold - 1}; }

const ShapingFace& dejavu_sans_face() {
  // The static pointer holds the face until the program ends, so the returned reference stays
  // good.
  static const std::shared_ptr<const ShapingFace> face = face_of(dejavu_sans_bytes());
  return *face;
}

const ShapingFace& dejavu_sans_bold_face() {
  static const std::shared_ptr<const ShapingFace> face = face_of(dejavu_sans_bold_bytes());
  return *face;
}

std::u32string letters_guides_cannot_print(std::string_view given) {
  std::u32string missing;
  // Composed first, so "e" followed by U+0301 is looked up as the single letter U+00E9.
  for (const char32_t c : unicode::decode_utf8(unicode::to_nfc(given))) {
    const std::int8_t category = u_charType(static_cast<UChar32>(c));
    if (unicode::is_white_space(c) || category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) continue;
    if (missing.find(c) != std::u32string::npos) continue;
    // Glyph 0 is the font's "missing glyph" entry.
    if (dejavu_sans_face().glyph_of(c) == 0 || dejavu_sans_bold_face().glyph_of(c) == 0) missing.push_back(c);
  }
  return missing;
}

}  // namespace kolvo::mark_base
