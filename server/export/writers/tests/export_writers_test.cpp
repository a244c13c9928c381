// The job tree's writers: the name tables (copies in 64 bits, stems of items
// 1 and 12, order names made safe), the part places of a guide, and each
// writer over catalog products in a real session, its files read back by
// OpenCASCADE (closed solids), qpdf and pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "server/export/panels/tests/export_session.h"
#include "server/export/writers/export_writers.h"
#include "server/export/writers/tests/tree_checks.h"
#include "tests/support/step_reference.h"
#include "tests/support/whole_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/run_command.h"

namespace kolvo::server {
namespace export_writers_test {

using testing::ExportSession;
using testing::item_of;

using product::catalog::catalog_product;

// Builds one cut-list entry around a catalog product. The `id` never reaches a file name: the
// writers number items by position in `state.items`, so push order decides the "item-N" that a
// test expects.
StoredItem catalog_item(std::string id, std::string_view product, std::string order = {}, std::uint32_t quantity = 1,
                        mark_base::Settings::Map params = {}) {
  auto found = catalog_product(std::string(product));
  // EXPECT rather than ASSERT, because a fatal assertion can't return from a function that yields
  // a value. A missing product is reported by its id and the helper carries on.
  EXPECT_NE(found, nullptr) << product;
  StoredItem item = item_of(std::move(id), std::move(found), std::move(order), quantity);
  item.body.params = mark_base::Settings(std::move(params));
  return item;
}

// Keeps the order in which the writer handed files over, so comparing against a list checks
// sequence as well as names.
std::vector<std::string> names_of(const std::vector<BundleFile>& files) {
  std::vector<std::string> names;
  for (const BundleFile& file : files) names.push_back(file.name);
  return names;
}

// Covers the stem rules along with the arithmetic: letters go lower case, "_" becomes "-", and an
// id with nothing usable ("!!") falls back to "part". In 32 bits, 2147483647 × 3 would wrap to
// 2147483645; the largest row, 4294967295 squared, still fits below 2^64. A quantity of 0 is named
// x0, not dropped.
TEST(ExportWriterNames, PrintedPartNamesCountCopiesIn64Bits) {
  struct Case {
    std::uint64_t n;
    const char* product;
    const char* part;
    std::uint32_t quantity;
    std::uint32_t count;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {2, "royal_game_of_ur", "die", 3, 2, "item-2-royal-game-of-ur-die-x6.step"},
           {1, "skadis_panel", "standoff", 0, 4, "item-1-skadis-panel-standoff-x0.step"},
           {1, "A", "p", 1, 1, "item-1-a-p-x1.step"},
           {12, "Tag_01", "p", 1, 1, "item-12-tag-01-p-x1.step"},
           {3, "!!", "p", 2147483647, 3, "item-3-part-p-x6442450941.step"},
           {4, "x", "p", 4294967295u, 4294967295u, "item-4-x-p-x18446744065119617025.step"},
       })
    EXPECT_EQ(printed_part_file_name(c.n, c.product, c.part, c.quantity, c.count), c.name);
}

// Replacement works byte by byte, so the two UTF-8 bytes of "é" give two underscores. Dots survive
// next to other characters ("../../etc" becomes ".._.._etc"), but a name made of dots alone turns
// wholly into underscores.
TEST(ExportWriterNames, InstallationFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "installation.pdf"},
      {"A", "order-A-installation.pdf"},
      {"A/B 2", "order-A_B_2-installation.pdf"},
      {"..", "order-__-installation.pdf"},
      {".", "order-_-installation.pdf"},
      {"a.b", "order-a.b-installation.pdf"},
      {"x\xc3\xa9", "order-x__-installation.pdf"},
      {"../../etc", "order-.._.._etc-installation.pdf"},
  };
  for (const auto& [order, name] : cases) EXPECT_EQ(installation_file_name(order), name) << order;
}

