/*
 * Looks fonts up by name, and checks that a matrix keeps its meaning when it goes from the SVG
 * form to Affine and back. The font tests mostly go through found, which records a failed lookup
 * and then returns null, so a caller has to stop on null before it reads the font. The matrix test
 * stands apart and uses no font.
 */
#include "mark/engraving_font.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/svg_reader_internal.h"
#include "mark/svg_art_matrix.h"

namespace kolvo::mark {
namespace engraving_font_test {

using mark_base::Affine;
using mark_base::LineFont;
using mark_base::line_fonts;

const LineFont* found(std::string_view name) {
  auto font = lookup_engraving_font(name);
  EXPECT_TRUE(font) << name << ": " << (font ? "" : font.error().message);
  return font ? *font : nullptr;
}

TEST(EngravingFont, NamesAndAliases) {
  const LineFont* sans = found("Hershey-Sans");
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(sans, &line_fonts().front());
  // Compared by pointer, not by content: the lookup has to hand out the entry of line_fonts()
  // itself.
  for (std::string_view name : {"", "sans", "hershey-sans"}) EXPECT_EQ(found(name), sans) << name;

  const struct {
    std::string_view alias;
    std::string_view font;
  } aliases[] = {
      {"serif", "Hershey-Serif"},           {"script", "Hershey-Script"},
      {"gothic", "Hershey-Gothic"},         {"sans-bold", "Hershey-Sans-Bold"},
      {"italic", "Hershey-Italic"},         {"serif-bold", "Hershey-Serif-Bold"},
      {"script-bold", "Hershey-Script-Bold"}, {"gothic-german", "Hershey-Gothic-German"},
      {"hershey-serif", "Hershey-Serif"},   {"hershey-script", "Hershey-Script"},
      {"hershey-gothic", "Hershey-Gothic"}, {"hershey-sans-bold", "Hershey-Sans-Bold"},
      {"Hershey-Gothic-German", "Hershey-Gothic-German"},
  };
  for (const auto& a : aliases) {
    const LineFont* font = found(a.alias);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, a.font);
    EXPECT_FALSE(font->glyphs.empty());
  }
}

TEST(EngravingFont, UnknownNamesListEveryFont) {
  const std::string all =
      " (available: [Hershey-Sans, Hershey-Serif, Hershey-Script, Hershey-Gothic, Hershey-Sans-Bold, "
      "Hershey-Italic, Hershey-Serif-Bold, Hershey-Script-Bold, Hershey-Gothic-German])";
  // Matching is exact in case and spaces. A lower-case full name works just where it is listed:
  // hershey-serif is known above, hershey-italic is not, though italic is.
  for (std::string_view name : {"hershey-italic", "Sans", "HERSHEY-SANS", " sans", "sans ", "hershey-gothic-german"}) {
    auto font = lookup_engraving_font(name);
    ASSERT_FALSE(font) << name;
    EXPECT_EQ(font.error().message, "unknown engraving font: " + std::string(name) + all);
  }
}

TEST(SvgArtMatrix, ConvertsBetweenTheTwoOrders) {
  // scale(2 -1) makes the determinant -2, which both mirrors checks below rely on. Rotation and
  // skew make the four linear coefficients differ, so swapping two of them would move a point.
  const SvgMatrix svg = formats::parse_transform_list("translate(3 4) rotate(30) skewX(20) scale(2 -1)");
  const Affine affine = affine_from_svg(svg);
  for (geometry::Point p : {geometry::Point{0, 0}, geometry::Point{1, 0}, geometry::Point{0, 1}, geometry::Point{-2.5, 7}}) {
    const geometry::Point a = svg.apply(p);
    const geometry::Point b = affine.apply(p);
    // Exact equality on doubles, with no tolerance for rounding in the conversion.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  EXPECT_EQ(svg_from_affine(affine), svg);
  EXPECT_TRUE(affine.mirrors());
  EXPECT_TRUE(formats::CurveMapping::create(svg, 0.01).mirrors);
}

}  // namespace
}  // namespace kolvo::mark
