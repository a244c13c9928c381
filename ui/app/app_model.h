// The one shared object of the window's logic: the server client, the
// context with its lanes, the two window interfaces, the design gate, the
// four pane states, the per-user paths, the bug-report outbox and its send
// threads, and one locked record (`AppModelState`) of what the shell keeps
// about the open design.
//
// Built once by `new_app_model` on the Qt thread and kept until the Qt event
// loop has ended. Every handler and UI task reaches it through a shared or a
// weak handle; tasks on lanes carry only weak handles and upgrade them on the
// Qt thread. Immutable after assembly except behind `state_lock` and
// `title_lock`.
//
// Threads: `AppModelState` is read and written on the Qt thread only, under
// `state_lock`. No lock is held across a server call, a dialog or a window
// call; the one call made under the state lock is a subscription's `stop`.
// Lock order: `title_lock`, then `state_lock`, then a stream's socket lock.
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

// The stocks pane's memory between refreshes.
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
  // The first-run setup wizard while its dialog is open.
  std::optional<SetupWizard> setup;
  std::optional<std::filesystem::path> file;
  std::shared_ptr<EventSubscription> design_events;
  std::shared_ptr<EventSubscription> current_design_events;
  // A design is applied only when its revision is greater.
  std::int32_t applied_revision = 0;
  // The fetch that follows the shown design's update events.
  DesignFetchFold design_fetch;
  // The design shown whose update stream did not start while an open of
  // this window was in flight: started again should the open fail.
  std::optional<std::string> design_stream_owed;
  // Opens and News started here, ever: a design fetched to follow another
  // client is dropped when one of this window's opens began meanwhile.
  std::uint64_t opens_begun = 0;
  bool dirty = false;
  // Set once by the shut-down: a subscription starting later is stopped at once.
  bool closing = false;
  // The question whether to open the design kept at the last end is open.
  bool kept_design_offer_open = false;
};

struct AppModel {
  // Made only by `new_app_model`.
  explicit AppModel(client::Client client) : client(std::move(client)) {}
  // Stops the stored subscriptions, then releases the members in the order
  // they are declared.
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
  // The one-pass report sends; stopped and joined with the model.
  std::unique_ptr<bug_report::BackgroundSends> report_sends;
  // The reports' gathering threads; joined with the model, before the lanes
  // and the window go, as each may still post its result.
  std::unique_ptr<GatherThreads> report_gathers;
  // The CAM tool poll the UI start runs; stopped and joined with the model.
  std::unique_ptr<CamToolPoll> cam_poll;
  PaneHooks hooks;
  // The server token the event streams send on their upgrade; none for a
  // server that needs none.
  std::optional<std::string> stream_token;
  // The 120 ms timer: the editor's edit pause, and the pause before the
  // further fetch a burst of revisions from elsewhere owes (none: it starts
  // at once).
  std::shared_ptr<service::Scheduler> scheduler;

  mutable std::mutex state_lock;
  AppModelState state;
  std::weak_ptr<AppModel> self_ref;
  // Serialises title updates.
  mutable std::mutex title_lock;
};

struct AppModelOptions {
  // Replaces the model's own port (tests record what reaches it).
  std::shared_ptr<DesignPort> port;
  // Replaces the hooks `new_app_model` fills.
  std::optional<PaneHooks> hooks;
  std::optional<std::string> stream_token;
  // The 120 ms timer of the editor's edit pause and of the design fetches'
  // pacing; none: an edit's check, and a further fetch, run at once.
  std::shared_ptr<service::Scheduler> scheduler;
};

// Assembles the model: opens the bug-report outbox in the per-user folder
// when it can (none otherwise; the model is built anyway), builds the gate
// and the pane states, wires the sheet's hooks and every weak handle, and
// composes "recent.txt" and "preferences.toml" in the folder (nothing checks
// that they exist). Qt thread; cannot fail.
std::shared_ptr<AppModel> new_app_model(std::shared_ptr<ClientContext> context, client::Client client,
                                        WindowViews window, std::shared_ptr<WindowDialogs> dialogs,
                                        const std::filesystem::path& user_folder, AppModelOptions options = {});

// A copy of the design as last applied, or none.
std::optional<client::DesignView> current_design_view(const AppModel& model);

// Keeps a started subscription: after the shut-down began it is stopped and
// not kept; otherwise the one it replaces is stopped (under the state lock).
void store_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription);
void store_current_design_subscription(AppModel& model, std::shared_ptr<EventSubscription> subscription);

// Marks unsaved changes and refreshes the title (the pane states' callback).
void mark_design_changed(AppModel& model);

// The model's port: fetches with its client; applies a design to the state
// and every view (`apply_design_answer`); re-shows the current design in the
// editor. Once the model is gone, applying and re-showing do nothing.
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
