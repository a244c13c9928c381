// The first-run wizard and the preferences' settings tabs against the whole
// route table on a fresh configuration (no setup saved yet). A layer inside
// the server records each settings request (method, path, body) in arrival
// order and answers the ones a test names with a 500 of its own; every other
// refusal is the real server's.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/areas/settings_area.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/setup/first_run_setup.h"
#include "ui/app/setup/preference_sections.h"
#include "ui/app/testing/test_model.h"
#include "ui/core/edit_utils.h"

namespace kolvo::ui {
namespace settings_sections_test {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Matching by prefix takes in the schema routes too: "/setup/schema" counts through "/setup".
bool is_settings_path(const std::string& path) {
  for (const char* prefix : {"/setup", "/machine", "/maker-profile", "/packs"})
    if (path.starts_with(prefix)) return true;
  return false;
}

// Shared by the server's layer and the test, so `lock` guards both collections. `refused` is
// matched without the body: "PATCH /setup" refuses that call whatever patch it carries.
struct Recorder {
  std::mutex lock;
  std::vector<std::string> seen;  // "METHOD /path body"
  std::set<std::string> refused;  // "METHOD /path"
};

// The whole route table over fresh server parts, behind the recorder.
struct RecordedServer {
  // Declared first and so destroyed last: the server goes before the parts its routes were built
  // over, and both before the folder with their files.
  server::testing::TempFolder folder;
  std::optional<server::ServerParts> parts;
  std::unique_ptr<server::testing::TestServer> server;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

  RecordedServer() {
    const server::ConfigPaths paths{folder.path() + "/library.toml", folder.path() + "/kolvo.toml"};
    Result<server::ServerParts> built = server::build_server_parts(
        paths, server::PackChoice{folder.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
        std::nullopt);
    // A constructor cannot use gtest's fatal assertions, so the failure is recorded and `server`
    // stays null; `Scene` then makes no model, and `ASSERT_TRUE(s.t)` ends the test.
    if (!built) {
      ADD_FAILURE() << built.error().message;
      return;
    }
    parts = std::move(*built);
    server::RouteTable table = server::build_router(*parts);
    server::ServeConfig config;
    // Port 0 lets the system pick a free port, so `client()` has to ask the running server for its
    // URL.
    config.port = 0;
    config.host = "127.0.0.1";
    config.body_limit = parts->body_limit;
    // The index is taken here because the next line moves the table away.
    config.outermost = server::safety_check(table.index());
    service::Router router = std::move(table).into_router();
    // The layer holds its own share of the recorder, so it does not depend on the lifetime of the
    // member.
    router.layer([recorder = recorder](service::Request& request, const service::Next& next) {
      if (is_settings_path(request.path)) {
        std::lock_guard guard(recorder->lock);
        std::string line = request.method + " " + request.path;
        if (!request.body.empty()) line += " " + request.body;
        // Recorded before the refusal is looked up, so refused calls appear in `seen` as well.
        recorder->seen.push_back(line);
        if (recorder->refused.contains(request.method + " " + request.path)) {
          return service::Response::with_body(500, "application/json",
                                               R"({"code":"internal","message":"the section is out of reach"})");
        }
      }
      // The guard ended with the block above, so the handler runs without the recorder's lock.
      return next(request);
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router), std::move(config));
  }

  client::Client client() const { return client::Client::create(server->url("/")); }
  // A copy taken under the lock, since requests may still arrive while a test compares it.
  std::vector<std::string> seen() const {
    std::lock_guard guard(recorder->lock);
    return recorder->seen;
  }
  std::size_t count() const { return seen().size(); }
  void refuse(const std::string& call) {
    std::lock_guard guard(recorder->lock);
    recorder->refused.insert(call);
  }
  // Clears the requests only; the refusals stay in force, and so do the model's status lines.
  void forget() {
    std::lock_guard guard(recorder->lock);
    recorder->seen.clear();
  }
};

// A model on the recorded server.
struct Scene {
  RecordedServer served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;

