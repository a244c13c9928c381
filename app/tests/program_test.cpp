// The kolvo program as a user runs it: its texts on standard output and
// standard error, its exit statuses and its log file, each in a fresh HOME.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/embed/embedded_server.h"
#include "app/entry.h"
#include "app/tests/subprocess.h"
#include "app/version.h"
#include "client/calls_design.h"
#include "server/state/server_state.h"
#include "tests/support/scoped_env.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace program_test {

// The lines of a text, without their line feeds.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// An operator given only the folder: the README's warnings are the ones the
// command line printed ("Warning: …" on its error stream, nothing else), and
// its item list names every item file the folder holds, under its own item,
// and no file the folder lacks; an item without a build guide says why.
void expect_readme_matches_folder(const std::string& out, const std::string& err) {
  const std::string readme = test_support::file_text(out + "/README.txt");
  const std::vector<std::string> lines = text_lines(readme);
  std::vector<std::string> listed_warnings;
  bool in_warnings = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "Warnings" && i + 1 < lines.size() && lines[i + 1].starts_with("---")) {
      in_warnings = true;
      ++i;
      continue;
    }
    if (in_warnings && !lines[i].starts_with("  ")) in_warnings = false;
    if (in_warnings) listed_warnings.push_back(lines[i].substr(2));
  }
  std::vector<std::string> printed;
  for (const std::string& line : text_lines(err)) {
    EXPECT_TRUE(line.starts_with("Warning: ")) << line;
    if (line.starts_with("Warning: ")) printed.push_back(line.substr(9));
  }
  EXPECT_EQ(printed, listed_warnings) << err << readme;

  std::set<std::string> named;
  std::string item;
  for (const std::string& line : lines) {
    if (line.starts_with("item-")) {
      item = line.substr(0, line.find(' '));
      continue;
    }
    if (item.empty() || !line.starts_with("   ") || line.starts_with("   cut on ")) continue;
    const std::string name = line.substr(3, line.find("  ", 3) - 3);
    if (line.starts_with("   no build guide")) {
      EXPECT_FALSE(std::filesystem::exists(out + "/" + item + ".pdf")) << item;
      continue;
    }
    EXPECT_TRUE(name.starts_with(item + ".") || name.starts_with(item + "-")) << item << ": " << line;
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + name)) << "promised, missing: " << name;
    named.insert(name);
  }
  std::size_t items = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("item-")) continue;
    ++items;
    EXPECT_TRUE(named.contains(name)) << "in the folder, not in the README: " << name;
  }
  EXPECT_GT(items, 0u);
}

using testing::Finished;
using testing::Launch;
using testing::run_kolvo;
using testing::TempFolder;

using test_support::file_text;

// The help as printed: the help text and one more line feed.
std::string golden_help() { return file_text(std::string(KOLVO_SOURCE_DIR) + "/app/tests/golden/help.txt"); }

class Program : public ::testing::Test {
 protected:
  Finished run(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {},
               std::chrono::milliseconds limit = Launch{}.limit) {
    Launch launch;
    launch.args = std::move(args);
    launch.env = {{"HOME", home_.path()}, {"USERPROFILE", std::nullopt}, {"KOLVO_LOG", std::nullopt},
                  {"KOLVO_HOST", std::nullopt}, {"KOLVO_LIBRARY", std::nullopt}, {"KOLVO_CONFIG", std::nullopt}};
    for (auto& [name, value] : env) launch.env[name] = value;
    launch.limit = limit;
    return run_kolvo(launch);
  }
  // A whole design's export with its guides: minutes, not seconds, under the
  // sanitizers on a loaded machine (within the test's own 300 s).
  Finished export_design(const std::string& design, const std::string& out) {
    return run({"--export", design, "--out", out}, {}, std::chrono::minutes(4));
  }
  std::string log_path() const { return home_.path() + "/.kolvo/kolvo.log"; }

  TempFolder home_;
};

TEST_F(Program, HelpAndVersion) {
  const std::string help = golden_help();
  ASSERT_FALSE(help.empty());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"-h", "-V"}, {"-V", "--help"}, {"--help", "--server"}, {"file", "-h", "--port", "0"}}) {
    const Finished done = run(args);
    EXPECT_EQ(done.status, 0) << args.front();
    EXPECT_EQ(done.out, help) << args.front();
    EXPECT_EQ(done.err, "");
  }
  for (const char* flag : {"-V", "--version"}) {
    const Finished done = run({flag});
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.out, std::string("kolvo ") + KOLVO_VERSION + "\n");
    EXPECT_EQ(done.err, "");
  }
}

