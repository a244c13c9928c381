// POST /designs/{id}/export/files on the whole route table through libcurl,
// over catalog designs: the body's refusals before the lookup (415 from the
// safety layer first), a whole job tree whose every SVG, PDF and STEP file an
// independent reader accepts and whose `files` are exactly the files on disk
// in writing order, a relative folder, a rewrite of its own export and the
// refusal of a folder that holds a file of the user's, and the 422 of a file
// that cannot be written (what was written undone) or a link planted in the
// folder (nothing outside it changes); an edit racing each step of an export,
// and the window's and the command line's folders compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parallel_map.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/folder_export.h"
#include "server/export/panels/export_snapshot.h"
#include "server/export/writers/tests/tree_checks.h"
#include "server/router/router.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/folder_tree.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_override.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace folder_export_test {

using testing::expect_error;
using testing::expect_error_start;

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

using test_support::file_text;

class FolderExport : public testing::RouteFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(serve_quiet_design("/lib/library.toml")); }

  void add(const std::string& product, std::string order = "", std::uint32_t quantity = 1,
           mark_base::Settings::Map params = {}, std::optional<std::string> stock = std::nullopt) {
    design::JobItem item;
    item.stock = std::move(stock);
    item.product = parts_->catalog.catalog->find_product(product);
    ASSERT_NE(item.product, nullptr) << product;
    item.params = mark_base::Settings(std::move(params));
    item.order = std::move(order);
    item.quantity = quantity;
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    ASSERT_TRUE(added) << added.error().text();
  }
  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt,
                  std::string content_type = "application/json") {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = std::move(method),
                                                   .url = server_->url(path),
                                                   .headers = {"Content-Type: " + content_type},
                                                   .body = std::move(body),
                                                   .timeout = std::chrono::milliseconds(300000)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  HttpAnswer export_into(const std::string& dir, std::optional<bool> include_step = std::nullopt) {
    json body = {{"dir", dir}};
    if (include_step) body["include_step"] = *include_step;
    return call("POST", "/designs/" + id_ + "/export/files", body.dump());
  }
  testing::TempFolder out_;
};

TEST_F(FolderExport, BodiesAreRefusedBeforeTheDesignIsLookedUp) {
  const std::string path = "/designs/" + id_ + "/export/files";
  for (const char* body : {"{}", R"({"dir":null})"})
    expect_error(call("POST", path, std::string(body)), 400, "invalid_request", "dir is missing: the request body must give it");
  for (const char* body : {R"({"dir":"   "})", R"({"dir":"\u2003\t"})"})
    expect_error(call("POST", path, std::string(body)), 400, "invalid_request", "dir is blank: the request body must give it");
  expect_error(call("POST", path, std::string()), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  expect_error(call("POST", path, "[]"), 400, "invalid_request", "the body must be an object, not a list");
  // A wrong kind beats an unknown design.
  expect_error(call("POST", "/designs/nope/export/files", R"({"dir": 5})"), 400, "invalid_request",
               "dir = 5 is not a text; dir takes a text of at most 4096 characters or null");
  for (const char* body : {R"({"dir":"a","dir":"b"})", R"({"dir":"a","include_step":"yes"})", R"({"dir":"a"} x)"})
    EXPECT_EQ(call("POST", path, std::string(body)).status, 400) << body;
  expect_error(call("POST", "/designs/nope/export/files", R"({"dir":"x"})"), 404, "not_found",
               "unknown design: nope");
  expect_error(call("POST", path, R"({"dir":"x"})", "text/plain"), 415, "unsupported_media_type",
               "the request body must be sent as application/json, not text/plain");
  EXPECT_FALSE(fs::exists("x"));
}

// The groups of a tree in writing order: sheets, printed parts, build guides,
// installation guides, models, instructions, README last.
int file_group(const std::string& folder, const std::string& path) {
  const std::string rel = path.substr(folder.size() + 1);
  if (rel == "README.txt") return 7;
  if (rel == "spoilboard-pins.svg") return 1;  // the job's one sheet beside the panels'
  if (testing::ends_with(rel, "/instructions.txt")) return 6;
  if (rel.rfind("panel-", 0) == 0) return 1;
  if (rel.rfind("order-", 0) == 0 || rel == "installation.pdf") return 4;
  if (testing::ends_with(rel, ".pdf")) return 3;
  if (rel.find("-x") != std::string::npos) return 2;
  return 5;
}

// Exports into `dir` (its normal form `folder`) and checks the answer against
// the disk: `files` lists every file once, exactly the files there besides the
// export's manifest, grouped in writing order, each file accepted by its
// reader. The groups seen.
std::set<int> expect_whole_tree(const HttpAnswer& answer, const std::string& dir, const std::string& folder) {
  std::set<int> groups;
  EXPECT_EQ(answer.status, 200) << answer.body;
  if (answer.status != 200) return groups;
  EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("application/json"));
  const json body = json::parse(answer.body);
  EXPECT_EQ(body["dir"], dir);
  const std::vector<std::string> files = body["files"];
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size());
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    if (entry.is_regular_file() && entry.path() != folder + "/.kolvo-export") on_disk.insert(entry.path().string());
  }
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), on_disk);
  std::vector<int> order;
  for (const std::string& path : files) {
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    order.push_back(file_group(folder, path));
    groups.insert(order.back());
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_TRUE(fs::is_regular_file(folder + "/.kolvo-export"));
  for (const std::string& path : files) testing::expect_readable_export_file(path, file_text(path));
  return groups;
}

