#include "mark/builtin_art.h"

#include <gtest/gtest.h>

#include "mark/svg_art.h"

namespace kolvo::mark {
namespace builtin_art_test {

// The compiled-in documents are the files of mark/art/ to the byte, and read as
// the art they stand for: a 256 mm square of stroked outlines and a 100 mm
// square holding one filled outline.
TEST(BuiltinArt, EmbeddedDocuments) {
  EXPECT_EQ(kBuiltinLogoSvg.size(), 1612u);
  EXPECT_EQ(kBuiltinLettermarkSvg.size(), 346u);
  EXPECT_EQ(kEmptySvg.size(), 41u);
  EXPECT_NE(kBuiltinLogoSvg.find("viewBox=\"0 0 256 256\""), std::string_view::npos);
  EXPECT_NE(kBuiltinLettermarkSvg.find("viewBox=\"0 0 100 100\""), std::string_view::npos);

  auto logo = parse_svg_art(kBuiltinLogoSvg);
  ASSERT_TRUE(logo) << logo.error().message;
  const geometry::Rect box = (*logo)->bounds();
  EXPECT_TRUE(box.min_x >= 0 && box.max_x <= 256 && box.min_y >= -256 && box.max_y <= 0);
  EXPECT_GT(box.max_x - box.min_x, 128);
  EXPECT_TRUE((*logo)->geometry().areas.empty());

  auto lettermark = parse_svg_art(kBuiltinLettermarkSvg);
  ASSERT_TRUE(lettermark) << lettermark.error().message;
  EXPECT_EQ((*lettermark)->geometry().areas.size(), 1u);
  EXPECT_TRUE((*lettermark)->geometry().polygons.empty());
}

}  // namespace
}  // namespace kolvo::mark
