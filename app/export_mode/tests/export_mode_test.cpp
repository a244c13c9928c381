// The headless export's own records: the body it sends and the manifest it
// reads back, then the whole mode on a server hosted in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/embed/embedded_server.h"
#include "app/export_mode/export_mode.h"
#include "client/calls_design.h"
#include "client/calls_export.h"
#include "client/calls_sheet.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/folder_tree.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace export_mode_test {

TEST(ExportRequestBody, DirFirstStepFlagAlwaysWritten) {
  EXPECT_EQ(export_request_body({"d.kolvo", "out", false}), R"({"dir":"out","include_step":false})");
  EXPECT_EQ(export_request_body({"d.kolvo", "/tmp/a \"b\"", true}), R"({"dir":"/tmp/a \"b\"","include_step":true})");
  // A folder name that is not UTF-8 is sent the lossy way, not refused.
  EXPECT_EQ(export_request_body({"d.kolvo", std::string("j\xff", 2), false}),
            "{\"dir\":\"j\xEF\xBF\xBD\",\"include_step\":false}");
}

TEST(ExportFilesPath, IdIsOneSegment) {
  EXPECT_EQ(export_files_path("d-1"), "/designs/d-1/export/files");
  EXPECT_EQ(export_files_path("a/b"), "/designs/a%2Fb/export/files");
  EXPECT_EQ(export_files_path("a b?"), "/designs/a%20b%3F/export/files");
}

TEST(ExportManifestReader, TableOfAnswers) {
  struct Case {
    const char* text;
    bool reads;
    std::vector<std::string> files;
    const char* failure;  // a part of the failure's text
  };
  const std::vector<Case> cases = {
      {R"({"dir":"/x","files":["a.svg","b/c.pdf"]})", true, {"a.svg", "b/c.pdf"}, ""},
      {R"({"files":null})", true, {}, ""},
      {R"({})", true, {}, ""},
      {R"({"dir":"/x","files":[],"warnings":["w"],"extra":{"a":[1,2]}})", true, {}, ""},
      {R"(["/x",["a"]])", true, {"a"}, ""},
      {R"(["/x"])", true, {}, ""},
      {R"([])", true, {}, ""},
      {R"({"dir":null,"files":[]})", false, {}, "expected a string"},
      {R"({"files":["a"],"files":["b"]})", false, {}, "duplicate field `files`"},
      {R"(["/x",[],3])", false, {}, "invalid length"},
      {R"({"files":[1]})", false, {}, "expected a string"},
      {R"("files")", false, {}, "struct ExportManifest"},
      {R"({"files":["a"]} x)", false, {}, "trailing"},
  };
  for (const Case& c : cases) {
    Result<ExportManifest> read = read_export_manifest(c.text);
    ASSERT_EQ(read.has_value(), c.reads) << c.text << (read ? "" : " " + read.error().message);
    if (read) {
      EXPECT_EQ(read->files, c.files) << c.text;
    } else {
      EXPECT_NE(read.error().message.find(c.failure), std::string::npos) << c.text << ": " << read.error().message;
    }
  }
}

// The mode reads the per-user configuration: each test gets a fresh HOME.
class HeadlessExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program's main does before any mode runs.
    install_program_services();
    home_env_.emplace("HOME", home_.path());
    config_env_.emplace("KOLVO_CONFIG", std::nullopt);
    library_env_.emplace("KOLVO_LIBRARY", std::nullopt);
    host_env_.emplace("KOLVO_HOST", std::nullopt);
  }

  // A design of `products` saved at `path` through a server of its own.
  void save_design_of(const std::vector<std::string>& products, const std::string& path) {
    auto state = build_server_state(std::nullopt);
    ASSERT_TRUE(state) << state.error().text();
    auto hosted = EmbeddedServer::start(*state, std::nullopt);
    ASSERT_TRUE(hosted) << hosted.error().text();
    auto design = client::new_design(hosted->client());
    ASSERT_TRUE(design) << design.error().text();
    for (const std::string& product : products) {
      auto added = client::add_item(hosted->client(), design->id, product);
      ASSERT_TRUE(added) << product << ": " << added.error().text();
    }
    auto saved = client::save_design(hosted->client(), design->id, path);
    ASSERT_TRUE(saved) << saved.error().text();
  }

  static std::vector<std::string> files_under(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  server::testing::TempFolder home_;
  server::testing::TempFolder work_;
  std::optional<test_support::ScopedEnv> home_env_;
  std::optional<test_support::ScopedEnv> config_env_;
  std::optional<test_support::ScopedEnv> library_env_;
  std::optional<test_support::ScopedEnv> host_env_;
};

