// The Export tab's CAM controls and the CAM export switch. Each control's
// report is decoded before the application is reached, so an unknown
// control is logged even while there is none.
#include <string_view>

#include "ui/app/panes/cam_edits.h"
#include "ui/app/panes/export_pane.h"
#include "ui/bridge/event_router.h"

namespace kolvo::ui::bridge {

namespace {

void report_cam_edit(const CamEdit& edit, std::string_view key, auto&& run) {
  if (edit.unknown()) {
    log::catch_logged("kolvo_qt::events::cam", [&] {
      log::warn(kExportEventsLogTarget, std::string(kUnknownCamControl) + std::string(key));
    });
    return;
  }
  run();
}

}  // namespace

void ExportEventRouter::cam_choice(std::string_view key, std::int32_t index) {
  const CamEdit edit = cam_choice_edit(key, index);
  report_cam_edit(edit, key, [&] {
    frame("kolvo_qt::bridge::ExportEventRouter::cam_choice", [&](AppModel& model) { apply_cam_edit(model, edit, key); });
  });
}

void ExportEventRouter::cam_flag(std::string_view key, bool on) {
  const CamEdit edit = cam_flag_edit(key, on);
  report_cam_edit(edit, key, [&] {
    frame("kolvo_qt::bridge::ExportEventRouter::cam_flag", [&](AppModel& model) { apply_cam_edit(model, edit, key); });
  });
}

void ExportEventRouter::cam_number(std::string_view key, double value) {
  const CamEdit edit = cam_number_edit(key, value);
  report_cam_edit(edit, key, [&] {
    frame("kolvo_qt::bridge::ExportEventRouter::cam_number", [&](AppModel& model) { apply_cam_edit(model, edit, key); });
  });
}

void ExportEventRouter::cam_laser(std::string_view key, std::int32_t power_percent, double speed) {
  const CamEdit edit = cam_laser_edit(key, power_percent, speed);
  report_cam_edit(edit, key, [&] {
    frame("kolvo_qt::bridge::ExportEventRouter::cam_laser", [&](AppModel& model) { apply_cam_edit(model, edit, key); });
  });
}

}  // namespace kolvo::ui::bridge
