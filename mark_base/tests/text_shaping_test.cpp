#include "mark_base/text_shaping.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "mark_base/dejavu_fonts.h"

namespace kolvo::mark_base {
namespace text_shaping_test {

// FreeType reads the font's character map on its own, so a glyph compared
// with it is the font's glyph for that letter and not HarfBuzz's say-so.
class CmapReader {
 public:
  explicit CmapReader(std::string_view bytes) {
    FT_Init_FreeType(&library_);
    FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                       0, &face_);
  }
  ~CmapReader() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  std::uint32_t glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::vector<std::uint32_t> glyphs_of(const std::vector<ShapedGlyph>& shaped) {
  std::vector<std::uint32_t> out;
  for (const ShapedGlyph& g : shaped) out.push_back(g.glyph);
  return out;
}

std::vector<std::size_t> clusters_of(const std::vector<ShapedGlyph>& shaped) {
  std::vector<std::size_t> out;
  for (const ShapedGlyph& g : shaped) out.push_back(g.cluster);
  return out;
}

TEST(TextShaping, HebrewStandsRightToLeftWithItsFinalLetterLeftmost) {
  const ShapingFace& face = dejavu_sans_bold_face();
  const CmapReader cmap(dejavu_sans_bold_bytes());
  const std::string shalom = "\u05e9\u05dc\u05d5\u05dd";  // שלום, read from the right
  const std::vector<DirectionRun> runs = visual_runs(shalom);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].right_to_left);
  const std::vector<ShapedGlyph> shaped = shape_line(face, shalom);
  EXPECT_EQ(glyphs_of(shaped), (std::vector<std::uint32_t>{cmap.glyph(U'\u05dd'), cmap.glyph(U'\u05d5'),
                                                            cmap.glyph(U'\u05dc'), cmap.glyph(U'\u05e9')}));
  EXPECT_EQ(clusters_of(shaped), (std::vector<std::size_t>{6, 4, 2, 0}));
}

TEST(TextShaping, ArabicLettersTakeTheirJoinedForms) {
  const ShapingFace& face = dejavu_sans_bold_face();
  const CmapReader cmap(dejavu_sans_bold_bytes());
  // مرحبا: meem joins to reh; hah and beh join on both sides.
  const std::string marhaba = "\u0645\u0631\u062d\u0628\u0627";
  const std::vector<ShapedGlyph> shaped = shape_line(face, marhaba);
  ASSERT_EQ(shaped.size(), 5u);
  EXPECT_EQ(shaped.back().cluster, 0u) << "the first letter read stands rightmost";
  const std::uint32_t isolated_meem = cmap.glyph(U'\u0645');
  const std::uint32_t isolated_hah = cmap.glyph(U'\u062d');
  EXPECT_NE(shaped.back().glyph, isolated_meem) << "meem starts a word: its initial form";
  EXPECT_NE(shaped[2].glyph, isolated_hah) << "hah between two letters: its medial form";
  for (const ShapedGlyph& g : shaped) EXPECT_NE(g.glyph, 0u);
}

TEST(TextShaping, MixedDirectionsStandInReadingOrder) {
  // "Zoë שלום 42" in a left-to-right paragraph: the number after the Hebrew
  // belongs to it, so the page shows "Zoë 42 םולש" (the bidirectional
  // algorithm's rules W7 and N1).
  const std::string line = "Zo\u00eb \u05e9\u05dc\u05d5\u05dd 42";
  const std::vector<DirectionRun> runs = visual_runs(line);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].right_to_left);
  EXPECT_EQ(line.substr(runs[1].begin, runs[1].end - runs[1].begin), "42");
  EXPECT_TRUE(runs[2].right_to_left);
  const std::vector<ShapedGlyph> shaped = shape_line(dejavu_sans_face(), line);
  EXPECT_EQ(clusters_of(shaped), (std::vector<std::size_t>{0, 1, 2, 4, 14, 15, 13, 11, 9, 7, 5}));

  // A paragraph whose first strong letter is Hebrew reads right to left:
  // the Latin name after it stands at its left end.
  const std::string hebrew_first = "\u05e9\u05dc\u05d5\u05dd Zo\u00eb";
  const std::vector<DirectionRun> runs_rtl = visual_runs(hebrew_first);
  ASSERT_EQ(runs_rtl.size(), 2u);
  EXPECT_FALSE(runs_rtl[0].right_to_left);
  EXPECT_EQ(hebrew_first.substr(runs_rtl[0].begin, runs_rtl[0].end - runs_rtl[0].begin), "Zo\u00eb");
  EXPECT_TRUE(runs_rtl[1].right_to_left);
}

TEST(TextShaping, MarksAndMissingLetters) {
  const ShapingFace& face = dejavu_sans_face();
  const CmapReader cmap(dejavu_sans_bytes());
  // e and a combining acute draw as the font's é.
  const std::vector<ShapedGlyph> composed = shape_line(face, "e\u0301");
  ASSERT_FALSE(composed.empty());
  EXPECT_EQ(composed[0].glyph, cmap.glyph(U'\u00e9'));
  // DejaVu has no CJK letter: glyph 0, the letter's place kept.
  const std::vector<ShapedGlyph> cjk = shape_line(face, "A\u4e2d");
  ASSERT_EQ(cjk.size(), 2u);
  EXPECT_EQ(cjk[1].glyph, 0u);
  EXPECT_EQ(cjk[1].cluster, 1u);
  EXPECT_EQ(face.glyph_of(U'\u4e2d'), 0u);
  EXPECT_EQ(face.glyph_of(U'A'), cmap.glyph(U'A'));
  EXPECT_DOUBLE_EQ(shaped_width(cjk), cjk[0].x_advance + cjk[1].x_advance);
  EXPECT_TRUE(visual_runs("").empty());
  EXPECT_EQ(ShapingFace::create("not a font"), nullptr);
}

}  // namespace text_shaping_test
}  // namespace kolvo::mark_base