TEST_F(Program, UnusableCommandLinesExitTwoWithTheirUsage) {
  const std::string help = golden_help();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string figures = "Usage: kolvo --figures <fixtures-dir> <out-dir> <reference-page>\n";
  const std::string export_usage = "Usage: kolvo --export <design.kolvo> --out <dir> [--3d]\n";
  const Case cases[] = {
      {{"-h", "--bogus"}, "Unknown option: --bogus\n\n" + help},
      {{"--port"}, "--port requires a value\n\n" + help},
      {{"--port", "65536"}, "--port must be in [0, 65535], got: 65536\n\n" + help},
      {{"--server", "--client"}, "--server cannot be combined with --client or --server-url\n\n" + help},
      {{"--figures", "a", "b"}, figures},
      {{"--figures"}, figures},
      {{"--out", "dir"}, "--export <design.kolvo> is required with --out\n" + export_usage},
      {{"--export=", "--out", "dir"}, "--export requires a path\n" + export_usage},
      {{"--export", "d", "--out", "o", "-h"}, "Unknown argument: -h\n" + export_usage},
  };
  for (const Case& c : cases) {
    const Finished done = run(c.args);
    EXPECT_EQ(done.status, 2) << c.args.front();
    EXPECT_EQ(done.out, "") << c.args.front();
    EXPECT_EQ(done.err, c.err) << c.args.front();
  }
}

// Nothing answering at the server's URL: one line on standard error and 1
// (without a display there is no box to show).
TEST_F(Program, ClientModeWithoutAServerFails) {
  const Finished done = run({"--client", "--port", "9"}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.out, "");
  EXPECT_TRUE(done.err.starts_with("Cannot reach the Kolvo server at http://localhost:9: transport: ")) << done.err;
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
}

// The figures mode's failures: one line on standard error and 1, before any
// server is started. (Its whole run is the figures' Full test.)
TEST_F(Program, FiguresModeFailuresAreOneLine) {
  TempFolder work;
  for (const char* name : {"a.KOLVO", ".kolvo", "b.kolvo.bak"}) std::ofstream(work.path() + "/" + name) << "x";
  const Finished none = run({"--figures", work.path(), work.path() + "/out", work.path() + "/page.md"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "No .kolvo fixtures in " + work.path() + "\n");
  EXPECT_FALSE(std::filesystem::exists(work.path() + "/out"));

  const std::string missing = work.path() + "/missing";
  const Finished unreadable = run({"--figures", missing, "--out", "c"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "cannot read the fixtures folder " + missing + ": No such file or directory\n");
}

// The headless export as a user types it: a line on standard output and 0,
// or one line on standard error and 1, and nothing written on failure.
TEST_F(Program, HeadlessExportOfTheExampleDesign) {
  TempFolder work;
  const std::string out = work.path() + "/job";
  const Finished missing = run({"--export", work.path() + "/no-such.kolvo", "--out", out});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.starts_with("Export failed: ")) << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  const Finished done = export_design(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", out);
  EXPECT_EQ(done.status, 0) << done.err;
  ASSERT_NO_FATAL_FAILURE(expect_readme_matches_folder(out, done.err));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) files += entry.is_regular_file() ? 1 : 0;
  ASSERT_GT(files, 0u);
  // The count is the server's list of what it wrote, which the folder holds.
  const std::string prefix = "Exported ";
  ASSERT_TRUE(done.out.starts_with(prefix)) << done.out;
  const std::size_t told = std::stoul(done.out.substr(prefix.size()));
  EXPECT_LE(told, files);
  EXPECT_GE(told + 1, files);
  EXPECT_EQ(done.out, prefix + std::to_string(told) + " file(s) to " + out + "\n");
}

// SIGTERM into `kolvo --export` once the export has written its first sheets
// into a folder that holds a previous export: the export is undone and the
// previous export put back, every file as it was, a line says so and the
// program ends with the status SIGTERM's own end gives. (The signal's default
// left the sheets written so far, the manifest, and the previous export set
// aside: half a folder that read as an export.)
TEST_F(Program, ATerminatedHeadlessExportLeavesThePreviousExportAsItWas) {
  TempFolder work;
  const std::string out = work.path() + "/job";
  std::filesystem::create_directories(out);
  test_support::write_whole_file(out + "/README.txt", "the previous export\n");
  test_support::write_whole_file(out + "/.kolvo-export", "README.txt\n");
  const auto tree = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
      if (entry.is_regular_file()) files[entry.path().string()] = file_text(entry.path());
    }
    return files;
  };
  const std::map<std::string, std::string> previous = tree();
  Launch launch;
  launch.args = {"--export", std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", "--out", out};
  launch.env = {{"HOME", home_.path()}, {"KOLVO_LOG", std::nullopt}, {"KOLVO_LIBRARY", std::nullopt},
                {"KOLVO_CONFIG", std::nullopt}, {"KOLVO_HOST", std::nullopt}};
  launch.limit = std::chrono::minutes(4);
  launch.signal = SIGTERM;
  // The export under way: its sheets are appearing beside the previous one.
  launch.signal_when = [&] {
    std::error_code error;
    std::size_t files = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(out, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      files += it->path().extension() == ".svg" ? 1 : 0;
    }
    return files >= 2;
  };
  const Finished ended = run_kolvo(launch);
  EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.err;
  EXPECT_NE(ended.err.find("Export stopped by SIGTERM: " + out + " is as it was before the export\n"),
            std::string::npos)
      << ended.err;
  EXPECT_EQ(ended.out, "");
  const std::map<std::string, std::string> now = tree();
  const auto names = [](const std::map<std::string, std::string>& files) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files) out.push_back(name);
    return out;
  };
  EXPECT_EQ(names(now), names(previous));
  EXPECT_TRUE(now == previous);
}

