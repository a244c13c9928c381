// Sending a bug report with 20 MiB of attachments: report.json, the archive
// (tar and gzip at level 6), the seal and the synced outbox entry. The
// background pass is not started, so only the send itself is measured.
// Goal: under a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bug_report/send_report.h"

namespace {

using namespace kolvo::bug_report;

constexpr const char* kKey = "4be4255ae473e95023e98c8a45a82dcf6d4254327fae540c086fcf6aa0c62943";

GatheredReport report_of_20_mib() {
  GatheredReport report;
  report.app = "kolvo";
  report.version = "0.1.0";
  report.id[6] = 0x40;
  report.id[8] = 0x80;
  (void)write_report_json(report, ReportForm{});
  // A screenshot-like part that does not compress, and a design-like part that does.
  Bytes noise(10u << 20);
  (void)system_random(noise);
  put_attachment(report, "screenshot.png", std::move(noise), false);
  Bytes design;
  design.reserve(10u << 20);
  for (std::uint32_t i = 0; design.size() < (10u << 20); ++i) {
    const std::string row = "INSERT INTO part VALUES (" + std::to_string(i) + ", 'side panel', " +
                            std::to_string(i * 37 % 1000) + ".5);\n";
    design.insert(design.end(), row.begin(), row.end());
  }
  design.resize(10u << 20);
  put_attachment(report, "project/design.kolvo", std::move(design), false);
  return report;
}

void BM_SendReport20MiB(benchmark::State& state) {
  char folder_template[] = "/tmp/kolvo-send-bench-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const GatheredReport prepared = report_of_20_mib();
  BackgroundSends no_passes([](std::function<void()>) { return std::thread(); });
  for (auto _ : state) {
    state.PauseTiming();
    auto controller = ReportController::create(ReportOutbox{folder, folder, "https://intake.invalid", kKey, nullptr},
                                               "Kolvo");
    gather_finished(*controller, GatheredReport(prepared));
    edited(*controller, "title", "bench");
    edited(*controller, "keep", "true");
    state.ResumeTiming();
    send_report(*controller, no_passes);
    state.PauseTiming();
    {
      std::lock_guard<std::mutex> hold(controller->state_lock());
      if (controller->state().status == ReportStatus::Failed) state.SkipWithError(controller->state().failure.c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (20 << 20));
}
BENCHMARK(BM_SendReport20MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