TEST_F(HeadlessExport, WritesTheJobFolderAndCountsItsFiles) {
  const std::string design = work_.path() + "/tray.kolvo";
  ASSERT_NO_FATAL_FAILURE(save_design_of({"tray", "project_box"}, design));
  for (bool step_models : {false, true}) {
    const std::string out = work_.path() + (step_models ? "/with-models" : "/plain");
    Result<std::string> line = run_export_mode({design, out, step_models}, std::nullopt);
    ASSERT_TRUE(line) << line.error().message;
    const std::vector<std::string> on_disk = files_under(out);
    ASSERT_FALSE(on_disk.empty());
    // The count is the manifest's; the export also leaves its own manifest.
    EXPECT_TRUE(*line == "Exported " + std::to_string(on_disk.size()) + " file(s) to " + out ||
                *line == "Exported " + std::to_string(on_disk.size() - 1) + " file(s) to " + out)
        << *line;
    const bool has_step = std::any_of(on_disk.begin(), on_disk.end(), [](const std::string& file) {
      return file.ends_with(".step") || file.ends_with(".stp");
    });
    EXPECT_EQ(has_step, step_models);
  }
}

TEST_F(HeadlessExport, EachDecalItCouldNotDrawIsWarnedAndCountedInTheLastLine) {
  const std::string design = work_.path() + "/tray.kolvo";
  ASSERT_NO_FATAL_FAILURE(save_design_of({"tray"}, design));
  // Two decals on a part the tray does not have, written into the file.
  std::string sql = "PRAGMA foreign_keys = OFF;";
  // And one on the bottom's back face, which the one-sided stock leaves off.
  for (const auto& [position, part, face] : std::vector<std::tuple<int, std::string, std::string>>{
           {0, "nowhere", "front"}, {1, "nowhere", "front"}, {2, "bottom", "back"}}) {
    sql += "INSERT INTO decal (item_id, position, part, kind, payload_text, x, y, width, height, quarter_turns, "
           "block, placement_margin, anchor, offset_x, offset_y, face, text_align) VALUES ((SELECT min(id) FROM "
           "item), " + std::to_string(position) + ", '" + part + "', 'text', 'hi', 0, 0, 10, 5, 0, 'b', 0, "
           "'CENTER', 0, 0, '" + face + "', 'centre');";
  }
  ASSERT_TRUE(test_support::have_tool("sqlite3"));
  const test_support::CommandRun crafted =
      test_support::run_command("sqlite3 " + test_support::shell_quoted(design) + " " + test_support::shell_quoted(sql));
  ASSERT_EQ(crafted.status, 0) << crafted.output;

  const std::string out = work_.path() + "/out";
  std::vector<std::string> warned;
  Result<std::string> line =
      run_export_mode({design, out, false}, std::nullopt, [&](const std::string& text) { warned.push_back(text); });
  ASSERT_TRUE(line) << line.error().message;
  EXPECT_TRUE(line->ends_with("; 2 decal(s) could not be drawn and were left out")) << *line;
  EXPECT_TRUE(line->starts_with("Exported ")) << *line;
  std::size_t dropped = 0;
  std::size_t back_face = 0;
  for (const std::string& text : warned) {
    if (text.find("the text decal cannot be drawn") != std::string::npos) {
      ++dropped;
      EXPECT_TRUE(text.starts_with("Warning: Item 1: the text decal cannot be drawn: ")) << text;
      EXPECT_TRUE(text.ends_with("has no part 'nowhere'; kept aside")) << text;
    }
    if (text.find("is on the back face, but the stock has one side") != std::string::npos) ++back_face;
  }
  EXPECT_EQ(dropped, 2u);
  EXPECT_EQ(back_face, 1u);
  // The folder's README carries the same warnings the command line printed.
  std::ifstream in(out + "/README.txt");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(readme.find("\nWarnings\n"), std::string::npos) << readme;
  for (const std::string& text : warned) EXPECT_NE(readme.find("  " + text.substr(9) + "\n"), std::string::npos) << text;
}