// Printed standoffs, a build guide and an installation guide.
TEST_F(FolderExport, TheWholeTreeIsWrittenAndEveryFileReadsBack) {
  add("tray", "1042");
  add("tag", "", 2);
  add("skadis_panel", "", 1, {{"MOUNT_HOLES", "strapping"}});
  add("skadis_panel", "A", 1, {{"MOUNT_HOLES", "spacers"}, {"ALIGN", "yes"}});
  const std::string dir = out_.path() + "/job/../tree";
  const std::string folder = out_.path() + "/tree";
  const std::set<int> groups = expect_whole_tree(export_into(dir), dir, folder);
  EXPECT_EQ(groups, (std::set<int>{1, 2, 3, 4, 6, 7}));
  EXPECT_TRUE(fs::exists(folder + "/order-A-installation.pdf"));
  EXPECT_TRUE(fs::exists(folder + "/item-1-tray.pdf"));
}

// Every number a text gives a board ("panel N", "Board N", "panel-N"),
// found by a plain pattern.
std::vector<int> board_numbers(const std::string& line) {
  static const std::regex pattern(R"((?:[Pp]anel[ -]|Boards? )(\d+))");
  std::vector<int> numbers;
  for (auto at = std::sregex_iterator(line.begin(), line.end(), pattern); at != std::sregex_iterator(); ++at)
    numbers.push_back(std::stoi((*at)[1]));
  return numbers;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A job of two stocks, the second's boards after the first's: the README's
// warnings, the instructions, the guides and the warnings route name each
// board by the number of its panel folder, and a warning of the second stock names only its boards.
// (A plain birch first stock with three bins, whose bottoms are tabbed on
// their scale edges; a laser-only acrylic second stock with a drawer, whose
// pockets a laser cannot clear.)
TEST_F(FolderExport, TwoStocksNameEveryBoardByItsFolder) {
  ASSERT_TRUE(test_support::have_tool("pdftotext"));
  const HttpAnswer stock = call("POST", "/designs/" + id_ + "/stocks",
                                R"({"name":"Acrylic","params":{"T":3,"MACHINING":"laser"}})");
  ASSERT_EQ(stock.status, 201) << stock.body;
  add("stackable_bin", "", 3);
  add("drawer", "", 1, {}, "stock-2");
  const std::string folder = out_.path() + "/two";
  const HttpAnswer answer = export_into(folder);
  ASSERT_EQ(answer.status, 200) << answer.body;

  // Which stock each panel folder is cut from, by its instructions' stock line.
  std::map<int, bool> acrylic;
  for (int n = 1; fs::exists(folder + "/panel-" + std::to_string(n)); ++n) {
    const std::string text = file_text(folder + "/panel-" + std::to_string(n) + "/instructions.txt");
    EXPECT_TRUE(text.starts_with("Panel " + std::to_string(n) + "\n")) << text;
    acrylic[n] = text.find("Stock: Acrylic") != std::string::npos;
    for (const std::string& line : lines_of(text))
      for (const int k : board_numbers(line)) EXPECT_EQ(k, n) << "panel-" << n << ": " << line;
  }
  ASSERT_GE(acrylic.size(), 2u);
  std::set<int> acrylic_panels;
  for (const auto& [n, on] : acrylic)
    if (on) acrylic_panels.insert(n);
  ASSERT_FALSE(acrylic_panels.empty());
  ASSERT_NE(acrylic_panels.size(), acrylic.size());
  EXPECT_GT(*acrylic_panels.begin(), 1);  // the second stock's boards come after the first's

  const std::string readme = file_text(folder + "/README.txt");
  bool in_warnings = false;
  std::size_t acrylic_warnings = 0;
  std::set<std::string> said;
  for (const std::string& line : lines_of(readme)) {
    if (line == "Warnings") in_warnings = true;
    if (line == "Reading the sheets") in_warnings = false;
    for (const int k : board_numbers(line)) EXPECT_TRUE(acrylic.contains(k)) << line;
    if (!in_warnings || line.empty() || line.starts_with("-")) continue;
    EXPECT_TRUE(said.insert(line).second) << "said twice: " << line;
    if (line.find("Acrylic") == std::string::npos) continue;
    const std::vector<int> numbers = board_numbers(line);
    acrylic_warnings += numbers.empty() ? 0 : 1;
    for (const int k : numbers) EXPECT_TRUE(acrylic_panels.contains(k)) << line;
  }
  EXPECT_GT(acrylic_warnings, 0u) << readme;
  // Leaving the drawer's pockets out leaves nothing to seat its bottom and
  // ribs in: the warning says the drawer cannot then be built as its guide says.
  EXPECT_NE(readme.find("or leave them out. Left out, Item 2 (drawer) cannot be built as its guide says: its "),
            std::string::npos)
      << readme;
  // The bins' three bottoms, each its own copy.
  for (const char* copy : {"bottom (1-1)", "bottom (1-2)", "bottom (1-3)"})
    EXPECT_NE(readme.find(copy), std::string::npos) << copy << "\n" << readme;
  // A laser-only stock's boards name no cutter.
  for (const int n : acrylic_panels)
    EXPECT_EQ(file_text(folder + "/panel-" + std::to_string(n) + "/instructions.txt").find("Cutter:"),
              std::string::npos);

  // The drawer's guide says where its parts are cut: the acrylic's panels.
  const test_support::CommandRun guide =
      test_support::run_command("pdftotext -layout " + test_support::shell_quoted(folder + "/item-2-drawer.pdf") + " -");
  ASSERT_EQ(guide.status, 0) << guide.output;
  std::size_t cut_from = 0;
  for (const std::string& line : lines_of(guide.output)) {
    for (const int k : board_numbers(line)) {
      EXPECT_TRUE(acrylic_panels.contains(k)) << line;
      ++cut_from;
    }
  }
  EXPECT_GT(cut_from, 0u) << guide.output;

  // The warnings route, whose list the command line prints, names the boards
  // as the folders do: the acrylic's warnings name acrylic panels.
  const HttpAnswer warned = call("GET", "/designs/" + id_ + "/warnings");
  ASSERT_EQ(warned.status, 200) << warned.body;
  std::size_t acrylic_route_warnings = 0;
  for (const json& warning : json::parse(warned.body)) {
    const std::string message = warning.value("message", "");
    if (message.find("Acrylic") == std::string::npos) continue;
    const std::vector<int> numbers = board_numbers(message);
    acrylic_route_warnings += numbers.empty() ? 0 : 1;
    for (const int k : numbers) EXPECT_TRUE(acrylic_panels.contains(k)) << message;
  }
  EXPECT_GT(acrylic_route_warnings, 0u) << warned.body;
}

// The models come after the guides and before the instructions. (A pegboard
// panel's models are megabytes of slots: too slow for the STEP reader under
// the sanitizers, so the models are checked on smaller items.)
TEST_F(FolderExport, ModelsOnRequest) {
  add("tray", "1042");
  add("tag");
  const std::string folder = out_.path() + "/models";
  const std::set<int> groups = expect_whole_tree(export_into(folder, true), folder, folder);
  EXPECT_EQ(groups, (std::set<int>{1, 3, 5, 6, 7}));
  for (const char* name : {"item-1-tray.step", "item-1-tray-exploded.step", "item-2-tag.step", "item-2-tag-exploded.step"})
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
}

// Every stage of an export hands its files on as they are made, so that the
// export holds the board or the few items under way, never the job's: counted
// by the export's step hook (what each stage has made) against the files the
// taker has been handed, on a design of more boards, guides and models than
// each stage may hold. On two processors a stage may be a board ahead (the
// sheets), eight guides ahead (four a thread: a waiting guide holds its PDF
// alone), two assemblies ahead (the models).
TEST_F(FolderExport, EveryStageHandsItsFilesOnAsTheyAreMade) {
  const test_support::ScopedOverride two(set_processor_count_override, 2u);
  for (int i = 0; i < 11; ++i) ASSERT_NO_FATAL_FAILURE(add("tray", "", 2, {{"W", 90.0 + 7 * i}, {"L", 120.0 + 3 * i}}));
  struct Stage {
    const char* what;
    const char* made_step;
    const char* handed_suffix;  // one file of it a unit made
    std::size_t bound;
  };
  const std::vector<Stage> stages = {{"sheets", "board drawn", "-cut.svg", 1},
                                     {"guides", "guide made", ".pdf", 8},
                                     {"models", "item assembled", "-exploded.step", 2}};
  std::mutex mutex;
  std::map<std::string, std::size_t> made;
  test_support::ScopedOverride<ExportStepHook> hook(set_export_step_hook, [&](std::string_view step) {
    std::lock_guard lock(mutex);
    ++made[std::string(step)];
  });
  std::map<std::string, std::size_t> handed;
  std::map<std::string, std::size_t> most_ahead;     // made and not yet handed on, the one in hand included
  std::map<std::string, std::size_t> made_at_first;  // made when the first was handed on
  EditResult<void> gathered = gather_job_files(*session_, true, std::nullopt, [&](BundleFile&& file) {
    std::lock_guard lock(mutex);
    for (const Stage& stage : stages) {
      if (!testing::ends_with(file.name, stage.handed_suffix)) continue;
      const std::size_t ahead = made[stage.made_step] - handed[stage.what];
      most_ahead[stage.what] = std::max(most_ahead[stage.what], ahead);
      if (handed[stage.what]++ == 0) made_at_first[stage.what] = made[stage.made_step];
    }
    return true;
  });
  ASSERT_TRUE(gathered) << gathered.error().text();
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.what);
    const std::size_t units = handed[stage.what];
    ASSERT_GT(units, stage.bound + 1) << "a design of more units than the stage may hold";
    EXPECT_EQ(made[stage.made_step], units);
    EXPECT_LE(most_ahead[stage.what], stage.bound);
    EXPECT_LT(made_at_first[stage.what], units) << "the first went on before the last was made";
  }
}

