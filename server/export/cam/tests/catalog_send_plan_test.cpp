// Send plans made from real panel exports of catalog products (and a lid
// engraved on its back) in a three-stock design (one seated on pins, one scored on both faces): every stock with panels plans, every step's drawing is
// well-formed XML (xmllint), every step's path stem lies in its panel's
// folder inside the export folder, and each panel's steps are numbered
// from 1 with the notes chaining them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "server/export/cam/send_plan.h"
#include "server/export/cam/stock_machining.h"
#include "server/export/panels/panel_export.h"
#include "server/export/panels/tests/export_session.h"
#include "tests/support/svg_checks.h"

namespace kolvo::server {
namespace catalog_send_plan_test {

namespace fs = std::filesystem;

using product::catalog::catalog_product;

// What one plan of the whole job held.
struct Counts {
  std::map<StepKind, std::size_t> kinds;
  std::size_t veneer_backs = 0;    // back steps that score veneer lines
  std::size_t merged_backs = 0;    // ... and engrave the back too
};

void plan_catalog_job(bool pins, Counts& counts) {
  product::install_product_services();
  std::vector<StoredItem> items;
  std::size_t n = 0;
  for (const auto& [id, quantity, on_second] : std::vector<std::tuple<const char*, std::uint32_t, bool>>{
           {"tray", 1, false}, {"tag", 2, true}, {"cutting_board", 1, true}, {"stackable_bin", 1, false}}) {
    std::shared_ptr<const product::Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr) << id;
    StoredItem item = testing::item_of("item-" + std::to_string(n++), product, "", quantity);
    if (on_second) item.body.stock = "laser";
    items.push_back(std::move(item));
  }
  // A tray on a stock whose cut edges are scored on both faces.
  items.push_back(testing::item_of("item-veneered", catalog_product("tray")));
  items.back().body.stock = "veneered";
  // Lids engraved on their backs, so boards of both two-sided stocks have back faces.
  const auto lid = std::make_shared<testing::PlateProduct>(
      "lid", "Lid", std::vector<testing::PlateProduct::Plate>{{"lid", 120, 80, 2, true}});
  items.push_back(testing::item_of("item-lid", lid));
  items.push_back(testing::item_of("item-lid-veneered", lid));
  items.back().body.stock = "veneered";
  // The first stock two-sided and scored; the boards seated on the pin row or not.
  document::ParamSet params = testing::board_params(600, 400, "router_laser");
  params.insert_or_assign("SHEET_SIDES", "two");
  params.insert_or_assign("SCORE_EDGES", "front");
  testing::ExportSession s(params);
  if (pins) s.machine->set("PIN_ALIGN", "yes");
  s.edit([&](DesignState& state) {
    state.stocks.others.push_back({"laser", "Laser ply", testing::board_settings(500, 300, "laser")});
    document::ParamSet veneered = testing::board_params(600, 400, "router_laser");
    veneered.insert_or_assign("SHEET_SIDES", "two");
    veneered.insert_or_assign("SCORE_EDGES", "front_back");
    state.stocks.others.push_back({"veneered", "Veneered ply", params_to_map(veneered)});
    state.items = items;
    state.cam.cut_tool = "flat-3";
    state.cam.engrave_tool = "vbit-60";
    state.cam.veneer_tool = "laser-5w";
    state.cam.score_outlines = true;
  });
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  const auto stocks = stock_machining_records(*s.session);
  ASSERT_TRUE(stocks) << stocks.error().text();
  ASSERT_EQ(stocks->size(), 3u);

