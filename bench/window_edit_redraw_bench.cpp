// The wait a user feels on every edit: from a width committed in an item's
// form (the handler the form calls, the pause before sending, the PATCH, the
// re-nest on the server, the sheet fetched, flattened and handed to the
// canvas) to the sheet's next paint that shows the new nest. The example
// design, in the real window with the program's own hosted server; each
// iteration widens or narrows the first project box by 20 mm.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" window_edit_redraw_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/embed/embedded_server.h"
#include "bench/route_bench_support.h"
#include "service/scheduler.h"
#include "ui/app/app_model.h"
#include "ui/app/design_gate.h"
#include "ui/app/pane_states.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/shell/application.h"

namespace {

using namespace kolvo;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kLoadLimit{120};
constexpr std::chrono::seconds kEditLimit{60};

// Runs the Qt event loop until `done` holds (checked after every batch of
// events, with a timer waking the loop at least every 5 ms) or `limit` passes.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QTimer wake;
  wake.start(5);
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The program's window on the example design, its first project box selected.
struct Stage {
  bench::BenchFolder folder;
  std::optional<server::ServerParts> parts;
  std::optional<app::EmbeddedServer> server;
  std::shared_ptr<ui::AppModel> model;
  std::optional<ui::widgets::WindowEvents> events;
  std::string box;

  std::optional<std::string> start() {
    if (folder.path().empty()) return "no temporary folder";
    ::setenv("HOME", folder.path().c_str(), 1);
    app::install_program_services();
    Result<server::ServerParts> built = bench::bench_parts(folder);
    if (!built) return built.error().message;
    parts.emplace(std::move(*built));
    client::ClientResult<app::EmbeddedServer> hosted = app::EmbeddedServer::start(*parts, std::nullopt);
    if (!hosted) return hosted.error().text();
    server.emplace(std::move(*hosted));

    const std::filesystem::path design = std::filesystem::path(folder.path()) / "workshop.kolvo";
    std::error_code copied;
    std::filesystem::copy_file(KOLVO_EXAMPLE_DESIGN, design, copied);
    if (copied) return "cannot copy the example design: " + copied.message();
    Result<std::shared_ptr<ui::AppModel>> started = ui::bridge::start_ui(
        ui::bridge::UiStartArgs{server->client(), std::filesystem::path(folder.path()) / ".kolvo", "xcb", design});
    if (!started) return started.error().message;
    model = *started;
    events.emplace(ui::bridge::route_window_events(ui::bridge::ui_thread_state().events_slot()));

    if (!run_until([&] { return find_box() && catalog_loaded() && settled(); }, kLoadLimit))
      return "the example design did not open and draw";
    std::optional<int> row;
    {
      std::lock_guard guard(model->editor->lock);
      for (std::size_t i = 0; i < model->editor->rows.size() && !row; ++i) {
        const auto* item = std::get_if<ui::OutlineSelection::Item>(&model->editor->rows[i].selection.row);
        if (item && item->item.id.text() == box) row = static_cast<int>(i);
      }
    }
    if (!row) return "the project box has no outline row";
    events->outline->outline_select(*row);
    if (!run_until([&] { return box_selected() && settled(); }, kLoadLimit)) return "the project box was not selected";
    return std::nullopt;
  }

  void stop() {
    ui::bridge::close_windows();
    if (server) server->stop();
    if (model) model->context->close_lanes();
    events.reset();
    model.reset();
    ui::shell::destroy_application();
    service::shutdown_scheduler();
  }

