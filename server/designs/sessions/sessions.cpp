/*
 * Builds a design session privately, makes it the open design and closes it again.
 * open_design_session returns a session the registry does not yet hold; replace_current_design
 * installs it and then shuts down the one it displaced, while close_session takes one out with no
 * successor. Both hold the registry's announcement lock from the swap to the last event, so two
 * such changes cannot mix their events. RebuildHold counts holds in the session's state under the
 * session's own mutex.
 */
#include "server/designs/sessions/sessions.h"

#include <optional>
#include <utility>

#include "base/uuid.h"
#include "document/settings/settings_validation.h"
#include "document/settings/stock_settings.h"
#include "mark/decal_art.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

api_model::CamSettings new_design_cam_settings() { return api_model::default_cam_settings(); }

document::ParamSet setup_overlay(const mark_base::Settings& setup) {
  document::ParamSet overlay;
  Result<document::SettingsSchema> schema = document::settings_schema();
  // An unreadable schema gives an empty overlay, not an error; open_design_session reads the
  // schema itself and reports the failure there.
  if (!schema) return overlay;
  mark_base::Settings base = document::default_settings(schema->entries);
  for (const auto& [key, value] : setup.values()) {
    if (base.find(key) == nullptr) continue;  // every schema key has its default in base
    // Each value is tried on a copy, so a refused one leaves no trace in `base`. When two values
    // clash, the earlier one stays and the later is dropped.
    mark_base::Settings candidate = base;
    candidate.set(key, value);
    if (!document::validate_settings(schema->entries, candidate)) continue;
    base = std::move(candidate);
    overlay.insert_or_assign(key, value);
  }
  return overlay;
}

Result<std::shared_ptr<DesignSession>, ApiError> open_design_session(const DesignRegistry& registry,
                                                                     document::ParamSet setup,
                                                                     std::string_view invalid_code) {
  Result<std::string> id = new_uuid_text();
  if (!id) {
    return Unexpected<ApiError>{
        failed_task_error("could not retrieve random bytes for uuid: " + id.error().message)};
  }
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return Unexpected<ApiError>{api_error_from_edit(invalid_code, invalid_from(schema.error()))};

  document::ParamSet params = order_params_by_schema(document::default_settings(schema->entries), *schema);
  for (const auto& [key, value] : setup) params.insert_or_assign(key, value);

  DesignState state;
  state.cam = new_design_cam_settings();
  state.stocks.default_id = "stock-1";
  state.stocks.default_params = std::move(params);
  // `setup` is moved here, after the loop above has copied its values into the stock's params;
  // moving it sooner would leave them at the defaults.
  auto session = std::make_shared<DesignSession>(std::move(*id), registry.events_handle(), registry.readers(),
                                                 registry.nest_threads(), std::move(setup), std::move(state));
  // The lambda ends the lock's scope, so the failure branch calls shut_down_design without holding
  // the session's mutex.
  EditResult<> built = [&] {
    std::lock_guard lock(session->mutex);
    return rebuild_and_start_nest(session, session->state);
  }();
  if (!built) {
    // Never registered, yet its nests may run: cancel them before it goes.
    shut_down_design(*session);
    return Unexpected<ApiError>{api_error_from_edit(invalid_code, built.error())};
  }
  return session;
}

void replace_current_design(DesignRegistry& registry, const std::shared_ptr<DesignSession>& session,
                            std::optional<std::uint64_t> drawn_since) {
  std::lock_guard announcing(registry.announcement_lock());
  std::shared_ptr<DesignSession> replaced = registry.install(session->id, session);
  if (replaced != nullptr) {
    shut_down_design(*replaced);  // may wait for an edit of it to finish; no lookup waits
    registry.events().design_closed(replaced->id);
  }
  registry.events().current_design_changed(session->id);
  if (drawn_since) mark::release_decal_art_unused_since(*drawn_since);
}

CloseOutcome close_session(DesignRegistry& registry, std::string_view id) {
  std::lock_guard announcing(registry.announcement_lock());
  DesignRegistry::CloseStep step = registry.close_step(id);
  if (!step.open) return CloseOutcome::NotOpen;
  // The design is open but was not handed over: it still has followers, so nothing is shut down or
  // announced.
  if (step.taken == nullptr) return CloseOutcome::Pending;
  if (step.taken != nullptr) {
    shut_down_design(*step.taken);
    registry.events().design_closed(id);
    registry.events().current_design_changed(std::nullopt);
    mark::release_decal_art_unused_since(mark::decal_art_clock());
  }
  return CloseOutcome::Closed;
}

RebuildHold::RebuildHold(std::shared_ptr<DesignSession> session) : session_(std::move(session)) {
  std::lock_guard lock(session_->mutex);
  // A count, not a flag, so holds may overlap: two holds make it 2, and dropping one leaves 1,
  // which still holds rebuilds back.
  ++session_->state.rebuild_hold;
}

RebuildHold::~RebuildHold() {
  std::lock_guard lock(session_->mutex);
  if (session_->state.rebuild_hold > 0) --session_->state.rebuild_hold;
}

}  // namespace kolvo::server
