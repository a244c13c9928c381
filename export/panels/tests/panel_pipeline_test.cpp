// The job's road to its machining panels: a design's items assembled, nested
// and made into tabbed panels, each board's island marks after its own marks;
// for the fixture product and for catalog products nested on shared boards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/panels/island_marks.h"
#include "export/panels/tabbed_panels.h"
#include "job/assemble_job.h"
#include "job/nest_job.h"
#include "job/nest_parts.h"
#include "job/tests/fixture_product.h"
#include "mark_base/settings.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::exporting {
namespace panel_pipeline_test {

design::JobItem fixture_item(std::string order, std::uint32_t quantity) {
  design::JobItem item;
  // Each call makes its own product, so two items never share one even when their orders are
  // alike.
  item.product = std::make_shared<job::testing::FixtureProduct>();
  item.order = std::move(order);
  item.quantity = quantity;
  return item;
}

// Every panel keeps the records' invariants and every board's island marks
// follow its own marks, one closed "island" mark per web cut.
void expect_sound_panels(const job::JobNest& nested, const std::vector<TabbedPanel>& panels, const std::string& what) {
  // The loops below index these lists side by side, so a difference in length has to stop here. A
  // failed ASSERT leaves only this helper, not the test that called it: the test goes on and is
  // reported as failed.
  ASSERT_EQ(panels.size(), nested.boards.size()) << what;
  ASSERT_EQ(nested.board_marks.size(), nested.boards.size()) << what;
  for (std::size_t b = 0; b < panels.size(); ++b) {
    const TabbedPanel& panel = panels[b];
    const auto& placements = nested.boards[b].placements;
    // Holders run parallel to the board's placements, and a placement finds its geometry through
    // its part index. Each holder has one inner_tabs entry for each hole of that part.
    ASSERT_EQ(panel.holders.size(), placements.size()) << what;
    for (std::size_t i = 0; i < placements.size(); ++i)
      EXPECT_EQ(panel.holders[i].inner_tabs.size(), nested.parts[placements[i].part].geometry->holes.size()) << what;
    EXPECT_EQ(panel.board_w, nested.sheet.width) << what;
    EXPECT_EQ(panel.board_l, nested.sheet.length) << what;
    EXPECT_FALSE(panel.stock.empty()) << what;

    // Boards are indexed from 0 but numbered from 1 in the ids: the first board's first island is
    // "panel-1-island-0".
    const auto marks = island_marks(nested.board_marks[b], b + 1, panel.web_cuts);
    const std::size_t own = nested.board_marks[b].size();
    ASSERT_EQ(marks.size(), own + panel.web_cuts.size()) << what;
    // The board's own marks must come through unchanged and in their old places, so the island
    // marks start at index own.
    for (std::size_t i = 0; i < own; ++i) EXPECT_EQ(marks[i], nested.board_marks[b][i]) << what;
    for (std::size_t i = 0; i < panel.web_cuts.size(); ++i) {
      const document::BoardMark& m = marks[own + i];
      EXPECT_EQ(m.id, "panel-" + std::to_string(b + 1) + "-island-" + std::to_string(i)) << what;
      EXPECT_EQ(m.classes, "cut contour_inside blk-island pocket-fully") << what;
      EXPECT_EQ(m.path.vertices.front(), m.path.vertices.back()) << what;
    }
  }
}

TEST(PanelPipeline, FixtureDesignAssemblesNestsAndBecomesPanels) {
  // The cases run the same design through each WEB_REMOVAL value, one of them with a larger tool.
  const struct {
    const char* web_removal;
    double tool;
  } cases[] = {{"off", 3.175}, {"nested", 6.35}, {"arrays", 3.175}};
  for (const auto& c : cases) {
    const mark_base::Settings settings(mark_base::Settings::Map{{"SHEET_W", 600.0},
                                                      {"SHEET_L", 400.0},
                                                      {"MACHINING", "router"},
                                                      {"TOOL", c.tool},
                                                      {"WEB_REMOVAL", c.web_removal}});
    const std::vector<design::JobItem> items = {fixture_item("7", 6), fixture_item("8", 3)};
    auto built = job::assemble_job(settings, items, {}, nullptr);
    ASSERT_TRUE(built) << built.error().text();
    auto nested = job::nest_job(*built, nullptr, nullptr);
    ASSERT_TRUE(nested) << nested.error().text();
    ASSERT_GE(nested->boards.size(), 1u);
    // The cutter is passed again here, apart from the TOOL setting the job was assembled with;
    // both come from c.tool so that nesting and panels agree.
    const auto panels = build_tabbed_panels(*nested, c.tool);
    ASSERT_TRUE(panels) << c.web_removal << ": " << panels.error().text();
    expect_sound_panels(*nested, *panels, c.web_removal);
    // Plates nested with keep stock between them are all held to the stock.
    for (const TabbedPanel& panel : *panels) {
      for (const PieceTabs& record : panel.holders) {
        EXPECT_TRUE(record.held) << c.web_removal << ": " << record.note;
        EXPECT_FALSE(record.tabs.empty()) << c.web_removal;
      }
      // Only the lengths of the two lists are compared, not their shapes, and under "arrays" they
      // are not compared at all.
      if (std::string(c.web_removal) != "arrays") {
        EXPECT_EQ(panel.loose_waste.size(), panel.enclosed_waste.size());
      }
    }
  }
}

using product::catalog::catalog_product;

TEST(PanelPipeline, CatalogProductsBecomePanels) {
  product::install_product_services();
  int made = 0;
  for (const char* id : {"plate", "tag", "tray", "stackable_bin", "cutting_board", "ruler"}) {
    auto item = catalog_product(id);
    // An unknown id ends the test, whereas a product that is found but yields no pieces is only
    // skipped below.
    ASSERT_NE(item, nullptr) << id;
    auto pieces = item->cut_pieces(mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>()));
    if (!pieces || pieces->empty()) continue;  // not every kind builds its pieces yet
    std::vector<part::CutListEntry> entries = *pieces;
    // Tripled so that several copies of each piece are nested together.
    for (auto& e : entries) e.quantity *= 3;
    auto nested = job::nest_parts(entries, 1220, 610, 9.35);
    ASSERT_TRUE(nested) << id << ": " << nested.error().text();
    const auto panels = build_tabbed_panels(*nested, 6.35);
    ASSERT_TRUE(panels) << id << ": " << panels.error().text();
    // These products get the structural checks only; unlike the fixture test, nothing here asks
    // that each piece is held or has tabs.
    expect_sound_panels(*nested, *panels, id);
    ++made;
  }
  // Skipped products do not fail the loop, so without this count the test would pass even if none
  // of the six had been made into panels.
  EXPECT_GE(made, 2);
}

}  // namespace
}  // namespace kolvo::exporting
