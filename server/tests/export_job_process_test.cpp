// The job export in the real program: `kolvo --server --port 0` with a
// design of catalog items and a previous export in the folder, killed with
// SIGKILL at several moments of a new export (once the previous export is
// set aside, while the manifest grows, near the end), then started again.
// A half export says so in its manifest until every file is there. A foreign
// file added then is refused, and the folder apart from it holds the
// previous export or the finished one, never a mix; without it a second
// export equals a clean one, with no `.kolvo-` name left but the manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/export/folder/export_folder.h"
#include "server/tests/program_process.h"
#include "server/tests/test_server.h"
#include "tests/support/folder_tree.h"

namespace kolvo::server {
namespace export_job_process_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

using test_support::file_text;
using test_support::read_whole_file;

using Tree = test_support::FolderTree;
using test_support::folder_tree;

// The program as these tests run it, with no CAM application answering
// (the exports ask for no G-code).
struct Program : testing::ProgramProcess {
  explicit Program(const std::string& home)
      : ProgramProcess(KOLVO_PROGRAM, home, {{"KOLVO_QUORVANE_URL", "http://127.0.0.1:9"}}) {}
};

testing::HttpAnswer call(std::uint16_t port, const std::string& method, const std::string& path,
                         std::optional<std::string> body, std::chrono::milliseconds timeout = 600000ms) {
  return testing::call_program(port, method, path, std::move(body), timeout);
}

std::string open_design(std::uint16_t port) { return testing::open_design_of(port, {"tray", "tag", "coaster"}); }

// The previous export leaves the models out, so every new file shows.
std::string previous_request(const std::string& folder) {
  return json{{"folder", folder}, {"gcode", false}, {"models", false}}.dump();
}
std::string new_request(const std::string& folder) { return json{{"folder", folder}, {"gcode", false}}.dump(); }

// Boards enough that the export still runs 2 s in.
constexpr int kBoards = 2000;

// Zero before the export has begun its manifest.
std::size_t manifest_lines(const std::string& folder) {
  const std::string text = read_whole_file(folder + "/.kolvo-export").value_or("");
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ExportJobProcess, AKilledExportLeavesOneExportWhole) {
  testing::TempFolder home;
  const std::string folder = home.path() + "/job";
  const std::string saved = home.path() + "/previous";
  const std::string clean = home.path() + "/clean";
  Tree previous;
  Tree finished;
  {
    Program program(home.path());
    const std::uint16_t port = program.port();
    ASSERT_NE(port, 0) << read_whole_file(home.path() + "/server.err").value_or("");
    const std::string id = open_design(port);
    const testing::HttpAnswer first = call(port, "POST", "/designs/" + id + "/export-job", previous_request(saved));
    ASSERT_EQ(first.status, 200) << first.body;
    previous = folder_tree(saved);
    const testing::HttpAnswer whole = call(port, "POST", "/designs/" + id + "/export-job", new_request(clean));
    ASSERT_EQ(whole.status, 200) << whole.body;
    finished = folder_tree(clean);
    ASSERT_NE(previous, finished);
  }
  const std::size_t full = manifest_lines(clean);

  struct Moment {
    const char* name;
    std::function<bool()> reached;
  };
  const Moment moments[] = {
      {"once the previous export is set aside", [&] { return fs::exists(folder + "/.kolvo-previous"); }},
      {"as the manifest grows",
       [&] { return fs::exists(folder + "/.kolvo-previous") && manifest_lines(folder) >= full / 3; }},
      {"near the end", [&] { return fs::exists(folder + "/.kolvo-previous") && manifest_lines(folder) + 2 >= full; }},
  };
  int mixed_chances = 0;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(std::string("killed ") + moment.name);
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    {
      Program program(home.path());
      const std::uint16_t port = program.port();
      ASSERT_NE(port, 0);
      const std::string id = open_design(port);
      std::atomic<bool> answered{false};
      std::thread request([&] {
        (void)call(port, "POST", "/designs/" + id + "/export-job", new_request(folder));
        answered = true;
      });
      // An export that ends between two looks has passed the moment: the
      // wait ends with it rather than at the time limit.
      const auto until = std::chrono::steady_clock::now() + 300s;
      while (std::chrono::steady_clock::now() < until && !answered && !moment.reached())
        std::this_thread::sleep_for(100us);
      program.kill();
      request.join();
    }
    if (fs::exists(folder + "/.kolvo-previous")) ++mixed_chances;
    // What a person finds before any program repairs the folder: the
    // manifest says the export did not finish, or every file it lists is
    // there (the previous export whole, or the new one).
    {
      Tree seen;
      for (const auto& [path, bytes] : folder_tree(folder))
        if (!path.starts_with(".kolvo-previous") && !path.starts_with(".kolvo-discard")) seen.emplace(path, bytes);
      const auto manifest = seen.find(".kolvo-export");
      if (manifest != seen.end() && !manifest->second.starts_with(std::string(kUnfinishedLine) + "\n")) {
        EXPECT_TRUE(seen == previous || seen == finished) << "a half export that reads as whole";
      }
    }

    Program program(home.path());
    const std::uint16_t port = program.port();
    ASSERT_NE(port, 0);
    const std::string id = open_design(port);
    // A foreign file: refused, and the rest is one export whole.
    std::ofstream(folder + "/notes.txt") << "mine";
    const testing::HttpAnswer refused = call(port, "POST", "/designs/" + id + "/export-job", new_request(folder));
    EXPECT_EQ(refused.status, 422) << refused.body;
    EXPECT_EQ(json::parse(refused.body, nullptr, false).value("code", ""), "folder_not_empty") << refused.body;
    fs::remove(folder + "/notes.txt");
    const Tree now = folder_tree(folder);
    EXPECT_TRUE(now == previous || now == finished) << "a mix: " << now.size() << " entries";
    // Without it: a clean export, nothing of ours left but the manifest.
    const testing::HttpAnswer again = call(port, "POST", "/designs/" + id + "/export-job", new_request(folder));
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(folder_tree(folder), finished);
  }
  EXPECT_GT(mixed_chances, 0) << "no kill landed while the export was being written";
}