  Scene() {
    if (served.server) t = std::make_unique<testing::TestModel>(served.client(), folder.path());
  }
  ~Scene() {
    // The model goes first, then the deferred threads are joined. Both happen before the members
    // are destroyed, so the server and the folders still exist meanwhile.
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  // A copy taken under `state_lock`, empty when no wizard is held; later moves and edits do not
  // show in it.
  std::optional<SetupWizard> wizard() {
    std::lock_guard guard(model().state_lock);
    return model().state.setup;
  }
  std::vector<std::string> status() const { return t->status.lines(); }
  // Looks at the newest line only, which tells a new outcome from an older one still in the list.
  bool status_shows(std::string_view text) const {
    const std::vector<std::string> lines = status();
    return !lines.empty() && lines.back() == text;
  }
  // The wizard opened by the start-up check (the requests recorded so far dropped).
  bool open_wizard() {
    post_first_run_check(model());
    // A shown step marks the end of the opening, after all reads, so `forget` drops the complete
    // load and later checks start from an empty list.
    if (!t->ui.run_until([&] { return !t->window->setup_steps.empty(); })) return false;
    served.forget();
    return wizard().has_value();
  }
  // The index of the page that has the field `key`.
  std::size_t page_with(const std::string& key) {
    const std::optional<SetupWizard> w = wizard();
    // The first page with the key wins. Without a wizard the loop is skipped, and the 0 returned
    // after the failure only lets the caller go on.
    for (std::size_t i = 0; w && i < w->pages.size(); ++i)
      for (const client::FormFieldSpec& field : w->pages[i].fields)
        if (field.key == key) return i;
    ADD_FAILURE() << "no page has " << key;
    return 0;
  }
};

TEST(FirstRunSetup, AFreshStartReadsTheSixSectionsInOrderThenOpensTheDialog) {
  Scene s;
  ASSERT_TRUE(s.t);
  const client::Client client = s.served.client();
  // Gives the machine pages a stored value to show. It does not count as a saved setup: the wizard
  // still opens below.
  ASSERT_TRUE(client::SettingsArea::machine(client).patch(ordered_json{{"BED_X", 600}}));
  s.served.forget();

  post_first_run_check(s.model());
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->window->setup_steps.empty(); }));
  // Seven requests for six sections: the first GET "/setup" is the start-up check, and the load
  // reads the setup again after the three schemas.
  EXPECT_EQ(s.served.seen(), (std::vector<std::string>{"GET /setup", "GET /setup/schema", "GET /machine/schema",
                                                       "GET /maker-profile/schema", "GET /setup", "GET /machine",
                                                       "GET /maker-profile"}));
  const std::vector<std::string> window = s.t->log->lines();
  // The dialog has to be opened before its first page is shown, so the order of the last two
  // window calls is checked.
  ASSERT_GE(window.size(), 2u);
  EXPECT_TRUE(window[window.size() - 2].starts_with("open_setup_wizard ")) << window[window.size() - 2];
  EXPECT_TRUE(window.back().starts_with("show_setup_page 0 ")) << window.back();

  const std::optional<SetupWizard> wizard = s.wizard();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->step, 0u);
  ASSERT_GE(wizard->pages.size(), 3u);
  EXPECT_EQ(wizard->pages.back().title, "Maker profile");
  // `source` tells which section a page belongs to: 2 here is the maker profile, and 1 in the loop
  // below is the machine.
  EXPECT_EQ(wizard->pages.back().source, 2u);
  const std::vector<SetupPageForm>& rows = s.t->window->setup_openings.at(0);
  ASSERT_EQ(rows.size(), wizard->pages.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].title, wizard->pages[i].title);
    if (wizard->pages[i].source == 1) {
      // A machine page is handed the values of the whole section, not just those of its own
      // fields.
      EXPECT_EQ(rows[i].values, (ordered_json{{"BED_X", 600}}));
    } else {
      // On a fresh configuration the other sections store nothing, and the form gets an empty
      // object rather than null.
      EXPECT_EQ(rows[i].values, ordered_json::object()) << rows[i].title;
    }
  }
  const SetupStepView& first = s.t->window->setup_steps.at(0);
  // The title counts from one: with five pages, step 0 reads "(1 of 5)".
  EXPECT_EQ(first.title, wizard->pages[0].title + "  (1 of " + std::to_string(wizard->pages.size()) + ")");
  EXPECT_EQ(first.leave_text, "Skip");

  // Next and Back move the stored wizard and show each step.
  ASSERT_TRUE(move_setup_step(s.model(), true));
  EXPECT_EQ(s.wizard()->step, 1u);
  ASSERT_TRUE(move_setup_step(s.model(), false));
  // Back on the first page still returns true and shows the page again, but the step stays 0.
  ASSERT_TRUE(move_setup_step(s.model(), false));
  EXPECT_EQ(s.wizard()->step, 0u);
  // One step from the opening, one from Next and two from Back make four.
  EXPECT_EQ(s.t->window->setup_steps.size(), 4u);
}