TEST_F(HeadlessExport, FailuresAreOneLineAndWriteNothing) {
  const std::string out = work_.path() + "/out";
  Result<std::string> missing = run_export_mode({work_.path() + "/no-such.kolvo", out, false}, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("Export failed: ")) << missing.error().message;
  // The load's own sentence, not the client's code.
  EXPECT_EQ(missing.error().message.find("Export failed: not_found:"), std::string::npos) << missing.error().message;
  EXPECT_FALSE(std::filesystem::exists(out));

  // A file that is no design.
  const std::string text = work_.path() + "/notes.kolvo";
  { std::ofstream(text) << "not a design"; }
  Result<std::string> not_design = run_export_mode({text, out, false}, std::nullopt);
  ASSERT_FALSE(not_design);
  EXPECT_TRUE(not_design.error().message.starts_with("Export failed: ")) << not_design.error().message;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The headless export goes through the job export's folder guard: a file of
// the user's in the folder refuses it and stays as it was; a second export
// replaces the first one's files.
TEST_F(HeadlessExport, NeverWritesOverAFileItDidNotWrite) {
  const std::string design = work_.path() + "/tray.kolvo";
  ASSERT_NO_FATAL_FAILURE(save_design_of({"tray"}, design));
  const std::string out = work_.path() + "/out";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(test_support::write_whole_file(out + "/README.txt", "my own notes\n"));
  Result<std::string> refused = run_export_mode({design, out, false}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("holds files that are not a Kolvo export"), std::string::npos)
      << refused.error().message;
  EXPECT_EQ(files_under(out), std::vector<std::string>{"README.txt"});
  EXPECT_EQ(test_support::file_text(out + "/README.txt"), "my own notes\n");

  std::filesystem::remove(out + "/README.txt");
  ASSERT_TRUE(run_export_mode({design, out, false}, std::nullopt));
  const std::vector<std::string> first = files_under(out);
  Result<std::string> again = run_export_mode({design, out, false}, std::nullopt);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(files_under(out), first);
}

// What a job cuts never follows the process's locale: the window runs the
// server in a process whose C library Qt has set to the user's locale, the
// command line in the C locale, and a user exports from both. The example
// design holds engraved sizes, guides with their figures and every sheet.
TEST_F(HeadlessExport, TheJobIsTheSameUnderALocaleWithADecimalComma) {
  const std::string design = std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo";
  const std::string plain = work_.path() + "/c";
  const std::string comma = work_.path() + "/comma";
  Result<std::string> in_c = run_export_mode({design, plain, false}, std::nullopt);
  ASSERT_TRUE(in_c) << in_c.error().message;
  {
    test_support::ScopedLocale locale(test_support::kDecimalCommaLocale);
    ASSERT_TRUE(locale.ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
    // The locale really has a decimal comma, for the C library and for C++.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    ASSERT_STREQ(text, "0,5");
    std::ostringstream stream;
    stream << 0.5;
    ASSERT_EQ(stream.str(), "0,5");
    Result<std::string> in_comma = run_export_mode({design, comma, false}, std::nullopt);
    ASSERT_TRUE(in_comma) << in_comma.error().message;
  }
  const test_support::FolderTree c_files = test_support::folder_tree(plain);
  const test_support::FolderTree comma_files = test_support::folder_tree(comma);
  ASSERT_FALSE(c_files.empty());
  EXPECT_EQ(test_support::differing_entries(c_files, comma_files), std::vector<std::string>{});
}

// One folder, whichever way it is asked for: the command line, the route it
// calls (POST /export/files) and the window's Export button (POST
// /export-job as the window's client sends it, without programs), the items'
// models in each,
// byte for byte, the README's item lines and the manifest's order included;
// the route and the button under the C locale and under one with a decimal
// comma.
TEST_F(HeadlessExport, TheExampleIsOneFolderWhicheverWayItIsAskedFor) {
  const std::string design = std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo";
  const std::string command_line = work_.path() + "/command-line";
  Result<std::string> line = run_export_mode({design, command_line, true}, std::nullopt);
  ASSERT_TRUE(line) << line.error().message;
  const test_support::FolderTree expected = test_support::folder_tree(command_line);
  ASSERT_GT(expected.size(), 10u);
  for (const bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "under a decimal comma" : "under the C locale");
    std::optional<test_support::ScopedLocale> locale;
    if (comma) {
      locale.emplace(test_support::kDecimalCommaLocale);
      ASSERT_TRUE(locale->ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
    }
    auto state = build_server_state(std::nullopt);
    ASSERT_TRUE(state) << state.error().text();
    auto hosted = EmbeddedServer::start(*state, std::nullopt);
    ASSERT_TRUE(hosted) << hosted.error().text();
    const std::string suffix = comma ? "-comma" : "";

    const std::string route = work_.path() + "/route" + suffix;
    auto written = export_design_files(hosted->client(), {design, route, true});
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(test_support::differing_entries(expected, test_support::folder_tree(route)), std::vector<std::string>{})
        << "the route";

    auto loaded = client::load_design(hosted->client(), design);
    ASSERT_TRUE(loaded) << loaded.error().text();
    client::JobExportRequest request;
    request.folder = work_.path() + "/window" + suffix;
    request.gcode = false;
    auto exported = client::export_job(hosted->client(), loaded->id, request);
    ASSERT_TRUE(exported) << exported.error().text();
    EXPECT_EQ(test_support::differing_entries(expected, test_support::folder_tree(*request.folder)),
              std::vector<std::string>{})
        << "the window";
  }
}

// Every piece that fits a board is cut, and one that does not is named: over
// the sizes where a board only just holds a piece (both machinings, both
// turns, a part with holes, extra borders, no board marks, a cabinet's back),
// each answer read back from every place that decides it — the item's own
// warnings, the sizing, the layout, the design's warnings, and the folder the
// headless export writes (its sheets, its README and the warnings the command
// prints and judges its status by).
using nlohmann::ordered_json;

struct FitCase {
  const char* what;
  ordered_json stock;   // laid over the default stock
  const char* product;
  ordered_json params;  // the item's
  const char* part;     // the part whose fate is read
  const char* size;     // as the sentences give it, "(500 × 300 mm)"
  bool cut;
  const char* why = " board leaves ";  // what the finding of a piece not cut says
  ordered_json placing = nullptr;       // the item's order's, when not its own
};

// A 500 × 300 plate on a board `m` larger each way of `stock`.
FitCase plate_case(const char* what, ordered_json stock, double m, bool cut, ordered_json params = {{"PLATE_W", 500},
                                                                                             {"PLATE_H", 300}}) {
  stock["SHEET_W"] = 500 + m;
  stock["SHEET_L"] = 300 + m;
  const char* size = params.value("PLATE_W", 500) == 300 ? "(300 × 500 mm)" : "(500 × 300 mm)";
  return {what, std::move(stock), "plate", std::move(params), "plate", size, cut};
}

// The router's 3.175 mm cut and 5 mm clamping border keep outlines 8.175 mm
// from the edges (room: the board less 16.35), 9.35 mm from the datum corner
// and its 10 mm high label: beside neither, a plate needs 10 + 9.35 + 8.175 =
// 27.525 mm more than its length. The laser's 0.2 mm kerf: 10.4 and 18.6.
std::vector<FitCase> fit_cases() {
  const ordered_json router{{"MACHINING", "router"}, {"T", 6}};
  const ordered_json laser{{"MACHINING", "laser"}, {"T", 3}};
  ordered_json unmarked = router;
  unmarked["SHEET_FURNITURE"] = "no";
  const ordered_json upright{{"PLATE_W", 300}, {"PLATE_H", 500}};
  const ordered_json holed{{"PLATE_W", 500}, {"PLATE_H", 300}, {"HOLES", "corners"}};
  ordered_json bordered = router;
  bordered["BORDER_LEFT"] = 50;
  FitCase border_short = plate_case("router, a 50 mm extra border, 0.3 mm short", bordered, 16.5, false);
  border_short.stock["SHEET_W"] = 566.0;  // 500 + 58.175 + 8.175 = 566.35
  FitCase border_room = plate_case("router, a 50 mm extra border, room", bordered, 16.5, true);
  border_room.stock["SHEET_W"] = 566.5;
  ordered_json router_board = router;
  router_board["SHEET_W"] = 1200;
  router_board["SHEET_L"] = 600;
  ordered_json cabinet_stock = router;
  cabinet_stock["SHEET_W"] = 2440;
  cabinet_stock["SHEET_L"] = 1220;
  return {
      plate_case("router, past the border and cut", router, 16.3, false),
      plate_case("router, inside the room, on the datum label", router, 16.5, false),
      plate_case("router, 20 mm", router, 20, false),
      plate_case("router, 25 mm", router, 25, false),
      plate_case("router, just short of clearing the label", router, 27.4, false),
      plate_case("router, clear of the label", router, 27.7, true),
      plate_case("router, upright, turned onto the label", router, 27, false, upright),
      plate_case("router, upright, turned clear of it", router, 28, true, upright),
      plate_case("router, with holes, on the label", router, 20, false, holed),
      plate_case("router, with holes, clear", router, 30, true, holed),
      plate_case("router, no board marks, past the room", unmarked, 16.3, false),
      plate_case("router, no board marks, in the room", unmarked, 16.5, true),
      border_short,
      border_room,
      plate_case("laser, past the border and kerf", laser, 10.3, false),
      plate_case("laser, on the datum label", laser, 12, false),
      plate_case("laser, just short of clearing it", laser, 18.5, false),
      plate_case("laser, clear of the label", laser, 18.7, true),
      // The back, 1198 × 2398, fits the 2423.7 × 1203.7 mm room but not
      // beside the label; 10 mm narrower, it clears the label's top.
      {"a cabinet's back on the label", cabinet_stock, "cabinet", {{"W", 1200}, {"D", 800}, {"H", 2400}}, "back",
       "(1198 × 2398 mm)", false},
      {"a cabinet's back clear of it", cabinet_stock, "cabinet", {{"W", 1190}, {"D", 800}, {"H", 2400}}, "back",
       "(1188 × 2398 mm)", true},
      // The board holds it, its order's own area does not.
      {"a fixed order's area too small", router_board, "plate", {{"PLATE_W", 500}, {"PLATE_H", 300}}, "plate",
       "(500 × 300 mm)", false, "its order's fixed 400 × 350 mm area has no room left for it",
       {{"mode", "fixed"}, {"width", 400}, {"length", 350}}},
  };
}


ordered_json get_json(const client::Client& client, const std::string& path) {
  auto answer = client.request("GET", path);
  EXPECT_TRUE(answer) << path << ": " << (answer ? "" : answer.error().text());
  if (!answer) return {};
  EXPECT_EQ(answer->status, 200) << path << ": " << answer->body;
  return ordered_json::parse(answer->body, nullptr, false);
}

// The cut sheets of the folder that hold a group of the part ("part-{name}").
std::size_t sheets_holding(const std::string& folder, const std::string& part) {
  std::size_t holding = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !name.ends_with("-cut.svg")) continue;
    if (test_support::file_text(entry.path().string()).find(" part-" + part + "\"") != std::string::npos) ++holding;
  }
  return holding;
}

