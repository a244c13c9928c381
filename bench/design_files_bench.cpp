// Saving and loading a design of 20 items with the real catalog: the save
// (the record copied in one hold, the file written and committed) and the
// load to its answer (the file read, checked and repaired, the private
// session built in one hold, rebuilt once, swapped in, and the design
// answered). Goals: a save under 50 ms, a load under 200 ms. And the load of
// 100, 1000 and 10000 plain plates, whose time per item should not grow with
// their count (goal: 1000 in under 2 s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "design/store/save_design.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/files_work.h"
#include "server/designs/sessions/sessions.h"
#include "server/state/server_state.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

struct TempFolder {
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// The server's parts and an open design of 20 trays.
struct Fixture {
  TempFolder folder;
  std::unique_ptr<ServerParts> parts;
  std::shared_ptr<DesignSession> session;
  std::string error;

  Fixture() {
    Result<ServerParts> built = build_server_parts(
        ConfigPaths{folder.path + "/library.toml", folder.path + "/kolvo.toml"},
        PackChoice{folder.path + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
    if (!built) {
      error = built.error().message;
      return;
    }
    parts = std::make_unique<ServerParts>(std::move(*built));
    Result<std::shared_ptr<DesignSession>, ApiError> opened = open_design_session(*parts->registry, {});
    if (!opened) {
      error = opened.error().message;
      return;
    }
    session = *opened;
    replace_current_design(*parts->registry, session);
    std::shared_ptr<const product::Product> tray = parts->catalog.catalog->find_product("tray");
    if (tray == nullptr) {
      error = "the catalog has no tray";
      return;
    }
    auto schema = tray->item_settings_schema();
    if (!schema) {
      error = schema.error().message;
      return;
    }
    for (int at = 0; at < 20; ++at) {
      Result<design::JobItem> item = design::JobItem::create(tray, document::default_settings((*schema)->entries), 1);
      if (!item) {
        error = item.error().message;
        return;
      }
      if (EditResult<std::string> added = add_item_and_rebuild(session, std::move(*item)); !added) {
        error = added.error().text();
        return;
      }
    }
  }
};

void BM_SaveTwentyItems(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.error.empty()) {
    state.SkipWithError(fixture.error.c_str());
    return;
  }
  const std::string path = fixture.folder.path + "/twenty.kolvo";
  for (auto _ : state) {
    Result<void, ApiError> saved = write_design_file(path, *fixture.parts->catalog.catalog, fixture.session);
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_SaveTwentyItems)->Unit(benchmark::kMillisecond);

void BM_LoadTwentyItemsToTheAnswer(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.error.empty()) {
    state.SkipWithError(fixture.error.c_str());
    return;
  }
  const std::string path = fixture.folder.path + "/twenty.kolvo";
  if (Result<void, ApiError> saved = write_design_file(path, *fixture.parts->catalog.catalog, fixture.session); !saved) {
    state.SkipWithError(saved.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    Result<std::shared_ptr<DesignSession>, ApiError> loaded =
        open_session_from_file(*fixture.parts->registry, path, *fixture.parts->catalog.catalog);
    if (!loaded) {
      state.SkipWithError(loaded.error().message.c_str());
      break;
    }
    service::Response answer = design_response(**loaded, false, 201);
    benchmark::DoNotOptimize(answer.body);
  }
}
BENCHMARK(BM_LoadTwentyItemsToTheAnswer)->Unit(benchmark::kMillisecond);

// A design of `count` plain plates, saved by the store: made from one plate
// added to the open design, so the fixture costs one item's build.
std::string save_plates(Fixture& fixture, int count) {
  std::shared_ptr<const product::Product> plate = fixture.parts->catalog.catalog->find_product("plate");
  if (plate == nullptr) return "";
  auto schema = plate->item_settings_schema();
  if (!schema) return "";
  Result<std::shared_ptr<DesignSession>, ApiError> opened = open_design_session(*fixture.parts->registry, {});
  if (!opened) return "";
  Result<design::JobItem> item = design::JobItem::create(plate, document::default_settings((*schema)->entries), 1);
  if (!item || !add_item_and_rebuild(*opened, std::move(*item))) return "";
  EditResult<DesignFileCopy> copy = copy_design_file(**opened);
  if (!copy) return "";
  design::SessionDesign record = std::move(copy->record);
  record.items.resize(static_cast<std::size_t>(count), record.items.at(0));
  const std::string path = fixture.folder.path + "/plates-" + std::to_string(count) + ".kolvo";
  if (!design::store::save_design_file(path, record, *fixture.parts->catalog.catalog)) return "";
  return path;
}

void BM_LoadPlainPlates(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.error.empty()) {
    state.SkipWithError(fixture.error.c_str());
    return;
  }
  const std::string path = save_plates(fixture, static_cast<int>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("the plates could not be saved");
    return;
  }
  for (auto _ : state) {
    Result<std::shared_ptr<DesignSession>, ApiError> loaded =
        open_session_from_file(*fixture.parts->registry, path, *fixture.parts->catalog.catalog);
    if (!loaded) {
      state.SkipWithError(loaded.error().message.c_str());
      break;
    }
    service::Response answer = design_response(**loaded, false, 201);
    benchmark::DoNotOptimize(answer.body);
  }
  state.SetComplexityN(state.range(0));
  state.counters["s_per_item"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadPlainPlates)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
