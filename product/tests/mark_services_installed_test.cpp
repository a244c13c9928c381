// The start-up installer gives the face marks the maker's art, the order and
// serial lines and the face patterns, so a logo, a brand block or a decoration
// is drawn rather than refused as not built.
#include <gtest/gtest.h>

#include "geometry/polygon_set.h"
#include "mark/mark_services.h"
#include "product/product_services.h"

namespace kolvo::product {
namespace mark_services_installed_test {

TEST(ProductServices, FaceMarksReachTheMakersArtAndThePatterns) {
  install_product_services();
  const mark_base::Settings plain;
  auto logo = mark::maker_logo_art(plain);
  ASSERT_TRUE(logo.has_value()) << logo.error().message;
  EXPECT_NE(*logo, nullptr);  // the built-in logo
  auto none = mark::maker_mark_art(mark_base::Settings(mark_base::Settings::Map{{"MAKER_LOGO", "none"}}));
  ASSERT_TRUE(none.has_value()) << none.error().message;
  EXPECT_EQ(*none, nullptr);
  auto lettermark = mark::maker_lettermark_art(plain);
  ASSERT_TRUE(lettermark.has_value()) << lettermark.error().message;
  EXPECT_NE(*lettermark, nullptr);

  auto lines = mark::order_serial_lines(mark_base::Settings(mark_base::Settings::Map{{"ORDER_NO", 12}}));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, std::vector<std::string>{"Order No. 12"});

  const part::PartGeometry blank("face", geometry::Polygon::rect(0, 0, 40, 40).value(), 3);
  const geometry::PolygonSet region({geometry::Polygon::rect(5, 5, 30, 30).value()});
  auto patterned = mark::apply_patterns(blank, region, "squares", 5, 0);
  ASSERT_TRUE(patterned.has_value()) << patterned.error().message;
  EXPECT_GT(patterned->engrave_contours.size(), 4u);
  auto filled = mark::apply_patterns(blank, region, "squares", 5, 1);
  ASSERT_TRUE(filled.has_value());
  EXPECT_TRUE(filled->engrave_contours.empty());
  EXPECT_FALSE(filled->fill_areas.empty());
}

}  // namespace
}  // namespace kolvo::product
