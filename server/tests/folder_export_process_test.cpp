// The job-files export in the real program: `kolvo --server --port 0` with a
// design of catalog items, killed with SIGKILL at spread-out moments while it
// writes the tree into a folder, then started again: a second export of the
// same design into the same folder gives a clean tree (every listed file
// whole and readable, exactly the files on disk besides the export's
// manifest, no temporary left behind).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/export/writers/tests/tree_checks.h"
#include "server/tests/program_process.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace folder_export_process_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

using test_support::file_text;
using test_support::read_whole_file;

// The program as these tests run it.
struct Program : testing::ProgramProcess {
  explicit Program(const std::string& home) : ProgramProcess(KOLVO_PROGRAM, home) {}
};

testing::HttpAnswer call(std::uint16_t port, const std::string& method, const std::string& path,
                         std::optional<std::string> body, std::chrono::milliseconds timeout = 300000ms) {
  return testing::call_program(port, method, path, std::move(body), timeout);
}

// A design of a few catalog items, opened on the program.
std::string open_design(std::uint16_t port) { return testing::open_design_of(port, {"tray", "tag", "ruler", "coaster"}); }

TEST(FolderExportProcess, AKilledExportIsMadeCleanByTheNext) {
  testing::TempFolder home;
  const std::string folder = home.path() + "/tree";
  std::chrono::milliseconds whole{0};
  {
    Program program(home.path());
    const std::uint16_t port = program.port();
    ASSERT_NE(port, 0);
    const std::string id = open_design(port);
    const auto start = std::chrono::steady_clock::now();
    const testing::HttpAnswer first =
        call(port, "POST", "/designs/" + id + "/export/files", json{{"dir", folder}}.dump());
    ASSERT_EQ(first.status, 200) << first.body << read_whole_file(home.path() + "/server.err").value_or("");
    whole = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
  std::size_t full = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) full += entry.is_regular_file() ? 1 : 0;
  // Kills once the first file is there, after a growing delay, each on a
  // fresh program over a fresh folder; the last one's leavings stay.
  int partial = 0;
  for (const auto delay : {0ms, 5ms, 40ms}) {
    SCOPED_TRACE("kill after " + std::to_string(delay.count()) + " ms");
    fs::remove_all(folder);
    Program program(home.path());
    const std::uint16_t port = program.port();
    ASSERT_NE(port, 0);
    const std::string id = open_design(port);
    std::thread request([&] {
      (void)call(port, "POST", "/designs/" + id + "/export/files", json{{"dir", folder}}.dump(), 120000ms);
    });
    const auto until = std::chrono::steady_clock::now() + whole * 3 + 30s;
    while (std::chrono::steady_clock::now() < until && !(fs::exists(folder) && !fs::is_empty(folder)))
      std::this_thread::sleep_for(200us);
    std::this_thread::sleep_for(delay);
    program.kill();
    request.join();
    std::size_t files = 0;
    bool temporary = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      files += entry.is_regular_file() ? 1 : 0;
      temporary = temporary || entry.path().filename() == ".kolvo-write.tmp";
    }
    if (files < full || temporary) ++partial;
  }
  EXPECT_GT(partial, 0) << "no kill landed while the tree was being written";
  Program program(home.path());
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0);
  const std::string id = open_design(port);
  const testing::HttpAnswer again =
      call(port, "POST", "/designs/" + id + "/export/files", json{{"dir", folder}}.dump());
  ASSERT_EQ(again.status, 200) << again.body << read_whole_file(home.path() + "/server.err").value_or("");
  const std::vector<std::string> files = json::parse(again.body)["files"];
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory() && entry.path() != folder + "/.kolvo-export") on_disk.insert(entry.path().string());
  EXPECT_EQ(on_disk, std::set<std::string>(files.begin(), files.end()));
  for (const std::string& path : files) testing::expect_readable_export_file(path, file_text(path));
}

// A stop asked for while a long export of the tree runs (SIGTERM, as a
// service manager sends it) ends the export at its next board: the program
// exits of itself before the export's end (fewer files than its boards),
// leaving the folder as a killed export leaves it, and the next export of it
// is whole.
TEST(FolderExportProcess, ATerminatedExportEndsInTime) {
  testing::TempFolder home;
  const std::string folder = home.path() + "/tree";
  {
    Program program(home.path());
    const std::uint16_t port = program.port();
    ASSERT_NE(port, 0) << read_whole_file(home.path() + "/server.err").value_or("");
    const testing::HttpAnswer created = call(port, "POST", "/designs", std::nullopt);
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string design = "/designs/" + json::parse(created.body)["id"].get<std::string>();
    const testing::HttpAnswer added = call(port, "POST", design + "/items", R"({"product": "tag"})");
    ASSERT_EQ(added.status, 201) << added.body;
    const std::string item = json::parse(added.body)["items"][0]["id"];
    // One tag to a board, 2000 boards, nested before the export starts.
    ASSERT_EQ(call(port, "PATCH", design + "/stock", R"({"patch": {"SHEET_W": 100, "SHEET_L": 140}})").status, 200);
    ASSERT_EQ(call(port, "PATCH", design + "/items/" + item, json{{"quantity", 2000}}.dump()).status, 200);
    const testing::HttpAnswer layout = call(port, "GET", design + "/layout", std::nullopt);
    ASSERT_EQ(layout.status, 200);
    ASSERT_EQ(json::parse(layout.body)["boards"].size(), 2000u);
    std::thread request([&] { (void)call(port, "POST", design + "/export/files", json{{"dir", folder}}.dump(), 120000ms); });
    std::this_thread::sleep_for(2s);
    const std::optional<int> status = program.terminate(60s);
    request.join();
    ASSERT_TRUE(status.has_value()) << "still running a minute after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    std::size_t written = 0;
    if (fs::exists(folder))
      for (const auto& entry : fs::recursive_directory_iterator(folder)) written += entry.is_regular_file() ? 1 : 0;
    EXPECT_LT(written, 2000u) << "the export ran on to its end";
  }
  Program program(home.path());
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0);
  const std::string id = open_design(port);
  const testing::HttpAnswer again = call(port, "POST", "/designs/" + id + "/export/files", json{{"dir", folder}}.dump());
  ASSERT_EQ(again.status, 200) << again.body << read_whole_file(home.path() + "/server.err").value_or("");
  const std::vector<std::string> files = json::parse(again.body)["files"];
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory() && entry.path() != folder + "/.kolvo-export") on_disk.insert(entry.path().string());
  EXPECT_EQ(on_disk, std::set<std::string>(files.begin(), files.end()));
}

}  // namespace folder_export_process_test
}  // namespace kolvo::server
