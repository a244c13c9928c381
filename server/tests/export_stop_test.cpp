// The server's stop while a job-files export of large rack items builds its
// guides: the export ends at once (no panel solid starts after the stop but
// those already in hand, one a thread at most), answers 503 server_stopping
// (the stop ended it, the design is still there for the next server), and
// the folder keeps the previous export it held, every file as it was. How
// soon the stop ends is the export-stop benchmark's, not this test's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "assembly/solids/panel_solid.h"
#include "base/parallel_map.h"
#include "server/designs/edits/item_admission.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_override.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace export_stop_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing::HttpAnswer;

// Every file under the folder with its bytes.
std::map<std::string, std::string> tree_of(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().string()] = test_support::read_whole_file(entry.path().string()).value_or("");
  }
  return files;
}

class ExportStop : public testing::RouteFixture, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(serve_quiet_design("/lib/library.toml")); }

  void add(const std::string& product, mark_base::Settings::Map params = {}) {
    design::JobItem item;
    item.product = parts_->catalog.catalog->find_product(product);
    ASSERT_NE(item.product, nullptr) << product;
    item.params = mark_base::Settings(std::move(params));
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    ASSERT_TRUE(added) << added.error().text();
  }

  HttpAnswer export_into(const std::string& dir) {
    return call("POST", "/designs/" + id_ + "/export/files", json{{"dir", dir}, {"include_step", true}}.dump());
  }

  testing::TempFolder out_;
};

// Stopped as the export's guides begin their first solid, and later, some
// solids into them.
TEST_P(ExportStop, TheStopEndsTheGuidesAndTheFolderKeepsItsPreviousExport) {
  // Two threads of parallel work: the bound on solids begun after the stop
  // is then two, far below what the guides would build without it.
  test_support::ScopedOverride processors(set_processor_count_override, 2u);
  const std::string folder = out_.path() + "/tree";
  ASSERT_NO_FATAL_FAILURE(add("tag"));
  const HttpAnswer first = export_into(folder);
  ASSERT_EQ(first.status, 200) << first.body;
  const std::map<std::string, std::string> previous = tree_of(folder);
  ASSERT_FALSE(previous.empty());

  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/stock", R"({"patch": {"T": 6, "SHEET_W": 2440, "SHEET_L": 1220}})")
                .status,
            200);
  ASSERT_NO_FATAL_FAILURE(add("rack_mini_10", {{"U", 16.0}, {"DEPTH", 600.0}, {"REAR_RAILS", "yes"}}));
  ASSERT_NO_FATAL_FAILURE(add("rack_shelf", {{"U", 4.0}, {"DEPTH", 600.0}, {"SUPPORTS", 3.0}, {"VENT_TOP", "yes"}}));
  ASSERT_NO_FATAL_FAILURE(add("rack_drawer", {{"U", 4.0}, {"DEPTH", 400.0}}));
  ASSERT_NO_FATAL_FAILURE(add("rack_cable_manager", {{"U", 4.0}}));

  const std::uint64_t before = assembly::panel_solid_builds();
  auto answer = std::async(std::launch::async, [&] { return export_into(folder); });
  // The export's solids are its guides' (the models come after them).
  const auto hang_guard = std::chrono::steady_clock::now() + 600s;
  while (assembly::panel_solid_builds() - before < GetParam() && std::chrono::steady_clock::now() < hang_guard &&
         answer.wait_for(1ms) != std::future_status::ready) {
  }
  ASSERT_NE(answer.wait_for(0ms), std::future_status::ready) << "the export ended before its guides' solids";
  // The program's stop: the design work cancelled and joined, then the
  // serving stopped.
  const std::uint64_t at_stop = assembly::panel_solid_builds();
  parts_->registry->nest_threads()->close();
  const std::uint64_t after = assembly::panel_solid_builds();
  testing::expect_error(answer.get(), 503, "server_stopping", "the server is stopping");
  ASSERT_TRUE(server_->stop());
  EXPECT_LE(after - at_stop, 2u) << "solids went on being built after the stop";
  EXPECT_EQ(tree_of(folder), previous) << "the stop changed the previous export";
}

INSTANTIATE_TEST_SUITE_P(AtSolids, ExportStop, ::testing::Values(1u, 6u));

}  // namespace export_stop_test
}  // namespace kolvo::server
