// The outline rebuilt, the selection found again and its card built, as the
// Qt thread does after every design answer: 200 items in ten orders on two
// stocks, each with three placed parts and two decals, an item selected.
// Goal: under 10 ms per refresh.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "ui/app/edits/outline_refresh.h"

namespace {

using namespace kolvo;
using namespace kolvo::ui;

class NoLanes final : public ClientAccess {
 public:
  // Every lane takes a task and drops it, so work posted through a lane during a refresh never
  // runs and adds nothing to the time.
  service::Executor lane(LaneKind) const override {
    return [](service::Task) {};
  }
  std::shared_ptr<const service::Executor> ui_executor() const override { return nullptr; }
  std::optional<std::string> current_design_id() const override { return "bench"; }
  std::uint32_t opens_in_flight() const override { return 0; }
  std::optional<std::string> selected_stock_id() const override { return std::nullopt; }
  void show_status(const std::string&) const override {}
};

// Takes its copies as the window does, and keeps nothing.
class QuietOutline final : public OutlinePaneView {
 public:
  void set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t>, std::size_t, double) override {
    // Keeps the compiler from treating the rows as unused and dropping the work that built them.
    benchmark::DoNotOptimize(rows.data());
  }
  void set_outline_error(const std::optional<std::string>&) override {}
  void show_cards(const SelectionCard& card, bool) override { benchmark::DoNotOptimize(&card); }
};

// The remainders of i spread the items. Item 77, the one selected below, is a tray (77 % 2 is 1)
// with quantity 3, in order 1007 and on stock s1, and its P11 is 11 * 2.5 + 77 = 104.5. Each order
// gets 20 items; s2 gets the 67 items whose number divides by 3, s1 the other 133.
client::DesignView design_of_200() {
  client::DesignView design;
  design.id = "bench";
  design.stock = {{"SHEET_W", 600.0}, {"SHEET_L", 400.0}, {"T", 6.0}};
  design.stocks = {{client::StockId("s1"), "Birch 6 mm", "", design.stock},
                   {client::StockId("s2"), "Oak 4 mm", "", design.stock}};
  for (int i = 0; i < 200; ++i) {
    client::DesignItemView item;
    item.id = client::ItemId(std::string("item-").append(std::to_string(i)));
    item.product = i % 2 ? "tray" : "box";
    item.quantity = 1 + i % 3;
    item.order = std::to_string(1000 + i % 10);
    item.stock = client::StockId(i % 3 ? "s1" : "s2");
    for (int k = 0; k < 12; ++k) item.params[std::string("P").append(std::to_string(k))] = k * 2.5 + i;
    for (int k = 0; k < 2; ++k) {
      client::Decal decal;
      decal.id = std::string("d").append(std::to_string(k));
      // Both names are among the parts placed for each item in the benchmark below.
      decal.part = k ? "lid" : "side";
      decal.kind = "text";
      decal.payload = "Order label";
      decal.width = 20.0;
      decal.height = 8.0;
      decal.anchor = "center";
      item.decals.push_back(decal);
    }
    design.items.push_back(std::move(item));
  }
  return design;
}

void BM_SyncSelection200Items(benchmark::State& state) {
  auto editor = std::make_shared<EditorState>(client::Client::create("http://127.0.0.1:9/"),
                                              std::make_shared<NoLanes>(), nullptr, std::make_shared<QuietOutline>());
  editor->select_on_sheet = [](SheetSelection) {};
  {
    // The inner scope gives the lock back before the timed loop, so sync_selection does not start
    // with this thread already holding it.
    std::lock_guard guard(editor->lock);
    editor->design = design_of_200();
    for (const client::DesignItemView& item : editor->design->items)
      editor->placed_parts[item.id.text()] = {{"side", 120, 80}, {"base", 200, 120}, {"lid", 200, 120}};
    // Must be an id made by design_of_200, item-0 to item-199, or there would be no selected item
    // to find.
    editor->selection_key.item = "item-77";
  }
  // The loop itself changes nothing between passes: no new design is set and no other item is
  // picked.
  for (auto _ : state) sync_selection(*editor);
}
BENCHMARK(BM_SyncSelection200Items)->Unit(benchmark::kMillisecond);

}  // namespace
