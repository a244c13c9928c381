#include "mark/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "geometry/polygon.h"
#include "mark/freetype_outline.h"
#include "tests/support/whole_file.h"

namespace kolvo::mark {
namespace outline_font_test {

using mark_base::ArtRecord;
using mark_base::TextWork;

constexpr char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const std::string& font_bytes() {
  // Empty when the font is not installed: the tests that need it say so.
  static const std::string bytes = test_support::read_whole_file(kFontPath).value_or("");
  return bytes;
}

std::shared_ptr<const OutlineFont> dejavu() {
  auto font = load_outline_font(font_bytes());
  EXPECT_TRUE(font) << "DejaVu Sans Bold (fonts-dejavu-core) at " << kFontPath << ": "
                    << (font ? "" : font.error().message);
  return font ? *font : nullptr;
}

std::shared_ptr<const OutlineText> text_ok(const std::string& text, double spacing = 1.2, std::uint8_t align = 0) {
  auto laid = outline_text(dejavu(), text, spacing, align);
  EXPECT_TRUE(laid) << (laid ? "" : laid.error().message);
  return laid ? *laid : nullptr;
}

double width(const std::string& text) {
  auto w = outline_line_width(*dejavu(), text, 100);
  EXPECT_TRUE(w);
  return w ? *w : std::numeric_limits<double>::quiet_NaN();
}

geometry::Rect bounds_of_token(const OutlineText& text, std::int32_t token) {
  geometry::Rect box{1e300, 1e300, -1e300, -1e300};
  const ArtRecord& art = text.geometry();
  for (std::size_t i = 0; i < art.areas.size(); ++i) {
    if (art.area_tokens[i] != token) continue;
    const geometry::Rect& b = art.areas[i].bounds();
    box = {std::min(box.min_x, b.min_x), std::min(box.min_y, b.min_y), std::max(box.max_x, b.max_x),
           std::max(box.max_y, b.max_y)};
  }
  return box;
}

TEST(OutlineFont, RefusesWhatIsNotAFont) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
  const std::string truncated = font_bytes().substr(0, 2000);
  for (const std::string& bytes : {std::string(), png, std::string("not a font at all"), truncated}) {
    auto font = load_outline_font(bytes);
    ASSERT_FALSE(font) << bytes.size();
    EXPECT_EQ(font.error().message, "not a valid font");
  }
}

TEST(OutlineFont, LoadsOncePerFileWithTheCapHeightOfH) {
  ASSERT_FALSE(font_bytes().empty()) << "install fonts-dejavu-core";
  auto first = dejavu();
  const std::uint64_t renders = outline_font_render_count();
  auto second = dejavu();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(outline_font_render_count(), renders);
  // DejaVu Sans Bold's H stands on the baseline and reaches 1493 units (of 2048).
  EXPECT_EQ(first->cap_height(), 1493.0);
  EXPECT_EQ(first->bytes(), font_bytes());
}

TEST(OutlineFont, LineWidths) {
  const double empty = width("");
  EXPECT_EQ(empty, 0.0);
  EXPECT_TRUE(std::signbit(empty));
  // Advances add up, with no kerning between them.
  EXPECT_NEAR(width("AV"), width("A") + width("V"), 1e-9);
  EXPECT_GT(width("W"), width("i"));
  // Characters the font lacks are the missing glyph's advance each.
  const double missing = width("\xEF\xBF\xBF");  // U+FFFF
  EXPECT_GT(missing, 0.0);
  EXPECT_NEAR(width("\xEF\xBF\xBF\xEF\xBF\xBF"), 2 * missing, 1e-9);
  // Widths scale with the cap height.
  auto half = outline_line_width(*dejavu(), "Hello", 50);
  ASSERT_TRUE(half);
  EXPECT_NEAR(*half * 2, width("Hello"), 1e-9);
}

TEST(OutlineText, CapitalHSpansZeroToOneHundred) {
  auto h = text_ok("H");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->fits_curves());
  EXPECT_NEAR(h->bounds().min_y, 0.0, 0.1);
  EXPECT_NEAR(h->bounds().max_y, 100.0, 0.1);
  EXPECT_GT(h->bounds().min_x, 0.0);  // the side bearing
  EXPECT_LT(h->bounds().max_x, width("H"));
  EXPECT_TRUE(h->geometry().paths.empty());
  EXPECT_TRUE(h->geometry().polygons.empty());
  EXPECT_EQ(h->geometry().areas.size(), h->geometry().area_tokens.size());
  EXPECT_EQ(h->font().get(), dejavu().get());
}