TEST(FirstRunSetup, ASavedSetupOrAFailedReadOpensNothing) {
  {
    Scene s;
    ASSERT_TRUE(s.t);
    // An empty patch is enough to mark the setup as saved.
    ASSERT_TRUE(client::patch_setup(s.served.client(), ordered_json::object()));
    s.served.forget();
    post_first_run_check(s.model());
    ASSERT_TRUE(s.t->ui.run_until([&] { return s.served.count() >= 1; }));
    // Nothing announces that no wizard will come, so the UI runs on for a while to let a wrongly
    // posted load or dialog appear.
    s.t->ui.run_for(300ms);
    EXPECT_EQ(s.served.seen(), std::vector<std::string>{"GET /setup"});
    EXPECT_TRUE(s.t->window->setup_openings.empty());
    EXPECT_FALSE(s.wizard());
    EXPECT_TRUE(s.status().empty());
  }
  {
    Scene s;
    ASSERT_TRUE(s.t);
    // The second read of the load, and the third request counting the check; the maker profile's
    // schema and the three value reads must not follow.
    s.served.refuse("GET /machine/schema");
    post_first_run_check(s.model());
    ASSERT_TRUE(s.t->ui.run_until([&] { return !s.status().empty(); }));
    s.t->ui.run_for(100ms);
    EXPECT_EQ(s.served.seen(), (std::vector<std::string>{"GET /setup", "GET /setup/schema", "GET /machine/schema"}));
    // The message comes from the recorder's 500 body, with "Error: " put before it for the status
    // line.
    EXPECT_EQ(s.status(), std::vector<std::string>{"Error: the section is out of reach"});
    EXPECT_TRUE(s.t->window->setup_openings.empty());
    EXPECT_FALSE(s.wizard());
  }
}

TEST(FirstRunSetup, SaveSendsTheSetupAlwaysAndOtherSectionsOnlyWithEdits) {
  // No edits: exactly the empty setup patch, after which it is saved.
  {
    Scene s;
    ASSERT_TRUE(s.t);
    ASSERT_TRUE(s.open_wizard());
    ASSERT_TRUE(finish_setup_wizard(s.model(), true));
    // The first finish took the wizard out of the state, so this one finds none and sends no
    // second patch.
    EXPECT_FALSE(finish_setup_wizard(s.model(), true));
    // Checked before the UI runs again: the dialog is hidden at once, without waiting for the
    // server's answer.
    EXPECT_EQ(s.t->log->lines().back(), "hide_setup_wizard");
    ASSERT_TRUE(s.t->ui.run_until([&] { return !s.status().empty(); }));
    EXPECT_EQ(s.status(), std::vector<std::string>{std::string(kSetupSavedText)});
    EXPECT_EQ(s.served.seen(), std::vector<std::string>{R"(PATCH /setup {"patch":{}})"});
    // This read is recorded too, so it comes after the check of the requests.
    const client::ClientResult<client::SetupView> setup = client::setup(s.served.client());
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->saved);
  }
  // Maker-profile edits only: the empty setup patch, then the maker profile.
  {
    Scene s;
    ASSERT_TRUE(s.t);
    ASSERT_TRUE(s.open_wizard());
    const std::size_t maker = s.page_with("MAKER_NAME");
    ASSERT_TRUE(store_setup_edit(s.model(), maker, "MAKER_NAME", "Ada"));
    // An unknown key and a page past the end are both turned down without leaving an entry, as the
    // patch sent below shows: it holds `MAKER_NAME` alone.
    EXPECT_FALSE(store_setup_edit(s.model(), maker, "NO_SUCH_FIELD", "x"));
    EXPECT_FALSE(store_setup_edit(s.model(), 999, "MAKER_NAME", "x"));
    ASSERT_TRUE(finish_setup_wizard(s.model(), true));
    ASSERT_TRUE(s.t->ui.run_until([&] { return !s.status().empty(); }));
    EXPECT_EQ(s.status(), std::vector<std::string>{std::string(kSetupSavedText)});
    EXPECT_EQ(s.served.seen(), (std::vector<std::string>{R"(PATCH /setup {"patch":{}})",
                                                         R"(PATCH /maker-profile {"patch":{"MAKER_NAME":"Ada"}})"}));
  }
}