TEST(ExportWriterNames, PartPlacesNameEveryPanelOnceWithItsStock) {
  // Panel indices are 0-based and skip 1, where this item has no parts. "side" has two pieces on
  // index 2, yet that panel must be listed once, since labels are added per part entry and not per
  // piece.
  const ItemPanels item{2,
                        {{0, {{"side", {"3-1"}}, {"base", {"3"}}}},
                         {2, {{"side", {"3-2", "3-3"}}}},
                         {3, {{"lid", {"3"}}}}}};
  // Parts come in the order first met, so "side" leads although it is met again later; its second
  // panel is appended to the existing entry. Index 2 prints as "panel 3".
  const std::vector<std::pair<std::string, std::string>> one_stock = {
      {"side", "panel 1, panel 3"}, {"base", "panel 1"}, {"lid", "panel 4"}};
  EXPECT_EQ(part_places(item, {}), one_stock);
  const std::vector<std::pair<std::string, std::string>> two_stocks = {
      {"side", "panel 1 (Birch), panel 3 (Oak 6 mm)"}, {"base", "panel 1 (Birch)"}, {"lid", "panel 4 (Oak 6 mm)"}};
  // The names are indexed by panel, not by stock, so each stock repeats for each of its boards.
  // Index 2 picks the third entry, "Oak 6 mm", and the unused second entry still has to be there
  // to keep the positions right.
  EXPECT_EQ(part_places(item, {"Birch", "Birch", "Oak 6 mm", "Oak 6 mm"}), two_stocks);
}

class ExportWriters : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, not before each one. The name tests above use plain
  // TEST because they call string functions that need no session or services.
  static void SetUpTestSuite() {
    product::install_product_services();
    assembly::install_assembly_services();
  }
};

// A disabled item still counts: the enabled one is item 2, x quantity × count.
TEST_F(ExportWriters, PrintedPartsOfEnabledItemsReadBackAsClosedSolids) {
  ExportSession s(testing::board_params(600, 400, "laser"));
  s.edit([&](DesignState& state) {
    StoredItem off = catalog_item("item-0", "royal_game_of_ur");
    off.body.enabled = false;
    state.items.push_back(std::move(off));
    state.items.push_back(catalog_item("item-1", "royal_game_of_ur", "", 3));
    state.items.push_back(catalog_item("item-2", "tag"));
  });
  const auto files = export_printed_parts(*s.session);
  ASSERT_TRUE(files) << files.error().text();
  // Without this, an empty result would skip the loop below and pass with nothing checked.
  ASSERT_FALSE(files->empty());
  for (const BundleFile& file : *files) {
    // `rfind` with position 0 is a starts-with test. It also shows that neither the disabled first
    // item nor the tag adds a file, as those names would begin with "item-1-" or "item-3-".
    EXPECT_EQ(file.name.rfind("item-2-royal-game-of-ur-", 0), 0u) << file.name;
    EXPECT_TRUE(testing::ends_with(file.name, ".step")) << file.name;
    testing::expect_readable_export_bytes(file.name, file.content);
  }
}