// `kolvo --export` only reads its design: a journal of an earlier
// transaction that fits the file (which SQLite itself would play back, to
// quantity 1) is rolled back in a private copy, as SQLite would roll it back,
// the job is cut from that design, and neither file changes by a byte.
TEST_F(Program, AHeadlessExportLeavesTheDesignAndItsJournalAsTheyWere) {
  ASSERT_TRUE(test_support::have_tool("sqlite3"));
  TempFolder work;
  const auto sql = [](const std::string& path, const std::string& script) {
    return test_support::run_command("sqlite3 -bail " + test_support::shell_quoted(path) + " 2>&1 <<'EOF'\n" +
                                     script + "\nEOF\n");
  };
  // One tray of the example design, at quantity 1 in an earlier state.
  const std::string earlier = work.path() + "/earlier.kolvo";
  std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", earlier);
  const test_support::CommandRun trimmed =
      sql(earlier, "PRAGMA foreign_keys=ON; DELETE FROM decal WHERE item_id <> 4; DELETE FROM mount WHERE item_id <> 4; "
                   "DELETE FROM item_stock_role WHERE item_id <> 4; UPDATE item SET fits_in = NULL; "
                   "DELETE FROM item WHERE id <> 4; UPDATE item SET position = 0, quantity = 1; VACUUM;");
  ASSERT_EQ(trimmed.status, 0) << trimmed.output;
  const std::string design = work.path() + "/tray.kolvo";
  std::filesystem::copy_file(earlier, design);
  ASSERT_EQ(sql(design, "UPDATE item SET quantity = 7;").status, 0);
  // The earlier state's journal, taken while its transaction was open.
  const test_support::CommandRun journal =
      sql(earlier, "PRAGMA journal_mode=DELETE;\nPRAGMA cache_size=2;\nBEGIN;\nUPDATE item SET quantity = 7;\n"
                   "CREATE TABLE junk(x);\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                   "400) INSERT INTO junk SELECT zeroblob(3000) FROM n;\n.system cp " +
                       test_support::shell_quoted(earlier + "-journal") + " " +
                       test_support::shell_quoted(design + "-journal"));
  ASSERT_EQ(journal.status, 0) << journal.output;
  ASSERT_TRUE(std::filesystem::exists(design + "-journal"));
  const std::string file_before = file_text(design);
  const std::string journal_before = file_text(design + "-journal");

  const std::string out = work.path() + "/job";
  const Finished done = export_design(design, out);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.err.find("rolled back in a private copy"), std::string::npos) << done.err;
  EXPECT_EQ(file_text(design), file_before);
  EXPECT_EQ(file_text(design + "-journal"), journal_before);
  // The job is cut from the design SQLite's rollback gives: the journal's one tray.
  EXPECT_NE(file_text(out + "/README.txt").find("Item 1: Tray \u00d71"), std::string::npos);
}

