// The preferences window's opening from a gathered answer, without a server:
// the first broken schema alone reported and nothing changed, no packs an
// empty Packs page, an unreadable preferences file the defaults, a failed
// load its status text.
#include "ui/app/shell/preferences_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui {
namespace preferences_window_test {

// Lets the model be built without a server; the answers are handed straight to the window
// function.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

constexpr const char* kSchema = R"({"properties":{"BED_X":{"type":"number","title":"Bed width","default":600}}})";

// A valid answer that the tests change as needed. It leaves out the packs and the maker's values,
// which the empty-page test relies on, and its bed width of 900 differs from the schema's default
// of 600, so a stored value can be told from a default.
PreferenceSections sections() {
  PreferenceSections s;
  s.setup_schema = R"({"properties":{"T":{"type":"number","title":"Thickness"}}})";
  s.setup.stock = {{"T", 6}};
  s.machine_schema = kSchema;
  s.machine = {{"BED_X", 900}};
  s.maker_schema = R"({"properties":{"MAKER":{"type":"string","title":"Maker"}}})";
  return s;
}

struct Fixture {
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t = std::make_unique<testing::TestModel>(kNowhere, folder.path());
  // Threads are joined after the model is gone and before the folder is deleted.
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
};

TEST(PreferencesWindowContent, TheFirstBrokenSchemaAloneIsReportedAndNothingOpens) {
  Fixture f;
  // Seeded so that a list left alone can be told from one that was cleared or replaced by the
  // "boxes" pack below.
  const std::vector<client::PackView> packs_before = {{"old", "Old", "1", true}};
  {
    std::lock_guard guard(f.model().state_lock);
    f.model().state.packs = packs_before;
  }
  PreferenceSections broken = sections();
  // Two schemas are broken, the machine's and the maker's, while the setup's stays valid. Exactly
  // one status line then shows that the reading stops at the first failure.
  broken.machine_schema = "{\"properties\": ";
  broken.maker_schema = "[";
  broken.packs = {{"boxes", "Boxes", "1.0", true}};
  show_preferences_window(f.model(), broken);
  const std::vector<std::string> status = f.t->status.lines();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(status[0].starts_with("Error: invalid JSON Schema: ")) << status[0];
  EXPECT_TRUE(f.t->window->preferences_shown.empty());
  std::lock_guard guard(f.model().state_lock);
  EXPECT_EQ(f.model().state.packs, packs_before);
  // No page's form may be kept either, not even that of the setup schema, which reads well.
  for (const auto& page : f.model().state.preference_pages) EXPECT_TRUE(page.empty());
}

TEST(PreferencesWindowContent, NoPacksAndAnUnreadableFileOpenWithAnEmptyPageAndTheDefaults) {
  Fixture f;
  // The capital in "Dark" makes the whole file unreadable. Its `quorvane_export = false` is
  // therefore dropped as well, and the window shows true: the defaults replace the file as a
  // whole, not key by key.
  ASSERT_TRUE(test_support::write_whole_file(f.model().preferences_path, "theme = \"Dark\"\nquorvane_export = false\n"));
  show_preferences_window(f.model(), sections());
  ASSERT_EQ(f.t->window->preferences_shown.size(), 1u);
  const PreferencesContent& shown = f.t->window->preferences_shown[0];
  EXPECT_TRUE(shown.packs.empty());
  EXPECT_EQ(shown.theme, Theme::System);
  EXPECT_TRUE(shown.quorvane_export);
  ASSERT_EQ(shown.machine.form.size(), 1u);
  EXPECT_EQ(shown.machine.form[0].key, "BED_X");
  EXPECT_EQ(shown.machine.values, (nlohmann::ordered_json{{"BED_X", 900}}));
  EXPECT_EQ(shown.setup.values, (nlohmann::ordered_json{{"T", 6}}));
  // Values that never came show as an empty object, not as null.
  EXPECT_EQ(shown.maker_profile.values, nlohmann::ordered_json::object());
  EXPECT_TRUE(f.t->status.lines().empty());
  std::lock_guard guard(f.model().state_lock);
  // The forms shown are also kept in the state, the machine's at index 1 and the maker's at index
  // 2.
  EXPECT_EQ(f.model().state.preference_pages[1], shown.machine.form);
  EXPECT_EQ(f.model().state.preference_pages[2], shown.maker_profile.form);
}

TEST(PreferencesWindowContent, AFailedLoadIsShownAndOpensNothing) {
  Fixture f;
  // A failed load carries no sections, so only its message appears, behind "Error: ".
  show_preferences_window(f.model(), client::client_failure(client::ClientError::transport("connection refused")));
  EXPECT_EQ(f.t->status.lines(), std::vector<std::string>{"Error: connection refused"});
  EXPECT_TRUE(f.t->window->preferences_shown.empty());
}

}  // namespace preferences_window_test
}  // namespace kolvo::ui
