#include "ui/bridge/start.h"

#include <system_error>
#include <utility>

#include "base/log.h"
#include "service/scheduler.h"
#include "ui/app/app_model.h"
#include "ui/app/cam_poll.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/shell/current_design.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/stocks_pane.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/identity.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/application.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

// Empty when the system does not say.
std::string executable_path() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace

Result<std::shared_ptr<AppModel>> start_ui(UiStartArgs args) {
  const ApplicationIdentity identity = application_identity(executable_path());
  widgets::register_icons();
  Status made =
      shell::create_application(identity.name, identity.desktop_file_name, identity.icon_path, args.qt_platform);
  if (!made) return fail(made.error().message);

  UiThreadState& state = ui_thread_state();
  state.bind_to_current_thread();
  // The window is shown before anything can reach the application: until
  // the slot is published below, its events find none and do nothing.
  auto slot = std::make_shared<AppSlot>();
  std::unique_ptr<widgets::MainWindow> window = widgets::make_main_window(route_window_events(slot));
  window->sheet().set_sheet_painter(paint_sheet_window);
  window->show_sized(kStartWidth, kStartHeight);
  state.install(std::move(window), slot);

  auto ui_executor = std::make_shared<const service::Executor>(UiExecutor{});
  StatusSink status = [](const std::string& text) {
    ui_thread_state().with_window([&](widgets::MainWindow& shown) { shown.set_label_text(text); });
  };
  StatusWithdraw withdraw = [](const StatusTest& test) {
    ui_thread_state().with_window([&](widgets::MainWindow& shown) { shown.withdraw_label_text(test); });
  };

  Result<ClientLanes> lanes = start_client_lanes(args.start_lane);
  if (!lanes) return fail(lanes.error().message);

  auto context = std::make_shared<ClientContext>(std::move(*lanes), std::move(ui_executor), std::move(status),
                                                 std::move(withdraw));
  // The editor's edit timer: an edit is checked and sent once typing has
  // paused. Without it (its thread could not start) each edit goes at once.
  AppModelOptions options;
  if (Result<std::shared_ptr<service::Scheduler>> timer = service::Scheduler::start())
    options.scheduler = std::move(*timer);
  else
    log::warn("kolvo_qt::start", "the edit timer did not start, so edits are sent at once: " + timer.error().message);
  std::shared_ptr<AppModel> model =
      new_app_model(context, args.client, main_window_views(), std::make_shared<MainWindowDialogs>(),
                    args.data_folder, std::move(options));
  slot->publish(model);
  // The sheet learns the size its view was shown at; later sizes come with
  // the view's resize reports.
  // The window is let go before the sheet redraws, so the redraw's paint
  // request reaches it.
  double sheet_width = 0;
  double sheet_height = 0;
  const bool shown = state.with_window([&](widgets::MainWindow& window) {
    sheet_width = window.sheet().sheet_width();
    sheet_height = window.sheet().sheet_height();
  });
  if (shown && model->sheet) sheet_viewport_resized(*model->sheet, sheet_width, sheet_height);
  store_recent_files(*model, load_recent_files(model->recent_path));

  // The window's own preferences: its colour scheme and the CAM export switch.
  const Preferences preferences = load_preferences(model->preferences_path);
  model->window.settings->apply_theme(static_cast<std::uint8_t>(preferences.theme));
  if (model->export_pane) set_quorvane_export(*model->export_pane, preferences.quorvane_export);

  context->show_status(std::string(kConnectingText));
  // The first loads, in this order on the quick lane: the decal editor's
  // fonts, the stock form's schema, the stock library, the catalog.
  fetch_engraving_fonts(*model);
  fetch_stock_schema(*model);
  fetch_stock_library(*model);
  post_catalog_load(*model);
  // The Export tab notices the CAM application coming and going.
  if (Result<std::unique_ptr<CamToolPoll>> poll = CamToolPoll::start(model->export_pane, context->ui_executor()))
    model->cam_poll = std::move(*poll);
  else
    log::warn("kolvo_ui_app::cam::pane", "the CAM tool poll did not start: " + poll.error().message);
  // Then, on the writes lane, the server's current design and the file
  // handed over at launch.
  post_current_design_fetch(*model, std::move(args.file_to_open));
  return model;
}

}  // namespace kolvo::ui::bridge
