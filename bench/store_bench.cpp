// Saving and opening a 500-item design, and opening one of 10,000 items: 20
// parameters an item, two decals sharing one SVG and a mount each. The save is one pass over the design, one
// backup into the temporary file and one rename; the open copies the file
// into memory, checks it, finds nothing to migrate and reads it back.
// Goals: the 10,000-item open under 1 s; each crafted file's open under 2 s.
// Measured (Release) on the shared 15-core machine under a load of 11 to 27:
// a save 137 to 303 ms; a 500-item open 30 to 42 ms; the 10,000-item open (a
// 20 MB file) 460 to 660 ms CPU (3.1 s before the rows were read table by
// table), its wall time up to 1.7 s when the machine was most loaded; the
// crafted files 0.4 to 130 ms each. The file's quick check without its CHECK
// constraints takes 0.10 s in the sqlite3 shell, with them 0.61 s.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"

namespace {

using namespace kolvo;
using namespace kolvo::design;

const std::string SVG =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'><path d='M10 10h80v80h-80z'/>"
    "<circle cx='50' cy='50' r='20'/></svg>";

document::Design large_design(int items = 500) {
  document::Design design;
  design.stock.id = "stock-1";
  design.stock.params = {{"T", 6.0}, {"SHEET_W", 600.0}, {"SHEET_H", 400.0}};
  for (int i = 0; i < items; ++i) {
    document::CutListItem item;
    item.product = "tray";
    for (int p = 0; p < 20; ++p) {
      std::string key = "P" + std::to_string(p);
      if (p % 4 == 0) item.params.insert_or_assign(key, "text " + std::to_string(i));
      else if (p % 4 == 1) item.params.insert_or_assign(key, document::ParamValue::List{1.0, 2.5, 4.0});
      else item.params.insert_or_assign(key, double(i * 20 + p) + 0.25);
    }
    item.order = "order " + std::to_string(i % 10);
    item.decals.push_back(document::Decal::create("lid", "svg", SVG, 10, 20, 30, 30, 0, "art"));
    item.decals.push_back(document::Decal::create("base", "svg", SVG, 40, 20, 30, 30, 1, "art"));
    item.mounts.push_back(document::Mount{"back", 20, 20, 4, 0, 0, {}});
    design.items.push_back(std::move(item));
  }
  return design;
}

std::string scratch_file() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-store-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp");
  }();
  return folder + "/bench.kolvo";
}

void BM_SaveDesign(benchmark::State& state) {
  const document::Design design = large_design();
  const Catalog catalog;
  const std::string path = scratch_file();
  for (auto _ : state) {
    Status saved = store::write_design_file(path, design, catalog);
    if (!saved) state.SkipWithError(saved.error().message.c_str());
  }
}
BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond);

void BM_OpenDesign(benchmark::State& state) {
  const Catalog catalog;
  const std::string path = scratch_file();
  Status saved = store::write_design_file(path, large_design(), catalog);
  if (!saved) state.SkipWithError(saved.error().message.c_str());
  for (auto _ : state) {
    store::RepairReport notes;
    auto design = store::open_design_file(path, catalog, notes);
    if (!design) state.SkipWithError(design.error().message.c_str());
    benchmark::DoNotOptimize(design);
  }
}
BENCHMARK(BM_OpenDesign)->Unit(benchmark::kMillisecond);

// The largest design an open takes: 10,000 items (200,000 parameter values,
// 20,000 decals sharing one embedded file).
void BM_OpenLargestDesign(benchmark::State& state) {
  const Catalog catalog;
  const std::string path = scratch_file() + ".largest";
  Status saved = store::write_design_file(path, large_design(10000), catalog);
  if (!saved) state.SkipWithError(saved.error().message.c_str());
  for (auto _ : state) {
    store::RepairReport notes;
    auto design = store::open_design_file(path, catalog, notes);
    if (!design) state.SkipWithError(design.error().message.c_str());
    benchmark::DoNotOptimize(design);
  }
}
BENCHMARK(BM_OpenLargestDesign)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each crafted file of the hostile-file tests (made with the sqlite3 tool
// from a small saved design) fails its open within 2 s; the tests hold them
// only to a generous bound, as a guard against hangs under the sanitizers.
void BM_OpenCraftedFile(benchmark::State& state, const store::crafted::CraftedCase& crafted) {
  const Catalog catalog;
  const std::string path = scratch_file() + "." + crafted.name;
  Status saved = store::crafted::save_small_design(path, crafted.params);
  if (!saved) return state.SkipWithError(saved.error().message.c_str());
  const std::string refused = store::crafted::run_sqlite3(path, crafted.sql);
  if (!refused.empty()) return state.SkipWithError(refused.c_str());
  for (auto _ : state) {
    store::RepairReport notes;
    auto design = store::open_design_file(path, catalog, notes);
    if (design) return state.SkipWithError("a crafted file opened");
    if (!design.error().message.ends_with(crafted.message)) {
      return state.SkipWithError(design.error().message.c_str());
    }
  }
}

const bool crafted_registered = [] {
  for (const store::crafted::CraftedCase& crafted : store::crafted::crafted_cases()) {
    benchmark::RegisterBenchmark((std::string("BM_OpenCraftedFile/") + crafted.name).c_str(), BM_OpenCraftedFile,
                                 crafted)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
