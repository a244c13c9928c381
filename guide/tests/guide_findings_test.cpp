// Sets of the guides' long sweep (scripts/guide_sweep.sh) and choices the
// catalog guide test leaves out, as the sweep prints them: each builds, and
// each gets its guide, which a job export with guides needs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guide/builder.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace guide_findings_test {

using namespace product::catalog;  // NOLINT: the shared catalog helpers

TEST(GuideFindings, SetsThatBuildGetTheirGuide) {
  product::install_product_services();
  assembly::install_assembly_services();
  struct Case {
    const char* id;
    const char* settings;  // "KEY=value …" as the sweep prints a set
    std::size_t stock;     // index into kStocks
  };
  const std::vector<Case> cases{
      {"stackable_bin", "JIG=bars", 0},
      {"stackable_bin", "LINK=clip", 2},
      // The dice tower, the divider and the drawer, as the long sweep found them.
      {"dice_tower", "BAFFLES=1", 0},
      {"dice_tower", "STYLE=mixed", 2},
      {"dice_tower",
       "DICE=d6 H=279.3 BAFFLES=4 STYLE=mixed SIZE=fitted W=178.3 DEPTH=123.7 SIDE_DECOR=logo "
       "SIDE_PATTERN=asanoha SIDE_PATTERN_SIZE=3.2 SIDE_PATTERN_LOOK=outline SIDE_LOGO_ART=lettermark "
       "SIDE_LOGO_SIZE=34 SIDE_BORDER=12.2 BAFFLE_DECOR=logo BAFFLE_PATTERN=hex BAFFLE_PATTERN_SIZE=8.2 "
       "BAFFLE_PATTERN_LOOK=filled BAFFLE_LOGO_ART=own BAFFLE_LOGO_SIZE=10.8 BAFFLE_BORDER=13.9",
       0},
      {"divider",
       "SIZE=6L L=709 W=90.7 H=318.9 ABOVE=45.2 X=1 Y=9 MAKER_MARK=yes MAKER_QR=no MAKER_QR_EC=H "
       "MAKER_MARK_ART=lettermark",
       0},
      {"drawer", "W=1188.6 D=303.7 H=312.1 RUNNERS=wood", 1},
      // Clips gripping a single wall, many dividers behind a stuck comb, a lantern's head wider than its panel.
      {"stackable_bin", "CLIPS=pair", 0},
      {"stackable_bin", "CLIPS=pair", 2},
      {"divider_tray", "DIVIDERS=12", 0},
      {"divider_tray",
       "SIZE=custom L=865.6 W=264.5 H=393 DIVIDERS=9 PITCH=61.2 FINGER_PITCH=57.1 MAKER_MARK=no MAKER_QR=only "
       "MAKER_QR_EC=M MAKER_MARK_ART=lettermark",
       3},
      {"lantern", "SIZE=custom WIDTH=65 H=346.2 PATTERN=skyline", 0},
      {"lantern", "SIZE=custom WIDTH=60 H=180", 1},
      // A low back with an opening over the deck still hangs on the sides'
      // hooks the way the deck's tabs place it.
      {"rack_shelf_cantilever", "BACK_U=1 BACK_OPENING=yes", 1},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.id) + " (" + c.settings + ") on " + kStocks[c.stock].name;
    std::unique_ptr<product::Product> item = catalog_product(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    mark_base::Settings settings =
        with_settings_text(default_settings(static_cast<const product::DefinedProduct&>(*item)), c.settings);
    for (const auto& [key, value] : kStocks[c.stock].values) settings.set(key, value);
    auto pieces = item->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
    GuideContext context;
    context.order_label = "1";
    auto doc = build_guide_document(*item, settings, context);
    ASSERT_TRUE(doc.has_value()) << where << ": " << doc.error().message;
    EXPECT_TRUE(doc->has_value()) << where << " gets no guide";
  }
}

