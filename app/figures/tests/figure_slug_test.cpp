/*
 * Checks figure_slug against a table: ASCII letters come out in lower case, digits stay, a run of
 * other bytes becomes one hyphen, and no hyphen is left at either end, so "--" gives an empty
 * slug.
 */
#include "app/figures/figure_slug.h"

#include <gtest/gtest.h>

namespace kolvo::app {
namespace figure_slug_test {

TEST(FigureSlug, BaseNamesOfProductsAndVariants) {
  const std::pair<std::string, std::string> cases[] = {
      {"Storage Box", "storage-box"},
      {"9L (1/4 Bushel)", "9l-1-4-bushel"},
      {"dice_tower", "dice-tower"},
      {"--", ""},
      {"", ""},
      {"a_b", "a-b"},
      {"a-b", "a-b"},
      {"  Édition Spéciale  ", "dition-sp-ciale"},  // letters outside ASCII are separators
      {"ÀB", "b"},
      {"STRASSE-ß", "strasse"},
      {"tray-LID-flat", "tray-lid-flat"},
      {"x\xff" "y", "x-y"},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(figure_slug(text), slug) << text;
}

}  // namespace figure_slug_test
}  // namespace kolvo::app
