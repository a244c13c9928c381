// The component actions against the whole route table, whose library lives
// in the test's own folder: an empty library worded, a save trimmed and
// named, an add marked at once and answered, a cancel that leaves no trace,
// and a scripted peer that records the exact bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/router/router.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/components.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace components_test {

using namespace std::chrono_literals;

struct Library {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;

  Library() {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    design = *added;
    t = std::make_unique<testing::TestModel>(client, folder.path());
    apply_design_answer(*t->model, design);
    // The server's update events would fetch the design besides the add.
    t->stop_design_events();
  }
  ~Library() {
    t.reset();
    service::join_deferred_threads();
  }
  // Other status texts (an empty one after a fetch) may follow it.
  bool status_is(const std::string& text) {
    return t->ui.run_until([&] {
      const std::vector<std::string> lines = t->status.lines();
      return std::find(lines.begin(), lines.end(), text) != lines.end();
    }, 10s);
  }
  bool dirty() {
    std::lock_guard guard(t->model->state_lock);
    return t->model->state.dirty;
  }
};

TEST(Components, SaveThenAddThroughTheLibrary) {
  Library s;
  ASSERT_TRUE(s.t);
  // Nothing saved yet: worded, no dialog.
  start_add_component(*s.t->model);
  ASSERT_TRUE(s.status_is("No saved components yet \u2014 save one first."));
  EXPECT_TRUE(s.t->log->starting_with("ask_choice").empty());

  // The whole cut list (nothing selected) under a trimmed name.
  s.t->dialogs->paths.push_back("  Two trays  ");
  start_save_component(*s.t->model);
  EXPECT_EQ(s.t->log->starting_with("ask_text"),
            std::vector<std::string>{"ask_text Save as component: Save the whole cut list as a reusable component set"});
  ASSERT_TRUE(s.status_is("Saved component \u201cTwo trays\u201d"));
  // A blank name sends nothing.
  s.t->dialogs->paths.push_back("   ");
  start_save_component(*s.t->model);
  s.t->ui.run_for(100ms);
  const std::vector<std::string> lines = s.t->status.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("Saved component") || line.starts_with("Couldn't save");
                          }),
            1);
  EXPECT_EQ(s.t->log->starting_with("ask_text").size(), 2u);

  // The same name again is asked about: Cancel keeps the library's, Replace
  // replaces it.
  const std::string asked =
      "ask_buttons Save as component: A component named \u201cTwo trays\u201d is in the library already. / Replace "
      "it with this one, or cancel and save under another name. Replace|Cancel";
  for (const std::size_t pressed : {std::size_t{1}, std::size_t{0}}) {
    s.t->dialogs->paths.push_back("Two trays");
    s.t->dialogs->buttons.push_back(pressed);
    const std::size_t before = s.t->log->starting_with("ask_buttons").size();
    start_save_component(*s.t->model);
    ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->log->starting_with("ask_buttons").size() == before + 1; }, 10s));
    EXPECT_EQ(s.t->log->starting_with("ask_buttons").back(), asked);
  }
  ASSERT_TRUE(s.t->ui.run_until([&] {
    const std::vector<std::string> shown = s.t->status.lines();
    return std::count(shown.begin(), shown.end(), "Saved component \u201cTwo trays\u201d") == 2;
  }, 10s));

  // A cancelled choice: no mark, nothing pending.
  {
    std::lock_guard guard(s.t->model->state_lock);
    s.t->model->state.dirty = false;
  }
  s.t->dialogs->paths.push_back(std::nullopt);
  start_add_component(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->log->starting_with("ask_choice").size() == 1; }, 10s));
  EXPECT_EQ(s.t->log->starting_with("ask_choice").back(),
            "ask_choice Add component: Add a saved component to this design Two trays");
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(s.t->model->gate->pending_count(), 0u);

  // A chosen one: marked before the answer, then its items appended.
  const std::size_t applied = s.t->port->applied().size();
  s.t->dialogs->paths.push_back("Two trays");
  start_add_component(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->model->gate->pending_count() == 1; }, 10s));
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->port->applied().size() > applied; }, 10s));
  EXPECT_EQ(s.t->port->applied().back().items.size(), 2u);

  // A refused add for the open design is worded and the design read again.
  client::ClientResult<client::DesignView> refused = client::add_component(s.served.client(), s.design.id, "Gone");
  ASSERT_FALSE(refused);
  s.t->dialogs->paths.push_back("Gone");
  offer_components(*s.t->model, s.design.id, std::vector<client::ComponentSummary>{{"Gone"}});
  const std::string worded = "Couldn't add component: " + refused.error().message;
  ASSERT_TRUE(s.t->ui.run_until([&] {
    const std::vector<std::string> lines = s.t->status.lines();
    return std::find(lines.begin(), lines.end(), worded) != lines.end();
  }, 10s));
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("fetch_design").empty(); }, 10s));
}

