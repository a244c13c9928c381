// Opening a legacy YAML design of 100,000 values, about the most a text may
// hold: 1,000 items of 20 scalar parameters and a list of 80 numbers each.
// The open parses the text, imports it into a fresh database (the lists'
// elements written in batches) and reads that back.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "design/store/open_design.h"
#include "design/yaml/yaml_design.h"

namespace {

using namespace kolvo;
using namespace kolvo::design;

std::string yaml_text() {
  std::string text = "items:\n";
  for (int i = 0; i < 1000; ++i) {
    text += "- product: tray\n  params:\n";
    for (int p = 0; p < 20; ++p) text += "    P" + std::to_string(p) + ": " + std::to_string(i * 20 + p) + ".5\n";
    text += "    L: [";
    for (int k = 0; k < 80; ++k) text += (k ? ", " : "") + std::to_string(k);
    text += "]\n";
  }
  return text;
}

void BM_OpenYamlDesign(benchmark::State& state) {
  yaml::install_yaml_design_reader();
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-yaml-bench-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp";
  const std::string path = folder + "/design.yaml";
  std::ofstream(path) << yaml_text();
  const Catalog catalog;
  for (auto _ : state) {
    store::RepairReport notes;
    auto design = store::open_design_file(path, catalog, notes);
    if (!design) state.SkipWithError(design.error().message.c_str());
    benchmark::DoNotOptimize(design);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenYamlDesign)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