// A second export replaces what the first one wrote; a file of the user's in
// the folder refuses the export and is left as it was.
TEST_F(FolderExport, ARelativeFolderAndARewriteReplaceOnlyTheExport) {
  add("tag", "", 2);
  const fs::path before = fs::current_path();
  fs::current_path(out_.path());
  const HttpAnswer answer = export_into("out");
  fs::current_path(before);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json body = json::parse(answer.body);
  EXPECT_EQ(body["dir"], "out");
  const std::string folder = out_.path() + "/out";
  std::vector<std::string> first = body["files"];
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), folder + "/README.txt");
  for (const std::string& path : first) EXPECT_EQ(path.find(".step"), std::string::npos) << path;  // no models

  std::ofstream(folder + "/README.txt") << "stale";
  const HttpAnswer again = export_into(folder, false);
  ASSERT_EQ(again.status, 200) << again.body;
  const std::vector<std::string> second = json::parse(again.body)["files"];
  EXPECT_EQ(second, first);
  EXPECT_NE(file_text(folder + "/README.txt"), "stale");

  std::ofstream(folder + "/mine.txt") << "keep";
  const test_support::FolderTree kept = test_support::folder_tree(folder);
  expect_error(export_into(folder, false), 422, "folder_not_empty",
               folder + " holds files that are not a Kolvo export (" + folder + "/mine.txt); choose an empty folder");
  EXPECT_EQ(test_support::folder_tree(folder), kept);
}