TEST(FirstRunSetup, ARefusedMachinePatchKeepsTheSetupAndPutsTheWizardBack) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open_wizard());
  // The edit is stored without a range check; it is the server's machine route that refuses 20000.
  ASSERT_TRUE(store_setup_edit(s.model(), s.page_with("BED_X"), "BED_X", 20000.0));
  ASSERT_TRUE(store_setup_edit(s.model(), s.page_with("MAKER_NAME"), "MAKER_NAME", "Ada"));
  // Kept for comparison, since finishing takes the wizard out of the state.
  const SetupWizard before = *s.wizard();
  const std::size_t steps_shown = s.t->window->setup_steps.size();
  ASSERT_TRUE(finish_setup_wizard(s.model(), true));
  EXPECT_FALSE(s.wizard());
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.status().empty(); }));

  const std::vector<std::string> seen = s.served.seen();
  // Two requests, not three: the refused machine patch ends the chain before the maker profile.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], R"(PATCH /setup {"patch":{}})");
  EXPECT_EQ(seen[1], R"(PATCH /machine {"patch":{"BED_X":20000.0}})");
  const std::string failure = s.status().back();
  EXPECT_TRUE(failure.starts_with("Error: ")) << failure;
  const client::ClientResult<client::SetupView> setup = client::setup(s.served.client());
  ASSERT_TRUE(setup);
  // The sections are saved one by one and nothing is rolled back, so the setup patch that went
  // first stays in effect.
  EXPECT_TRUE(setup->saved);

  // The wizard is back at its summary with every edit, its dialog opened
  // again with the failure above the summary, and the forms show the edits.
  const std::optional<SetupWizard> back = s.wizard();
  ASSERT_TRUE(back);
  // The summary is the step one past the last page: with five pages, indexes 0 to 4, it is step 5.
  EXPECT_EQ(back->step, back->pages.size());
  EXPECT_EQ(back->edits, before.edits);
  ASSERT_EQ(s.t->window->setup_openings.size(), 2u);
  const std::vector<SetupPageForm>& rows = s.t->window->setup_openings.back();
  // The reopened form shows the unsent edit, although the machine stores no such value.
  EXPECT_EQ(rows.at(s.page_with("BED_X")).values["BED_X"], 20000.0);
  EXPECT_EQ(rows.at(s.page_with("MAKER_NAME")).values["MAKER_NAME"], "Ada");
  // The return shows one step, the summary, and does not pass through the pages again.
  ASSERT_EQ(s.t->window->setup_steps.size(), steps_shown + 1);
  const SetupStepView& shown = s.t->window->setup_steps.back();
  EXPECT_EQ(shown.title, "Summary");
  EXPECT_TRUE(shown.save_enabled);
  ASSERT_FALSE(shown.summary.empty());
  // The same text appears in the status line and at the head of the summary.
  EXPECT_EQ(shown.summary.front(), failure);

  // Trying again with a value the machine takes sends all three.
  s.served.forget();
  // Replaces the earlier entry for the key, so the patch below carries 600.0 alone.
  ASSERT_TRUE(store_setup_edit(s.model(), s.page_with("BED_X"), "BED_X", 600.0));
  ASSERT_TRUE(finish_setup_wizard(s.model(), true));
  // The status list still holds the first attempt's failure, so waiting for any line would end at
  // once; the newest line has to be the saved text.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status_shows(kSetupSavedText); }));
  // A retry repeats the whole chain, the setup patch included, and the maker's name kept from the
  // first attempt is sent at last.
  EXPECT_EQ(s.served.seen(), (std::vector<std::string>{R"(PATCH /setup {"patch":{}})",
                                                       R"(PATCH /machine {"patch":{"BED_X":600.0}})",
                                                       R"(PATCH /maker-profile {"patch":{"MAKER_NAME":"Ada"}})"}));
  EXPECT_FALSE(s.wizard());
}

