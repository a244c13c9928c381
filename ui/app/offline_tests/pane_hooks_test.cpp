// The check `new_app_model` makes of the pane hooks: every hook it fills or
// a test hands it is set, and an empty one is named.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "ui/app/pane_states.h"
#include "ui/app/testing/recording_views.h"

namespace kolvo::ui {
namespace pane_hooks_test {

TEST(PaneHooks, EveryEmptyHookIsNamedInOrder) {
  const std::vector<std::string_view> all{"fetch_sheet",         "fetch_layout",         "build_export_pane",
                                          "fetch_cam_library",   "pick_default_material", "check_cam_readiness",
                                          "send_failure_text",   "sync_selection",       "request_part_placements",
                                          "refresh_selected_card", "resync_design"};
  EXPECT_EQ(unset_pane_hooks(PaneHooks{}), all);

  PaneHooks recorded = testing::recording_pane_hooks(std::make_shared<testing::CallLog>());
  EXPECT_TRUE(unset_pane_hooks(recorded).empty());
  recorded.pick_default_material = nullptr;
  recorded.resync_design = nullptr;
  EXPECT_EQ(unset_pane_hooks(recorded), (std::vector<std::string_view>{"pick_default_material", "resync_design"}));
}

}  // namespace pane_hooks_test
}  // namespace kolvo::ui