TEST_F(FolderExport, AFileThatCannotBeWrittenOrALinkAnswers422) {
  add("tag");
  const std::string folder = out_.path() + "/taken";
  fs::create_directories(folder + "/README.txt");
  expect_error(export_into(folder), 422, "not_exported", "failed to export design to " + folder + ": Is a directory");
  EXPECT_FALSE(fs::exists(folder + "/panel-1/instructions.txt"));  // written before it, undone

  // A NUL would make the system read another folder's name: refused with the
  // request, like every path with a control character.
  const std::string cut = out_.path() + "/nul" + std::string(1, '\0') + "/x";
  expect_error(export_into(cut), 400, "invalid_request", "dir holds the control character U+0000; a path is plain text");
  EXPECT_FALSE(fs::exists(out_.path() + "/nul"));

  const std::string outside = out_.path() + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/keep.svg") << "outside";
  const std::string linked = out_.path() + "/linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(outside, linked + "/panel-1");
  expect_error(export_into(linked), 422, "folder_not_empty",
               linked + " holds files that are not a Kolvo export (" + linked + "/panel-1); choose an empty folder");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(outside)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"keep.svg"});

  // A folder holding only a FIFO or a socket is no empty folder: refused,
  // nothing written beside it.
  const std::string piped = out_.path() + "/piped";
  fs::create_directories(piped + "/panel-1");
  ASSERT_EQ(::mkfifo((piped + "/panel-1/queue").c_str(), 0600), 0);
  // (Listed by name only: reading the FIFO would wait for a writer.)
  const auto names_below = [](const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.insert(entry.path().lexically_relative(folder).string());
    return names;
  };
  expect_error(export_into(piped), 422, "folder_not_empty",
               piped + " holds files that are not a Kolvo export (" + piped + "/panel-1/queue); choose an empty folder");
  EXPECT_EQ(names_below(piped), (std::set<std::string>{"panel-1", "panel-1/queue"}));
  EXPECT_TRUE(fs::is_fifo(piped + "/panel-1/queue"));
}