// A further stock keeps only the keys it was saved with. One saved without a
// board size has always been cut on 800 × 1200 boards, while the job stock's
// items keep their own 1200 × 600: the setup sheets and the cut files agree.
TEST_F(Program, AFurtherStockSavedWithoutABoardSizeIsCutOnTheBoardItAlwaysWas) {
  ASSERT_TRUE(test_support::have_tool("sqlite3"));
  TempFolder work;
  const std::string design = work.path() + "/two-stocks.kolvo";
  std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", design);
  // Two trays of the example, the second on a copy of the job stock without SHEET_W and SHEET_L.
  const test_support::CommandRun edited = test_support::run_command(
      "sqlite3 -bail " + test_support::shell_quoted(design) + " 2>&1 <<'EOF'\n"
      "PRAGMA foreign_keys=ON;\n"
      "DELETE FROM decal WHERE item_id NOT IN (4, 5); DELETE FROM mount WHERE item_id NOT IN (4, 5);\n"
      "DELETE FROM item_stock_role WHERE item_id NOT IN (4, 5); UPDATE item SET fits_in = NULL;\n"
      "DELETE FROM item WHERE id NOT IN (4, 5); UPDATE item SET position = id - 4, quantity = 1;\n"
      "INSERT INTO param_set (id) VALUES (900), (901);\n"
      "INSERT INTO param SELECT 900, key, position, kind, integer_value, real_value, text_value, asset_key\n"
      "  FROM param WHERE set_id = (SELECT stock_set FROM design) AND key NOT IN ('SHEET_W', 'SHEET_L');\n"
      "INSERT INTO stock (position, id, name, param_set, retained_set) VALUES (1, 'stock-2', 'offcut', 900, 901);\n"
      "UPDATE item SET stock = 'stock-2' WHERE id = 5;\n"
      "EOF\n");
  ASSERT_EQ(edited.status, 0) << edited.output;

  const std::string out = work.path() + "/job";
  const Finished done = export_design(design, out);
  ASSERT_EQ(done.status, 0) << done.err;
  // Each panel: its setup sheet's stock line and its cut file's page size.
  std::vector<std::pair<std::string, std::string>> panels;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().string(), name = entry.path().filename().string();
    const std::string sheet = file_text(folder + "/instructions.txt");
    const std::string cut = file_text(folder + "/" + name + "-cut.svg");
    const std::size_t stock = sheet.find("Stock: "), page = cut.find(" width=\"");
    ASSERT_NE(stock, std::string::npos) << name;
    ASSERT_NE(page, std::string::npos) << name;
    panels.emplace_back(sheet.substr(stock, sheet.find('\n', stock) - stock),
                        cut.substr(page + 1, cut.find(" viewBox", page) - page - 1));
  }
  std::sort(panels.begin(), panels.end());
  ASSERT_EQ(panels.size(), 2u) << done.out;
  EXPECT_NE(panels[0].first.find("board 1200 x 600 mm"), std::string::npos) << panels[0].first;
  EXPECT_EQ(panels[0].second, "width=\"1200mm\" height=\"600mm\"");
  EXPECT_NE(panels[1].first.find("offcut"), std::string::npos) << panels[1].first;
  EXPECT_NE(panels[1].first.find("board 800 x 1200 mm"), std::string::npos) << panels[1].first;
  EXPECT_EQ(panels[1].second, "width=\"800mm\" height=\"1200mm\"");
}