  bool find_box() {
    std::lock_guard guard(model->editor->lock);
    if (!model->editor->design || model->editor->design->items.size() < 20) return false;
    for (const client::DesignItemView& item : model->editor->design->items) {
      if (item.product == "project_box") {
        box = item.id.text();
        return true;
      }
    }
    return false;
  }
  bool catalog_loaded() {
    std::lock_guard guard(model->editor->lock);
    return model->editor->product_forms.contains("project_box");
  }
  bool box_selected() {
    std::lock_guard guard(model->editor->lock);
    return model->editor->selection_key.item == box;
  }
  // Nothing left to send, fetch, flatten or paint.
  bool settled() {
    {
      std::lock_guard guard(model->sheet->lock);
      if (!model->sheet->drawing || model->sheet->fetch_in_flight || !model->sheet->pending_levels.empty())
        return false;
    }
    bool painted = false;
    ui::bridge::with_sheet_window(
        [&](ui::bridge::SheetWindow& sheet) { painted = sheet.meshes.has_value() && !sheet.paint_pending; });
    return painted && model->gate->pending_count() == 0;
  }
  ui::SheetModel shown_model() {
    ui::SheetModel shown;
    ui::bridge::with_sheet_window([&](ui::bridge::SheetWindow& sheet) { shown = sheet.model; });
    return shown;
  }
  std::uint64_t model_serial() {
    std::uint64_t serial = 0;
    ui::bridge::with_sheet_window([&](ui::bridge::SheetWindow& sheet) { serial = sheet.model_serial; });
    return serial;
  }
  // The serial of the model shown, once it is not `before`; nothing while
  // it still is. The models are compared only when a new one was handed
  // over since `checked` (a whole sheet's comparison on every wake of the
  // wait would take the Qt thread's time from the window being measured).
  std::optional<std::uint64_t> other_model_serial(const ui::SheetModel& before, std::uint64_t& checked) {
    std::optional<std::uint64_t> serial;
    ui::bridge::with_sheet_window([&](ui::bridge::SheetWindow& sheet) {
      if (sheet.model_serial == checked) return;
      checked = sheet.model_serial;
      if (sheet.model != before) serial = sheet.model_serial;
    });
    return serial;
  }
  // Whether a frame was drawn of the model with `serial` or a later one.
  bool drawn_since(std::uint64_t serial) {
    bool drawn = false;
    ui::bridge::with_sheet_window([&](ui::bridge::SheetWindow& sheet) { drawn = sheet.drawn_serial >= serial; });
    return drawn;
  }
};

Stage* stage = nullptr;

void BM_WidthEditToSheetPaint(benchmark::State& state) {
  double width = 110.0;
  std::vector<double> took_ms;
  for (auto _ : state) {
    width = width == 110.0 ? 130.0 : 110.0;
    const ui::SheetModel before = stage->shown_model();
    std::uint64_t checked = stage->model_serial();
    const auto committed = Clock::now();
    stage->events->cards->item_param_number("W", width);
    // The first model handed over that is not the one before the edit, and
    // then the first frame drawn of it (or of a later one) ends the wait;
    // a frame is told by the serial it drew, so that a change coming right
    // after it cannot hide it.
    std::optional<std::uint64_t> wanted;
    const bool drawn = run_until(
        [&] {
          if (!wanted) wanted = stage->other_model_serial(before, checked);
          return wanted && stage->drawn_since(*wanted);
        },
        kEditLimit);
    const auto painted = Clock::now();
    if (!drawn) {
      state.SkipWithError("the sheet was not drawn again after the edit");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(painted - committed).count());
    took_ms.push_back(std::chrono::duration<double, std::milli>(painted - committed).count());
    // The selection's arrows and the other faces come after; the next edit
    // starts from a quiet window.
    if (!run_until([] { return stage->settled(); }, kEditLimit)) {
      state.SkipWithError("the window did not settle after the edit");
      break;
    }
  }
  // The goal is told by the median and the worst edit, not the mean.
  if (!took_ms.empty()) {
    std::ranges::sort(took_ms);
    state.counters["median_ms"] = took_ms[took_ms.size() / 2];
    state.counters["worst_ms"] = took_ms.back();
  }
}
BENCHMARK(BM_WidthEditToSheetPaint)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Stage staged;
  if (const std::optional<std::string> failed = staged.start()) {
    std::fprintf(stderr, "the window benchmark cannot start (it needs a display): %s\n", failed->c_str());
    staged.stop();
    return 1;
  }
  stage = &staged;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stage = nullptr;
  staged.stop();
  return 0;
}