// A part has one name in every file: a sheet's titles (what a viewer shows
// on hover) name each part as the README's lists and the guides do ("left
// side" where the item also has a "right side").
TEST_F(FolderExport, APartHasOneNameInEveryFile) {
  ASSERT_TRUE(test_support::have_tool("pdftotext"));
  add("dice_tower");
  add("leaflet_display");
  const std::string folder = out_.path() + "/names";
  ASSERT_EQ(export_into(folder).status, 200);
  // What comes off each panel, as its instructions list it.
  std::string lists;
  for (int n = 1; fs::exists(folder + "/panel-" + std::to_string(n)); ++n)
    lists += file_text(folder + "/panel-" + std::to_string(n) + "/instructions.txt");
  static const std::regex title(R"(<title>Item (\d+): ([^<(]+) \()");
  std::set<std::string> named;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".svg") continue;
    const std::string svg = file_text(entry.path().string());
    for (auto at = std::sregex_iterator(svg.begin(), svg.end(), title); at != std::sregex_iterator(); ++at)
      named.insert((*at)[1].str() + ": " + (*at)[2].str());
  }
  ASSERT_FALSE(named.empty());
  std::size_t sided = 0;
  for (const std::string& piece : named) {
    const std::string name = piece.substr(piece.find(": ") + 2);
    EXPECT_TRUE(lists.find(": " + name + " (") != std::string::npos || lists.find("; " + name + " (") != std::string::npos ||
                lists.find(": " + name + " \u00D7") != std::string::npos || lists.find("; " + name + " \u00D7") != std::string::npos)
        << "a sheet names a part \"" << piece << "\" that its panel's list does not\n" << lists;
    sided += name.starts_with("left ") ? 1 : 0;
  }
  EXPECT_GE(sided, 2u) << ::testing::PrintToString(named);
  const test_support::CommandRun guide = test_support::run_command(
      "pdftotext " + test_support::shell_quoted(folder + "/item-1-dice-tower.pdf") + " -");
  ASSERT_EQ(guide.status, 0) << guide.output;
  EXPECT_NE(guide.output.find("left side"), std::string::npos) << guide.output;
}