TEST_F(ExportWriters, ItemModelsComeInPairsAndExplodedPartsMoveApart) {
  ExportSession s(testing::board_params(800, 600, "laser"));
  s.edit([&](DesignState& state) {
    state.items.push_back(catalog_item("item-0", "tray"));
    StoredItem off = catalog_item("item-1", "tray");
    off.body.enabled = false;
    state.items.push_back(std::move(off));
    state.items.push_back(catalog_item("item-2", "tray"));
  });
  const auto files = export_item_models(*s.session);
  ASSERT_TRUE(files) << files.error().text();
  // The gap from 1 to 3 is the disabled tray, which keeps its number. Each item's two files stay
  // together even though assemblies are made in parallel, because results are handed on in item
  // order.
  EXPECT_EQ(names_of(*files), (std::vector<std::string>{"item-1-tray.step", "item-1-tray-exploded.step",
                                                        "item-3-tray.step", "item-3-tray-exploded.step"}));
  for (const BundleFile& file : *files) testing::expect_readable_export_bytes(file.name, file.content);
  const auto whole = kolvo::testing::read_step_text((*files)[0].content);
  const auto apart = kolvo::testing::read_step_text((*files)[1].content);
  // Fatal on a mismatch, because the loops below index `apart.solids` by the count of
  // `whole.solids`.
  ASSERT_EQ(whole.solids.size(), apart.solids.size());
  double whole_volume = 0, apart_volume = 0, whole_span = 0, apart_span = 0;
  for (std::size_t i = 0; i < whole.solids.size(); ++i) {
    whole_volume += whole.solids[i].volume;
    apart_volume += apart.solids[i].volume;
  }
  for (int k = 0; k < 3; ++k) {
    // Starting bounds far outside any model, so the first solid replaces them.
    double lo = 1e300, hi = -1e300, alo = 1e300, ahi = -1e300;
    for (std::size_t i = 0; i < whole.solids.size(); ++i) {
      lo = std::min(lo, whole.solids[i].min[k]);
      hi = std::max(hi, whole.solids[i].max[k]);
      alo = std::min(alo, apart.solids[i].min[k]);
      ahi = std::max(ahi, apart.solids[i].max[k]);
    }
    // Sums the extents of the three axes, so the check does not depend on which way the parts
    // spread.
    whole_span += hi - lo;
    apart_span += ahi - alo;
  }
  EXPECT_NEAR(apart_volume, whole_volume, 1e-6 * whole_volume);  // the same parts, only moved
  // Parts move by half the bounding diagonal. For a 3 × 4 × 12 model the diagonal is 13, so each
  // off-centre part moves 6.5; two parts facing each other along an axis end up 13 further apart,
  // taking the summed span from 19 to about 32, well over the 1.2 factor.
  EXPECT_GT(apart_span, whole_span * 1.2);
}

TEST_F(ExportWriters, BuildGuidesForItemsThatNeedOne) {
  ExportSession s(testing::board_params(800, 600, "laser"));
  s.edit([&](DesignState& state) {
    state.items.push_back(catalog_item("item-0", "tag"));  // one part, no hardware: no guide
    state.items.push_back(catalog_item("item-1", "tray", "1042"));
  });
  const auto files = export_build_guides(*s.session, std::nullopt);
  ASSERT_TRUE(files) << files.error().text();
  ASSERT_EQ(names_of(*files), std::vector<std::string>{"item-2-tray.pdf"});
  testing::expect_readable_export_bytes((*files)[0].name, (*files)[0].content);
  // A panel number past the last board is not an error: no item has parts there, so the writer
  // succeeds with no files.
  const auto past = export_build_guides(*s.session, 99);
  ASSERT_TRUE(past);
  EXPECT_TRUE(past->empty());
}

// A tray whose bottom fits no board: its guide says the bottom is not cut and
// why, in the parts table and the notes, and no step turns it over; on a
// board it fits, the same guide turns it over as before.
TEST_F(ExportWriters, AGuideSaysWhichPartIsNotCutAndWhy) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "on a board the bottom fits" : "on a board too narrow for the bottom");
    // Only the board size differs between the passes, so a change in the guide's text comes from
    // the nest leaving the bottom unplaced. The item still gets a guide on the narrow board.
    ExportSession s(fits ? testing::board_params(800, 600, "laser") : testing::board_params(300, 120, "laser"));
    s.edit([&](DesignState& state) { state.items.push_back(catalog_item("item-0", "tray")); });
    const auto files = export_build_guides(*s.session, std::nullopt);
    ASSERT_TRUE(files) << files.error().text();
    ASSERT_EQ(names_of(*files), std::vector<std::string>{"item-1-tray.pdf"});
    const test_support::TempFolder scratch;
    const std::string pdf = scratch.path() + "/guide.pdf";
    test_support::write_whole_file(pdf, (*files)[0].content);
    const test_support::CommandRun text = test_support::run_command("pdftotext " + test_support::shell_quoted(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    std::string flat = text.output;
    // pdftotext breaks lines where the page wraps them, which could split the phrases searched for
    // below.
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    // Each comparison with `!fits` checks both directions: on the narrow board the turning step
    // must be absent, on the wide one it must be present.
    EXPECT_EQ(flat.find("Turn over the bottom") == std::string::npos, !fits) << text.output;
    EXPECT_EQ(flat.find("The bottom is not cut: no board of its stock holds it") != std::string::npos, !fits)
        << text.output;
    // Broader than the check above: on the board that fits, no part at all may be called uncut.
    EXPECT_EQ(flat.find("not cut") != std::string::npos, !fits) << text.output;
  }
}

