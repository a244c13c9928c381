// The sentences on letters a font cannot draw: the letters in order and once
// each, the text quoted and cut when long, invisible letters by their code,
// and the line fonts that would draw them when the maker picks the font.
#include <gtest/gtest.h>

#include <string>

#include "mark/lettering_gaps.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {
namespace {

using mark_base::LineFont;
using mark_base::letters_without_glyph;
using mark_base::line_font;

TEST(LetteringGaps, LettersInOrderOnceEachAndTheText) {
  const LineFont& sans = line_font();
  EXPECT_EQ(letters_without_glyph(sans, "Zo\u00eb \u00eb\n\t~"), U"\u00eb");
  EXPECT_EQ(letters_without_glyph(sans, "Plain text, 100% (ok)!"), U"");
  EXPECT_FALSE(line_font_gaps(sans, "Plain text", true));
  // A combining mark is named by its code: it draws nothing of its own.
  const auto combining = line_font_gaps(sans, "Zoe\u0308", false);
  ASSERT_TRUE(combining);
  EXPECT_TRUE(combining->starts_with("'Zoe\u0308' is engraved without U+0308: the Hershey-Sans line font")) << *combining;
  // A long text is cut; many letters are counted past the twelfth.
  const std::string many = "\u0100\u0101\u0102\u0103\u0104\u0105\u0106\u0107\u0108\u0109\u010a\u010b\u010c\u010d"
                           "\u010e and forty more plain letters";
  const auto cut = line_font_gaps(sans, many, false);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->starts_with("'\u0100\u0101\u0102\u0103\u0104\u0105\u0106\u0107\u0108\u0109\u010a\u010b\u010c"
                               "\u010d\u010e and forty more plain\u2026' (44 characters) is engraved without \u0100, \u0101, \u0102, "
                               "\u0103, \u0104, \u0105, \u0106, \u0107, \u0108, \u0109, \u010a, \u010b and 3 more:"))
      << *cut;
}

// A font the maker picks is compared with the other line fonts: one that
// lacks letters the built-in fonts have is told which of them to choose.
TEST(LetteringGaps, TheFontsThatDrawTheLettersAreNamed) {
  LineFont digits;
  digits.name = "Digits";
  digits.first_code = 32;
  digits.glyphs.resize(58 - 32);  // the space to '9'
  const auto chosen = line_font_gaps(digits, "A1", true);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen,
            "'A1' is engraved without A: the Digits line font has no glyph for it and leaves a gap in its place; "
            "choose Hershey-Sans, Hershey-Serif, Hershey-Script, Hershey-Gothic, Hershey-Sans-Bold, Hershey-Italic, "
            "Hershey-Serif-Bold, Hershey-Script-Bold or Hershey-Gothic-German as its font, which draws every letter "
            "of the text");
  const auto fixed = line_font_gaps(digits, "A1", false);
  ASSERT_TRUE(fixed);
  EXPECT_TRUE(fixed->ends_with("in its place: write it with the letters the font has (A to Z, a to z, digits and "
                               "plain punctuation)"))
      << *fixed;
}

TEST(LetteringGaps, TheSignLetteringHasAccentsButNoIdeographs) {
  const auto accents = bold_lettering_gaps("\u0141\u00f3d\u017a \u00c6r\u00f8 \u2014 Zo\u00eb");
  ASSERT_TRUE(accents);
  EXPECT_FALSE(*accents);
  const auto ideographs = bold_lettering_gaps("\u65e5\u672c");
  ASSERT_TRUE(ideographs);
  ASSERT_TRUE(*ideographs);
  EXPECT_EQ(**ideographs,
            "'\u65e5\u672c' is engraved without \u65e5 and \u672c: the sign's lettering (DejaVu Sans Bold) has no "
            "glyph for them and leaves a gap in their places: write it with letters the lettering has");
}

}  // namespace
}  // namespace kolvo::mark
