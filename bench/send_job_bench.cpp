// A whole job sent through the gateway to the stand-in CAM application over
// loopback, with no artificial delays (goal: 16 cut steps holding 200
// operations in under 3 s): every step created, filled, validated, saved,
// generated, exported and closed, each write awaited on its replica.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/cam/quorvane/gateway.h"

namespace {

using kolvo::cam_client::testing::CamStandIn;
namespace ks = kolvo::server;

// One cut step of `parts` rectangular parts, each with its outline.
std::string step_svg(int parts) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200mm" height="600mm" viewBox="0 0 1200 600">)";
  for (int n = 0; n < parts; ++n) {
    const int x = 10 + (n % 10) * 110;
    const int y = 10 + (n / 10) * 110;
    svg += R"(<path class="cut contour_outside part-p)" + std::to_string(n) + R"(" id="p)" + std::to_string(n) +
           R"(-outline" d="M )" + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + 100) + " " +
           std::to_string(y) + " L " + std::to_string(x + 100) + " " + std::to_string(y + 100) + " L " +
           std::to_string(x) + " " + std::to_string(y + 100) + R"( Z"/>)";
  }
  return svg + "</svg>";
}

void BM_SendJob16Steps200Operations(benchmark::State& state) {
  auto started = CamStandIn::start();
  if (!started) {
    state.SkipWithError(started.error().message.c_str());
    return;
  }
  std::unique_ptr<CamStandIn> cam = std::move(*started);
  const std::string folder = (std::filesystem::temp_directory_path() / "kolvo-send-job-bench").string();
  ks::SendSettings settings;
  settings.cut_tool_preset_id = "tp1";
  settings.cut_depth = 6;
  for (int n = 0; n < 16; ++n) {
    ks::PanelStep step;
    step.name = "panel-" + std::to_string(n) + "-cut";
    step.stem = folder + "/panel-" + std::to_string(n) + "/cut";
    step.svg = step_svg(n < 8 ? 13 : 12);  // 8 × 13 + 8 × 12 = 200 outlines
    step.step = ks::StepKind::Cut;
    settings.steps.push_back(std::move(step));
  }
  const ks::QuorvaneGateway gateway(cam->url());
  for (auto _ : state) {
    auto sent = gateway.send_job(settings, {});
    if (!sent || sent->size() != 16) {
      state.SkipWithError(sent ? "not every step was sent" : sent.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(sent);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SendJob16Steps200Operations)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