TEST_F(HeadlessExport, EveryPieceThatFitsIsCutAndEveryOtherIsNamedEverywhere) {
  auto state = build_server_state(std::nullopt);
  ASSERT_TRUE(state) << state.error().text();
  auto hosted = EmbeddedServer::start(*state, std::nullopt);
  ASSERT_TRUE(hosted) << hosted.error().text();
  const client::Client& client = hosted->client();
  std::size_t k = 0;
  for (const FitCase& c : fit_cases()) {
    SCOPED_TRACE(c.what);
    auto design = client::new_design(client);
    ASSERT_TRUE(design) << design.error().text();
    ASSERT_TRUE(client::set_stock(client, design->id, c.stock));
    auto added = client::add_item(client, design->id, c.product);
    ASSERT_TRUE(added) << added.error().text();
    ordered_json change{{"params", c.params}};
    if (!c.placing.is_null()) change["placing"] = c.placing;
    auto changed = client::patch_for_design(
        client, "/designs/" + design->id + "/items/" + added->items.back().id.text(), change);
    ASSERT_TRUE(changed) << changed.error().text();
    const std::string shown = std::string("\"") + c.part + "\" " + c.size;

    // The item's own warnings: its board-fit check.
    auto view = client::get_design(client, design->id);
    ASSERT_TRUE(view) << view.error().text();
    const std::vector<std::string>& item_warnings = view->items.back().warnings;
    const bool card_says = std::any_of(item_warnings.begin(), item_warnings.end(), [&](const std::string& text) {
      return text.find(shown) != std::string::npos && text.find("will not nest on this stock") != std::string::npos;
    });
    // Of the board: an order's own area is the order's to say.
    EXPECT_EQ(card_says, !c.cut && c.placing.is_null()) << ::testing::PrintToString(item_warnings);

    // The nest's own answers.
    auto sizing = client::sizing(client, design->id);
    ASSERT_TRUE(sizing) << sizing.error().text();
    EXPECT_EQ(sizing->unplaced, c.cut ? 0 : 1);
    const ordered_json layout = get_json(client, "/designs/" + design->id + "/layout");
    std::size_t listed = 0;
    for (const ordered_json& piece : layout.value("unplaced", ordered_json::array()))
      listed += piece.value("part", "") == c.part ? 1 : 0;
    EXPECT_EQ(listed, c.cut ? 0u : 1u) << layout.dump();

    // The design's warnings: one finding of the part, saying its size and the room.
    auto warnings = client::design_warnings(client, design->id);
    ASSERT_TRUE(warnings) << warnings.error().text();
    std::vector<std::string> findings;
    for (const api_model::CamWarning& warning : *warnings)
      if (warning.code == "piece_not_cut") findings.push_back(warning.message);
    ASSERT_EQ(findings.size(), c.cut ? 0u : 1u) << ::testing::PrintToString(findings);
    if (!c.cut) {
      EXPECT_NE(findings[0].find(shown), std::string::npos) << findings[0];
      EXPECT_NE(findings[0].find(c.why), std::string::npos) << findings[0];
      EXPECT_TRUE(findings[0].starts_with("item 1, ")) << findings[0];
      // The item's check and the finding say the same of the board.
      if (c.placing.is_null()) {
        EXPECT_NE(std::find(item_warnings.begin(), item_warnings.end(), findings[0].substr(findings[0].find(": ") + 2)),
                  item_warnings.end())
            << findings[0];
      }
    }

    // The headless export of the saved design: as `kolvo --export` runs it.
    const std::string file = work_.path() + "/case-" + std::to_string(k) + ".kolvo";
    const std::string out = work_.path() + "/case-" + std::to_string(k++);
    ASSERT_TRUE(client::save_design(client, design->id, file));
    ASSERT_TRUE(client::close_design(client, design->id));
    std::vector<api_model::CamWarning> printed;
    auto written = export_design_files(client, {file, out, false}, &printed);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(sheets_holding(out, c.part), c.cut ? 1u : 0u);
    // What the command prints as "Warning: …" and judges its status by.
    EXPECT_EQ(not_cut_warnings(printed), findings);
    const std::string readme = test_support::file_text(out + "/README.txt");
    for (const std::string& finding : findings)
      EXPECT_NE(readme.find("\n  " + finding + "\n"), std::string::npos) << readme;
    const bool readme_says = readme.find("not cut; see the warnings above for \u201citem 1, ") != std::string::npos ||
                             readme.find("not cut: none of its parts fits a board; see the warnings above for "
                                         "\u201citem 1, ") != std::string::npos;
    EXPECT_EQ(readme_says, !c.cut) << readme;
  }
}

}  // namespace export_mode_test
}  // namespace kolvo::app
