// The example design opened by a new process each repetition (the probe
// program, hosting the server as the program does, with an empty per-user
// folder): from the load to its sizing answered, the first nest landed, on
// the first open in the process (goal: under 0.8 s) and on a later open of
// the same file in the same process (goal: under 0.5 s). Counters: the load
// request alone and the median and worst of each.
//
// The large designs (bench/large_designs.py writes them from the example):
// 1,000 and 2,000 plates with a text each (goal: 1,000 under 0.5 s), the
// example's items 500 times over (10,000 items: goals under 512 MB resident,
// under 4 s and under 6 s of processor time on four processors, its nest
// refused in a sentence past the pieces one nest may hold), one plate with
// 1,000 texts of 150 characters (goal: under 0.5 s) and one with 1,000 QR
// codes of 2,900 bytes (goal: under 2 s on four processors); and beside them
// designs nobody tuned to: 300 QR codes at level H, 1,000 Data Matrix codes
// and 1,000 short QR codes on one plate, 100 large QR codes with 900 smaller
// ones before or after them, 2,000 texts over two plates. Each
// opened once per repetition; counters: the load alone, the processor time of
// the first open (every thread) and the probe's peak resident size. And the
// processor time of an open on several processors against one's.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sched.h>
#include <sys/resource.h>

#include <optional>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

struct ProbeTimes {
  double load_ms = 0;
  double first_ms = 0;
  double later_ms = 0;
  double first_cpu_ms = 0;
};

// Runs the probe in a new process with HOME in a folder of its own, pinned
// to the processors `cpus` lists when given (taskset's list); none when it
// fails.
std::optional<ProbeTimes> run_probe(const std::string& design, std::string& error, bool refused_ok = false,
                                    const std::string& cpus = {}) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-open-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "no temporary folder";
    return std::nullopt;
  }
  // Each path one argument, whatever it holds (a checkout under a folder
  // whose name has a space or a quote).
  std::vector<std::string> argv = {"env", "HOME=" + pattern, "KOLVO_LOG=", "KOLVO_LIBRARY=", "KOLVO_CONFIG=",
                                   KOLVO_OPEN_PROBE, design, pattern};
  if (refused_ok) argv.push_back("refused-ok");
  if (!cpus.empty()) argv.insert(argv.begin(), {"taskset", "-c", cpus});
  const kolvo::test_support::CommandRun run =
      kolvo::test_support::run_program(argv, kolvo::test_support::ErrorOutput::captured);
  const std::string& out = run.output;
  if (run.status == -1) {
    error = "cannot start the probe";
  } else if (run.status != 0) {
    error = "the probe failed: " + out;
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (!error.empty()) return std::nullopt;
  ProbeTimes times;
  std::istringstream read(out);
  if (!(read >> times.load_ms >> times.first_ms >> times.later_ms >> times.first_cpu_ms)) {
    error = "the probe printed: " + out;
    return std::nullopt;
  }
  return times;
}

void put_times(benchmark::State& state, const std::string& name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters[name + "_median_ms"] = ms[ms.size() / 2];
  state.counters[name + "_worst_ms"] = ms.back();
}

// The manual time is the first open's; the later open's are counters.
void BM_WorkshopColdOpen(benchmark::State& state) {
  std::vector<double> load;
  std::vector<double> first;
  std::vector<double> later;
  for (auto _ : state) {
    std::string error;
    const std::optional<ProbeTimes> times = run_probe(KOLVO_EXAMPLE_DESIGN, error);
    if (!times) return state.SkipWithError(error.c_str());
    state.SetIterationTime(times->first_ms / 1000);
    load.push_back(times->load_ms);
    first.push_back(times->first_ms);
    later.push_back(times->later_ms);
  }
  put_times(state, "load", std::move(load));
  put_times(state, "first", std::move(first));
  put_times(state, "later", std::move(later));
}
BENCHMARK(BM_WorkshopColdOpen)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The folder of the large designs, written once per run of the benchmark.
const std::string& large_designs(std::string& error) {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-large-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::string();
    const kolvo::test_support::CommandRun run =
        kolvo::test_support::run_program({"python3", KOLVO_LARGE_DESIGNS, KOLVO_EXAMPLE_DESIGN, pattern});
    return run.status == 0 ? pattern : std::string();
  }();
  if (folder.empty()) error = "bench/large_designs.py failed";
  return folder;
}