  const bool xmllint = test_support::have_tool("xmllint");
  // A folder no other run or user holds (kept with KOLVO_KEEP_SHEETS set).
  std::string pattern =
      (fs::temp_directory_path() / (pins ? "kolvo-catalog-plan-pins-XXXXXX" : "kolvo-catalog-plan-XXXXXX")).string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string folder = dir.string();
  std::size_t planned_panels = 0;
  std::vector<fs::path> files;
  std::size_t written = 0;
  for (const StockMachining& stock : *stocks) {
    PanelFileMap panel_files;
    std::size_t panels = 0;
    for (const PanelSummary& panel : job->panels) {
      if (panel.stock_key != stock.stock_id) continue;
      ++panels;
      for (const BundleFile& sheet : panel.files) panel_files.emplace_back(sheet.name, sheet.content);
      panel_files.emplace_back(panel.name + "-setup.txt", panel.setup);
    }
    ASSERT_GT(panels, 0u) << stock.stock_id;
    const double thickness = stock.thickness && stock.thickness->number_if() ? *stock.thickness->number_if() : 0.0;
    auto plan = plan_stock_send(panel_files, stock.settings, thickness, job->numbers, PlanRequest{folder, std::nullopt},
                                stock.laser_only, stock.router_only);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->thickness_mm, 6.0);
    std::map<std::string, std::vector<const PlannedStep*>> by_panel;
    for (const PlannedStep& step : plan->steps) {
      const std::string panel = step.project_name.substr(0, step.project_name.find('-', 6));
      by_panel[panel].push_back(&step);
      ++counts.kinds[step.kind];
      if (step.kind == StepKind::Back && step.svg.find("class=\"veneer") != std::string::npos) {
        ++counts.veneer_backs;
        if (step.svg.find("class=\"engrave") != std::string::npos) ++counts.merged_backs;
      }
      const std::string inside = folder + "/" + panel + "/";
      EXPECT_EQ(step.path_stem.rfind(inside, 0), 0u) << step.path_stem;
      EXPECT_EQ(step.path_stem.find("/..", 0), std::string::npos) << step.path_stem;
      EXPECT_EQ(step.path_stem.substr(inside.size()), step.project_name.substr(panel.size() + 1));
      EXPECT_FALSE(step.svg.empty());
      const fs::path path = dir / (step.project_name + ".svg");
      std::ofstream(path, std::ios::binary) << step.svg;
      files.push_back(path);
      ++written;
      // Every operation is bound to a chosen tool.
      for (const OpSpec& op : step.operations) EXPECT_FALSE(op.tool.empty()) << step.project_name << op.selector;
    }
    EXPECT_EQ(by_panel.size(), panels) << stock.stock_id;
    for (const auto& [panel, steps] : by_panel) {
      EXPECT_EQ(steps.back()->kind, StepKind::Cut) << panel;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i]->project_name.rfind(panel + "-" + std::to_string(i + 1) + "-", 0), 0u);
        if (steps.size() > 1) {
          EXPECT_NE(steps[i]->notes.find("Step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()) +
                                         " for this panel."),
                    std::string::npos)
              << steps[i]->project_name;
        }
      }
    }
    planned_panels += panels;
  }
  EXPECT_EQ(planned_panels, job->panels.size());
  EXPECT_GT(written, planned_panels);  // outlines are scored: an engrave step beside each cut
  if (xmllint) {
    const test_support::CommandRun lint = test_support::xmllint_check(files);
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
  if (std::getenv("KOLVO_KEEP_SHEETS") == nullptr) fs::remove_all(dir);
  if (!xmllint) GTEST_SKIP() << "xmllint is not installed";
}

TEST(CatalogSendPlan, SeatedOnPins) {
  Counts counts;
  plan_catalog_job(true, counts);
  EXPECT_GT(counts.kinds[StepKind::Pins], 0u);
  EXPECT_GT(counts.kinds[StepKind::Back], 0u);
  EXPECT_GT(counts.veneer_backs, 0u);  // the back drawing scores the veneer itself
}

TEST(CatalogSendPlan, UnpinnedVeneerLinesJoinTheBack) {
  Counts counts;
  plan_catalog_job(false, counts);
  EXPECT_EQ(counts.kinds[StepKind::Pins], 0u);
  EXPECT_GT(counts.kinds[StepKind::Back], 0u);
  // A veneer back drawing beside a back drawing: its lines inserted there.
  EXPECT_GT(counts.merged_backs, 0u);
}

}  // namespace catalog_send_plan_test
}  // namespace kolvo::server
