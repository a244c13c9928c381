// The packs against the whole route table: the notice of the packs an
// opened design needs (one pack this build lacks, one turned off), the
// chooser it reopens, what an accepted chooser sends, and a pack change of
// the preferences window with its list read again. Whether anything was
// sent shows in packs.toml, which the server writes on every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "design/catalog.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "service/deferred_join.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "ui/app/setup/preference_sections.h"
#include "ui/app/shell/needed_packs.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/app/shell/preferences_window.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui {
namespace packs_test {

namespace fs = std::filesystem;

constexpr const char* kKeptSentence =
    "Those items are kept aside, off the cut list, and saved back unchanged when you save.";

// The whole table over fresh parts whose pack index also names a product
// of a pack this build does not carry ("workshop", with no title).
struct Scene {
  server::testing::TempFolder served_folder;
  std::optional<server::ServerParts> parts;
  std::unique_ptr<server::testing::TestServer> server;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;

  Scene() {
    const server::ConfigPaths paths{served_folder.path() + "/library.toml", served_folder.path() + "/kolvo.toml"};
    Result<server::ServerParts> built = server::build_server_parts(
        paths, server::PackChoice{packs_file(), std::make_shared<server::DisabledPacks>()}, std::nullopt);
    if (!built) {
      ADD_FAILURE() << built.error().message;
      return;
    }
    parts = std::move(*built);
    // Before the server starts, while nothing else holds the catalog.
    const_cast<design::Catalog&>(*parts->catalog.catalog).pack_index["product.retired_bench"] = "workshop";
    server = server::testing::TestServer::whole_table(*parts);
    t = std::make_unique<testing::TestModel>(client(), folder.path());
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  std::string packs_file() const { return served_folder.path() + "/packs.toml"; }
  client::Client client() const { return client::Client::create(server->url("/")); }
  AppModel& model() { return *t->model; }
  std::vector<client::PackView> packs() {
    client::ClientResult<std::vector<client::PackView>> listed = client::packs(client());
    EXPECT_TRUE(listed) << listed.error().text();
    return listed ? *listed : std::vector<client::PackView>{};
  }
  std::vector<std::string> enabled_ids() {
    std::vector<std::string> ids;
    for (const client::PackView& pack : packs())
      if (pack.enabled) ids.push_back(pack.id);
    return ids;
  }
  std::string title_of(const std::string& id) {
    for (const client::PackView& pack : packs())
      if (pack.id == id) return pack.title;
    ADD_FAILURE() << "no pack " << id;
    return {};
  }
};

// A design file of three items of the workshop pack, then a tray (boxes).
std::string design_with_needed_packs(Scene& s) {
  const client::Client client = s.client();
  client::ClientResult<client::DesignView> design = client::new_design(client, client::UnsavedChanges::Discarded);
  EXPECT_TRUE(design) << design.error().text();
  if (!design) return {};
  for (const char* product : {"plate", "plate", "plate", "tray"})
    EXPECT_TRUE(client::add_item(client, design->id, product)) << product;
  const std::string file = s.folder.path() + "/needs-packs.kolvo";
  EXPECT_TRUE(client::save_design(client, design->id, file));
  const test_support::CommandRun renamed = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(file) + " \"UPDATE item SET product='retired_bench' WHERE product='plate'\"");
  EXPECT_EQ(renamed.status, 0) << renamed.output;
  return file;
}

TEST(NeededPacks, TheNoticeNamesEachPackOnceAndOffersTheChooser) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  Scene s;
  ASSERT_TRUE(s.t);
  const std::string file = design_with_needed_packs(s);
  std::vector<std::string> without_boxes;
  for (const std::string& id : s.enabled_ids())
    if (id != "boxes") without_boxes.push_back(id);
  ASSERT_TRUE(client::set_enabled_packs(s.client(), without_boxes));
  client::ClientResult<client::DesignView> opened = client::load_design(s.client(), file);
  ASSERT_TRUE(opened) << opened.error().text();
  ASSERT_EQ(opened->kept_aside.size(), 4u);

  const std::string notice = "confirm_missing_packs 3 items need the workshop pack, which this build lacks.\n1 item "
                             "needs the " + s.title_of("boxes") + " pack, which is turned off.\n\n" + kKeptSentence;
  // OK closes the notice and nothing follows.
  s.t->context->replace_current_design_id(opened->id);
  s.t->dialogs->confirms.push_back(false);
  start_needed_packs_check(s.model(), opened->id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("confirm_missing_packs").empty(); }));
  EXPECT_EQ(s.t->log->starting_with("confirm_missing_packs"), std::vector<std::string>{notice});
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(s.t->log->starting_with("choose_packs").empty());

  // "Show packs…" fetches the packs again and opens the chooser with them.
  s.t->dialogs->confirms.push_back(true);
  start_needed_packs_check(s.model(), opened->id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("choose_packs").empty(); }));
  std::string rows = "choose_packs";
  for (const client::PackView& pack : s.packs()) rows += std::string(pack.enabled ? " [x] " : " [ ] ") + pack.id;
  EXPECT_EQ(s.t->log->starting_with("choose_packs"), std::vector<std::string>{rows});
  EXPECT_NE(rows.find("[ ] boxes"), std::string::npos) << rows;
  EXPECT_TRUE(s.t->status.lines().empty()) << s.t->status.lines().front();

  // A design with no pack warning shows nothing. The check of the design
  // the window left (a New answered after the open) says nothing, neither
  // its notice nor the server's "unknown design"; an unknown design that is
  // the one shown fails on the status line.
  client::ClientResult<client::DesignView> fresh = client::new_design(s.client(), client::UnsavedChanges::Discarded);
  ASSERT_TRUE(fresh);
  s.t->context->replace_current_design_id(fresh->id);
  const std::size_t notices = s.t->log->starting_with("confirm_missing_packs").size();
  start_needed_packs_check(s.model(), fresh->id);
  start_needed_packs_check(s.model(), opened->id);
  start_needed_packs_check(s.model(), "nosuch");
  s.t->ui.run_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(s.t->status.lines().empty()) << s.t->status.lines().front();
  s.t->context->replace_current_design_id("nosuch");
  start_needed_packs_check(s.model(), "nosuch");
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty(); }));
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.t->log->starting_with("confirm_missing_packs").size(), notices);
  EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{"Error: unknown design: nosuch"});
}