TEST(FirstRunSetup, SkipSendsOnlyTheEmptySetupWhateverWasEdited) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open_wizard());
  // Edits in two sections, so that their absence from the requests below proves that skipping
  // drops them.
  ASSERT_TRUE(store_setup_edit(s.model(), s.page_with("BED_X"), "BED_X", 600.0));
  ASSERT_TRUE(store_setup_edit(s.model(), s.page_with("MAKER_NAME"), "MAKER_NAME", "Ada"));
  ASSERT_TRUE(finish_setup_wizard(s.model(), false));
  EXPECT_FALSE(finish_setup_wizard(s.model(), false));
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.status().empty(); }));
  EXPECT_EQ(s.status(), std::vector<std::string>{std::string(kSetupSkippedText)});
  EXPECT_EQ(s.served.seen(), std::vector<std::string>{R"(PATCH /setup {"patch":{}})"});
  // Asks the server itself: the edited name never reached the stored profile.
  const client::ClientResult<ordered_json> maker = client::SettingsArea::maker_profile(s.served.client()).get();
  ASSERT_TRUE(maker);
  EXPECT_EQ(*maker, ordered_json::object());

  // A refused skip says why.
  Scene refused;
  ASSERT_TRUE(refused.t);
  ASSERT_TRUE(refused.open_wizard());
  // Refusals match the method as well, so this one leaves GET "/setup" working.
  refused.served.refuse("PATCH /setup");
  ASSERT_TRUE(finish_setup_wizard(refused.model(), false));
  ASSERT_TRUE(refused.t->ui.run_until([&] { return !refused.status().empty(); }));
  EXPECT_EQ(refused.status(), std::vector<std::string>{"Error: the section is out of reach"});
}

// The preferences window's completion: what it was handed.
struct Shown {
  std::vector<client::ClientResult<PreferenceSections>> answers;
  PreferencesCompletion completion() {
    // The callback holds `this`, so the object must stay in place and outlive the posted load.
    // Failed results are kept like loaded ones.
    return [this](AppModel&, client::ClientResult<PreferenceSections> answer) {
      answers.push_back(std::move(answer));
    };
  }
};

TEST(PreferenceSections, OpeningReadsSevenSectionsInOrderAndStopsAtAFailure) {
  Scene s;
  ASSERT_TRUE(s.t);
  // Stored up front so that the load has a value to bring back for the maker profile.
  ASSERT_TRUE(client::SettingsArea::maker_profile(s.served.client()).patch(ordered_json{{"MAKER_NAME", "Ada"}}));
  s.served.forget();
  Shown shown;
  open_preferences(s.model(), shown.completion());
  ASSERT_TRUE(s.t->ui.run_until([&] { return !shown.answers.empty(); }));
  EXPECT_EQ(s.served.seen(),
            (std::vector<std::string>{"GET /setup/schema", "GET /setup", "GET /machine/schema", "GET /machine",
                                      "GET /maker-profile/schema", "GET /maker-profile", "GET /packs"}));
  ASSERT_TRUE(shown.answers[0]) << shown.answers[0].error().message;
  EXPECT_EQ(shown.answers[0]->maker, (ordered_json{{"MAKER_NAME", "Ada"}}));
  // A stored maker profile does not make the setup count as saved.
  EXPECT_FALSE(shown.answers[0]->setup.saved);
  EXPECT_TRUE(client::form_from_schema(shown.answers[0]->machine_schema));

  s.served.forget();
  // The fourth of the seven reads, so exactly four requests are expected below.
  s.served.refuse("GET /machine");
  open_preferences(s.model(), shown.completion());
  // The first answer is still in the list, so the second load is done when there are two.
  ASSERT_TRUE(s.t->ui.run_until([&] { return shown.answers.size() == 2; }));
  EXPECT_EQ(s.served.seen(),
            (std::vector<std::string>{"GET /setup/schema", "GET /setup", "GET /machine/schema", "GET /machine"}));
  ASSERT_FALSE(shown.answers[1]);
  // The completion gets the error as the server worded it, without the "Error: " of a status line.
  EXPECT_EQ(shown.answers[1].error().message, "the section is out of reach");
}