TEST(OutlineText, EmptyTextHasNoFillsAndAZeroBox) {
  auto empty = text_ok("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->geometry().empty());
  const geometry::Rect b = empty->bounds();
  EXPECT_EQ(b.min_x, 0.0);
  EXPECT_EQ(b.min_y, 0.0);
  EXPECT_EQ(b.max_x, 0.0);
  EXPECT_EQ(b.max_y, 0.0);
}

TEST(OutlineText, LinesStepDownBySpacingCapHeights) {
  struct Case {
    double spacing;
    double second_top;
  };
  for (const Case c : {Case{1.2, -20.0}, Case{1.0, 0.0}, Case{2.0, -100.0}}) {
    auto two = text_ok("H\nH", c.spacing);
    ASSERT_TRUE(two);
    const geometry::Rect first = bounds_of_token(*two, 0);
    const geometry::Rect second = bounds_of_token(*two, 1);
    EXPECT_NEAR(first.max_y, 100.0, 0.1) << c.spacing;
    EXPECT_NEAR(first.min_y, 0.0, 0.1) << c.spacing;
    EXPECT_NEAR(second.max_y, c.second_top, 0.1) << c.spacing;
    EXPECT_NEAR(second.min_y, c.second_top - 100.0, 0.1) << c.spacing;
  }
  // A trailing line feed gives an empty last line: nothing more is drawn.
  auto trailing = text_ok("H\n");
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->geometry().areas.size(), text_ok("H")->geometry().areas.size());
}

