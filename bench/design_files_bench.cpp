// Saving and loading a design of 20 items with the real catalog: the save
// (the record copied in one hold, the file written and committed) and the
// load to its answer (the file read, checked and repaired, the private
// session built in one hold, rebuilt once, swapped in, and the design
// answered). Goals: a save under 50 ms, a load under 200 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
      Result<design::JobItem> item = design::JobItem::create(tray, design::default_settings((*schema)->entries), 1);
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

}  // namespace