// The window moved to another design while the choice was open: the chosen
// component goes to neither design and nothing is said (it read "Couldn't
// add component: unknown design: {id}").
TEST(Components, AChoiceForADesignTheWindowLeftSendsNothing) {
  Library s;
  ASSERT_TRUE(s.t);
  s.t->context->replace_current_design_id("another-design");
  s.t->dialogs->paths.push_back("Two trays");
  offer_components(*s.t->model, s.design.id, std::vector<client::ComponentSummary>{{"Two trays"}});
  EXPECT_EQ(s.t->log->starting_with("ask_choice").size(), 1u);
  EXPECT_EQ(s.t->model->gate->pending_count(), 0u);
  EXPECT_FALSE(s.dirty());
  s.t->ui.run_for(100ms);
  for (const std::string& line : s.t->status.lines()) EXPECT_EQ(line, "");
}

TEST(Components, NoDesignNoAction) {
  test_server::Served served;
  ASSERT_TRUE(served.server);
  test_support::TempFolder folder;
  {
    testing::TestModel t(served.client(), folder.path());
    start_add_component(*t.model);
    start_save_component(*t.model);
    t.ui.run_for(100ms);
    EXPECT_TRUE(t.status.lines().empty());
    EXPECT_TRUE(t.log->lines().empty());
  }
  service::join_deferred_threads();
}

TEST(Components, TheBodiesAreExact) {
  struct Seen {
    std::mutex lock;
    std::vector<std::string> bodies;
  };
  auto seen = std::make_shared<Seen>();
  service::Router router;
  router.route("POST", "/designs/{id}/save-component", [seen](service::Request& r) {
    std::lock_guard guard(seen->lock);
    seen->bodies.push_back(r.body);
    return service::Response::with_body(200, "application/json", R"({"name":"Kept","kind":"item"})");
  });
  router.route("POST", "/designs/{id}/components", [seen](service::Request& r) {
    std::lock_guard guard(seen->lock);
    seen->bodies.push_back(r.body);
    return service::Response::with_body(400, "application/json", R"({"code":"invalid","message":"no"})");
  });
  server::testing::TestServer peer(std::move(router));
  const client::Client client = client::Client::create(peer.url("/"));
  EXPECT_TRUE(client::save_component(client, "d 1", "Kept", client::ItemId("item-7")));
  EXPECT_TRUE(client::save_component(client, "d 1", "All", std::nullopt));
  EXPECT_FALSE(client::add_component(client, "d 1", "Kept"));
  std::lock_guard guard(seen->lock);
  EXPECT_EQ(seen->bodies, (std::vector<std::string>{R"({"name":"Kept","item_id":"item-7"})",
                                                    R"({"name":"All","item_id":null})",
                                                    R"({"name":"Kept","quantity":null,"params":null})"}));
}

// A save of an item that another request removed: the refusal in the
// user's words while its design is shown, nothing once the window has left
// it; a save the library took is said either way.
TEST(Components, ASaveRefusalIsWordedAndDroppedOnceItsDesignIsLeft) {
  Library s;
  ASSERT_TRUE(s.t);
  client::ClientResult<client::ComponentSummary> refused =
      client::save_component(s.served.client(), s.design.id, "Lost", client::ItemId("removed-meanwhile"));
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().status, 404) << refused.error().text();
  finish_save_component(*s.t->model, s.design.id, refused);
  EXPECT_EQ(s.t->status.lines().back(), "Couldn't save component: the item was removed meanwhile");

  s.t->context->replace_current_design_id("another-design");
  const std::size_t shown = s.t->status.lines().size();
  finish_save_component(*s.t->model, s.design.id, refused);
  EXPECT_EQ(s.t->status.lines().size(), shown);
  client::ClientResult<client::ComponentSummary> saved =
      client::save_component(s.served.client(), s.design.id, "Kept", std::nullopt);
  ASSERT_TRUE(saved) << saved.error().text();
  finish_save_component(*s.t->model, s.design.id, saved);
  EXPECT_EQ(s.t->status.lines().back(), "Saved component \u201cKept\u201d");
}

}  // namespace components_test
}  // namespace kolvo::ui
