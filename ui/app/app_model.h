// The one shared object of the window's logic, built once by `new_app_model`
// on the Qt thread and kept until the event loop has ended. Lane tasks carry
// only weak handles and upgrade them on the Qt thread. Immutable after
// assembly except behind `state_lock` and `title_lock`.
//
// `AppModelState` is touched on the Qt thread only, under `state_lock`. No
// lock is held across a server call, a dialog or a window call; the one call
// made under the state lock is a subscription's `stop`. Lock order:
// `title_lock`, then `state_lock`, then a stream's socket lock.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bug_report/outbox_entry.h"
#include "bug_report/send_report.h"
#include "client/calls_catalog.h"
#include "client/client.h"
#include "client/design_view.h"
#include "client/forms/form_schema.h"
#include "ui/app/bug_report.h"
#include "ui/app/cam_poll.h"
#include "ui/app/client_context.h"
#include "ui/app/design_events.h"
#include "ui/app/design_gate.h"
#include "ui/app/event_stream.h"
#include "ui/app/pane_states.h"
#include "ui/app/window_view.h"

namespace kolvo::ui {

struct StockPaneMemory {
  std::string design_id;
  std::vector<std::string> stock_ids;
  std::string selected;
};

// Every field starts empty, none, zero or false.
struct AppModelState {
  std::optional<client::DesignView> design;  // as last applied
  std::vector<std::filesystem::path> recent;  // most recent first, at most 8
  std::vector<client::FormFieldSpec> stock_fields;
  StockPaneMemory stock_view;
  std::vector<std::string> stock_library;
  std::array<std::vector<client::FormFieldSpec>, 3> preference_pages;
  std::vector<client::PackView> packs;
  // The enabled set of the last pack toggle sent, while toggles are unanswered.
  std::vector<std::string> packs_sent;
  std::uint32_t pack_sends_in_flight = 0;
  // A kept-aside removal is sent and its answer not yet applied.
  bool kept_aside_removing = false;
  // While its dialog is open.
  std::optional<SetupWizard> setup;
  std::optional<std::filesystem::path> file;
  // The open said the file's mode denies writing: a save must go elsewhere.
  bool file_read_only = false;
  std::shared_ptr<EventSubscription> design_events;
  std::shared_ptr<EventSubscription> current_design_events;
  // A design is applied only when its revision is greater.
  std::int32_t applied_revision = 0;
  DesignFetchFold design_fetch;
  // Its stream did not start while an open was in flight; started again
  // should the open fail.
  std::optional<std::string> design_stream_owed;
  // Opens and News started here, ever: a design fetched to follow another
  // client is dropped when an open began meanwhile.
  std::uint64_t opens_begun = 0;
  bool dirty = false;
  // Every change the user made here, counted: a save answered after a later
  // change leaves the design unsaved.
  std::uint64_t changes_made = 0;
  // Set once by the shut-down: a subscription starting later is stopped at once.
  bool closing = false;
  // Asking whether to open the design kept at the last end.
  bool kept_design_offer_open = false;
};

struct AppModel {
  explicit AppModel(client::Client client) : client(std::move(client)) {}
  // Stops the stored subscriptions, then releases members in declaration order.
  ~AppModel();
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  std::shared_ptr<ClientContext> context;
  client::Client client;
  WindowViews window;
  std::shared_ptr<WindowDialogs> dialogs;
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<SheetPane> sheet;
  std::shared_ptr<EditorState> editor;
  std::shared_ptr<LayoutPane> layout;
  std::shared_ptr<ExportPaneState> export_pane;
  std::filesystem::path recent_path;
  std::filesystem::path preferences_path;
  std::filesystem::path user_folder;
  std::optional<bug_report::ReportOutbox> outbox;
  // Stopped and joined with the model.
  std::unique_ptr<bug_report::BackgroundSends> report_sends;
  // Joined with the model, before the lanes and the window go, as each may
  // still post its result.
  std::unique_ptr<GatherThreads> report_gathers;
  // Stopped and joined with the model.
  std::unique_ptr<CamToolPoll> cam_poll;
  PaneHooks hooks;
  // Sent on the streams' upgrade; none for a server that needs none.
  std::optional<std::string> stream_token;
  // The 120 ms timer of the editor's edit pause and of the design fetches'
  // pacing (none: both run at once).
  std::shared_ptr<service::Scheduler> scheduler;

  mutable std::mutex state_lock;
  AppModelState state;
  std::weak_ptr<AppModel> self_ref;
  mutable std::mutex title_lock;
};

struct AppModelOptions {
  // Replaces the model's own port (tests record what reaches it).
  std::shared_ptr<DesignPort> port;
  // Replaces the hooks `new_app_model` fills.
  std::optional<PaneHooks> hooks;
  std::optional<std::string> stream_token;
  std::shared_ptr<service::Scheduler> scheduler;
};

// Qt thread; cannot fail. Opens the bug-report outbox in `user_folder` when
// it can (none otherwise) and composes "recent.txt" and "preferences.toml"
// there (nothing checks that they exist).
std::shared_ptr<AppModel> new_app_model(std::shared_ptr<ClientContext> context, client::Client client,
                                        WindowViews window, std::shared_ptr<WindowDialogs> dialogs,
                                        const std::filesystem::path& user_folder, AppModelOptions options = {});

std::optional<client::DesignView> current_design_view(const AppModel& model);

// After the shut-down began it is stopped, not kept; otherwise the one it
// replaces is stopped (under the state lock).
void store_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription);
void store_current_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription);

// Unsaved now. A change made here (not one another client made) counts
// against a save already on its way (`AppModelState::changes_made`).
void mark_design_changed(AppModel& model, bool made_here = true);

// Applies through `apply_design_answer`; once the model is gone, applying
// and re-showing do nothing.
class ModelDesignPort final : public DesignPort {
 public:
  ModelDesignPort(client::Client client, std::weak_ptr<AppModel> model)
      : client_(std::move(client)), model_(std::move(model)) {}
  client::ClientResult<client::DesignView> fetch_design(const std::string& design_id) override;
  void apply_design(client::DesignView design) override;
  void refresh_views() override;

 private:
  client::Client client_;
  std::weak_ptr<AppModel> model_;
};

}  // namespace kolvo::ui