TEST(OutlineText, UnusableSpacingsShareTheDefaultEntry) {
  auto standard = text_ok("Ab\ncd", 1.2);
  ASSERT_TRUE(standard);
  for (double spacing : {0.0, -0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    auto other = text_ok("Ab\ncd", spacing);
    EXPECT_EQ(other.get(), standard.get()) << spacing;
  }
  const std::uint64_t renders = outline_text_render_count();
  EXPECT_EQ(text_ok("Ab\ncd", 1.2).get(), standard.get());
  EXPECT_EQ(outline_text_render_count(), renders);
  // Only the alignment changed: a different entry, even for one line.
  auto single = text_ok("Ab", 1.2, 0);
  auto centred = text_ok("Ab", 1.2, 1);
  EXPECT_NE(single.get(), centred.get());
  EXPECT_EQ(single->geometry(), centred->geometry());
}

TEST(OutlineText, Alignment) {
  const double shift = width("ABC") - width("A");
  auto left = text_ok("ABC\nA", 1.2, 0);
  ASSERT_TRUE(left);
  const double left_a = bounds_of_token(*left, 3).min_x;
  EXPECT_NEAR(bounds_of_token(*left, 0).min_x, left_a, 1e-9);
  auto centre = text_ok("ABC\nA", 1.2, 1);
  EXPECT_NEAR(bounds_of_token(*centre, 3).min_x, left_a + shift / 2, 1e-9);
  EXPECT_NEAR(bounds_of_token(*centre, 0).min_x, left_a, 1e-9);
  auto right = text_ok("ABC\nA", 1.2, 2);
  EXPECT_NEAR(bounds_of_token(*right, 3).min_x, left_a + shift, 1e-9);
  auto seven = text_ok("ABC\nA", 1.2, 7);
  EXPECT_NE(seven.get(), right.get());
  EXPECT_EQ(seven->geometry(), right->geometry());
}

TEST(OutlineText, TokensNumberGlyphsWithOutlinesOnly) {
  auto spaced = text_ok("A B");
  ASSERT_TRUE(spaced);
  const auto& tokens = spaced->geometry().area_tokens;
  EXPECT_EQ(std::set<std::int32_t>(tokens.begin(), tokens.end()), (std::set<std::int32_t>{0, 1}));
  // The space advanced the pen: B sits one space further right than in "AB".
  auto tight = text_ok("AB");
  EXPECT_NEAR(bounds_of_token(*spaced, 1).min_x, bounds_of_token(*tight, 1).min_x + width(" "), 1e-9);

  // Outer contour and counter of an O: two fills, one token, opposite turns.
  auto o = text_ok("O");
  ASSERT_EQ(o->geometry().areas.size(), 2U);
  EXPECT_EQ(o->geometry().area_tokens, (std::vector<std::int32_t>{0, 0}));
  EXPECT_LT(o->geometry().areas[0].signed_area() * o->geometry().areas[1].signed_area(), 0.0);
}

TEST(OutlineText, CarriageReturnStaysOnItsLine) {
  auto crlf = text_ok("H\r\nH");
  auto marked = text_ok("H\xEF\xBF\xBF\nH");  // U+FFFF: a letter the font lacks, as for an unmapped CR
  ASSERT_TRUE(crlf);
  // Neither draws the missing-glyph box: the second H is the second glyph.
  const auto& tokens = crlf->geometry().area_tokens;
  EXPECT_EQ(std::set<std::int32_t>(tokens.begin(), tokens.end()), (std::set<std::int32_t>{0, 1}));
  EXPECT_EQ(crlf->geometry(), marked->geometry());
  EXPECT_NEAR(bounds_of_token(*crlf, 1).max_y, -20.0, 0.1);  // the second H is still on line two
  EXPECT_NEAR(width("H\r"), width("H") + width("\r"), 1e-9);
  EXPECT_GT(width("\r"), 0.0);  // its place kept, a gap
}

// The glyphs of one line, each as the polygons it fills.
std::vector<std::vector<geometry::Polygon>> line_glyphs(const std::string& text, double x = 0.0) {
  auto glyphs = outline_line_glyphs(*dejavu(), text, x, 100, 100, 0.1);
  EXPECT_TRUE(glyphs) << (glyphs ? "" : glyphs.error().message);
  return glyphs ? *glyphs : std::vector<std::vector<geometry::Polygon>>{};
}

TEST(OutlineLineGlyphs, RightToLeftTextIsDrawnAsItReads) {
  // שלום reads from the right: its last letter, the final mem, stands leftmost.
  const auto shalom = line_glyphs("\u05e9\u05dc\u05d5\u05dd");
  ASSERT_EQ(shalom.size(), 4u);
  EXPECT_EQ(shalom.front(), line_glyphs("\u05dd").front());
  EXPECT_EQ(shalom.back(), line_glyphs("\u05e9", width("\u05dd\u05d5\u05dc")).front());

  // مرحبا: the letters join, so the word is not its letters drawn apart in
  // reverse, and the first letter read stands rightmost.
  const std::string marhaba = "\u0645\u0631\u062d\u0628\u0627";
  const auto joined = line_glyphs(marhaba);
  ASSERT_EQ(joined.size(), 5u);
  std::vector<std::vector<geometry::Polygon>> isolated;
  double x = 0.0;
  for (const char* letter : {"\u0627", "\u0628", "\u062d", "\u0631", "\u0645"}) {
    isolated.push_back(line_glyphs(letter, x).front());
    x += width(letter);
  }
  EXPECT_NE(joined, isolated);
  EXPECT_LT(joined.front().front().bounds().max_x, joined.back().front().bounds().min_x);
}

TEST(OutlineLineGlyphs, ALetterTheFontLacksLeavesAGapAndNoBox) {
  // DejaVu has no CJK: 中 draws nothing, and B sits past the gap it leaves.
  EXPECT_TRUE(line_glyphs("\u4e2d").empty());
  const auto gapped = line_glyphs("A\u4e2dB");
  ASSERT_EQ(gapped.size(), 2u);
  EXPECT_EQ(gapped[1], line_glyphs("B", width("A\u4e2d")).front());
  EXPECT_GT(width("\u4e2d"), 0.0);
  // A combining acute sits on its letter: e and U+0301 draw as é does.
  EXPECT_EQ(line_glyphs("e\u0301"), line_glyphs("\u00e9"));
}

TEST(OutlineLineGlyphs, AToleranceTheFittingRefusesFailsTheCall) {
  auto glyphs = outline_line_glyphs(*dejavu(), "H", 0, 100, 100, 0.0);
  ASSERT_FALSE(glyphs);
  EXPECT_FALSE(glyphs.error().message.empty());
  auto space = outline_line_glyphs(*dejavu(), " ", 0, 100, 100, 0.0);
  ASSERT_TRUE(space);  // nothing to fit
  EXPECT_TRUE(space->empty());
}

std::uint32_t read_u32(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) | static_cast<unsigned char>(b[at + 3]);
}
std::uint32_t read_u16(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 8) | static_cast<unsigned char>(b[at + 1]);
}

// The font with the contour ends of the character's glyph pointing past its
// points, so that FreeType refuses to load that one glyph.
std::string with_broken_glyph(const std::string& font, char32_t code) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                               static_cast<FT_Long>(font.size()), 0, &face),
            0);
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  std::size_t head = 0, loca = 0, glyf = 0;
  for (std::uint32_t t = 0; t < read_u16(font, 4); ++t) {
    const std::size_t entry = 12 + 16 * t;
    const std::string tag = font.substr(entry, 4);
    const std::size_t offset = read_u32(font, entry + 8);
    if (tag == "head") head = offset;
    if (tag == "loca") loca = offset;
    if (tag == "glyf") glyf = offset;
  }
  const bool long_offsets = read_u16(font, head + 50) != 0;
  const std::size_t start =
      glyf + (long_offsets ? read_u32(font, loca + 4 * glyph) : 2 * read_u16(font, loca + 2 * glyph));
  std::string broken = font;
  EXPECT_GT(read_u16(font, start), 0u) << "a simple glyph with contours";
  broken[start + 10] = '\xff';  // the first contour ends at point 65535
  broken[start + 11] = '\xff';
  return broken;
}