// A stop asked for while a long export runs (SIGTERM, as a service manager
// sends it) cancels the export through its work's token: the program exits
// of itself and the folder holds the previous export again (an export left
// to run on would have replaced it, or held the exit past the wait).
TEST(ExportJobProcess, ATerminatedExportPutsThePreviousOneBackInTime) {
  testing::TempFolder home;
  const std::string folder = home.path() + "/job";
  Program program(home.path());
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0) << read_whole_file(home.path() + "/server.err").value_or("");
  const testing::HttpAnswer created = call(port, "POST", "/designs", std::nullopt);
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string design = "/designs/" + json::parse(created.body)["id"].get<std::string>();
  const testing::HttpAnswer added = call(port, "POST", design + "/items", R"({"product": "tag"})");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string item = json::parse(added.body)["items"][0]["id"];
  ASSERT_EQ(call(port, "POST", design + "/export-job", previous_request(folder)).status, 200);
  const Tree previous = folder_tree(folder);

  // One tag to a board, kBoards boards, nested before the export starts.
  ASSERT_EQ(call(port, "PATCH", design + "/stock", R"({"patch": {"SHEET_W": 100, "SHEET_L": 140}})").status, 200);
  const testing::HttpAnswer many =
      call(port, "PATCH", design + "/items/" + item, json{{"quantity", kBoards}}.dump());
  ASSERT_EQ(many.status, 200) << many.body;
  const testing::HttpAnswer layout = call(port, "GET", design + "/layout", std::nullopt);
  ASSERT_EQ(layout.status, 200);
  ASSERT_EQ(json::parse(layout.body)["boards"].size(), static_cast<std::size_t>(kBoards));
  std::thread request([&] { (void)call(port, "POST", design + "/export-job", new_request(folder), 120000ms); });
  std::this_thread::sleep_for(2s);
  const std::optional<int> status = program.terminate(60s);
  request.join();
  ASSERT_TRUE(status.has_value()) << "still running a minute after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(folder_tree(folder), previous);
  EXPECT_FALSE(fs::exists(folder + "/.kolvo-previous"));
}

}  // namespace export_job_process_test
}  // namespace kolvo::server
