/*
 * Turns a patch of the default stock's parameters into one edit of the design. Under the session's
 * lock it merges the patch into a copy, orders and checks that copy, then has apply_checked_edit
 * store it. renest_current sends an empty patch down the same path for the current design.
 */
#include "server/designs/edits/settings_rebuild.h"

#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "document/settings/stock_settings.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/stock_jobs.h"

namespace kolvo::server {

namespace {

// Works in two passes: with the schema order T, KERF, a set holding X, KERF, T comes out as T,
// KERF, X.
document::ParamSet in_schema_order(document::ParamSet params, const document::SettingsSchema& schema) {
  document::ParamSet ordered;
  for (const document::SettingEntry& entry : schema.entries) {
    if (const mark_base::SettingValue* value = params.find(entry.key())) ordered.insert_or_assign(entry.key(), *value);
  }
  for (auto& [key, value] : params) {
    if (!ordered.contains(key)) ordered.insert_or_assign(key, std::move(value));
  }
  return ordered;
}

}  // namespace

EditResult<> rebuild_session_with_settings(const std::shared_ptr<DesignSession>& session,
                                           const nlohmann::ordered_json& patch, UnchangedEdit unchanged) {
  if (!patch.is_object()) return fail(EditFailure::invalid("a stock patch must be a JSON object"));
  // Held from reading the stored parameters to the commit, so no other edit can land between them
  // and be overwritten.
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;

  // A null member drops its parameter; no member names a key twice.
  document::ParamSet merged;
  // With T 3 and KERF 0.2 stored and the patch T 4, KERF null, this pass keeps T at 3 and leaves
  // KERF out; the next sets T to 4.
  for (const auto& [key, value] : state.stocks.default_params) {
    const auto member = patch.find(key);
    if (member == patch.end() || !member->is_null()) merged.insert_or_assign(key, value);
  }
  for (const auto& [key, value] : patch.items()) {
    if (std::optional<mark_base::SettingValue> param = json_to_param_value(value))
      merged.insert_or_assign(key, std::move(*param));
  }
  // Setting keys first, in the schema's order, as every stock list holds them.
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  merged = in_schema_order(std::move(merged), *schema);
  KOLVO_TRY_STATUS(check_stock_params(state, state.stocks.default_id, merged, session->readers.machine));
  return apply_checked_edit(
      session, state,
      [&](DesignState& design) -> EditResult<> {
        design.stocks.default_params = std::move(merged);
        return {};
      },
      unchanged);
}

void renest_current(const DesignRegistry& registry) {
  const std::shared_ptr<DesignSession> session = registry.current();
  if (!session) return;
  // The empty patch merges to the parameters already stored, so the default of keeping an
  // unchanged design would skip the rebuild; Rebuilt forces it.
  EditResult<> rebuilt = rebuild_session_with_settings(session, nlohmann::ordered_json::object(), UnchangedEdit::Rebuilt);
  if (!rebuilt)
    log::warn("kolvo_server::design::registry",
              "design " + session->id + ": not rebuilt for the machine: " + rebuilt.error().text());
}

}  // namespace kolvo::server
