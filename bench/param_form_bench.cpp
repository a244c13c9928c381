// The tabbed parameter form of a large product: 150 rows over ten tabs, built
// when an item is selected and refreshed after every design update. Goals:
// the build (with the layout pass that follows it) under 50 ms, a refresh
// under 5 ms, as refreshes come with every update the server sends.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/widget_records.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/param_form_qt.h"

namespace {

using kolvo::ui::FormField;
namespace field_kind = kolvo::ui::field_kind;

const char* const icons[] = {"board", "machining", "joint", "nesting", "marking", "production", "branding", "", "", ""};

std::vector<FormField> rows(double shift) {
  std::vector<FormField> fields;
  for (int i = 0; i < 150; ++i) {
    FormField f;
    const int group = i / 15;
    f.key = "P" + std::to_string(i);
    f.group = "Group " + std::to_string(group);
    f.icon = icons[group];
    f.section = "Section " + std::to_string(i / 5);
    f.label = "Parameter number " + std::to_string(i) + " (mm)";
    f.help = "What parameter " + std::to_string(i) + " sets.";
    switch (i % 5) {
      case 0:
      case 1:
      case 2:
        f.kind = field_kind::number;
        f.minimum = 0;
        f.maximum = 1000;
        f.number = i + shift;
        f.whole = i % 5 == 2;
        break;
      case 3:
        f.kind = field_kind::choice;
        f.options = {"a", "b", "c", "d"};
        f.option_labels = {"Option A", "Option B", "Option C", "Option D"};
        f.text = shift > 0 ? "b" : "c";
        break;
      default:
        f.kind = i % 10 == 4 ? field_kind::text : field_kind::list;
        f.text = "value " + std::to_string(static_cast<int>(shift));
        break;
    }
    f.visible = !(shift > 0 && i % 7 == 0);
    fields.push_back(std::move(f));
  }
  return fields;
}

struct Window {
  QWidget window;
  QVBoxLayout* column = new QVBoxLayout(&window);
  Window() {
    window.resize(420, 800);
    window.show();
    QCoreApplication::processEvents();
  }
};

kolvo::ui::widgets::ParamForm* new_form(QWidget* parent) {
  return new kolvo::ui::widgets::ParamForm(
      true, [](std::string_view, std::uint8_t, std::string_view, double) {}, parent);
}

void BM_BuildTabbedForm150(benchmark::State& state) {
  Window shown;
  const std::vector<FormField> fields = rows(0);
  for (auto _ : state) {
    auto* form = new_form(&shown.window);
    shown.column->addWidget(form);
    form->set_fields(fields);
    QCoreApplication::processEvents();  // the layout pass the build starts
    state.PauseTiming();
    delete form;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTabbedForm150)->Unit(benchmark::kMillisecond);

void BM_RefreshTabbedForm150(benchmark::State& state) {
  Window shown;
  auto* form = new_form(&shown.window);
  shown.column->addWidget(form);
  const std::vector<FormField> first = rows(0);
  const std::vector<FormField> second = rows(1);
  form->set_fields(first);
  QCoreApplication::processEvents();
  const bool with_events = state.range(0) != 0;
  bool flip = false;
  for (auto _ : state) {
    form->set_fields(flip ? first : second);  // every value changes, some rows hide and show
    if (with_events) QCoreApplication::processEvents();  // the layout and paint that follow
    flip = !flip;
  }
  if (!with_events) QCoreApplication::processEvents();
}
BENCHMARK(BM_RefreshTabbedForm150)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The usual update: the form's values are what it shows already.
void BM_RefreshUnchangedTabbedForm150(benchmark::State& state) {
  Window shown;
  auto* form = new_form(&shown.window);
  shown.column->addWidget(form);
  const std::vector<FormField> fields = rows(0);
  form->set_fields(fields);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    form->set_fields(fields);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshUnchangedTabbedForm150)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kolvo::ui::widgets::register_icons();
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
