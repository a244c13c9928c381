// Every piece that fits a board is cut, and one that does not is named: over
// the sizes where a board only just holds a piece (both machinings, both
// turns, a part with holes, extra borders, no board marks, a cabinet's back),
// each answer read back from every place that decides it — the item's own
// warnings, the sizing, the layout, the design's warnings, and the folder the
// headless export writes (its sheets, its README and the warnings the command
// prints and judges its status by) — through a real server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/embed/embedded_server.h"
#include "app/export_mode/export_mode.h"
#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace not_cut_test {

using nlohmann::ordered_json;

struct Case {
  const char* what;
  ordered_json stock;   // laid over the default stock
  const char* product;
  ordered_json params;  // the item's
  const char* part;     // the part whose fate is read
  const char* size;     // as the sentences give it, "(500 × 300 mm)"
  bool cut;
};

// A 500 × 300 plate on a board `m` larger each way of `stock`.
Case plate(const char* what, ordered_json stock, double m, bool cut, ordered_json params = {{"PLATE_W", 500},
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
std::vector<Case> cases() {
  const ordered_json router{{"MACHINING", "router"}, {"T", 6}};
  const ordered_json laser{{"MACHINING", "laser"}, {"T", 3}};
  ordered_json unmarked = router;
  unmarked["SHEET_FURNITURE"] = "no";
  const ordered_json upright{{"PLATE_W", 300}, {"PLATE_H", 500}};
  const ordered_json holed{{"PLATE_W", 500}, {"PLATE_H", 300}, {"HOLES", "corners"}};
  ordered_json bordered = router;
  bordered["BORDER_LEFT"] = 50;
  Case border_short = plate("router, a 50 mm extra border, 0.3 mm short", bordered, 16.5, false);
  border_short.stock["SHEET_W"] = 566.0;  // 500 + 58.175 + 8.175 = 566.35
  Case border_room = plate("router, a 50 mm extra border, room", bordered, 16.5, true);
  border_room.stock["SHEET_W"] = 566.5;
  ordered_json cabinet_stock = router;
  cabinet_stock["SHEET_W"] = 2440;
  cabinet_stock["SHEET_L"] = 1220;
  return {
      plate("router, past the border and cut", router, 16.3, false),
      plate("router, inside the room, on the datum label", router, 16.5, false),
      plate("router, 20 mm", router, 20, false),
      plate("router, 25 mm", router, 25, false),
      plate("router, just short of clearing the label", router, 27.4, false),
      plate("router, clear of the label", router, 27.7, true),
      plate("router, upright, turned onto the label", router, 27, false, upright),
      plate("router, upright, turned clear of it", router, 28, true, upright),
      plate("router, with holes, on the label", router, 20, false, holed),
      plate("router, with holes, clear", router, 30, true, holed),
      plate("router, no board marks, past the room", unmarked, 16.3, false),
      plate("router, no board marks, in the room", unmarked, 16.5, true),
      border_short,
      border_room,
      plate("laser, past the border and kerf", laser, 10.3, false),
      plate("laser, on the datum label", laser, 12, false),
      plate("laser, just short of clearing it", laser, 18.5, false),
      plate("laser, clear of the label", laser, 18.7, true),
      // The back, 1198 × 2398, fits the 2423.7 × 1203.7 mm room but not
      // beside the label; 10 mm narrower, it clears the label's top.
      {"a cabinet's back on the label", cabinet_stock, "cabinet", {{"W", 1200}, {"D", 800}, {"H", 2400}}, "back",
       "(1198 × 2398 mm)", false},
      {"a cabinet's back clear of it", cabinet_stock, "cabinet", {{"W", 1190}, {"D", 800}, {"H", 2400}}, "back",
       "(1188 × 2398 mm)", true},
  };
}

class NotCut : public ::testing::Test {
 protected:
  void SetUp() override {
    install_program_services();
    home_env_.emplace("HOME", home_.path());
    config_env_.emplace("KOLVO_CONFIG", std::nullopt);
    library_env_.emplace("KOLVO_LIBRARY", std::nullopt);
    host_env_.emplace("KOLVO_HOST", std::nullopt);
  }

  server::testing::TempFolder home_;
  server::testing::TempFolder work_;
  std::optional<test_support::ScopedEnv> home_env_;
  std::optional<test_support::ScopedEnv> config_env_;
  std::optional<test_support::ScopedEnv> library_env_;
  std::optional<test_support::ScopedEnv> host_env_;
};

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

TEST_F(NotCut, EveryPieceThatFitsIsCutAndEveryOtherIsNamedEverywhere) {
  auto state = build_server_state(std::nullopt);
  ASSERT_TRUE(state) << state.error().text();
  auto hosted = EmbeddedServer::start(*state, std::nullopt);
  ASSERT_TRUE(hosted) << hosted.error().text();
  const client::Client& client = hosted->client();
  std::size_t k = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    auto design = client::new_design(client);
    ASSERT_TRUE(design) << design.error().text();
    ASSERT_TRUE(client::set_stock(client, design->id, c.stock));
    auto added = client::add_item(client, design->id, c.product);
    ASSERT_TRUE(added) << added.error().text();
    client::ItemChange change;
    change.params = c.params;
    auto changed = client::patch_item(client, design->id, added->items.back().id, change);
    ASSERT_TRUE(changed) << changed.error().text();
    const std::string shown = std::string("\"") + c.part + "\" " + c.size;

    // The item's own warnings: its board-fit check.
    auto view = client::get_design(client, design->id);
    ASSERT_TRUE(view) << view.error().text();
    const std::vector<std::string>& item_warnings = view->items.back().warnings;
    const bool card_says = std::any_of(item_warnings.begin(), item_warnings.end(), [&](const std::string& text) {
      return text.find(shown) != std::string::npos && text.find("will not nest on this stock") != std::string::npos;
    });
    EXPECT_EQ(card_says, !c.cut) << ::testing::PrintToString(item_warnings);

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
      EXPECT_NE(findings[0].find(" board leaves "), std::string::npos) << findings[0];
      EXPECT_TRUE(findings[0].starts_with("item 1, ")) << findings[0];
      // The item's check and the finding say the same.
      EXPECT_NE(std::find(item_warnings.begin(), item_warnings.end(), findings[0].substr(findings[0].find(": ") + 2)),
                item_warnings.end())
          << findings[0];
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

}  // namespace not_cut_test
}  // namespace kolvo::app
