// What the user waits for on every selection in the Items tab: the outline
// rebuilt from its rows (goal: 2,000 rows under 30 ms) and a new item card
// with a 60-row parameter form over four tabs (goal: under 50 ms, with the
// layout pass that follows it).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/core/card_records.h"
#include "ui/widgets/events.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/outline_view_qt.h"

namespace {

using namespace kolvo::ui;

// A handler that does nothing: the benchmark measures the widgets.
class Quiet final : public widgets::OutlineEvents, public widgets::CardEvents, public widgets::DecalEvents {
 public:
  void outline_select(std::int32_t) override {}
  void outline_expand(std::int32_t, bool) override {}
  void outline_scroll(std::int32_t, double) override {}
  void outline_drop(std::int32_t, std::int32_t, bool) override {}
  void outline_check(std::int32_t, bool) override {}
  void order_action(std::string_view) override {}
  void order_rename(std::string_view) override {}
  void order_placing(std::int32_t, double, double) override {}
  void item_action(std::string_view) override {}
  void item_quantity(std::int32_t) override {}
  void item_preset(std::int32_t) override {}
  void item_fits_in(std::int32_t) override {}
  void item_stock(std::int32_t) override {}
  void item_stock_role(std::int32_t, std::int32_t) override {}
  void item_param_number(std::string_view, double) override {}
  void item_param_text(std::string_view, std::string_view) override {}
  void item_param_list(std::string_view, std::string_view) override {}
  void part_add_decal() override {}
  void mount_edit(std::int32_t, std::string_view, double) override {}
  void decal_action(std::string_view) override {}
  void decal_choice(std::string_view, std::int32_t) override {}
  void decal_text(std::string_view, std::string_view) override {}
  void decal_pair(std::string_view, double, double) override {}
  void decal_qr(std::string_view, std::string_view) override {}
};

// 20 orders of 20 items, each with 3 parts, the first of them with a decal:
// 20 + 400 × 4.75 = 1,920 rows, rounded up to 2,000 with items of one part.
std::vector<OutlineTreeRow> outline_rows() {
  // A flat list in reading order: each row belongs to the nearest row above it with a smaller
  // depth, so the decal at depth 3 must directly follow its part, "Top".
  std::vector<OutlineTreeRow> rows;
  auto add = [&rows](std::string label, std::uint8_t depth, std::uint8_t kind) {
    OutlineTreeRow r;
    r.label = std::move(label);
    r.depth = depth;
    r.kind = kind;
    // Orders, items and decals are marked expanded, parts are not.
    r.expanded = kind != outline_kind::part;
    rows.push_back(std::move(r));
  };
  // An item adds five rows and a full order 1 + 20 x 5 = 101. Nineteen orders make 1,919 rows; the
  // twentieth adds its own row and 16 items, 1 + 80, which gives exactly 2,000.
  for (int o = 0; rows.size() < 2000; ++o) {
    add("Order " + std::to_string(o + 1), 0, outline_kind::order);
    for (int i = 0; i < 20 && rows.size() < 2000; ++i) {
      add("Shelf " + std::to_string(i + 1) + " × 2", 1, outline_kind::item);
      add("Top", 2, outline_kind::part);
      add("QR code: kolvo.example/" + std::to_string(i), 3, outline_kind::decal);
      add("Side", 2, outline_kind::part);
      add("Back", 2, outline_kind::part);
    }
  }
  // The size is checked before an item and not between its five rows, so other counts could
  // overshoot by up to four rows. This cuts them off; with the present counts it changes nothing.
  rows.resize(2000);
  return rows;
}

ItemPanel item_panel() {
  ItemPanel panel;
  panel.id = "item-1";
  // Must equal the group of some field below; "Group 0" is that of fields 0 to 14.
  panel.tab = "Group 0";
  panel.quantity = 2;
  panel.presets = {"Small", "Medium", "Large"};
  panel.readouts = {{"Boards", "2 of Birch 3 mm"}, {"Area", "0.42 m²"}};
  panel.fits_in_shown = true;
  panel.boxes = {"Box A", "Box B"};
  panel.full_height = 0;
  panel.stocks = {"Birch 3 mm", "Oak 6 mm"};
  panel.stock_roles = {"Back", "Drawer bottoms"};
  // One icon per group, indexed by i / 15. The 60 fields reach indexes 0 to 3, so more fields need
  // more entries here, or the read runs past the array.
  const char* const icons[] = {"", "joint", "marking", "production"};
  for (int i = 0; i < 60; ++i) {
    FormField f;
    f.key = "P" + std::to_string(i);
    f.group = "Group " + std::to_string(i / 15);
    f.icon = icons[i / 15];
    f.section = "Section " + std::to_string(i / 5);
    f.label = "Parameter number " + std::to_string(i) + " (mm)";
    f.help = "What parameter " + std::to_string(i) + " sets.";
    // Fields 3, 7, 11 and so on up to 59 are choices: 15 of them, against 45 numbers. Field 7, for
    // example, is a choice in group 0, section 1.
    if (i % 4 == 3) {
      f.kind = field_kind::choice;
      f.options = {"a", "b", "c"};
      f.option_labels = {"Option A", "Option B", "Option C"};
      f.text = "b";
    } else {
      f.number = i;
      f.minimum = 0;
      f.maximum = 1000;
    }
    panel.fields.push_back(std::move(f));
  }
  return panel;
}

// The order of the members matters: the view takes references to events and a pointer to window,
// so both must be constructed before it, and events must outlive the widgets.
struct Window {
  Quiet events;
  QWidget window;
  // Owned by window as its Qt parent, which deletes it; it must not be deleted here. The one Quiet
  // object serves as all three handlers.
  widgets::OutlineView* view = new widgets::OutlineView(events, events, events, &window);
  Window() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    window.resize(380, 900);
    window.show();
    // Handles the events of the first show now, so they do not fall into the first timed
    // iteration.
    QCoreApplication::processEvents();
  }
};

void BM_SetOutlineRows2000(benchmark::State& state) {
  Window shown;
  const std::vector<OutlineTreeRow> rows = outline_rows();
  for (auto _ : state) {
    shown.view->set_rows(rows, 1000, 900, 3);
    QCoreApplication::processEvents();  // the layout and paint that follow
  }
}
BENCHMARK(BM_SetOutlineRows2000)->Unit(benchmark::kMillisecond);

void BM_NewItemCard60(benchmark::State& state) {
  Window shown;
  const ItemPanel panel = item_panel();
  for (auto _ : state) {
    shown.view->show_item(panel, true);
    QCoreApplication::processEvents();  // the layout pass, and the old card's deletion
  }
}
BENCHMARK(BM_NewItemCard60)->Unit(benchmark::kMillisecond);

void BM_RefreshItemCard60(benchmark::State& state) {
  Window shown;
  const ItemPanel panel = item_panel();
  // The card is first shown and laid out untimed. The loop then passes false where
  // BM_NewItemCard60 passes true, with the same panel, so the two figures can be compared.
  shown.view->show_item(panel, true);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    shown.view->show_item(panel, false);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshItemCard60)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a value already set in the environment, so the benchmark can still be run on
  // a real display. It must come before QApplication, which reads the variable when it is
  // constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kolvo::ui::widgets::register_icons();
  // Must exist before any widget, and the benchmarks create theirs during the run below. It also
  // takes Qt's own options out of argv, then Initialize takes the benchmark ones, so what is left
  // over is unknown to both and ends the program with 1.
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
