/*
 * Turns the letters a font cannot draw into a sentence for the maker. Both engraving checks ask
 * which letters lack a glyph, return none when nothing is missing, and otherwise share
 * gap_sentence, each adding its own advice at the end; the guide check builds its own sentence
 * from the letters left out. The fixed pieces of wording are shared constants, because
 * is_lettering_gap_sentence recognises a warning by finding them in its text.
 */
#include "mark/lettering_gaps.h"

#include <cstdio>
#include <vector>

#include "base/unicode.h"
#include "mark/outline_font.h"
#include "mark_base/dejavu_fonts.h"
#include "mark/sign/bold_font.h"
#include "mark/text_room.h"

namespace kolvo::mark {
namespace {

using mark_base::LineFont;
using mark_base::letters_without_glyph;
using mark_base::line_fonts;

constexpr std::size_t kMostLettersNamed = 12;

// A letter as the maker can read it: itself, or its code where it draws
// nothing on its own (a combining mark, a joiner, a variation selector).
std::string letter_text(char32_t c) {
  const bool invisible = (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) ||
                         (c >= 0xFE00 && c <= 0xFE0F) || c == 0x00AD || c == 0x2060 || c == 0xFEFF;
  if (invisible) {
    char code[16];
    // At least four digits, so 0x301 reads U+0301; eight digits at most, with the prefix and the
    // ending null, take 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
  }
  std::string out;
  unicode::append_utf8(out, c);
  return out;
}

// "ë", "ë and Ü", "ë, Ü and —", the first twelve and "and N more".
std::string letter_list(std::u32string_view letters) {
  const std::size_t shown = std::min(letters.size(), kMostLettersNamed);
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) {
    // The word "and" joins the last letter when none is cut off. Of 14 letters twelve are shown
    // with commas alone, and the tail below adds "and 2 more".
    if (i > 0) out += (i + 1 == shown && shown == letters.size()) ? " and " : ", ";
    out += letter_text(letters[i]);
  }
  if (shown < letters.size()) out += " and " + std::to_string(letters.size() - shown) + " more";
  return out;
}

// Each pair of pieces must stay in this order in the finished sentence: is_lettering_gap_sentence
// looks for the second one after the first, so a sentence built the other way round would no
// longer be recognised.
constexpr std::string_view kEngravedWithout = " is engraved without ";
constexpr std::string_view kLeavesAGap = " and leaves a gap in ";
constexpr std::string_view kPrintedWithout = " is printed in the guides without ";
constexpr std::string_view kNoGuideFont = ": no font the guides carry has ";

std::string gap_sentence(std::string_view text, std::u32string_view missing, std::string_view font) {
  const bool one = missing.size() == 1;
  return quoted_user_text(text) + std::string(kEngravedWithout) + letter_list(missing) + ": " + std::string(font) +
         " has no glyph for " + (one ? "it" : "them") + std::string(kLeavesAGap) + (one ? "its place" : "their places");
}

}  // namespace

std::optional<std::string> line_font_gaps(const LineFont& font, std::string_view text, bool choosable) {
  const std::u32string missing = letters_without_glyph(font, text);
  if (missing.empty()) return std::nullopt;
  std::string sentence = gap_sentence(text, missing, "the " + font.name + " line font");
  std::vector<std::string> drawing;
  if (choosable) {
    for (const LineFont& other : line_fonts()) {
      if (other.name == font.name) continue;
      // Tested against the whole text, not just the missing letters, since another font may lack
      // letters that this one has.
      if (letters_without_glyph(other, text).empty()) drawing.push_back(other.name);
    }
  }
  if (!drawing.empty()) {
    sentence += "; choose ";
    // One name stands alone, two read "A or B", three "A, B or C".
    for (std::size_t i = 0; i < drawing.size(); ++i)
      sentence += (i == 0 ? "" : i + 1 == drawing.size() ? " or " : ", ") + drawing[i];
    return sentence + " as its font, which draws every letter of the text";
  }
  const std::string them = missing.size() == 1 ? "it" : "them";
  // Reached with no font to suggest. The remark that none draws them appears just when the maker
  // had a choice, since the other fonts were not tried otherwise.
  return sentence + (choosable ? "; none of the fonts offered draws " + them + " either" : "") +
         ": write it with the letters the font has (A to Z, a to z, digits and plain punctuation)";
}

Result<std::optional<std::string>> bold_lettering_gaps(std::string_view text) {
  KOLVO_TRY(std::shared_ptr<const OutlineFont> font, load_outline_font(bold_font_bytes()));
  KOLVO_TRY(std::u32string missing, outline_letters_without_glyph(*font, text));
  if (missing.empty()) return std::optional<std::string>();
  return std::optional<std::string>(gap_sentence(text, missing, "the sign's lettering (DejaVu Sans Bold)") +
                                    ": write it with letters the lettering has");
}

std::optional<std::string> guide_print_gaps(std::string_view text) {
  const std::u32string missing = mark_base::letters_guides_cannot_print(text);
  if (missing.empty()) return std::nullopt;
  const bool one = missing.size() == 1;
  return quoted_user_text(text) + std::string(kPrintedWithout) + letter_list(missing) + std::string(kNoGuideFont) +
         (one ? "it, so it is left out" : "them, so they are left out");
}

bool is_lettering_gap_sentence(std::string_view warning) {
  // The quoted text may hold anything, so both fixed pieces must follow it in order.
  for (const auto& [first, second] : {std::pair(kEngravedWithout, kLeavesAGap), std::pair(kPrintedWithout, kNoGuideFont)}) {
    const std::size_t at = warning.find(first);
    if (at != std::string_view::npos && warning.find(second, at) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace kolvo::mark