// Every step line and parts-table name of a product's guide at its defaults
// on the first stock, one a line.
std::string guide_text(const char* id, const char* settings_text) {
  std::unique_ptr<product::Product> item = catalog_product(id);
  if (!item) return "no product " + std::string(id);
  mark_base::Settings settings =
      with_settings_text(default_settings(static_cast<const product::DefinedProduct&>(*item)), settings_text);
  for (const auto& [key, value] : kStocks[0].values) settings.set(key, value);
  GuideContext context;
  context.order_label = "1";
  auto doc = build_guide_document(*item, settings, context);
  if (!doc) return doc.error().message;
  if (!doc->has_value()) return "no guide";
  std::string text;
  for (const GuidePart& part : (*doc)->parts) text += part.name + "\n";
  for (const GuideSection& section : (*doc)->sections) {
    for (const GuideStep& step : section.steps) {
      for (const GuideLine& line : step.lines) text += line.text + "\n";
    }
  }
  return text;
}

// A tray's row dividers are generated parts keyed by the bays they span,
// from 0 ("row_divider_0_1"); the guide names them for people, from 1.
TEST(GuideFindings, GeneratedPartsAreNamedForPeopleFromOne) {
  product::install_product_services();
  assembly::install_assembly_services();
  const std::string text = guide_text("tray", "LAYOUT=[2,2]");
  EXPECT_NE(text.find("cross divider 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Fit the row divider 1-2 to the bottom"), std::string::npos) << text;
  EXPECT_EQ(text.find("divider 0"), std::string::npos) << text;
  EXPECT_EQ(text.find('_'), std::string::npos) << text;
}

// A divider tray's dividers stand in the combs' notches, as the pictures
// show them dropped; the joint that places each against the front is no
// act of the maker's, so the step names the notches, not the front.
TEST(GuideFindings, DividerStepsNameTheCombsNotches) {
  product::install_product_services();
  assembly::install_assembly_services();
  const std::string text = guide_text("divider_tray", "DIVIDERS=4");
  auto drops = [&](const std::string& which) {
    const std::string drop = "Drop " + which +
                             " divider into a facing pair of notches in the two combs, its stepped ends resting on "
                             "the notches' floors.\n";
    std::size_t steps = 0;
    for (std::size_t at = text.find(drop); at != std::string::npos; at = text.find(drop, at + 1)) ++steps;
    return steps;
  };
  // Each step says which of the four it takes: the first, two more, the last.
  EXPECT_EQ(drops("one"), 1u) << text;
  EXPECT_EQ(drops("another"), 2u) << text;
  EXPECT_EQ(drops("the last"), 1u) << text;
  EXPECT_EQ(text.find("divider to the front"), std::string::npos) << text;
  // The combs themselves are still worded from their joints, the second as
  // the other one.
  EXPECT_NE(text.find("Fit one comb to the bottom: tabs into slots."), std::string::npos) << text;
  EXPECT_NE(text.find("Fit the other comb to the bottom: tabs into slots."), std::string::npos) << text;
  EXPECT_EQ(text.find("Fit one comb to the bottom: tabs into slots.", text.find("Fit one comb") + 1),
            std::string::npos)
      << text;
}

// A drawer's bottom lies in a rebate round the walls and its ribs stand in
// dados up the front and back: the steps name the groove each part goes
// into, not the butt joints that place them.
TEST(GuideFindings, DrawerStepsNameTheRebateAndTheDados) {
  product::install_product_services();
  assembly::install_assembly_services();
  const std::string text = guide_text("drawer", "");
  EXPECT_EQ(text.find("edge against face"), std::string::npos) << text;
  EXPECT_NE(text.find("Fit one front back to the bottom: the bottom's edge into the rebate along the front back's "
                      "lower inside edge."),
            std::string::npos)
      << text;
  // The sides' fingers are still named beside the rebate.
  EXPECT_NE(text.find("the bottom's edge into the rebate along the side's lower inside edge and fingers between "
                      "fingers."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Fit the other rib to both front backs: the rib's ends into the dados up the front backs."),
            std::string::npos)
      << text;
}

}  // namespace guide_findings_test
}  // namespace kolvo::guide