// The largest resident size of any probe waited for so far, in MiB.
double children_peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The manual time is the first open's (to its sizing, the first nest landed).
void BM_LargeDesignOpen(benchmark::State& state, const char* name, bool refused_ok = false) {
  std::string error;
  const std::string& folder = large_designs(error);
  if (folder.empty()) return state.SkipWithError(error.c_str());
  std::vector<double> load;
  std::vector<double> cpu;
  for (auto _ : state) {
    const std::optional<ProbeTimes> times = run_probe(folder + "/" + name, error, refused_ok);
    if (!times) return state.SkipWithError(error.c_str());
    state.SetIterationTime(times->first_ms / 1000);
    load.push_back(times->load_ms);
    cpu.push_back(times->first_cpu_ms);
  }
  put_times(state, "load", std::move(load));
  put_times(state, "first_cpu", std::move(cpu));
  state.counters["children_peak_mib"] = children_peak_mib();
}
BENCHMARK_CAPTURE(BM_LargeDesignOpen, plates_1000, "plates-1000.kolvo")
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, plates_2000, "plates-2000.kolvo")
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, texts_1000_on_one_part, "texts-1000.kolvo")
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, qr_1000_on_one_part, "qr-1000.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, qr_300_level_h_on_one_part, "qr-300-h.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, qr_1000_short_on_one_part, "qr-1000-short.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, datamatrix_1000_on_one_part, "datamatrix-1000.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, qr_mix_big_first, "qr-mix-big-first.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, qr_mix_big_last, "qr-mix-big-last.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeDesignOpen, texts_2000_on_two_parts, "texts-2000-two.kolvo")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Last: the peak counter is of every probe so far, and this one is the largest.
// Its 57,000 pieces are past what one nest places: the open ends with the
// nest refused in a sentence.
BENCHMARK_CAPTURE(BM_LargeDesignOpen, items_10000, "items-10000.kolvo", true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The processors the benchmark may run on, in order (its affinity).
std::vector<int> allowed_processors() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// An open's processor time on the first `processors` of the benchmark's own
// processors (the probe pinned there with taskset), beside its time on one:
// workers that wait for work, and threads that wait on one another, cost
// processor time that grows with the processors and not with the work. Goal:
// the ratio under 1.5 on any number of processors. Counters: the median
// processor time on `processors` and on one, and their ratio.
void BM_OpenProcessorTime(benchmark::State& state, const char* name, bool refused_ok) {
  std::string error;
  const std::string folder = name == std::string_view("workshop") ? std::string() : large_designs(error);
  if (name != std::string_view("workshop") && folder.empty()) return state.SkipWithError(error.c_str());
  const std::string design = folder.empty() ? std::string(KOLVO_EXAMPLE_DESIGN) : folder + "/" + name;
  const std::vector<int> cpus = allowed_processors();
  const auto processors = static_cast<std::size_t>(state.range(0));
  if (cpus.size() < processors) return state.SkipWithError("fewer processors than asked for");
  const auto pinned = [&](std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + std::to_string(cpus[i]);
    return list;
  };
  std::vector<double> many;
  std::vector<double> one;
  for (auto _ : state) {
    for (const std::size_t count : {processors, std::size_t{1}}) {
      const std::optional<ProbeTimes> times = run_probe(design, error, refused_ok, pinned(count));
      if (!times) return state.SkipWithError(error.c_str());
      if (count == processors) state.SetIterationTime(times->first_ms / 1000);
      (count == processors ? many : one).push_back(times->first_cpu_ms);
    }
  }
  std::sort(many.begin(), many.end());
  std::sort(one.begin(), one.end());
  state.counters["cpu_ms"] = many[many.size() / 2];
  state.counters["one_processor_cpu_ms"] = one[one.size() / 2];
  state.counters["ratio"] = many[many.size() / 2] / one[one.size() / 2];
}
BENCHMARK_CAPTURE(BM_OpenProcessorTime, texts_1000_on_one_part, "texts-1000.kolvo", false)
    ->Arg(4)->Arg(7)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenProcessorTime, items_10000, "items-10000.kolvo", true)
    ->Arg(4)->Arg(7)->Arg(15)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenProcessorTime, rack_75, "rack-75.kolvo", false)
    ->Arg(4)->Arg(7)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenProcessorTime, workshop, "workshop", false)
    ->Arg(4)->Arg(7)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
