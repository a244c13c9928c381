// Catalog products in a two-stock design, exported into panels: every placed
// piece appears in exactly one "comes off" entry of its own panel, under its
// item and with its label; every sheet lies in its panel's folder and is
// accepted by xmllint and rendered by rsvg-convert (skipped when either is
// absent).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "product/defined_pack.h"
#include "part/piece_name.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "server/designs/lookups/lookups.h"
#include "server/export/panels/panel_export.h"
#include "server/export/panels/tests/export_session.h"
#include "server/export/text/panel_texts.h"
#include "tests/support/svg_checks.h"

namespace kolvo::server {
namespace catalog_panels_test {

namespace fs = std::filesystem;
using testing::ExportSession;
using testing::item_of;

using product::catalog::catalog_product;

using test_support::have_tool;

// (panel from 0, item from 1, part name as written in the lines, label)
using Entry = std::tuple<std::int32_t, std::size_t, std::string, std::string>;

// The entries of the "comes off" lines: "Item {n} ({title}): {part} ({labels}); …".
std::multiset<Entry> listed_entries(const JobSummary& job) {
  std::multiset<Entry> out;
  for (std::size_t p = 0; p < job.panels.size(); ++p) {
    for (const std::string& line : job.panels[p].comes_off) {
      EXPECT_EQ(line.rfind("Item ", 0), 0u) << line;
      const std::size_t item = std::stoul(line.substr(5));
      std::string rest = line.substr(line.find("): ") + 3);
      while (!rest.empty()) {
        const std::size_t end = rest.find("; ");
        const std::string entry = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 2);
        const std::size_t open = entry.rfind(" (");
        std::string name = entry.substr(0, open);
        if (const std::size_t times = name.rfind(" \u00d7"); times != std::string::npos) name = name.substr(0, times);
        std::string labels = entry.substr(open + 2, entry.size() - open - 3);
        while (!labels.empty()) {
          const std::size_t comma = labels.find(", ");
          out.insert({static_cast<std::int32_t>(p), item, name, labels.substr(0, comma)});
          labels = comma == std::string::npos ? std::string() : labels.substr(comma + 2);
        }
      }
    }
  }
  return out;
}

TEST(CatalogPanels, EveryPieceComesOffItsPanelAndEverySheetRenders) {
  product::install_product_services();
  std::vector<StoredItem> items;
  std::size_t n = 0;
  for (const auto& [id, quantity, on_second] : std::vector<std::tuple<const char*, std::uint32_t, bool>>{
           {"tray", 2, false}, {"tag", 3, true}, {"plate", 1, false}, {"cutting_board", 1, true}, {"ruler", 2, true},
           {"stackable_bin", 1, false}}) {
    std::shared_ptr<const product::Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr) << id;
    StoredItem item = item_of("item-" + std::to_string(n), product, n % 2 ? "1042" : "", quantity);
    ++n;
    if (on_second) item.body.stock = "laser";
    items.push_back(std::move(item));
  }
  ExportSession s(testing::board_params(600, 400, "router_laser"));
  s.edit([&](DesignState& state) {
    state.stocks.others.push_back({"laser", "Laser ply", testing::board_settings(500, 300, "laser")});
    state.items = items;
  });
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();

  // What the nests placed, labelled as the lines should label it.
  std::multiset<Entry> placed;
  std::map<std::pair<std::size_t, std::string>, std::uint32_t> highest;
  std::vector<std::tuple<std::int32_t, part::PieceName>> pieces;
  std::int32_t offset = 0;
  for (const char* stock : {"stock-1", "laser"}) {
    const auto nested = await_stock_job(*s.session, stock);
    ASSERT_TRUE(nested);
    for (std::size_t b = 0; b < (*nested)->boards.size(); ++b)
      for (const nest::Placement& p : (*nested)->boards[b].placements) {
        const auto name = part::parse_piece_id((*nested)->parts[p.part].label);
        ASSERT_TRUE(name);
        pieces.emplace_back(offset + static_cast<std::int32_t>(b), *name);
        auto& top = highest[{name->item, name->part}];
        top = std::max(top, name->copy);
      }
    offset += static_cast<std::int32_t>((*nested)->boards.size());
  }
  ASSERT_EQ(job->panels.size(), static_cast<std::size_t>(offset));
  for (const auto& [panel, name] : pieces) {
    // The instructions name each part as people read it.
    const std::string part = part::shown_part_name(name.part);
    const std::string item = std::to_string(name.item + 1);
    placed.insert({panel, name.item + 1, part,
                   highest[{name.item, name.part}] > 0 ? item + "-" + std::to_string(name.copy + 1) : item});
  }
  EXPECT_GT(placed.size(), 10u);
  EXPECT_EQ(listed_entries(*job), placed);
  // The tray's row divider across its first two bays, counted from 1.
  EXPECT_TRUE(std::any_of(placed.begin(), placed.end(),
                          [](const auto& entry) { return std::get<2>(entry) == "row divider 1-2"; }));

  // Every sheet in its panel's folder, well formed and drawable.
  const bool tools = have_tool("xmllint") && have_tool("rsvg-convert");
  // A folder no other run or user holds (kept with KOLVO_KEEP_SHEETS set).
  std::string pattern = (fs::temp_directory_path() / "kolvo-catalog-panels-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::vector<fs::path> files;
  std::size_t sheets = 0;
  for (const PanelSummary& panel : job->panels) {
    ASSERT_FALSE(panel.files.empty()) << panel.name;
    for (const BundleFile& sheet : panel.files) {
      EXPECT_EQ(panel_folder_of(sheet.name), panel.name) << sheet.name;
      fs::create_directories(dir / panel.name);
      const fs::path path = dir / panel.name / sheet.name;
      std::ofstream(path, std::ios::binary) << sheet.content;
      files.push_back(path);
      ++sheets;
      if (tools) {
        const fs::path png = fs::path(path).replace_extension(".png");
        const test_support::CommandRun render = test_support::rsvg_to_png(path, png);
        EXPECT_EQ(render.status, 0) << sheet.name << ": " << render.output;
      }
    }
  }
  if (tools) {
    const test_support::CommandRun lint = test_support::xmllint_check(files);
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
  // The texts name every panel once, under its own stock.
  const std::vector<BundleFile> texts = export_panel_texts(*job, std::nullopt, GcodeNotAsked{});
  ASSERT_EQ(texts.size(), job->panels.size() + 1);
  for (const PanelSummary& panel : job->panels)
    EXPECT_NE(texts.back().content.find("\n" + panel.name + "/  "), std::string::npos) << panel.name;
  for (const BundleFile& text : texts) std::ofstream(dir / text.name, std::ios::binary) << text.content;
  if (std::getenv("KOLVO_KEEP_SHEETS") == nullptr) fs::remove_all(dir);
  EXPECT_GT(sheets, 8u);
  if (!tools) GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
}

}  // namespace
}  // namespace kolvo::server
