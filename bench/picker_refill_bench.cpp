// The add-item picker's tree widget is refilled on every keystroke of the
// search. Goal: a catalog of 300 rows (categories, sub-categories, products)
// refilled, expanded and laid out in under 10 ms, so typing never lags.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/core/widget_records.h"
#include "ui/widgets/picker_qt.h"

namespace {

using kolvo::ui::PickerRow;

// 10 categories of 3 sub-categories of 9 products: 310 rows.
std::vector<PickerRow> catalog() {
  std::vector<PickerRow> rows;
  for (int c = 0; c < 10; ++c) {
    rows.push_back({"Category " + std::to_string(c), 0, "", ""});
    for (int s = 0; s < 3; ++s) {
      rows.push_back({"Sub-category " + std::to_string(s), 1, "", ""});
      for (int p = 0; p < 9; ++p) {
        const std::string key = "product_" + std::to_string(c) + "_" + std::to_string(s) + "_" + std::to_string(p);
        rows.push_back({"Product " + key, 2, key, "A product with a description of a sentence or two."});
      }
    }
  }
  return rows;
}

void BM_RefillPickerTreeWidget300(benchmark::State& state) {
  QTreeWidget tree;
  tree.setHeaderHidden(true);
  tree.resize(300, 400);
  tree.show();
  QCoreApplication::processEvents();
  const std::vector<PickerRow> rows = catalog();
  for (auto _ : state) {
    kolvo::ui::widgets::fill_picker_tree(&tree, rows);
    QCoreApplication::processEvents();  // the layout and paint that follow
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_RefillPickerTreeWidget300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