TEST(OutlineLineGlyphs, AGlyphFreeTypeRefusesFailsTheCallInsteadOfComingOutBlank) {
  ASSERT_FALSE(font_bytes().empty()) << "install fonts-dejavu-core";
  auto font = load_outline_font(with_broken_glyph(font_bytes(), U'B'));
  ASSERT_TRUE(font) << font.error().message;  // its H is whole
  ASSERT_TRUE(outline_line_glyphs(**font, "HA", 0, 100, 100, 0.05));
  auto glyphs = outline_line_glyphs(**font, "HAB", 0, 100, 100, 0.05);
  ASSERT_FALSE(glyphs);
  EXPECT_EQ(glyphs.error().message, kFontStoppedParsing);
  auto text = outline_text(*font, "AB", 1.2, 0);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, kFontStoppedParsing);
  // A font whose H cannot be drawn is no font.
  EXPECT_FALSE(load_outline_font(with_broken_glyph(font_bytes(), U'H')));
}

// Records what the decomposition hands on.
struct CountingPen {
  int moves = 0, lines = 0, curves = 0;
  void move_to(float, float) { ++moves; }
  void line_to(float, float) { ++lines; }
  void quad_to(float, float, float, float) { ++curves; }
  void curve_to(float, float, float, float, float, float) { ++curves; }
};

TEST(DecomposeOutline, AnOutlineFreeTypeRefusesPartWayIsReportedAsRefused) {
  FT_Vector points[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  short ends[] = {3};
  char on[] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  FT_Outline square{1, 4, points, on, ends, 0};
  CountingPen pen;
  EXPECT_TRUE(decompose_outline(square, pen));
  EXPECT_EQ(pen.moves, 1);
  EXPECT_EQ(pen.lines, 4);
  // A contour may not open on a cubic control point.
  char cubic_first[] = {FT_CURVE_TAG_CUBIC, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  FT_Outline refused{1, 4, points, cubic_first, ends, 0};
  CountingPen other;
  EXPECT_FALSE(decompose_outline(refused, other));
}

TEST(OutlineLineGlyphs, FilledAreasMatchFreeTypesRasterisation) {
  constexpr int kPixelsPerEm = 400;
  auto font = dejavu();
  ASSERT_TRUE(font);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font_bytes().data()),
                               static_cast<FT_Long>(font_bytes().size()), 0, &face),
            0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm), 0);
  // Our size is a cap height: scale to the rasteriser's pixels per font unit.
  const double size = font->cap_height() * kPixelsPerEm / face->units_per_EM;
  for (const char* text : {"H", "O", "A", "g", "8", "@", "&", "s", "%", "e"}) {
    ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(text[0]), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    double coverage = 0;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        coverage += bitmap.buffer[row * bitmap.pitch + column] / 255.0;
      }
    }
    auto glyphs = outline_line_glyphs(*font, text, 0, size, size, 0.05);
    ASSERT_TRUE(glyphs) << glyphs.error().message;
    ASSERT_EQ(glyphs->size(), 1U) << text;
    // Glyph contours do not overlap, so the signed sum is the even-odd area.
    const double area = geometry::polygons_area((*glyphs)[0]);
    EXPECT_NEAR(area / coverage, 1.0, 0.003) << text << ": " << area << " vs " << coverage;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}


// Every glyph's flattened points are taken from the text's work before they
// are fitted: a text past its bound stops there with the sentence, whatever
// its count of characters.
TEST(OutlineLineGlyphs, ATextStopsAtThePointsItsWorkAllows) {
  ASSERT_FALSE(font_bytes().empty()) << "install fonts-dejavu-core";
  const auto font = dejavu();
  TextWork one;
  ASSERT_TRUE(outline_line_glyphs(*font, "@", 0, 100, 100, 0.1, &one));
  EXPECT_GT(one.taken(), 20u);  // the flattened curves of the @, not one per glyph

  TextWork work(10 * one.taken());
  auto long_text = outline_line_glyphs(*font, std::string(100'000, '@'), 0, 100, 100, 0.1, &work);
  ASSERT_FALSE(long_text);
  EXPECT_EQ(long_text.error().message, "the text draws more than " + std::to_string(10 * one.taken()) +
                                           " points, the most one text may draw; shorten it");

  // The whole filled text shares one bound, and a refusal is not memoised.
  const auto before = outline_text_render_count();
  auto whole = outline_text(font, std::string(20'000, '@'), 1.2, 0);
  ASSERT_FALSE(whole);
  EXPECT_NE(whole.error().message.find("points, the most one text may draw"), std::string::npos);
  auto again = outline_text(font, std::string(20'000, '@'), 1.2, 0);
  ASSERT_FALSE(again);
  EXPECT_EQ(outline_text_render_count(), before);
}

}  // namespace
}  // namespace kolvo::mark
