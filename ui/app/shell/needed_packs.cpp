/*
 * Two chains of posted steps run here, each step handing its result on to the next. The check
 * reads a design's warnings and the packs in a lane task, then returns to the Qt thread, which
 * marks a read-only file, asks about the packs and may start the second chain. That chain fetches
 * the packs again, shows the chooser and sends the ticked ids as a further task, whose answer ends
 * in `pack_choice_applied`. Tasks hold the model only weakly, so a queued request does not keep it
 * alive, and the Qt-thread steps that use it lock it afresh.
 */
#include "ui/app/shell/needed_packs.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "client/calls_sheet.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/setup/settings_sends.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/preferences_window.h"
#include "ui/app/window_title.h"
#include "ui/core/pack_texts.h"

namespace kolvo::ui {

void start_needed_packs_check(AppModel& model, const std::string& design_id) {
  // The id is captured by value because the task may run after the caller's string is gone.
  // `mutable` lets the captures be moved on instead of copied again.
  model.context->lane(LaneKind::Client)([client = model.client, id = design_id, weak = model.self_ref,
                                         ui = model.context->ui_executor()]() mutable {
    needed_packs_task(std::move(client), std::move(id), std::move(weak), std::move(ui));
  });
}

void needed_packs_task(client::Client client, std::string design_id, std::weak_ptr<AppModel> model,
                       std::shared_ptr<const service::Executor> ui) {
  // The lambda is called on the spot so that either failed read can leave early with its error.
  // The packs are not asked for once the warnings have failed.
  client::ClientResult<NeededPacksAnswer> answer = [&]() -> client::ClientResult<NeededPacksAnswer> {
    client::ClientResult<std::vector<api_model::CamWarning>> warnings = client::design_warnings(client, design_id);
    if (!warnings) return client::client_failure(std::move(warnings).error());
    client::ClientResult<std::vector<client::PackView>> packs = client::packs(client);
    if (!packs) return client::client_failure(std::move(packs).error());
    return NeededPacksAnswer{std::move(*warnings), std::move(*packs)};
  }();
  post_to_ui_thread(ui, [model = std::move(model), design_id = std::move(design_id),
                         answer = std::move(answer)]() mutable { needed_packs_done(model, design_id, std::move(answer)); });
}

namespace {

// Said where the user looks at once, the title and the status line, not
// only among the Export tab's warnings: every save of this design must go
// under another name.
void say_read_only_file(AppModel& model, const std::vector<api_model::CamWarning>& warnings) {
  // Without this warning nothing is touched: the flag is only ever set here, not cleared.
  if (std::ranges::none_of(warnings, [](const api_model::CamWarning& w) { return w.code == "read_only_file"; }))
    return;
  std::optional<std::filesystem::path> file;
  {
    // The path is copied out under the lock so that the title and the status line are updated
    // after it is released.
    std::lock_guard guard(model.state_lock);
    model.state.file_read_only = true;
    file = model.state.file;
  }
  update_window_title(model);
  if (file) model.context->show_status("Opened " + path_display_name(*file) + " read-only: save with Save As\u2026");
}

}  // namespace

void needed_packs_done(const std::weak_ptr<AppModel>& weak, const std::string& design_id,
                       client::ClientResult<NeededPacksAnswer> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  // The user may have moved to another design while the request was under way. This test comes
  // before the answer is used, or the read-only mark would land on the wrong design.
  if (!model || design_left(*model->context, design_id)) return;
  if (!answer) {
    if (refusal_dropped(*model->context, design_id, answer.error())) return;
    model->context->show_status(send_failure_text(answer.error()));
    return;
  }
  // Comes before the pack notice because a read-only file is reported even when no pack is
  // concerned, and because the notice waits in a dialog.
  say_read_only_file(*model, answer->first);
  const std::optional<std::string> notice = needed_packs_notice(answer->first, answer->second);
  if (!notice) return;
  if (model->dialogs->confirm_missing_packs(*notice)) show_packs_chooser(*model);
}

void show_packs_chooser(AppModel& model) {
  model.context->lane(LaneKind::Quick)([client = model.client, weak = model.self_ref,
                                        ui = model.context->ui_executor()]() mutable {
    client::ClientResult<std::vector<client::PackView>> packs = client::packs(client);
    post_to_ui_thread(ui, [weak = std::move(weak), packs = std::move(packs)]() mutable {
      packs_fetched(weak, std::move(packs));
    });
  });
}

void packs_fetched(const std::weak_ptr<AppModel>& weak, client::ClientResult<std::vector<client::PackView>> packs) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!packs) {
    model->context->show_status(send_failure_text(packs.error()));
    return;
  }
  // Only an absent value means cancelled. An empty list is a choice like any other and goes on to
  // the comparison below.
  std::optional<std::vector<std::string>> ticked = model->dialogs->choose_packs(pack_choices(*packs));
  if (!ticked) return;
  // Built from the same list the chooser showed, and before `ticked` is moved into the task.
  std::optional<std::string> summary = pack_change_summary(*packs, *ticked);
  if (!summary) return;
  model->context->lane(LaneKind::Quick)([client = model->client, ticked = std::move(*ticked),
                                         summary = std::move(*summary), weak,
                                         ui = model->context->ui_executor()]() mutable {
    packs_set_task(std::move(client), std::move(ticked), std::move(summary), std::move(weak), std::move(ui));
  });
}

void packs_set_task(client::Client client, std::vector<std::string> enabled, std::string summary,
                    std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui) {
  client::ClientResult<std::vector<client::PackView>> answer = client::set_enabled_packs(client, enabled);
  // The summary is not part of the request; it rides along for the step that handles the answer.
  post_to_ui_thread(ui, [model = std::move(model), answer = std::move(answer), summary = std::move(summary)]() mutable {
    pack_choice_applied(model, std::move(answer), summary);
  });
}

}  // namespace kolvo::ui