// A design whose plate no board holds, beside one that fits: the folder is
// written with the one it holds, the command prints the finding as a warning,
// says on standard error that it leaves a part out, and exits 3.
TEST_F(Program, AHeadlessExportThatLeavesAPieceOutSaysSoAndExitsThree) {
  TempFolder work;
  const std::string design = work.path() + "/plates.kolvo";
  {
    const test_support::ScopedEnv home("HOME", home_.path());
    install_program_services();
    auto state = build_server_state(std::nullopt);
    ASSERT_TRUE(state) << state.error().text();
    auto hosted = EmbeddedServer::start(*state, std::nullopt);
    ASSERT_TRUE(hosted) << hosted.error().text();
    const client::Client& client = hosted->client();
    auto made = client::new_design(client);
    ASSERT_TRUE(made) << made.error().text();
    ASSERT_TRUE(client::set_stock(client, made->id, {{"MACHINING", "router"}, {"SHEET_W", 520}, {"SHEET_L", 320}}));
    for (const int width : {500, 100}) {
      auto added = client::add_item(client, made->id, "plate");
      ASSERT_TRUE(added) << added.error().text();
      client::ItemChange change;
      change.params = nlohmann::ordered_json{{"PLATE_W", width}, {"PLATE_H", 300}};
      ASSERT_TRUE(client::patch_item(client, made->id, added->items.back().id, change));
    }
    ASSERT_TRUE(client::save_design(client, made->id, design));
  }
  const std::string out = work.path() + "/job";
  const Finished done = export_design(design, out);
  EXPECT_EQ(done.status, kExitPiecesNotCut) << done.err;
  EXPECT_TRUE(done.out.starts_with("Exported ")) << done.out;
  const std::vector<std::string> err = text_lines(done.err);
  ASSERT_EQ(err.size(), 2u) << done.err;
  EXPECT_TRUE(err[0].starts_with("Warning: item 1, Plate: The part \"plate\" (500 \u00d7 300 mm) fits the 503.7 "
                                 "\u00d7 303.7 mm a 520 \u00d7 320 mm board leaves"))
      << err[0];
  EXPECT_EQ(err[1], "Not cut: 1 part fits no board and is left out of the job; the warnings above say which and why");
  const std::string readme = file_text(out + "/README.txt");
  EXPECT_NE(readme.find("  " + err[0].substr(9) + "\n"), std::string::npos) << readme;
  EXPECT_NE(readme.find("item-1-plate  Item 1: Plate \u00d71\n   not cut: none of its parts fits a board; see the "
                        "warnings above for \u201citem 1, Plate\u201d\n"),
            std::string::npos)
      << readme;
  EXPECT_NE(readme.find("item-2-plate  Item 2: Plate \u00d71\n   cut on panel-1\n"), std::string::npos) << readme;
}

TEST_F(Program, ServerModeFailureIsItsSentence) {
  const Finished done = run({"--server", "--port", "0", "ignored.kolvo"}, {{"KOLVO_HOST", "localhost"}});
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "the host must be an IP address, got: localhost\n");
}

// `kolvo --help | true`: the reader is gone before the text is written.
TEST_F(Program, AClosedStandardOutputDoesNotEndTheProgram) {
  for (const char* flag : {"--help", "--version"}) {
    Launch launch;
    launch.args = {flag};
    launch.env = {{"HOME", home_.path()}};
    launch.close_stdout = true;
    const Finished done = run_kolvo(launch);
    EXPECT_EQ(done.signal, 0) << flag;
    EXPECT_EQ(done.status, 0) << flag;
  }
}

TEST_F(Program, TheLogFileIsMadeOwnerOnlyAndEmptiedPastFourMebibytes) {
  ASSERT_EQ(run({"--version"}).status, 0);
  struct stat info{};
  ASSERT_EQ(::stat((home_.path() + "/.kolvo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_TRUE(std::filesystem::is_regular_file(log_path()));
  EXPECT_EQ(std::filesystem::file_size(log_path()), 0u);

  for (const std::uintmax_t size : {std::uintmax_t{4194304}, std::uintmax_t{4194305}}) {
    {
      std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
      out << std::string(size, 'x');
    }
    ASSERT_EQ(run({"--version"}).status, 0);
    EXPECT_EQ(std::filesystem::file_size(log_path()), size == 4194304 ? size : 0u) << size;
  }
}

// Lines of other targets than the program's own reach the log at warn; the
// level KOLVO_LOG names holds them back too.
TEST_F(Program, WarningsReachTheLogFileAndStandardError) {
  std::filesystem::create_directories(home_.path() + "/kolvo");
  std::ofstream(home_.path() + "/kolvo/packs.toml") << "this is [not toml";
  const Finished warned = run({"--server", "--port", "0"}, {{"KOLVO_HOST", "localhost"}});
  EXPECT_EQ(warned.status, 1);
  const std::string line_head = " WARN  [main] kolvo_server::catalog::packs: Ignoring unreadable pack choice " +
                                home_.path() + "/kolvo/packs.toml: ";
  const std::string log = file_text(log_path());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find(line_head), 24u) << log;  // after "2026-03-05T07:04:09.031Z"
  EXPECT_EQ(log[10], 'T');
  EXPECT_EQ(log[23], 'Z');
  EXPECT_TRUE(warned.err.starts_with(log)) << warned.err;
  EXPECT_TRUE(warned.err.ends_with("the host must be an IP address, got: localhost\n")) << warned.err;

  std::filesystem::remove(log_path());
  const Finished quiet = run({"--server", "--port", "0"}, {{"KOLVO_HOST", "localhost"}, {"KOLVO_LOG", " ERROR "}});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(file_text(log_path()), "");
  EXPECT_EQ(quiet.err, "the host must be an IP address, got: localhost\n");
}

}  // namespace
}  // namespace kolvo::app
