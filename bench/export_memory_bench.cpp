// What each stage of a folder export holds at its peak, at 1, 2 and 4 times
// the items: a new process of the probe program per measurement (a peak is
// the process's high-water mark), pinned to four of the benchmark's
// processors, on the families bench/export_families.py writes from the
// example (desk signs with long texts, vented racks and lanterns on router
// stock, the example's products and the vented ones together, one-part tags,
// the large rack items of rack-large). Each stage's files are dropped as they
// come, so a peak is what the stage itself holds. Goal: a stage's peak
// follows the largest item's own work, not the items: flat across the
// scales, and the whole export of 400 signs or 40 vented items under 512 MB.
// Counters: the peak above the resident size before the stage (MiB), the
// peak itself, and the stage's files and megabytes; the "open" stage is the
// open alone (its peak the load's and the nest's, from the process's start).
//
// Argument: the scale (1, 2, 4). Iterations: 1 (a measurement is a process).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

// The families' designs, written once per run of the benchmark.
const std::string& families(std::string& error) {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-families-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::string();
    const kolvo::test_support::CommandRun run = kolvo::test_support::run_program(
        {"python3", KOLVO_EXPORT_FAMILIES, KOLVO_EXAMPLE_DESIGN, pattern, "1", "2", "4"});
    return run.status == 0 ? pattern : std::string();
  }();
  if (folder.empty()) error = "bench/export_families.py failed";
  return folder;
}

// The first four processors the benchmark may run on, as taskset lists them.
std::string four_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return {};
  std::string list;
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 4; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (taken++ == 0 ? "" : ",") + std::to_string(cpu);
  }
  return list;
}

struct StagePeak {
  double before_kib = 0;
  double peak_kib = 0;
  double files = 0;
  double bytes = 0;
};

std::optional<StagePeak> run_probe(const std::string& design, const std::string& stage, std::string& error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-stage-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "no temporary folder";
    return std::nullopt;
  }
  std::vector<std::string> argv = {"env", "HOME=" + pattern, "KOLVO_LOG=", "KOLVO_LIBRARY=", "KOLVO_CONFIG=",
                                   KOLVO_STAGE_PROBE, design, pattern, stage};
  if (const std::string cpus = four_processors(); !cpus.empty()) argv.insert(argv.begin(), {"taskset", "-c", cpus});
  const kolvo::test_support::CommandRun run =
      kolvo::test_support::run_program(argv, kolvo::test_support::ErrorOutput::captured);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (run.status != 0) {
    error = "the probe failed: " + run.output;
    return std::nullopt;
  }
  StagePeak peak;
  std::istringstream read(run.output);
  if (!(read >> peak.before_kib >> peak.peak_kib >> peak.files >> peak.bytes)) {
    error = "the probe printed: " + run.output;
    return std::nullopt;
  }
  return peak;
}

// `family` names the designs "{family}-{base × scale}.kolvo".
void BM_ExportStagePeak(benchmark::State& state, const char* family, int base, const char* stage) {
  std::string error;
  const std::string& folder = families(error);
  if (folder.empty()) return state.SkipWithError(error.c_str());
  const std::string design = folder + "/" + family + "-" + std::to_string(base * state.range(0)) + ".kolvo";
  std::optional<StagePeak> peak;
  for (auto _ : state) {
    peak = run_probe(design, stage, error);
    if (!peak) return state.SkipWithError(error.c_str());
  }
  state.counters["above_start_mib"] = (peak->peak_kib - peak->before_kib) / 1024;
  state.counters["peak_mib"] = peak->peak_kib / 1024;
  state.counters["files"] = peak->files;
  state.counters["mb"] = peak->bytes / 1e6;
}

#define KOLVO_STAGES(family, base)                                                                       \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_open, #family, base, "open")->DenseRange(1, 2)->Arg(4)->Iterations(1);     \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_sheets, #family, base, "sheets")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_texts, #family, base, "texts")->DenseRange(1, 2)->Arg(4)->Iterations(1);   \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_guides, #family, base, "guides")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_models, #family, base, "models")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_printed, #family, base, "printed")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_install, #family, base, "install")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_export, #family, base, "export")->DenseRange(1, 2)->Arg(4)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_ExportStagePeak, family##_export3d, #family, base, "export3d")->DenseRange(1, 2)->Arg(4)->Iterations(1)

KOLVO_STAGES(signs, 100);
KOLVO_STAGES(vented, 10);
KOLVO_STAGES(catalog, 1);
KOLVO_STAGES(tags, 500);
KOLVO_STAGES(racks, 14);

}  // namespace

BENCHMARK_MAIN();
