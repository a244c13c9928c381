// One design answer applied to the state and every view, as after each edit
// of the design already shown: twenty catalog items (trays, tags, plates,
// rulers, in three orders) on one stock of 6 mm boards, each with its
// parameters, readouts and a warning on every fifth, and two kept-aside
// items. The views record their calls, the pane hooks are those of the
// tests. Goal: under 5 ms per answer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "service/deferred_join.h"
#include "ui/app/design_answer.h"
#include "ui/app/testing/test_model.h"

namespace {

using namespace kolvo;

client::DesignView twenty_item_design() {
  client::DesignView design;
  design.id = "bench-design";
  design.revision = 1;
  design.stock = {{"SHEET_W", 600.0}, {"SHEET_L", 400.0}, {"T", 6.0}, {"MATERIAL", "Birch"}, {"KERF", 0.15}};
  design.stocks.push_back({client::StockId("stock-1"), "Birch 6 mm", "", design.stock});
  const char* products[] = {"tray", "tag", "plate", "ruler"};
  const char* orders[] = {"1001", "1002", "1003"};
  for (int i = 0; i < 20; ++i) {
    client::DesignItemView item;
    item.id = client::ItemId("item-" + std::to_string(i));
    item.product = products[i % 4];
    item.quantity = 1 + i % 3;
    item.enabled = true;
    item.order = orders[i % 3];
    // Keys built by appending: g++ 12 warns falsely on "P" + to_string().
    for (int k = 0; k < 12; ++k) item.params[std::string("P").append(std::to_string(k))] = k * 2.5 + i;
    for (int k = 0; k < 4; ++k)
      item.readouts.push_back({std::string("R").append(std::to_string(k)), std::to_string(k * 10).append(" mm")});
    if (i % 5 == 0) item.warnings.push_back("the lid is thinner than the board");
    design.items.push_back(std::move(item));
  }
  design.kept_aside = {{0, "shelf", 2, "no such product; the item is kept aside"},
                       {1, "crate", 1, "no such product; the item is kept aside"}};
  return design;
}

void BM_ApplyDesignAnswer(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kolvo-bench-answer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    auto log = std::make_shared<ui::testing::CallLog>();
    ui::testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder,
                             {ui::testing::recording_pane_hooks(log), std::nullopt, nullptr});
    client::DesignView design = twenty_item_design();
    ui::apply_design_answer(*t.model, design);
    for (auto _ : state) {
      ++design.revision;
      ui::apply_design_answer(*t.model, design);
      t.log->clear();
      log->clear();
      t.window->titles.clear();
    }
  }
  kolvo::service::join_deferred_threads();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ApplyDesignAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