// A disk that fills: every write past its first few kilobytes fails with
// ENOSPC, as a full file system answers.
class FullDisk final : public FolderSteps {
 public:
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (written_.fetch_add(size) + size > kRoom) {
      errno = ENOSPC;
      return -1;
    }
    return FolderSteps::write(fd, data, size);
  }

 private:
  static constexpr std::size_t kRoom = 4096;
  std::atomic<std::size_t> written_{0};
};

// An export into a disk that fills fails with the system's sentence and
// leaves nothing it made, not even the folders it made on its way; a folder
// that was there stays, holding what it held. Both ways of asking.
TEST_F(FolderExport, AFullDiskLeavesNothingItMade) {
  add("tag");
  const std::string existing = out_.path() + "/existing";
  fs::create_directories(existing);
  for (const bool job_route : {false, true}) {
    SCOPED_TRACE(job_route ? "export-job" : "export/files");
    for (const std::string& folder : {out_.path() + "/new/job", existing}) {
      FullDisk disk;
      const ScopedFolderSteps steps(disk);
      const HttpAnswer answer =
          job_route ? call("POST", "/designs/" + id_ + "/export-job",
                           json{{"folder", folder}, {"gcode", false}, {"models", false}}.dump())
                    : export_into(folder);
      const std::string prefix = job_route ? "failed to export into " : "failed to export design to ";
      expect_error(answer, 422, "not_exported", prefix + folder + ": No space left on device");
    }
    EXPECT_FALSE(fs::exists(out_.path() + "/new"));
    EXPECT_TRUE(fs::is_directory(existing));
    EXPECT_TRUE(fs::is_empty(existing));
  }
}

// A maker's name or address in any script the guide fonts print exports,
// and the guide prints it as typed (pdftotext reads it back); the engraved
// mark's line font lacks those letters, which the design's warnings say.
TEST_F(FolderExport, AMakerNameInAnyScriptPrintsInTheGuide) {
  ASSERT_TRUE(test_support::have_tool("pdftotext"));
  const std::string name = "Caf\u00e9 Zo\u00eb M\u00fcller \u041b\u0430\u0432\u043a\u0430";
  add("tray", "", 1, {{"MAKER_NAME", mark_base::SettingValue(name)},
                      {"MAKER_URL", mark_base::SettingValue("zo\u00eb.example")}});
  const std::string folder = out_.path() + "/accent";
  const HttpAnswer exported = export_into(folder);
  ASSERT_EQ(exported.status, 200) << exported.body;
  const test_support::CommandRun text =
      test_support::run_command("pdftotext " + test_support::shell_quoted(folder + "/item-1-tray.pdf") + " -");
  ASSERT_EQ(text.status, 0) << text.output;
  EXPECT_NE(text.output.find(name + " \u00b7 zo\u00eb.example"), std::string::npos) << text.output;
}

