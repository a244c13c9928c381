// The handlers' unknown keys: the Export tab's are logged even with no
// application (they are read before it is reached), the layout tab's only
// while there is one; each under its handler's target, the key as received.
#include "ui/bridge/event_routers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui::bridge {
namespace events_keys_test {

// Building the test model takes a client. The address is on the loopback interface, so a request
// that did start would stay on this machine.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// A plain substring test: the captured lines also carry a level and a target, which the checks
// need not spell out in full.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(EventKeys, UnknownControlsAndActionsAreLoggedUnderTheirTargets) {
  test_support::TempFolder folder;
  // The slot is empty when the handlers are made and filled only in the second block, so one set
  // of handlers is tried in both states.
  auto slot = std::make_shared<AppSlot>();
  widgets::WindowEvents events = route_window_events(slot);
  {
    // Each block has its own capture. "flip" is sent in both, and the check that it left no trace
    // here would mean nothing with one shared log.
    test_support::CapturedLog log(log::LevelFilter::warn);
    events.export_pane->cam_choice("engrave_machine", 0);
    events.export_pane->cam_number("Ramp", 5);
    events.export_pane->cam_choice("cut_tool", -1);
    events.layout->layout_action("flip");
    const std::string text = log.text();
    EXPECT_TRUE(has(text, "kolvo_qt::events::cam")) << text;
    EXPECT_TRUE(has(text, "the Export tab reported an unknown control: engrave_machine")) << text;
    EXPECT_TRUE(has(text, "the Export tab reported an unknown control: Ramp")) << text;
    EXPECT_TRUE(has(text, "the Export tab reported an unknown control: cut_tool")) << "a negative index";
    EXPECT_FALSE(has(text, "flip")) << "no application: the layout tab's key is not read";
  }
  {
    testing::TestModel t(kNowhere, folder.path());
    // The model is published before the capture starts, so lines written while it is built stay
    // out of the text.
    slot->publish(t.model);
    test_support::CapturedLog log(log::LevelFilter::warn);
    events.layout->layout_action("flip");
    // The key differs from a plain rotate_left by its last space; trimming it before the lookup or
    // before the warning would fail the check below.
    events.layout->layout_action("rotate_left ");
    events.export_pane->cam_laser("laser", 10, 100);
    const std::string text = log.text();
    EXPECT_TRUE(has(text, "kolvo_qt::events::layout")) << text;
    EXPECT_TRUE(has(text, "the layout tab reported an unknown action: flip")) << text;
    EXPECT_TRUE(has(text, "the layout tab reported an unknown action: rotate_left ")) << "spaces count";
    EXPECT_TRUE(has(text, "the Export tab reported an unknown control: laser")) << text;
  }
  // By now the inner block has destroyed the model, while the folder, declared outside it, still
  // exists. Joining here keeps a late thread from running on after the folder is removed.
  service::join_deferred_threads();
}

}  // namespace events_keys_test
}  // namespace kolvo::ui::bridge
