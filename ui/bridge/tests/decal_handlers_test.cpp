// The decal card's handlers settle their keys before the application is
// reached: an unknown button is logged even while there is no application,
// an unknown list, pair or text key never is.
#include <gtest/gtest.h>

#include "tests/support/captured_log.h"
#include "ui/bridge/event_routers.h"

namespace kolvo::ui::bridge {
namespace decal_handlers_test {

TEST(DecalHandlers, AnUnknownButtonIsLoggedWithoutAnApplication) {
  test_support::CapturedLog log;
  widgets::WindowEvents events = route_window_events(nullptr);
  events.decals->decal_action("explode");
  events.decals->decal_choice("colour", 1);
  events.decals->decal_pair("depth", 1, 2);
  events.decals->decal_text("colour", "red");
  events.decals->decal_qr("L", "compact");
  events.decals->mount_edit(0, "depth", 1);
  events.outline->outline_drop(-1, 2, false);
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u) << log.text();
  EXPECT_TRUE(lines[0].starts_with("WARN")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("kolvo_qt::events::outline: the decal panel reported an unknown action: explode"))
      << lines[0];
}

}  // namespace decal_handlers_test
}  // namespace kolvo::ui::bridge