// One job folder follows from one design: an edit landing between any two
// steps of an export (run there by the export's step hook, not by a sleep)
// leaves the folder byte for byte the one the design made before the edit,
// whichever way the export is asked for: the window's POST /export-job (no
// programs) or the command line's POST /export/files. The edit is the next
// export's.
enum class Way { Window, Files };
enum class Edit { AddItem, BoardWidth };

class ExportRace : public FolderExport {
 protected:
  // The export into a fresh folder, asked for one way; its tree.
  test_support::FolderTree export_by(Way way, bool models = false) {
    const std::string folder = out_.path() + "/" + std::to_string(++exports_);
    const HttpAnswer answer =
        way == Way::Window
            ? call("POST", "/designs/" + id_ + "/export-job",
                   json{{"folder", folder}, {"gcode", false}, {"models", models}, {"printed", true}, {"guides", true}}
                       .dump())
            : call("POST", "/designs/" + id_ + "/export/files", json{{"dir", folder}, {"include_step", models}}.dump());
    EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 600);
    return test_support::folder_tree(folder);
  }
  void board_width(int width) {
    const HttpAnswer patched = call("PATCH", "/designs/" + id_ + "/stock", json{{"patch", {{"SHEET_W", width}}}}.dump());
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
  }
  void edit(Edit kind) {
    if (kind == Edit::AddItem) {
      ASSERT_NO_FATAL_FAILURE(add("tag"));
    } else {
      width_ = width_ == 600 ? 500 : 600;
      ASSERT_NO_FATAL_FAILURE(board_width(width_));
    }
  }
  int exports_ = 0;
  int width_ = 600;
};

TEST_F(ExportRace, AnEditDuringAnExportIsTheNextExports) {
  add("tray");
  add("tag");
  ASSERT_NO_FATAL_FAILURE(board_width(width_));
  const std::vector<std::pair<Way, std::vector<std::string>>> ways = {
      {Way::Window, {"frozen", "sheets", "warnings", "installation", "cam", "printed", "guides", "texts"}},
      {Way::Files, {"warnings", "frozen", "sheets", "printed", "guides"}}};
  for (const auto& [way, steps] : ways) {
    test_support::FolderTree before = export_by(way);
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
        const test_support::FolderTree raced = export_by(way);
        {
          std::lock_guard guard(lock);
          ASSERT_TRUE(edited) << "the export never reached step " << step;
        }
        EXPECT_EQ(test_support::differing_entries(before, raced), std::vector<std::string>{});
        hook.change({});
        test_support::FolderTree after = export_by(way);
        EXPECT_NE(test_support::differing_entries(before, after), std::vector<std::string>{})
            << "the edit did not reach the next export";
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
      call("POST", "/designs/" + id_ + "/stocks", R"({"name":"Acrylic","params":{"T":3,"MACHINING":"laser"}})");
  ASSERT_EQ(stock.status, 201) << stock.body;
  add("tray");
  add("tag");
  add("stackable_bin");
  add("drawer", "", 1, {}, "stock-2");
  const test_support::FolderTree window = export_by(Way::Window, true);
  const test_support::FolderTree files = export_by(Way::Files, true);
  ASSERT_GT(window.size(), 5u);
  ASSERT_NE(window.at("README.txt").find("pockets, which a laser cannot clear"), std::string::npos)
      << window.at("README.txt");
  EXPECT_EQ(test_support::differing_entries(window, files), std::vector<std::string>{});
}

}  // namespace folder_export_test
}  // namespace kolvo::server