TEST(PreferenceSections, EachEditIsOnePatchInOrderWithItsSectionsText) {
  Scene s;
  ASSERT_TRUE(s.t);
  ordered_json width = ordered_json::object();
  json_set_or_clear(width, "SHEET_W", 1220.0);
  post_preference_edit(s.model(), SettingsSection::Setup, width);
  ordered_json blank = ordered_json::object();
  // Text of spaces only counts as blank and is stored as null, which a merge patch takes as
  // removing the key.
  json_set_or_clear(blank, "MAKER_NAME", "  ");
  post_preference_edit(s.model(), SettingsSection::MakerProfile, blank);
  // Tab 1 is the machine, as the paths below confirm.
  post_preference_edit(s.model(), settings_section_of_tab(1), ordered_json{{"BED_X", 600.0}});
  post_preference_edit(s.model(), settings_section_of_tab(1), ordered_json{{"BED_Y", 400.0}});
  // All four edits are posted without waiting in between, so the order of requests and texts rests
  // on the lane, not on the test.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status().size() == 4; }));
  EXPECT_EQ(s.served.seen(), (std::vector<std::string>{R"(PATCH /setup {"patch":{"SHEET_W":1220.0}})",
                                                       R"(PATCH /maker-profile {"patch":{"MAKER_NAME":null}})",
                                                       R"(PATCH /machine {"patch":{"BED_X":600.0}})",
                                                       R"(PATCH /machine {"patch":{"BED_Y":400.0}})"}));
  EXPECT_EQ(s.status(), (std::vector<std::string>{"Defaults saved — new designs start from them",
                                                  "Maker profile saved — items you add or open take it",
                                                  "Machine saved", "Machine saved"}));
  const client::ClientResult<ordered_json> machine = client::SettingsArea::machine(s.served.client()).get();
  ASSERT_TRUE(machine);
  // Both keys are there, so the second patch was merged into the section rather than replacing it.
  // The integers match the 600.0 and 400.0 sent because JSON numbers compare by value.
  EXPECT_EQ(*machine, (ordered_json{{"BED_X", 600}, {"BED_Y", 400}}));
}

TEST(PreferenceSections, ARefusedEditReadsTheSectionAgainAndRefillsItsTab) {
  Scene s;
  ASSERT_TRUE(s.t);
  const client::Client client = s.served.client();
  ASSERT_TRUE(client::SettingsArea::machine(client).patch(ordered_json{{"BED_X", 600}}));
  const client::ClientResult<std::string> schema = client::SettingsArea::machine(client).schema();
  ASSERT_TRUE(schema);
  Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*schema);
  ASSERT_TRUE(fields);
  {
    std::lock_guard guard(s.model().state_lock);
    // Stands in for the opened window, whose kept fields the refill needs; with an empty list it
    // would stop before the window call.
    s.model().state.preference_pages[1] = *fields;
  }
  s.served.forget();

  post_preference_edit(s.model(), SettingsSection::Machine, ordered_json{{"BED_X", 20000.0}});
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->window->preference_refills.empty(); }));
  EXPECT_EQ(s.served.seen(),
            (std::vector<std::string>{R"(PATCH /machine {"patch":{"BED_X":20000.0}})", "GET /machine"}));
  // Just the refusal: a read that succeeds refills the tab without a text of its own.
  ASSERT_EQ(s.status().size(), 1u);
  EXPECT_TRUE(s.status()[0].starts_with("Error: ")) << s.status()[0];
  const testing::RecordingWindowView::PreferencesTabFill& refill = s.t->window->preference_refills[0];
  EXPECT_EQ(refill.tab, 1u);
  EXPECT_EQ(refill.rows, *fields);
  // The tab goes back to the stored 600, not the refused 20000.
  EXPECT_EQ(refill.values, (ordered_json{{"BED_X", 600}}));

  // A refused setup edit whose read fails too says so; without kept fields
  // no tab is refilled.
  s.served.forget();
  s.served.refuse("PATCH /setup");
  s.served.refuse("GET /setup");
  post_preference_edit(s.model(), SettingsSection::Setup, ordered_json{{"SHEET_W", 1220.0}});
  // `forget` left the status lines alone, so the count is three: the earlier refusal, the refused
  // setup patch and the failed read.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status().size() == 3; }));
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.served.seen(), (std::vector<std::string>{R"(PATCH /setup {"patch":{"SHEET_W":1220.0}})", "GET /setup"}));
  // Still the one refill from the machine edit, after extra time for a late one; the failed read
  // returns before the window is called.
  EXPECT_EQ(s.t->window->preference_refills.size(), 1u);
}

}  // namespace settings_sections_test
}  // namespace kolvo::ui
