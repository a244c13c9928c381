// The shell's handlers on a model over the whole route table, without a
// window: pack toggles (one that changes nothing, one that turns a pack on,
// two quick ones that must both hold), a maker-profile edit from a tab past
// the last, and kept-aside removals (the index sent, the unsaved mark shown
// first, a second removal refused while the first is unanswered).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/areas/settings_area.h"
#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "client/forms/form_schema.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/event_routers.h"

namespace kolvo::ui::bridge {
namespace shell_events_test {

using namespace std::chrono_literals;

struct Scene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::shared_ptr<AppSlot> slot = std::make_shared<AppSlot>();
  widgets::WindowEvents events = route_window_events(slot);

  void use(std::unique_ptr<testing::TestModel> model) {
    t = std::move(model);
    slot->publish(t->model);
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  client::Client client() const { return served.client(); }
  std::vector<client::PackView> packs() const {
    client::ClientResult<std::vector<client::PackView>> listed = client::packs(client());
    EXPECT_TRUE(listed) << listed.error().text();
    return listed ? *listed : std::vector<client::PackView>{};
  }
  std::vector<std::string> enabled() const {
    std::vector<std::string> ids;
    for (const client::PackView& pack : packs())
      if (pack.enabled) ids.push_back(pack.id);
    return ids;
  }
  void keep_packs_in_state() {
    std::lock_guard guard(t->model->state_lock);
    t->model->state.packs = packs();
  }
};

TEST(ShellEvents, PackTogglesSendTheSetLastSent) {
  Scene s;
  ASSERT_TRUE(s.served.server);
  s.use(std::make_unique<testing::TestModel>(s.client(), s.folder.path()));
  std::vector<std::string> all = s.enabled();
  ASSERT_GE(all.size(), 2u) << "two packs to turn off and on again";
  const std::string first = all[0];
  const std::string second = all[1];
  std::vector<std::string> rest(all.begin() + 2, all.end());
  ASSERT_TRUE(client::set_enabled_packs(s.client(), rest));
  s.keep_packs_in_state();
  std::string first_title;
  for (const client::PackView& pack : s.packs())
    if (pack.id == first) first_title = pack.title;

  // Ticking a pack that is on already sends nothing.
  s.events.settings->pack_ticked(rest.empty() ? first : rest[0], !rest.empty());
  if (rest.empty()) s.events.settings->pack_ticked(second, false);
  s.t->ui.run_for(200ms);
  EXPECT_TRUE(s.t->status.lines().empty());
  EXPECT_EQ(s.enabled(), rest);

  // One pack on: its sentence once the list is read again.
  s.events.settings->pack_ticked(first, true);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->status.lines().size() == 1; }));
  EXPECT_EQ(s.t->status.lines()[0], "Turned on " + first_title + ".");
  std::vector<std::string> on = s.enabled();
  EXPECT_TRUE(std::ranges::find(on, first) != on.end());

  // Two quick toggles before any answer: the second builds on the first.
  s.events.settings->pack_ticked(first, false);
  s.events.settings->pack_ticked(second, true);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->status.lines().size() == 3; }));
  on = s.enabled();
  EXPECT_TRUE(std::ranges::find(on, first) == on.end()) << "the first toggle holds";
  EXPECT_TRUE(std::ranges::find(on, second) != on.end()) << "the second toggle holds";
  // The sends are counted off from the quick lane's turn after each, which
  // may come a while after the last answer: waited for, not assumed.
  const auto sends_settled = [&] {
    std::lock_guard guard(s.t->model->state_lock);
    return s.t->model->state.pack_sends_in_flight == 0 && s.t->model->state.packs_sent.empty();
  };
  EXPECT_TRUE(s.t->ui.run_until(sends_settled)) << "sends still counted in flight";
}

TEST(ShellEvents, ATabPastTheLastEditsTheMakerProfile) {
  Scene s;
  ASSERT_TRUE(s.served.server);
  s.use(std::make_unique<testing::TestModel>(s.client(), s.folder.path()));
  const client::ClientResult<std::string> schema = client::SettingsArea::maker_profile(s.client()).schema();
  ASSERT_TRUE(schema);
  Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*schema);
  ASSERT_TRUE(fields);
  {
    std::lock_guard guard(s.t->model->state_lock);
    s.t->model->state.preference_pages[2] = *fields;
  }
  s.events.settings->preference_edit(7, FormEdit{"MAKER_NAME", field_kind::text, "Ada", 0});
  s.events.settings->preference_edit(7, FormEdit{"NO_SUCH_KEY", field_kind::text, "x", 0});
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty(); }));
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{"Maker profile saved — items you add or open take it"});
  client::ClientResult<nlohmann::ordered_json> maker = client::SettingsArea::maker_profile(s.client()).get();
  ASSERT_TRUE(maker);
  EXPECT_EQ(maker->value("MAKER_NAME", ""), "Ada");
  // Blanks clear the key: the section falls back to its default.
  s.events.settings->preference_edit(2, FormEdit{"MAKER_NAME", field_kind::text, "  ", 0});
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->status.lines().size() == 2; }));
  maker = client::SettingsArea::maker_profile(s.client()).get();
  ASSERT_TRUE(maker);
  EXPECT_NE(maker->value("MAKER_NAME", ""), "Ada");
}

TEST(ShellEvents, KeptAsideRemovalsOneAtATime) {
  Scene s;
  ASSERT_TRUE(s.served.server);
  const client::Client client = s.client();
  client::ClientResult<client::DesignView> design = client::new_design(client);
  ASSERT_TRUE(design) << design.error().text();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client::add_item(client, design->id, "tray"));
  const std::string file = s.folder.path() + "/kept.kolvo";
  ASSERT_TRUE(client::save_design(client, design->id, file));
  std::vector<std::string> without_boxes;
  for (const std::string& id : s.enabled())
    if (id != "boxes") without_boxes.push_back(id);
  ASSERT_TRUE(client::set_enabled_packs(client, without_boxes));
  client::ClientResult<client::DesignView> opened = client::load_design(client, file);
  ASSERT_TRUE(opened) << opened.error().text();
  ASSERT_EQ(opened->kept_aside.size(), 3u);
  ASSERT_EQ(opened->kept_aside[2].index, 2);
  s.use(testing::model_showing(client, s.folder.path(), *opened));
  const std::size_t titles = s.t->window->titles.size();

  s.events.shell->kept_aside_remove(-1);
  s.events.shell->kept_aside_remove(3);
  EXPECT_EQ(s.t->window->titles.size(), titles) << "nothing for a row the list lacks";
  s.events.shell->kept_aside_remove(2);
  ASSERT_GT(s.t->window->titles.size(), titles);
  EXPECT_TRUE(s.t->window->titles.back().ends_with(" \u2022")) << "marked before the answer";
  s.events.shell->kept_aside_remove(0);  // refused: the first is unanswered
  ASSERT_TRUE(s.t->ui.run_until([&] { return testing::writes_settled(*s.t); }));
  std::optional<client::DesignView> shown = current_design_view(*s.t->model);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->kept_aside.size(), 2u) << "one removal only";
  // Answered, and shown: the next removal goes at once, with no other turn
  // of the Qt thread in between.
  s.events.shell->kept_aside_remove(0);
  ASSERT_TRUE(s.t->ui.run_until([&] { return testing::writes_settled(*s.t); }));
  shown = current_design_view(*s.t->model);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->kept_aside.size(), 1u);
}

}  // namespace shell_events_test
}  // namespace kolvo::ui::bridge