// Two spacer-mounted runs (order A of two items, and no order), a panel
// mounted otherwise, and an order of more copies than a guide takes.
TEST_F(ExportWriters, InstallationGuidesPerOrderOfSpacerRuns) {
  ExportSession s(testing::board_params(1300, 1300, "laser"));
  // "spacers" is what makes a panel qualify for a guide; ALIGN is needed for its run to be
  // planned, as the "loose" order without it shows.
  const mark_base::Settings::Map spacers = {{"MOUNT_HOLES", "spacers"}, {"ALIGN", "yes"}};
  s.edit([&](DesignState& state) {
    // Order A's two items are split by the one with no order, so the test proves that grouping
    // goes by order name and not by adjacency.
    state.items.push_back(catalog_item("item-0", "skadis_panel", "A", 1, spacers));
    state.items.push_back(catalog_item("item-1", "skadis_panel", "", 1, spacers));
    state.items.push_back(catalog_item("item-2", "skadis_panel", "A", 1, spacers));
    // Keeps the product's default mounting, so it is passed over silently, with neither a guide
    // nor a warning.
    state.items.push_back(catalog_item("item-3", "skadis_panel", "plain", 1));
    // Cannot be planned: one warning, the others still written.
    state.items.push_back(catalog_item("item-6", "skadis_panel", "loose", 1, {{"MOUNT_HOLES", "spacers"}}));
    state.items.push_back(catalog_item("item-4", "skadis_panel", "big", 1, spacers));
    // With the single panel before it the order reaches 1001 copies, one over the bound; either
    // item alone would be within it. The enabled panel is what puts the order on a board and so
    // brings the warning.
    StoredItem many = catalog_item("item-5", "skadis_panel", "big", 1000, spacers);
    many.body.enabled = false;  // qualifies all the same, and is never nested
    state.items.push_back(std::move(many));
  });
  const auto guides = export_installation_guides(*s.session, std::nullopt);
  ASSERT_TRUE(guides) << guides.error().text();
  // Files follow the order in which each group's first item appears: A, then the items with no
  // order.
  EXPECT_EQ(names_of(guides->files),
            (std::vector<std::string>{"order-A-installation.pdf", "installation.pdf"}));
  for (const BundleFile& file : guides->files) {
    testing::expect_readable_export_bytes(file.name, file.content);
  }
  std::vector<std::string> refusals;
  for (const std::string& warning : guides->warnings) {
    if (warning.find(": no installation guide: ") != std::string::npos) {
      refusals.push_back(warning);
    } else {  // a plan's note
      EXPECT_TRUE(warning.rfind("Order A: ", 0) == 0 || warning.rfind("Items with no order: ", 0) == 0) << warning;
    }
  }
  // Warnings follow group order too. "Item 5" is the loose panel's position in the list, not its
  // id "item-6".
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "Order loose: no installation guide: not a run of pegboard panels on stud spacers: Item 5 "
                          "is not aligned and joined at its sides",
                          "Order big: no installation guide: more than 1000 panels"}));
  const auto page = testing::ends_with(guides->files[0].name, ".pdf")
                        ? guide::testing::write_file("order-a.pdf", guides->files[0].content)
                        : std::filesystem::path();
  const std::string text = guide::testing::pdf_text(page);
  // Checks words in the rendered text, since a readable PDF could still lack its title or the
  // order's heading.
  EXPECT_NE(text.find("Installing the"), std::string::npos);
  EXPECT_NE(text.find("Order A"), std::string::npos);
  guide::testing::remove_renders(page);
}

}  // namespace export_writers_test
}  // namespace kolvo::server
