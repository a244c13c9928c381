// The reference page's text: its head, the shelf tree with empty shelves left
// out, products before sub-shelves, the images and the variants.
#include "app/figures/reference_page.h"

#include <gtest/gtest.h>

namespace kolvo::app {
namespace reference_page_test {

using client::CategoryView;

// Held as a std::string so that the expected pages below can be built by appending literals to it.
const std::string kHead(kReferencePageHead);

// Gives an entry with no assembled picture and no variants, which a test adds when it needs them.
// The title is built before `id` is moved from, and the label and the flat picture's name read the
// entry's own fields because the parameters are empty by then: "box" gives "Title box" and
// "box.svg".
ReferenceEntry entry(std::string id, std::string category, std::string description = "") {
  ReferenceEntry e;
  e.title = "Title " + id;
  e.id = std::move(id);
  e.category = std::move(category);
  e.category_label = "Label of " + e.category;
  e.description = std::move(description);
  e.flat = e.id + ".svg";
  return e;
}

TEST(ReferencePage, TheHeadAlone) {
  // The length guards the middle of the text, which the checks of its two ends do not reach.
  EXPECT_EQ(kHead.size(), 323U);
  EXPECT_TRUE(kHead.starts_with("# Product Reference\n\nEvery product the engine offers"));
  EXPECT_TRUE(kHead.ends_with("where the product folds, assembled.\n\n"));
  const std::vector<CategoryView> shelves{{"storage", "Storage", std::nullopt}};
  // A shelf without products adds no heading, so the page is the same as for no shelves at all.
  EXPECT_EQ(write_reference_page(shelves, {}), kHead);
  EXPECT_EQ(write_reference_page({}, {}), kHead);
}

TEST(ReferencePage, ShelvesProductsImagesAndVariants) {
  // The list is flat and the third field names the parent. Depth sets a shelf's heading: Storage
  // gets ##, Boxes ### and Small boxes ####.
  const std::vector<CategoryView> shelves{
      {"storage", "Storage", std::nullopt},
      {"storage/boxes", "Boxes", "storage"},
      {"storage/boxes/small", "Small boxes", "storage/boxes"},
      {"storage/empty", "Empty shelf", "storage"},
      {"games", "Games", std::nullopt},
      {"kitchen", "Kitchen", std::nullopt},
  };
  ReferenceEntry box = entry("box", "storage/boxes", "A box.\nWith a lid.");
  box.assembled = "box-3d.png";
  // One variant with both pictures, one with neither and one with the flat picture only. The one
  // with neither gets the "does not build" sentence in place of images.
  box.variants = {{"Large", "box-large.svg", "box-large-3d.png"},
                  {"Lid = Flat", std::nullopt, std::nullopt},
                  {"Tiny", "box-tiny.svg", std::nullopt}};
  // A description of blanks only leaves no paragraph, while the blanks around the dice's text are
  // kept as they stand.
  ReferenceEntry tray = entry("tray", "storage/boxes/small", "   ");
  ReferenceEntry dice = entry("dice", "games", " Rolls dice. ");
  // No shelf has the id "garden". Both entries must still appear, after the listed shelves and
  // under a single heading taken from their category label.
  ReferenceEntry lost = entry("lost", "garden");
  ReferenceEntry also_lost = entry("also-lost", "garden");
  const std::vector<ReferenceEntry> entries{box, tray, dice, lost, also_lost};

  // Products are headed #### at whatever depth their shelf is, so Small boxes and the tray inside
  // it share a level.
  const std::string expected =
      kHead +
      "## Storage\n\n"
      "### Boxes\n\n"
      "#### Title box (`box`)\n\n"
      "A box.\nWith a lid.\n\n"
      "![Title box, one unit at its defaults, flat on the stock board](../images/generated/box.svg)\n\n"
      "![Title box, assembled](../images/generated/box-3d.png)\n\n"
      "**Large**\n\n"
      "![Title box, Large, flat](../images/generated/box-large.svg)\n\n"
      "![Title box, Large, assembled](../images/generated/box-large-3d.png)\n\n"
      "**Lid = Flat** \u2014 does not build at the product's other defaults.\n\n"
      "**Tiny**\n\n"
      "![Title box, Tiny, flat](../images/generated/box-tiny.svg)\n\n"
      "#### Small boxes\n\n"
      "#### Title tray (`tray`)\n\n"
      "![Title tray, one unit at its defaults, flat on the stock board](../images/generated/tray.svg)\n\n"
      "## Games\n\n"
      "#### Title dice (`dice`)\n\n"
      " Rolls dice. \n\n"
      "![Title dice, one unit at its defaults, flat on the stock board](../images/generated/dice.svg)\n\n"
      "## Label of garden\n\n"
      "#### Title lost (`lost`)\n\n"
      "![Title lost, one unit at its defaults, flat on the stock board](../images/generated/lost.svg)\n\n"
      "#### Title also-lost (`also-lost`)\n\n"
      "![Title also-lost, one unit at its defaults, flat on the stock board](../images/generated/also-lost.svg)\n\n";
  EXPECT_EQ(write_reference_page(shelves, entries), expected);

  EXPECT_TRUE(category_has_products(shelves[0], shelves, entries));   // through its sub-shelves only
  EXPECT_FALSE(category_has_products(shelves[3], shelves, entries));  // empty, nothing below
  EXPECT_FALSE(category_has_products(shelves[5], shelves, entries));
}

TEST(ReferencePage, ShelfOwnProductsBeforeItsSubShelves) {
  const std::vector<CategoryView> shelves{{"a", "A", std::nullopt}, {"a/b", "B", "a"}};
  std::string page;
  // The sub-shelf's product comes first in the entries, so the order on the page cannot simply
  // follow theirs.
  write_category_section(page, "## ", shelves[0], shelves, std::vector<ReferenceEntry>{entry("low", "a/b"), entry("top", "a")});
  EXPECT_TRUE(page.starts_with("## A\n\n#### Title top (`top`)\n\n")) << page;
  EXPECT_NE(page.find("### B\n\n#### Title low"), std::string::npos) << page;
}

// Here a and b are each other's parent and c is its own. Following such links without a stop would
// never return.
TEST(ReferencePage, ShelvesThatAreTheirOwnAncestorsEnd) {
  const std::vector<CategoryView> shelves{{"a", "A", "b"}, {"b", "B", "a"}, {"c", "C", "c"}};
  const std::vector<ReferenceEntry> none;
  // With no product to find, the search cannot end early on a hit and has to get out of the loop
  // by itself.
  EXPECT_FALSE(category_has_products(shelves[0], shelves, none));
  EXPECT_FALSE(category_has_products(shelves[2], shelves, none));
  std::string page;
  write_category_section(page, "## ", shelves[0], shelves, std::vector<ReferenceEntry>{entry("x", "b")});
  EXPECT_TRUE(page.starts_with("## A\n\n### B\n\n#### Title x")) << page;
}

}  // namespace reference_page_test
}  // namespace kolvo::app
