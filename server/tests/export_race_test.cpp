// One job folder follows from one design: an edit landing between any two
// steps of an export (run there by the export's step hook, not by a sleep)
// leaves the folder byte for byte the one the design made before the edit,
// whichever way the export is asked for (the window's POST /export-job, the
// command line's POST /export/files); the edit is the next export's. Both
// ways write the same folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/designs/edits/item_admission.h"
#include "server/events/tests/silent_events.h"
#include "server/export/panels/export_snapshot.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/folder_tree.h"
#include "tests/support/scoped_override.h"

namespace kolvo::server {
namespace export_race_test {

using json = nlohmann::ordered_json;
using test_support::FolderTree;
using test_support::folder_tree;
using testing::HttpAnswer;
using testing::HttpCall;

// The files that differ between two trees, or are in one only.
std::vector<std::string> differing(const FolderTree& a, const FolderTree& b) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end() || other->second != bytes) out.push_back(name);
  }
  for (const auto& [name, bytes] : b)
    if (!a.contains(name)) out.push_back(name + " (only in the second)");
  return out;
}

enum class Way { Window, Files };
enum class Edit { AddItem, BoardWidth };

class ExportRace : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    SectionReaders readers;
    readers.machine = [] { return Result<mark::Settings>(mark::Settings()); };
    readers.maker = [] { return Result<mark::Settings>(mark::Settings()); };
    parts_->registry = std::make_shared<DesignRegistry>(std::make_shared<testing::SilentEvents>(), readers);
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  void add(const std::string& product, std::optional<std::string> stock = std::nullopt) {
    design::JobItem item;
    item.stock = std::move(stock);
    item.product = parts_->catalog.catalog->find_product(product);
    ASSERT_NE(item.product, nullptr) << product;
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    ASSERT_TRUE(added) << added.error().text();
  }

  HttpAnswer post(const std::string& path, const std::string& body, std::string method = "POST") {
    Result<HttpAnswer> answer = testing::http_call(HttpCall{.method = std::move(method),
                                                            .url = server_->url(path),
                                                            .headers = {"Content-Type: application/json"},
                                                            .body = body,
                                                            .timeout = std::chrono::milliseconds(600000)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }

  // The export into a fresh folder, asked for as the window's Export button
  // asks (no programs) or as the command line does; its tree.
  FolderTree export_by(Way way, bool models = false) {
    const std::string folder = out_.path() + "/" + std::to_string(++exports_);
    const HttpAnswer answer =
        way == Way::Window
            ? post("/designs/" + id_ + "/export-job",
                   json{{"folder", folder}, {"gcode", false}, {"models", models}, {"printed", true}, {"guides", true}}
                       .dump())
            : post("/designs/" + id_ + "/export/files", json{{"dir", folder}, {"include_step", models}}.dump());
    EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 600);
    return folder_tree(folder);
  }

  void edit(Edit kind) {
    if (kind == Edit::AddItem) {
      ASSERT_NO_FATAL_FAILURE(add("tag"));
      return;
    }
    width_ = width_ == 600 ? 500 : 600;
    const HttpAnswer patched = post("/designs/" + id_ + "/stock",
                                    json{{"patch", {{"SHEET_W", width_}}}}.dump(), "PATCH");
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
  }

  testing::TempFolder out_;
  int exports_ = 0;
  int width_ = 600;
};

// For every step of both ways and both edits: the folder of an export whose
// design is edited at that step is the folder of the design before the edit,
// and the next export shows the edit.
TEST_F(ExportRace, AnEditDuringAnExportIsTheNextExports) {
  ASSERT_NO_FATAL_FAILURE(add("tray"));
  ASSERT_NO_FATAL_FAILURE(add("tag"));
  const HttpAnswer narrow = post("/designs/" + id_ + "/stock", json{{"patch", {{"SHEET_W", 600}}}}.dump(), "PATCH");
  ASSERT_EQ(narrow.status, 200) << narrow.body.substr(0, 400);

  const std::vector<std::pair<Way, std::vector<std::string>>> ways = {
      {Way::Window, {"frozen", "sheets", "warnings", "installation", "cam", "printed", "guides", "texts"}},
      {Way::Files, {"warnings", "frozen", "sheets", "printed", "guides"}}};
  for (const auto& [way, steps] : ways) {
    FolderTree before = export_by(way);
    for (const Edit kind : {Edit::AddItem, Edit::BoardWidth}) {
      for (const std::string& step : steps) {
        SCOPED_TRACE((way == Way::Window ? "export-job, " : "export/files, ") +
                     std::string(kind == Edit::AddItem ? "an item added" : "the board's width changed") +
                     " at step " + step);
        ASSERT_FALSE(before.empty());
        std::mutex lock;
        bool edited = false;
        test_support::ScopedOverride<ExportStepHook> hook(set_export_step_hook,
                                                          [&, step = step, kind = kind](std::string_view at) {
                                                            std::lock_guard guard(lock);
                                                            if (edited || at != step) return;
                                                            edited = true;
                                                            edit(kind);
                                                          });
        const FolderTree raced = export_by(way);
        {
          std::lock_guard guard(lock);
          ASSERT_TRUE(edited) << "the export never reached step " << step;
        }
        EXPECT_EQ(differing(before, raced), std::vector<std::string>{});
        hook.change({});
        FolderTree after = export_by(way);
        EXPECT_NE(differing(before, after), std::vector<std::string>{}) << "the edit did not reach the next export";
        before = std::move(after);
      }
    }
  }
}

// The window's Export button and the command line's route write one folder:
// every file, the README's item lines, its warnings and the manifest's order
// included. (A laser-only second stock's drawer has pockets its warnings
// name.)
TEST_F(ExportRace, TheWindowAndTheCommandLineWriteOneFolder) {
  const HttpAnswer stock =
      post("/designs/" + id_ + "/stocks", R"({"name":"Acrylic","params":{"T":3,"MACHINING":"laser"}})");
  ASSERT_EQ(stock.status, 201) << stock.body;
  ASSERT_NO_FATAL_FAILURE(add("tray"));
  ASSERT_NO_FATAL_FAILURE(add("tag"));
  ASSERT_NO_FATAL_FAILURE(add("stackable_bin"));
  ASSERT_NO_FATAL_FAILURE(add("drawer", "stock-2"));
  const FolderTree window = export_by(Way::Window, true);
  const FolderTree files = export_by(Way::Files, true);
  ASSERT_GT(window.size(), 5u);
  ASSERT_NE(window.at("README.txt").find("pockets, which a laser cannot clear"), std::string::npos)
      << window.at("README.txt");
  EXPECT_EQ(differing(window, files), std::vector<std::string>{});
}

}  // namespace export_race_test
}  // namespace kolvo::server
