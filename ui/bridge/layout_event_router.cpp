/*
 * Passes the layout tab's reports on to the layout held by the application model. Each handler
 * does its work inside frame, which supplies the model, and does nothing while that model holds no
 * layout.
 */
#include "ui/bridge/event_routers.h"

#include <string>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/bridge/event_router.h"

namespace kolvo::ui::bridge {

// The warning appears only when a layout exists and layout_action returns false for the key;
// without a layout the key is dropped unlogged.
void LayoutEventRouter::layout_action(std::string_view key) {
  frame("kolvo_qt::bridge::LayoutEventRouter::layout_action", [key](AppModel& model) {
    if (model.layout && !ui::layout_action(*model.layout, key))
      log::warn("kolvo_qt::events::layout", "the layout tab reported an unknown action: " + std::string(key));
  });
}
void LayoutEventRouter::layout_arm(std::int32_t index) {
  frame("kolvo_qt::bridge::LayoutEventRouter::layout_arm", [index](AppModel& model) {
    if (model.layout) arm_palette_row(*model.layout, index);
  });
}
void LayoutEventRouter::layout_snap(bool on) {
  frame("kolvo_qt::bridge::LayoutEventRouter::layout_snap", [on](AppModel& model) {
    if (model.layout) set_layout_snap(*model.layout, on);
  });
}
void LayoutEventRouter::layout_toggle(bool on) {
  frame("kolvo_qt::bridge::LayoutEventRouter::layout_toggle", [on](AppModel& model) {
    if (model.layout) switch_layout_mode(*model.layout, on ? "manual" : "auto");
  });
}

}  // namespace kolvo::ui::bridge