TEST(PacksChooser, AnUnchangedChoiceSendsNothingAndNoneTurnsEveryPackOff) {
  Scene s;
  ASSERT_TRUE(s.t);
  const std::vector<std::string> enabled = s.enabled_ids();
  ASSERT_FALSE(enabled.empty());

  // Cancelled, then accepted unchanged: nothing sent, nothing shown.
  s.t->dialogs->pack_answers = {std::nullopt, enabled};
  show_packs_chooser(s.model());
  show_packs_chooser(s.model());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->log->starting_with("choose_packs").size() == 2; }));
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(s.packs_file()));
  EXPECT_TRUE(s.t->status.lines().empty());

  // Ticking nothing sends the empty set: every pack is off, and the catalog
  // loaded again offers no product.
  {
    std::lock_guard guard(s.model().editor->lock);
    client::ProductSummary stale;
    stale.id = "stale";
    s.model().editor->products.push_back(std::move(stale));
  }
  std::string summary = "Turned off ";
  for (const client::PackView& pack : s.packs()) summary += pack.title + (pack.id == enabled.back() ? "." : ", ");
  s.t->dialogs->pack_answers = {std::vector<std::string>{}};
  show_packs_chooser(s.model());
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty(); }));
  EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{summary});
  EXPECT_TRUE(s.enabled_ids().empty());
  EXPECT_TRUE(fs::exists(s.packs_file()));
  EXPECT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.model().editor->lock);
    return s.model().editor->products.empty();
  }));
}

TEST(PreferencesWindow, OpensWithTheServersPagesAndPacksAndTheFilesTheme) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(save_preferences(Preferences{3, Theme::Dark, false}, s.model().preferences_path));
  open_preferences_window(s.model());
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->window->preferences_shown.empty(); }));
  const PreferencesContent& shown = s.t->window->preferences_shown.at(0);
  EXPECT_FALSE(shown.setup.form.empty());
  EXPECT_FALSE(shown.machine.form.empty());
  EXPECT_FALSE(shown.maker_profile.form.empty());
  EXPECT_EQ(shown.theme, Theme::Dark);
  EXPECT_FALSE(shown.quorvane_export);
  const std::vector<client::PackView> packs = s.packs();
  ASSERT_EQ(shown.packs.size(), packs.size());
  for (std::size_t i = 0; i < packs.size(); ++i) {
    EXPECT_EQ(shown.packs[i].id, packs[i].id);
    EXPECT_EQ(shown.packs[i].title, packs[i].title + " (" + packs[i].version + ")");
    EXPECT_EQ(shown.packs[i].ticked, packs[i].enabled);
  }
  std::lock_guard guard(s.model().state_lock);
  EXPECT_EQ(s.model().state.preference_pages[0], shown.setup.form);
  EXPECT_EQ(s.model().state.preference_pages[1], shown.machine.form);
  EXPECT_EQ(s.model().state.preference_pages[2], shown.maker_profile.form);
  EXPECT_EQ(s.model().state.packs, packs);
}

TEST(PreferencesWindow, APackChangeIsSentAndTheListReadAgain) {
  Scene s;
  ASSERT_TRUE(s.t);
  const std::vector<client::PackView> before = s.packs();
  ASSERT_GE(before.size(), 2u);
  {
    std::lock_guard guard(s.model().state_lock);
    s.model().state.packs = before;
  }
  {
    std::lock_guard guard(s.model().editor->lock);
    ASSERT_TRUE(s.model().editor->products.empty());
  }
  post_pack_choice(s.model(), {before[0].id}, "Turned off everything else.");
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty(); }));
  // The catalog is loaded again, with the one pack's products.
  client::ClientResult<std::vector<client::ProductSummary>> offered = client::products(s.client());
  ASSERT_TRUE(offered);
  ASSERT_FALSE(offered->empty());
  EXPECT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.model().editor->lock);
    return s.model().editor->products == *offered;
  }));
  EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{"Turned off everything else."});
  EXPECT_EQ(s.enabled_ids(), std::vector<std::string>{before[0].id});
  {
    std::lock_guard guard(s.model().state_lock);
    EXPECT_EQ(s.model().state.packs, s.packs());
  }

  // The server refuses an unknown id: the failure is shown, the state's list kept.
  post_pack_choice(s.model(), {"nosuch"}, "Turned on nothing.");
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->status.lines().size() == 2; }));
  EXPECT_TRUE(s.t->status.lines()[1].starts_with("Error: ")) << s.t->status.lines()[1];
  EXPECT_EQ(s.enabled_ids(), std::vector<std::string>{before[0].id});
  std::lock_guard guard(s.model().state_lock);
  EXPECT_EQ(s.model().state.packs, s.packs());
}

}  // namespace packs_test
}  // namespace kolvo::ui
